/*
 * Builds the job list page, with its button row, search field, order table and detail area, and
 * carries out what the user starts there. A load runs through LoadFromServer, which hands the rows
 * to the list box; a selection comes back as a signal, fills the details through SetInfo and sets
 * the buttons. Service calls and windows can outlive the panel, so the longer methods hold a
 * QPointer to it and test it before they touch members again. Globals::Working keeps loads from
 * nesting, and mListedCustomerID remembers whose rows are shown. INIT leaves the order buttons
 * disabled until a selection arrives.
 */
#include "ui/joblist/JobListPanel.h"

#include "common/ExtendedMenuItem.h"
#include "common/FailureMessage.h"
#include "common/FileChooser.h"
#include "common/MessageDialog.h"
#include "common/ScopedFlag.h"
#include "common/ServiceText.h"
#include "common/WorkingFlags.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "model/OrderLookup.h"
#include "model/User.h"
#include "orders/JobListRules.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderHeld.h"
#include "platform/EventPump.h"
#include "services/WebPages.h"
#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "settings/Preferences.h"
#include "settings/SharedPreferences.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/calendar/FormCalendar.h"
#include "ui/common/AnchorLayout.h"
#include "ui/common/BrowserPage.h"
#include "ui/common/FitCaption.h"
#include "ui/common/FormSupport.h"
#include "ui/common/OneLineLabel.h"
#include "ui/common/TypedTextFilter.h"
#include "ui/joblist/OrderListBox.h"
#include "ui/joblist/ReadOnlyCheckBox.h"
#include "ui/joblist/WaitCursor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {

constexpr Qt::Edges kLeftTop = Qt::LeftEdge | Qt::TopEdge;
constexpr Qt::Edges kAllEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges kLeftBottom = Qt::LeftEdge | Qt::BottomEdge;
constexpr Qt::Edges kRightBottom = Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges kWideBottom = Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge;

using FormSupport::Text;

// One row of the detail area: which caption members stand left and right of which value.
struct DetailRow {
    // The caption fields are indexes into m_stJobDetailCaption; the tops are vertical positions
    // within the panel's design size.
    int leftCaption;
    int leftTop;
    int valueTop;
    int rightCaption;
    int rightTop;
    int boxTop;
};
// The position of a row is the index of its value label and check box, so the order must match the
// one SetInfo fills. The third row, for example, puts caption 5 (quantity) beside value 2 and
// caption 11 (alpha mask) beside check box 2. Moving a row means moving its entries in SetInfo
// too.
constexpr DetailRow kDetailRows[] = {
    {0, 281, 282, 7, 282, 280}, {1, 301, 301, 8, 301, 299},  {5, 320, 319, 11, 320, 318},
    {6, 339, 338, 9, 339, 337}, {3, 358, 358, 10, 358, 356}, {4, 377, 377, 12, 377, 375},
};

QLabel* MakeDetailLabel(QWidget* parent, const QString& name, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    return label;
}

// The function-local static is created on first use, so a question can be installed before a panel
// exists, and all panels share it.
JobListPanel::NewJobQuestion& InstalledNewJobQuestion()
{
    static JobListPanel::NewJobQuestion question;
    return question;
}

// NewJob knows a menu choice only by its translated caption, so the key is translated again and
// compared. Two keys with the same translation could not be told apart; the branch tested first
// would win.
bool SameText(const QString& chosen, const char* key)
{
    return chosen.compare(Globals::TextItems().GetText(QString::fromLatin1(key)), Qt::CaseInsensitive) == 0;
}

} // namespace

