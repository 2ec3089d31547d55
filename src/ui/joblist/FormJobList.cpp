/*
 * Builds the main window, fills it for the current base customer and passes signals between its
 * two stacked pages, the job list and the order detail. A change of base customer runs INIT, which
 * loads the list, shows the window and starts a short timer that leads on to the queued new job.
 * Panel signals arrive as lambdas on this object, which switches pages, updates the bottom labels
 * or starts a download. Closing stores the geometry, which the next construction reads back, and
 * then quits the program.
 */
#include "ui/joblist/FormJobList.h"

#include "common/AppFlags.h"
#include "common/ScopedFlag.h"
#include "common/WinRectClass.h"
#include "common/WorkingFlags.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "orders/Order.h"
#include "orders/OrderDownload.h"
#include "platform/BlockedCloseRequests.h"
#include "platform/EventPump.h"
#include "settings/Preferences.h"
#include "settings/SharedPreferences.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/AnchorLayout.h"
#include "ui/common/FitCaption.h"
#include "ui/common/FormSupport.h"
#include "ui/common/OwnClose.h"
#include "ui/common/ProgramFocus.h"
#include "ui/common/ProgramQuit.h"
#include "ui/common/TransferStarter.h"
#include "ui/joblist/JobListPanel.h"
#include "ui/joblist/OrderListBox.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

namespace {

constexpr Qt::Edges kAll = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

// The QPointer turns null when the window is destroyed, so Instance() then makes a new one and
// Existing() returns nullptr rather than a dangling pointer.
QPointer<FormJobList>& TheWindow()
{
    static QPointer<FormJobList> window;
    return window;
}

// Kept outside any window because the connection is made before the first window exists and is
// shared by the follow and stop functions. A default-constructed connection can be disconnected
// without effect.
QMetaObject::Connection& BaseCustomerConnection()
{
    static QMetaObject::Connection connection;
    return connection;
}

// A page of the page panel holding one panel at its design place.
QWidget* Page(QWidget* panel, const QRect& place)
{
    // Made without a parent; the stacked widget takes ownership when the page is added to it.
    auto* page = new QWidget;
    auto* layout = new AnchorLayout(page, QSize(FormJobList::kDesignWidth, 480));
    layout->Add(panel, place, kAll);
    return page;
}

} // namespace

FormJobList* FormJobList::Instance()
{
    QPointer<FormJobList>& window = TheWindow();
    if (!window)
        window = new FormJobList();
    return window;
}

FormJobList* FormJobList::Existing()
{
    return TheWindow();
}

void FormJobList::FollowBaseCustomer()
{
    QMetaObject::Connection& connection = BaseCustomerConnection();
    // Dropping the earlier connection first keeps repeated calls from stacking up, which would run
    // INIT several times per change. The context object is the customers model, not a window, so
    // the first signal can itself create the window.
    QObject::disconnect(connection);
    connection = QObject::connect(Globals::Customers(), &Customers::BaseCustomerChanged, Globals::Customers(),
                                  [] { FormJobList::Instance()->INIT(); });
}

void FormJobList::StopFollowingBaseCustomer()
{
    QObject::disconnect(BaseCustomerConnection());
}

