#pragma once

#include "model/ModelTypes.h"

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <vector>

class JobListPanel;
class OrderDetailPanel;
class QLabel;
class QStackedWidget;
class QTimer;
class RectClass;

// The main window: the job list (page 0) or one order in detail (page 1), and below them
// who works for which company and how many jobs the list shows. It is made on the first
// change of base customer after the login and re-initialised on every later one; closing
// it saves its place and size and ends the program.
class FormJobList : public QWidget {
    Q_OBJECT

  public:
    // The one main window, made (hidden) on first use.
    static FormJobList* Instance();
    // The window when it has been made, else nullptr.
    static FormJobList* Existing();
    // Every change of base customer from now on re-initialises the main window.
    static void FollowBaseCustomer();
    // Base customer changes no longer reach the main window.
    static void StopFollowingBaseCustomer();

    static constexpr int kDesignWidth = 700;
    static constexpr int kDesignHeight = 500;

    // Loads the base customer's orders, names the user and the company, shows the window.
    void INIT();

    // Where a window saved at `saved` opens: there when its title-bar strip lies on one of
    // the screens' available areas, else at (100, 100).
    static QPoint CheckedPosition(const QRect& saved, const std::vector<RectClass>& screens);

    QTimer* JobWizzardTimer() const { return m_JobWizzardTimer; }
    QStackedWidget* ppOrderView() const { return m_ppOrderView; }
    JobListPanel* JobListPanel1() const { return m_JobListPanel1; }
    OrderDetailPanel* OrderDetailPanel1() const { return m_OrderDetailPanel1; }
    QLabel* stBottonUser() const { return m_stBottonUser; }
    QLabel* stBottonInfo() const { return m_stBottonInfo; }

    // The order the job wizard is making; nullptr while no new job runs.
    OrderPtr WizzardOrder() const { return m_WizzardOrder; }
    void WizzardOrder(const OrderPtr& order) { m_WizzardOrder = order; }
    // Ends a new job's run once its upload has ended (skipRelease: listed, not released):
    // the order goes to the top of the list and both busy flags are cleared.
    void JobWizzardRelease(bool skipRelease);

    void JobListPanel1_SetCountInfo(qint64 count);
    void JobListPanel1_ShowOrderDetail(const OrderPtr& order);
    void OrderDetailPanel1_ShowJobList(const OrderPtr& order);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    FormJobList();
    void Event_Open();
    void Event_Close();
    void JobWizzardTimer_Action();

    QTimer* m_JobWizzardTimer = nullptr;
    QStackedWidget* m_ppOrderView = nullptr;
    JobListPanel* m_JobListPanel1 = nullptr;
    OrderDetailPanel* m_OrderDetailPanel1 = nullptr;
    QLabel* m_stBottonUser = nullptr;
    QLabel* m_stBottonInfo = nullptr;
    OrderPtr m_WizzardOrder;
};