JobListPanel::JobListPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("JobListPanel1"));
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    auto* layout = new AnchorLayout(this, QSize(kDesignWidth, kDesignHeight));
    const QFont ten = FormSupport::SystemFont(10);

    struct ButtonRow {
        // Address of the member that receives the button, so one loop can create and assign all
        // seven.
        QPushButton** slot;
        const char* name;
        QRect rect;
        const char* key;
    };
    const ButtonRow buttons[] = {
        {&m_pbNew, "pbNew", {8, 6, 50, 19}, "Label_New"},
        {&m_pbOpen, "pbOpen", {62, 6, 50, 19}, "Label_Open"},
        {&m_pbDelete, "pbDelete", {116, 6, 60, 19}, "Label_Delete"},
        {&m_pbProductionFinish, "pbProductionFinish", {180, 6, 70, 19}, "Label_ProductionFinish"},
        {&m_pbRefresh, "pbRefresh", {254, 6, 80, 19}, "Label_Refresh"},
        {&m_pbBilling, "pbBilling", {338, 6, 70, 19}, "Label_Billing"},
        {&m_pbAccess, "pbAccess", {412, 6, 60, 19}, "Label_Access"},
    };
    for (const ButtonRow& b : buttons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFont(ten);
        // In a dialog an auto-default button would be clicked by Enter, which the search field
        // uses to start a load.
        button->setAutoDefault(false);
        button->setGeometry(b.rect);
        FitCaption(button, Text(b.key));
        layout->Add(button, b.rect, kLeftTop);
        *b.slot = button;
    }

    m_tfSearchField = new QLineEdit(this);
    m_tfSearchField->setObjectName(QStringLiteral("tfSearchField"));
    m_tfSearchField->setFont(ten);
    m_tfSearchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    layout->Add(m_tfSearchField, {547, 5, 146, 20}, Qt::TopEdge | Qt::RightEdge);
    // One line: a pasted line end or tab and any character a request cannot carry stay out.
    TypedTextFilter::Install(m_tfSearchField, &ServiceText::OneLine);
    tfSearchField_Open();

    m_OrderListBox1 = new OrderListBox(this);
    layout->Add(m_OrderListBox1, {0, 30, 700, 245}, kAllEdges);

    // Detail area.
    const QFont bold10 = FormSupport::SystemFont(10, true);
    for (const DetailRow& row : kDetailRows) {
        // The distance from the start of the table gives the row's index, which ties value label
        // and check box to the same number.
        const int value = int(&row - kDetailRows);
        // Caption 0 stands beside the larger job title and takes the application's own font, while
        // the others use the fixed bold font.
        QFont leftFont = row.leftCaption == 0 ? QApplication::font() : bold10;
        leftFont.setBold(true);
        QLabel* left =
            MakeDetailLabel(this, QStringLiteral("stJobDetailCaption(%1)").arg(row.leftCaption), leftFont);
        layout->Add(left, {11, row.leftTop, 55, 18}, kLeftBottom);
        m_stJobDetailCaption[size_t(row.leftCaption)] = left;

        // Values of any length stay on their one line, whole in the tool tip where shortened.
        auto* shown = new OneLineLabel(this);
        shown->setObjectName(QStringLiteral("stJobDetailValue(%1)").arg(value));
        shown->setFont(value == 0 ? FormSupport::SystemFont(12, true) : ten);
        shown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        shown->setTextInteractionFlags(Qt::NoTextInteraction);
        layout->Add(shown, {74, row.valueTop, 380, 18}, kWideBottom);
        m_stJobDetailValue[size_t(value)] = shown;

        QLabel* right =
            MakeDetailLabel(this, QStringLiteral("stJobDetailCaption(%1)").arg(row.rightCaption), bold10);
        layout->Add(right, {477, row.rightTop, 81, 18}, kRightBottom);
        m_stJobDetailCaption[size_t(row.rightCaption)] = right;

        auto* box = new ReadOnlyCheckBox(this);
        box->setObjectName(QStringLiteral("cbJobDetailValue(%1)").arg(value));
        box->setEnabled(true);
        layout->Add(box, {557, row.boxTop, 17, 20}, kRightBottom);
        m_cbJobDetailValue[size_t(value)] = box;
    }
    // The texts are set after the loop because the rows create the captions out of numeric order.
    for (qint64 i = 0; i < qint64(m_stJobDetailCaption.size()); ++i)
        stJobDetailCaption_Open(i);

    m_bbShowDetails = new QPushButton(this);
    m_bbShowDetails->setObjectName(QStringLiteral("bbShowDetails"));
    m_bbShowDetails->setFont(ten);
    m_bbShowDetails->setAutoDefault(false);
    layout->Add(m_bbShowDetails, {615, 373, 77, 18}, kRightBottom);
    FitCaption(m_bbShowDetails, Text("Label_Open"));

    pbAccess_Open();

    // Each setTabOrder call places the second widget after the first, so the pairs must run from
    // front to back. The 16 widgets make 15 calls and lead from the list to the New button.
    QWidget* order[] = {m_OrderListBox1,
                        m_bbShowDetails,
                        m_tfSearchField,
                        m_cbJobDetailValue[0],
                        m_cbJobDetailValue[1],
                        m_cbJobDetailValue[2],
                        m_cbJobDetailValue[3],
                        m_cbJobDetailValue[4],
                        m_cbJobDetailValue[5],
                        m_pbAccess,
                        m_pbBilling,
                        m_pbRefresh,
                        m_pbProductionFinish,
                        m_pbDelete,
                        m_pbOpen,
                        m_pbNew};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Single shot: ShowDelivery starts it for one order, and a new selection stops it through
    // SetInfo before it can ask for the old one.
    mReleaserTimer = new QTimer(this);
    mReleaserTimer->setSingleShot(true);
    // The timeout can fall into a service call that is still waiting, so the question goes through
    // OutsideWaits instead of starting a second call from here.
    connect(mReleaserTimer, &QTimer::timeout, this,
            [this] { EventPump::OutsideWaits(this, [this] { AskReleaser(); }); });

    connect(m_OrderListBox1, &OrderListBox::Order_Selected, this,
            [this](const OrderPtr& order) { OrderListBox1_Order_Selected(order); });
    connect(m_tfSearchField, &QLineEdit::returnPressed, this, [this] { GetOrdersFromServer(); });
    connect(m_pbRefresh, &QPushButton::clicked, this, [this] { GetOrdersFromServer(); });
    connect(m_OrderListBox1, &OrderListBox::Order_DoubleClick, this,
            [this](const OrderPtr& order) { emit ShowOrderDetail(order); });
    connect(m_OrderListBox1, &OrderListBox::Order_ChangeRequestedDeliver, this,
            [this](const OrderPtr& order) { OrderListBox1_Order_ChangeRequestedDeliver(order); });
    connect(m_bbShowDetails, &QPushButton::clicked, this, [this] { bbShowDetails_Action(); });
    connect(m_pbOpen, &QPushButton::clicked, this, [this] { pbOpen_Action(); });
    // Finish and cancel act at once, without a question.
    connect(m_pbDelete, &QPushButton::clicked, this, [this] { m_OrderListBox1->Order_Storno(); });
    connect(m_pbProductionFinish, &QPushButton::clicked, this, [this] { m_OrderListBox1->Order_Finish(); });
    connect(m_pbBilling, &QPushButton::clicked, this, [this] { pbBilling_Action(); });
    connect(m_pbAccess, &QPushButton::clicked, this, [this] { pbAccess_Action(); });
    connect(m_pbNew, &QPushButton::clicked, this, [this] { NewJob(); });
}