FormJobList::FormJobList()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormJobList"));
    setWindowTitle(QStringLiteral("Vantorel"));
    setMinimumSize(kDesignWidth, kDesignHeight);
    setMaximumSize(1500, 1000);
    resize(kDesignWidth, kDesignHeight);
    setAcceptDrops(true);

    auto* layout = new AnchorLayout(this, QSize(kDesignWidth, kDesignHeight));

    m_ppOrderView = new QStackedWidget(this);
    m_ppOrderView->setObjectName(QStringLiteral("ppOrderView"));
    m_JobListPanel1 = new JobListPanel;
    m_OrderDetailPanel1 = new OrderDetailPanel;
    // The order of these two calls fixes the page numbers: 0 is the list, 1 the detail. Page
    // switches use the bare numbers, and a drop or the start-up queue starts a job only on page 0.
    m_ppOrderView->addWidget(Page(m_JobListPanel1, QRect(0, 0, 700, 480)));
    m_ppOrderView->addWidget(Page(m_OrderDetailPanel1, QRect(0, 0, 700, 478)));
    m_ppOrderView->setCurrentIndex(0);
    layout->Add(m_ppOrderView, QRect(0, 0, 700, 480), kAll);

    m_stBottonUser = new QLabel(this);
    m_stBottonUser->setObjectName(QStringLiteral("stBottonUser"));
    m_stBottonUser->setFont(FormSupport::SystemFont(10));
    m_stBottonUser->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stBottonUser->setTextFormat(Qt::PlainText);
    layout->Add(m_stBottonUser, QRect(436, 481, 244, 18), Qt::RightEdge | Qt::BottomEdge);

    m_stBottonInfo = new QLabel(this);
    m_stBottonInfo->setObjectName(QStringLiteral("stBottonInfo"));
    m_stBottonInfo->setFont(FormSupport::SystemFont(10));
    m_stBottonInfo->setAlignment(Qt::AlignCenter);
    m_stBottonInfo->setTextFormat(Qt::PlainText);
    m_stBottonInfo->setText(QString());
    layout->Add(m_stBottonInfo, QRect(231, 481, 212, 18), Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

    m_JobWizzardTimer = new QTimer(this);
    m_JobWizzardTimer->setObjectName(QStringLiteral("JobWizzardTimer"));
    // A new job never starts inside a wait (a row click's service call, say): it begins once
    // the wait has ended and sees the state that it left.
    connect(m_JobWizzardTimer, &QTimer::timeout, this,
            [this] { EventPump::OutsideWaits(this, [this] { JobWizzardTimer_Action(); }); });

    connect(m_JobListPanel1, &JobListPanel::SetCountInfo, this,
            [this](qint64 count) { JobListPanel1_SetCountInfo(count); });
    connect(m_JobListPanel1, &JobListPanel::JobWizzard, this,
            [this](const QList<QFileInfo>& files) { JobListPanel1_JobWizzard(files); });
    connect(
        m_JobListPanel1, &JobListPanel::DownloadJob, this,
        [this](const OrderPtr& order, const QString& folder) { JobListPanel1_DownloadJob(order, folder); });
    connect(m_JobListPanel1, &JobListPanel::ShowOrderDetail, this,
            [this](const OrderPtr& order) { JobListPanel1_ShowOrderDetail(order); });
    connect(m_OrderDetailPanel1, &OrderDetailPanel::ShowJobList, this,
            [this](const OrderPtr& order) { OrderDetailPanel1_ShowJobList(order); });
    // The detail page never touches the list itself; updated and created orders are passed on here
    // so that the rows stay in step with it.
    connect(m_OrderDetailPanel1, &OrderDetailPanel::OrderUpdated, this,
            [this](const OrderPtr& order) { m_JobListPanel1->OrderListBox1()->Order_Update(order); });
    connect(m_OrderDetailPanel1, &OrderDetailPanel::OrderCreated, this,
            [this](const OrderPtr& order) { m_JobListPanel1->OrderListBox1()->InsertNewOrder(order); });

    // Must come last: it uses the timer and the job list panel, and the panel's signals are
    // already connected when its INIT runs.
    Event_Open();
}

void FormJobList::Event_Open()
{
    // Hidden until INIT shows it.
    m_JobWizzardTimer->setInterval(100);
    // One shot per INIT: starting the timer again while it is pending only restarts the 100 ms.
    m_JobWizzardTimer->setSingleShot(true);
    m_JobWizzardTimer->stop();

    Preferences& preferences = SharedPreferences();
    setGeometry(int(preferences.FormJobListLeft()), int(preferences.FormJobListTop()),
                int(preferences.FormJobListWidth()), int(preferences.FormJobListHeight()));
    // geometry() is read back rather than the stored numbers, because Qt bounds the size to the
    // minimum and maximum set above: a stored 200 x 100 becomes 700 x 500, and the title bar is
    // checked at that width.
    const QPoint place = CheckedPosition(geometry(), WinRectClass::AvailableScreenAreas());
    if (place != geometry().topLeft())
        setGeometry(QRect(place, geometry().size()));

    m_JobListPanel1->INIT(this);
}

