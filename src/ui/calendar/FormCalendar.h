#pragma once

#include "model/ModelTypes.h"
#include "orders/CalendarModel.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class Calendar;
class QLabel;
class QPushButton;
template <class W> class ModalWindowSlot;

// The delivery-date window: proposes an order's default delivery date, checks every date
// picked against the order's production times (the label says why a date is short, and the
// order's express flag follows the verdict), and on Release writes the chosen date into the
// order in UTC and marks the release as confirmed. It sends nothing itself.
//
// One window at a time; after it has closed, the next Instance() is a fresh window.
class FormCalendar : public QDialog {
    Q_OBJECT

  public:
    // The open window, or a new one.
    static FormCalendar* Instance();

    // The usual way in: takes now from the service (the computer's clock when the service
    // cannot tell it), shows the window for the order and returns once it has closed: True
    // when the user released (StrRequestedDeliver and ProductionReleaseValide are then set),
    // False after Cancel, without an order, or while the window is already open.
    static bool ChooseDeliveryDate(const OrderPtr& order);
    // The same with now (local wall-clock time) given by the caller.
    static bool ChooseDeliveryDate(const OrderPtr& order, const CustomDateTime& now);

    // Fills the window for order with now (local wall-clock time) as the reference, proposes
    // the default date and shows the window modally; returns when it has closed.
    void INIT(const OrderPtr& order, const CustomDateTime& now);
    // Whether the last INIT ended with Release.
    bool Released() const { return mReleased; }

    // The step "show modally and wait until closed". By default exec(); a test installs a
    // runner that answers the real window. An empty function restores exec().
    using ModalRunner = std::function<void(FormCalendar& window)>;
    static void SetModalRunner(ModalRunner runner);

    // Writes the selected date into the order (Release).
    void ReleaseOrder();
    // The production-time check of a picked date: label text and colour, the order's Express.
    void CheckProductionTime(const CustomDateTimePtr& chosen);

    Calendar* Calendar1() const { return mCalendar; }
    QLabel* stRequestedDeliverInfo() const { return mInfo; }
    QPushButton* bbCancel() const { return mCancel; }
    QPushButton* bbReleaseOrder() const { return mRelease; }
    OrderPtr mOrder() const { return m_Order; }
    CustomDateTimePtr mNowDate() const { return m_NowDate; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    friend class ModalWindowSlot<FormCalendar>;
    FormCalendar();
    void Event_Open();
    void SetInfo(const QString& text);
    void bbCancel_Action();
    void bbReleaseOrder_Action();

    Calendar* mCalendar = nullptr;
    QLabel* mInfo = nullptr;
    QPushButton* mCancel = nullptr;
    QPushButton* mRelease = nullptr;
    OrderPtr m_Order;
    CustomDateTimePtr m_NowDate;
    bool mReleased = false;
    bool mRunning = false;
    bool mClosingByButton = false;
};