void JobListPanel::tfSearchField_Open()
{
    m_tfSearchField->setPlaceholderText(Text("Label_Suche"));
}

// Gives one caption its text: fixed words for 0, 1 and 6, a dictionary text for the others.
void JobListPanel::stJobDetailCaption_Open(qint64 index)
{
    QLabel* caption = stJobDetailCaption(index);
    // This matters for index 2: no row of kDetailRows creates that caption and its key is null, so
    // the return comes before the key is used.
    if (!caption)
        return;
    // The index is used here without a further check, so the table needs an entry for each
    // position of m_stJobDetailCaption. Null marks the fixed captions and the unused index 2.
    static const char* const keys[] = {nullptr,
                                       nullptr,
                                       nullptr,
                                       "Label_Appointed",
                                       "Label_Delivery",
                                       "Label_TextQuantity",
                                       nullptr,
                                       "Label_TextClipping",
                                       "Label_TextMasking",
                                       "Label_TextColorCorrection",
                                       "Label_TextComposing",
                                       "Label_TextAlphaMask",
                                       "Label_TextVectorizing"};
    // Three captions read the same in every language.
    if (index == 0)
        FitCaption(caption, QStringLiteral("Job:"));
    else if (index == 1)
        FitCaption(caption, QStringLiteral("Status:"));
    else if (index == 6)
        FitCaption(caption, QStringLiteral("Info:"));
    else
        FitCaption(caption, Text(keys[index]));
}

// Needs the customers to be loaded before the panel is constructed. Only a count of exactly one
// disables the button.
void JobListPanel::pbAccess_Open()
{
    // A user with a single customer has nobody to switch to.
    if (Globals::Customers()->Count() == 1)
        m_pbAccess->setEnabled(false);
}