// Only the position is corrected, never the size. With a single 1920 x 1080 screen, a window saved
// at (3000, 40) has its title bar off the screen and opens at (100, 100).
QPoint FormJobList::CheckedPosition(const QRect& saved, const std::vector<RectClass>& screens)
{
    const WinRectClass window(saved.left(), saved.top(), saved.width(), saved.height());
    // A title bar that cannot be grabbed on any screen puts the window back where it can.
    return window.HeaderOnAnyScreen(screens) ? saved.topLeft() : QPoint(100, 100);
}

void FormJobList::INIT()
{
    // The customer now in force is named before its list loads, as the Access menu and the
    // texts' language already do: a list that cannot be loaded is told under its customer.
    QString user;
    // Without a base customer the text stays empty, which clears the previous user's name from the
    // label.
    if (const CustomerPtr base = Globals::Customers()->BaseCustomer())
        user = base->CompanyDisplayName() + QStringLiteral(" / ") + base->FirstName()->Text() +
               QLatin1Char(' ') + base->LastName()->Text();
    FitCaption(m_stBottonUser, user);
    // The in-house column comes and goes with the customer's seller.
    m_JobListPanel1->OrderListBox1()->Open();
    m_JobListPanel1->GetOrdersFromServer();
    ProgramFocus::Into(m_JobListPanel1->tfSearchField());
    m_JobWizzardTimer->start();
    show();
    QPointer<FormJobList> self(this);
    // Has to follow show(): a top-level widget has no windowHandle() until its native window has
    // been created.
    BlockedCloseRequests::Watch(windowHandle(), [self] {
        if (self)
            self->CloseRequestDuringTransfer();
    });
}

void FormJobList::CloseRequestDuringTransfer()
{
    // The close runs in two deferred stages, first once the transfer has ended, then outside any
    // wait. The window may be gone by then, so the guarded pointer is tested again just before
    // closing.
    QPointer<FormJobList> self(this);
    TransferStarter::CloseRunning([self] {
        EventPump::OutsideWaits(self, [self] {
            if (self)
                OwnClose::Close(self);
        });
    });
}

void FormJobList::JobListPanel1_SetCountInfo(qint64 count)
{
    m_stBottonInfo->setText(Globals::TextItems().GetText(QStringLiteral("Label_OrderQuantity")) +
                            QLatin1Char(' ') + QString::number(count) + QStringLiteral(" Job(s)"));
}

void FormJobList::JobListPanel1_ShowOrderDetail(const OrderPtr& order)
{
    if (!order)
        return;
    // The count describes the list, so its label is hidden here and shown again by
    // OrderDetailPanel1_ShowJobList.
    m_ppOrderView->setCurrentIndex(1);
    m_stBottonInfo->setVisible(false);
    m_OrderDetailPanel1->INIT(order, this);
}

void FormJobList::JobListPanel1_DownloadJob(const OrderPtr& order, const QString& folder)
{
    if (AppFlags::DisableAction())
        return;
    // Held until the function returns, so a second download request arriving while the transfer
    // runs is dropped by the check above.
    ScopedFlag busy(AppFlags::DisableAction());
    const OrderDownload::Prepared prepared = OrderDownload::Prepare(order, folder);
    if (prepared.run)
        TransferStarter::Start(prepared.items, nullptr, false, TransferModule::enumTransferType::Download);
}

void FormJobList::OrderDetailPanel1_ShowJobList(const OrderPtr& order)
{
    // Done before the null check, so that a null order still leads back to the list, merely
    // without selecting a row or moving the focus.
    m_ppOrderView->setCurrentIndex(0);
    m_stBottonInfo->setVisible(true);
    if (!order)
        return;
    OrderListBox* list = m_JobListPanel1->OrderListBox1();
    list->Order_Select(order->OrderID()->Text());
    list->setFocus(Qt::OtherFocusReason);
}

void FormJobList::closeEvent(QCloseEvent* event)
{
    Event_Close();
    event->accept();
}

void FormJobList::Event_Close()
{
    Preferences& preferences = SharedPreferences();
    // geometry() leaves out the window frame, just as setGeometry() expects on the next start.
    // Saving the frame's position instead would shift the window by the title bar's height on each
    // run.
    const QRect g = geometry();
    preferences.SetFormJobListTop(g.top());
    preferences.SetFormJobListLeft(g.left());
    preferences.SetFormJobListWidth(g.width());
    preferences.SetFormJobListHeight(g.height());
    ProgramQuit::Quit(0);
}
