#pragma once

#include "model/ModelTypes.h"

#include <QWidget>

class QLabel;
class QPushButton;

// Page 1 of the main window: one order in detail. For now it shows which order is open
// and a way back to the list; the main window talks to it only through INIT and the
// ShowJobList signal, so the full panel can take its place unchanged.
class OrderDetailPanel : public QWidget {
    Q_OBJECT

  public:
    explicit OrderDetailPanel(QWidget* parent = nullptr);

    // Shows the order; the window is the main window that holds the panel.
    void INIT(const OrderPtr& order, QWidget* parentWindow);
    OrderPtr Order() const { return mOrder; }
    // The panel state (0 until the first INIT).
    qint64 OrderStatus() const { return mOrderStatus; }

    QPushButton* pbBack() const { return m_pbBack; }

  signals:
    // Back to the job list, with the order to select there (nullptr: keep the selection).
    void ShowJobList(const OrderPtr& order);

  private:
    OrderPtr mOrder;
    QWidget* mParentWindow = nullptr;
    qint64 mOrderStatus = 0;
    QLabel* m_stTitle = nullptr;
    QPushButton* m_pbBack = nullptr;
};