QLabel* JobListPanel::stJobDetailCaption(qint64 index) const
{
    // An index outside the array, such as -1, gives null instead of a read past its bounds; the
    // two accessors below keep the same rule.
    return index >= 0 && index < qint64(m_stJobDetailCaption.size()) ? m_stJobDetailCaption[size_t(index)]
                                                                     : nullptr;
}

QLabel* JobListPanel::stJobDetailValue(qint64 index) const
{
    return index >= 0 && index < qint64(m_stJobDetailValue.size()) ? m_stJobDetailValue[size_t(index)]
                                                                   : nullptr;
}

ReadOnlyCheckBox* JobListPanel::cbJobDetailValue(qint64 index) const
{
    return index >= 0 && index < qint64(m_cbJobDetailValue.size()) ? m_cbJobDetailValue[size_t(index)]
                                                                   : nullptr;
}

// Without a selection there is nothing to open, cancel or finish. These three buttons wait for
// OrderListBox1_Order_Selected, which sets them from the order's status.
void JobListPanel::INIT(FormJobList* owner)
{
    mParentForm = owner;
    m_pbOpen->setEnabled(false);
    m_pbDelete->setEnabled(false);
    m_pbProductionFinish->setEnabled(false);
}

// Loads and reports a failure in one message. A skipped load stays silent, and since it can also
// mean that the panel is gone, no member is used after LoadFromServer returns. The step named in
// the message depends on whether the old rows stayed or were removed.
void JobListPanel::GetOrdersFromServer()
{
    const Load load = LoadFromServer();
    const auto service = WebServices::OrderService();
    if (load == Load::Kept || load == Load::Emptied)
        FailureMessage::Inform(FailureMessage::Tell(
            service ? service->LastOutcome() : CallOutcome::Refusal(),
            load == Load::Kept ? FailureMessage::Step::OrderList : FailureMessage::Step::CustomerOrderList));
}

// Reads even while Globals::Working is set, and ignores the result, so a failure here shows no
// message.
void JobListPanel::ReadForNewJob()
{
    LoadFromServer(true);
}

// Loads the base customer's orders, filtered by the search text, and tells what became of the
// list: Loaded, Kept after a failure, Emptied after a failure under another customer, or Skipped.
JobListPanel::Load JobListPanel::LoadFromServer(bool forNewJob)
{
    QList<OrderPtr> orders;
    // Drawn before the call blocks.
    repaint();
    // A load started while another piece of work runs would nest inside it, so it is dropped; only
    // the read for a new job may pass.
    if (Globals::Working && !forNewJob)
        return Load::Skipped;
    const QPointer<JobListPanel> self(this);
    // Stays true when there is no base customer or no service. The empty list is then loaded like
    // a real result and the old rows disappear.
    bool loaded = true; // only a call that failed is a failure
    Load load = Load::Loaded;
    {
        WaitCursor wait;
        // Bound to this block, so the flag is given back on the early return as well, and before
        // the focus moves to the list.
        ScopedFlag working(Globals::Working);
        // Clears the details and drops a pending question for a releaser before the call, so
        // neither refers to rows about to be replaced.
        SetInfo(nullptr);
        const QString search = m_tfSearchField->text();
        // Stored before the call, so the text is remembered even when the load fails.
        SharedPreferences().SetFormJobListSearchText(search);
        const CustomerPtr base = Globals::Customers()->BaseCustomer();
        const auto service = WebServices::OrderService();
        const QString customerID = base ? base->CustomerID()->Text() : QString();
        if (base && service) {
            // The text goes as typed: blanks count, "%" and "_" keep their meaning.
            orders = search.isEmpty()
                         ? service->GetOrdersByCustomerID(customerID, &loaded)
                         : service->GetOrdersBySearchStringCustomerID(
                               QLatin1Char('%') + search + QLatin1Char('%'), customerID, &loaded);
        }
        // The call may have let the panel be destroyed; everything below uses members.
        if (!self)
            return Load::Skipped;
        if (loaded) {
            m_OrderListBox1->LoadOrders(orders);
            // Set only after a successful load, so it names the customer the visible rows belong
            // to, or is empty when there is none.
            mListedCustomerID = customerID;
            // The status line shows the rows now listed, also when the load selected nothing.
            emit SetCountInfo(m_OrderListBox1->RowCount());
        } else if (mListedCustomerID != customerID) {
            // The rows shown are another customer's: none of them may be opened under this one.
            m_OrderListBox1->LoadOrders({});
            // If a second load for the same customer fails too, the empty ID still differs from
            // it, so the result is Emptied again and not Kept.
            mListedCustomerID.clear(); // no rows of anybody's
            // Passing no order clears the details and also disables the buttons that need a
            // selection.
            OrderListBox1_Order_Selected(nullptr);
            load = Load::Emptied;
        } else {
            // A failed load is no empty list: the rows shown stay, with their details.
            SetInfo(m_OrderListBox1->SelectedOrder());
            load = Load::Kept;
        }
    }
    m_OrderListBox1->setFocus(Qt::OtherFocusReason);
    return load;
}

// Shows one order in the detail area, or clears it for null. It first cancels the pending releaser
// question, so a timer started for the previous order cannot act on this one. ShowDelivery may
// then start it anew.
void JobListPanel::SetInfo(const OrderPtr& order)
{
    if (mReleaserTimer)
        mReleaserTimer->stop();
    mReleaserOrder.reset();
    m_bbShowDetails->setEnabled(false);
    if (!order) {
        // Six is the number of rows in kDetailRows, each with one value and one check box.
        for (size_t i = 0; i < 6; ++i) {
            m_cbJobDetailValue[i]->setChecked(false);
            m_stJobDetailValue[i]->SetWholeText(QString());
        }
    } else {
        m_bbShowDetails->setEnabled(JobListRules::CanShowDetails(order->Status(), order->IsPersistend()));
        // Number 4711 with the name Catalogue shows as "4711 - Catalogue".
        m_stJobDetailValue[0]->SetWholeText(order->Number()->Text() + QStringLiteral(" - ") +
                                            order->Name()->Text());
        m_stJobDetailValue[1]->SetWholeText(order->CustomerStatus());
        m_stJobDetailValue[2]->SetWholeText(order->Quantity()->Text());
        m_stJobDetailValue[3]->SetWholeText(order->Info()->Text());
        m_stJobDetailValue[4]->SetWholeText(order->ProductionRelease().DateTimeDisplayString());
        ShowDelivery(order);
        // The order follows the right captions of kDetailRows from top to bottom, not their index:
        // alpha mask is third because row three holds caption 11, and colour correction fourth
        // because row four holds caption 9.
        const bool flags[] = {order->Clipping(),        order->Masking(),   order->AlphaMask(),
                              order->ColorCorrection(), order->Composing(), order->Vectorization()};
        for (size_t i = 0; i < 6; ++i)
            m_cbJobDetailValue[i]->setChecked(flags[i]);
    }
    emit SetCountInfo(m_OrderListBox1->RowCount());
}

// Shows the requested delivery date, followed by the releasing user's name when it can be had
// without disturbing a double-click.
void JobListPanel::ShowDelivery(const OrderPtr& order)
{
    QString delivery = order->RequestedDeliver().DateTimeDisplayString();
    // Asking for the user may mean a service call. That is done at once when the row was not
    // chosen by a press, or when the user is already at hand and no call is needed.
    if (!m_OrderListBox1->Pressing() || order->ProductionReleaseByAtHand()) {
        if (const UserPtr by = order->ProductionReleaseBy()) {
            const QString first = by->FirstName()->Text();
            const QString last = by->LastName()->Text();
            // With both names empty the date stands alone, without a dangling dash.
            if (!first.isEmpty() || !last.isEmpty())
                delivery += QStringLiteral(" - ") + first + QLatin1Char(' ') + last;
        }
    } else {
        // A row chosen by a press: its releasing user is asked for once a double-click could
        // no longer follow. Input is refused while a call waits, so a call started by the
        // first click of a double-click would swallow the second one.
        mReleaserOrder = order;
        mReleaserTimer->start(QApplication::doubleClickInterval());
    }
    // While the timer runs the date appears without a name; AskReleaser fills the line again
    // through SetInfo.
    m_stJobDetailValue[5]->SetWholeText(delivery);
}

// Runs when the double-click time is over and fetches the releasing user for the order
// ShowDelivery left waiting.
void JobListPanel::AskReleaser()
{
    // Taking the order out first leaves nothing pending, so the same question is not asked twice.
    // If the selection has moved on meanwhile, the order is simply dropped.
    const OrderPtr order = std::exchange(mReleaserOrder, nullptr);
    if (!order || order != m_OrderListBox1->SelectedOrder())
        return;
    // Not while the order's page is shown: asked once the list shows again.
    if (!isVisible()) {
        // Put back so that showEvent finds it and starts the timer again.
        mReleaserOrder = order;
        return;
    }
    const QPointer<JobListPanel> self(this);
    // The result is not used here: the call brings the user to hand, and SetInfo then reads it
    // without waiting.
    order->ProductionReleaseBy();
    // Without the user at hand, SetInfo could start the timer again for a row still counted as
    // pressed, and a failing call would repeat without end.
    if (self && order == m_OrderListBox1->SelectedOrder() && order->ProductionReleaseByAtHand())
        SetInfo(order);
}

void JobListPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Resumes a question that came due while the panel was hidden; a timer already running keeps
    // its time.
    if (mReleaserOrder && !mReleaserTimer->isActive())
        mReleaserTimer->start(QApplication::doubleClickInterval());
}

// Null means nothing is selected: the details are cleared and the rules get an empty status. The
// customer count also goes into the button states.
void JobListPanel::OrderListBox1_Order_Selected(const OrderPtr& order)
{
    SetInfo(order);
    const JobListRules::SelectionButtons states = JobListRules::ForSelection(
        order != nullptr, order ? order->Status() : QString(), Globals::Customers()->Count());
    m_pbOpen->setEnabled(states.open);
    m_pbDelete->setEnabled(states.remove);
    m_pbProductionFinish->setEnabled(states.finish);
    m_pbBilling->setEnabled(states.billing);
}

// Lets the user choose a new delivery date and sends it. The order is checked against the service
// twice, before the window and again before sending; the plan is recorded, the date sent, and the
// record closed. On failure the order gets back the values the service held.
void JobListPanel::OrderListBox1_Order_ChangeRequestedDeliver(const OrderPtr& order)
{
    if (!order)
        return;
    const QPointer<JobListPanel> self(this);
    if (!ChangeAllowedAfterRead(order) || !self)
        return;
    const auto service = WebServices::OrderService();
    const CustomDateTimePtr utc = service ? service->GetServerUTCTime() : nullptr;
    // Without the service's time there is no fair default date: the window stays shut.
    if (!utc) {
        FailureMessage::Inform(FailureMessage::Tell(service ? service->LastOutcome() : CallOutcome::Refusal(),
                                                    FailureMessage::Step::DeliveryChange));
        return;
    }
    // The window changes the order itself; what it changed is put back when nothing was sent.
    const QVariant deliverBefore = order->StrRequestedDeliver()->Value();
    const QVariant expressBefore = order->StrExpress()->Value();
    // A confirmation left from an earlier release must not count for this window.
    order->ProductionReleaseValide(false);
    // The server's time, shifted by the GMT offset, is the base for the default date, so the local
    // clock does not decide it. ProductionReleaseValide tells afterwards whether the user
    // confirmed.
    FormCalendar::ChooseDeliveryDate(order, utc->AddGMTOffset());
    if (!self || !order->ProductionReleaseValide())
        return;
    // The job as the service holds it right before the call decides, not the read before the window,
    // which may have stood open for minutes: a date set elsewhere meanwhile holds this one back.
    const QVariant dateChosen = order->StrRequestedDeliver()->Value();
    // The chosen date is set aside and the old values return, so the second check sees the order
    // as it was before the window and does not take the new date for the held one.
    order->StrRequestedDeliver()->SetValue(deliverBefore);
    order->StrExpress()->SetValue(expressBefore);
    if (!ChangeAllowedAfterRead(order, {QStringLiteral("RequestedDeliver")}) || !self)
        return;
    // Taken after the second read, so these are the latest values known from the service. They
    // serve as the old value in the plan and as what is restored on failure.
    const QString deliverHeldText = order->StrRequestedDeliver()->Text();
    const QVariant deliverHeld = order->StrRequestedDeliver()->Value();
    const QVariant expressHeld = order->StrExpress()->Value();
    order->StrRequestedDeliver()->SetValue(dateChosen);
    // Read back from the field, so the plan and the call carry the date in the field's own text
    // form.
    const QString date = order->StrRequestedDeliver()->Text();
    // The plan is in the record before the date goes.
    const QList<OrderDoubts::Update> planned = {
        {QStringLiteral("RequestedDeliver"), date, deliverHeldText}};
    // If the 10th is held and the 12th chosen, the plan says RequestedDeliver from the 10th to the
    // 12th. The entry returned here is needed to run the plan and to close it.
    const OrderDoubts::Begun begun = OrderDoubts::BeginEdit(*order, planned);
    // The date goes through the plan's runner, as a save's fields do.
    const OrderDoubts::FieldsRun run = begun.Kept()
                                           ? OrderDoubts::RunFields(begun.entry, *order, planned)
                                           : OrderDoubts::FieldsRun{{}, 0, begun.heldBack, std::nullopt};
    // A negative index means no field failed; with one field planned, 0 can only be the date.
    const bool sent = run.failed < 0;
    const CallOutcome update = run.cause;
    std::optional<OrderDoubts::Update> open;
    std::optional<CallOutcome> notReadAgain;
    if (!sent) {
        order->StrRequestedDeliver()->SetValue(deliverHeld);
        order->StrExpress()->SetValue(expressHeld);
        // A call that may have reached the service was read again by the runner: the service does
        // not hold the date, or what it holds is not known.
        if (update.MayHaveArrived() && update.heldBack == CallOutcome::HeldBack::No) {
            // Without a reading from the runner this counts as not read, so the change is treated
            // as unknown rather than as refused.
            const OrderHeld::Reading reading =
                run.read ? OrderHeld::ShowFrom({order->StrRequestedDeliver()}, *run.read)
                         : OrderHeld::Reading{false, CallOutcome::Refusal()};
            if (!reading) {
                notReadAgain = reading.outcome;
                // Leaves the change open in the record, since nobody can say yet whether the
                // service took it.
                open = planned[0];
            }
        }
    }
    // Comes before the test of self on purpose: it uses only local values, so the record is closed
    // even when the panel has gone.
    if (begun.Kept())
        OrderDoubts::EndEdit(begun.entry, open, update.heldBack != CallOutcome::HeldBack::ProgramEnds);
    if (!self)
        return;
    if (sent) {
        // The row shows the date sent also when the list cannot be read again.
        m_OrderListBox1->Order_Update(order);
        GetOrdersFromServer();
        return;
    }
    // Read again in case the service did take it; one message tells what happened.
    LoadFromServer();
    FailureMessage::Inform(
        notReadAgain
            ? FailureMessage::TellUnknown(update, FailureMessage::Step::DeliveryUnknown, *notReadAgain, {})
            : FailureMessage::Tell(update, FailureMessage::Step::DeliveryChange));
}

// Reads the order anew and tells whether its delivery date may change. The first call passes no
// field names; the one before sending names the field, so the decision can consider what is about
// to be sent.
bool JobListPanel::ChangeAllowedAfterRead(const OrderPtr& order, const QStringList& sending)
{
    const QPointer<JobListPanel> self(this);
    // The job as the service holds it now decides, not the row read earlier.
    const OrderDoubts::Decision decision =
        OrderDoubts::BeforeAction(*order, OrderDoubts::Action::DeliveryDate, sending);
    if (!self)
        return false;
    // The read may have changed the order's fields, so its row is drawn again whether or not the
    // change may go on.
    if (decision.shown)
        m_OrderListBox1->Order_Update(order);
    // Not read, or no longer in production: nothing is sent. Otherwise what a settled change owed
    // and could not do, and the date may still be chosen.
    FailureMessage::Inform(decision.told);
    // Tested once more because the panel may have been closed while the message was open.
    return self && decision.go;
}

void JobListPanel::bbShowDetails_Action()
{
    // The button can still be clicked while a load runs, when the selected row may be about to be
    // replaced. The rule is then checked again, as the order may have changed since SetInfo
    // enabled the button.
    if (Globals::Working)
        return;
    const OrderPtr order = m_OrderListBox1->SelectedOrder();
    if (order && JobListRules::CanShowDetails(order->Status(), order->IsPersistend()))
        emit ShowOrderDetail(order);
}

// Relies on the state of m_pbOpen, which follows the selection; the order is passed on without a
// further test.
void JobListPanel::pbOpen_Action()
{
    emit ShowOrderDetail(m_OrderListBox1->SelectedOrder());
}

void JobListPanel::pbBilling_Action()
{
    const CustomerPtr base = Globals::Customers()->BaseCustomer();
    if (!base)
        return;
    const QUrl page = WebPages::CustomerBillsPage(base->UserID()->Text());
    if (page.isValid())
        BrowserPage::Open(page);
}

void JobListPanel::pbAccess_Action()
{
    const QPoint at = BelowButton(m_pbAccess);
    Globals::Customers()->CustomerMenu(at.x(), at.y(), window());
}

// Gives the screen position for a menu under a button: the window's client corner plus the
// button's place in it. The buttons are 19 high in the design, so 25 leaves a gap of 6.
QPoint JobListPanel::BelowButton(const QPushButton* button) const
{
    const QWidget* top = window();
    return top->geometry().topLeft() + button->mapTo(top, QPoint(0, 25));
}

// Replaces the question for all panels; an empty one removes it.
void JobListPanel::SetNewJobQuestion(NewJobQuestion question)
{
    InstalledNewJobQuestion() = std::move(question);
}

// With no question installed the answer is yes, so a new job starts straight away.
bool JobListPanel::AskNewJobQuestion()
{
    const NewJobQuestion& question = InstalledNewJobQuestion();
    return !question || question();
}

// Offers the ways to start a job and follows the chosen one: an empty order opens in the detail
// page, while images or a folder go to the wizard by signal.
void JobListPanel::NewJob()
{
    QList<QFileInfo> files;
    ExtendedMenuItem menu;
    const TextDictionary& texts = Globals::TextItems();
    for (const char* key : {"Label_NewJob", "-", "Label_SelectImages", "Label_SelectFolder"})
        menu.Append(key[0] == '-' ? QStringLiteral("-") : texts.GetText(QString::fromLatin1(key)));
    const QPoint at = BelowButton(m_pbNew);
    const ExtendedMenuItemPtr chosen = menu.Open(at.x(), at.y());
    if (!chosen)
        return;
    // The question and the file windows may stay open for long, so the panel is tested again
    // before it emits for chosen files.
    const QPointer<JobListPanel> self(this);
    if (!AskNewJobQuestion() || !self)
        return;
    // The caption is the only thing that tells the entries apart, so it is compared with the same
    // dictionary texts the menu was built from.
    const QString text = chosen->Text();
    FileChooser::Options options;
    options.title = QStringLiteral("Job-Wizzard");
    options.actionLabel = texts.GetText(QStringLiteral("Label_Select"));
    if (SameText(text, "Label_NewJob")) {
        // A clone of the customer's template order; saved on the service from the detail page.
        const OrderPtr order = Order::Create();
        if (order)
            emit ShowOrderDetail(order);
        else if (Order::TemplateNotHad())
            FailureMessage::Inform(FailureMessage::Tell(
                OrderLookup::Current() ? OrderLookup::Current()->LastOutcome() : CallOutcome::Refusal(),
                FailureMessage::Step::TemplateOrder));
    } else if (SameText(text, "Label_SelectImages")) {
        options.prompt = texts.GetText(QStringLiteral("Label_ChooseImagesforProcessing"));
        options.cancelLabel = texts.GetText(QStringLiteral("Label_Cancel"));
        for (const QString& path : FileChooser::Instance().ChooseFiles(options))
            files.append(QFileInfo(path));
        // An empty choice, or one whose first entry has no path, starts nothing.
        if (self && !files.isEmpty() && !files.first().filePath().isEmpty())
            emit JobWizzard(files);
    } else if (SameText(text, "Label_SelectFolder")) {
        options.prompt = texts.GetText(QStringLiteral("Label_ChooseFolderforProcessing"));
        const QString path = FileChooser::Instance().ChooseFolder(options);
        const QFileInfo folder(path);
        // The folder goes on as a single entry and is not expanded into its files here. An empty
        // path, or one that is not an existing folder, starts nothing.
        if (self && !path.isEmpty() && folder.exists() && folder.isDir())
            emit JobWizzard({folder});
    }
}
