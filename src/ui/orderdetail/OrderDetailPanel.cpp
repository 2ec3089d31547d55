#include "ui/orderdetail/OrderDetailPanel.h"

#include "common/AppFlags.h"
#include "common/MessageDialog.h"
#include "common/ScopedMemberFlag.h"
#include "model/BaseCustomerRules.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "orders/NewOrderSending.h"
#include "orders/Order.h"
#include "orders/OrderCaptions.h"
#include "orders/OrderDetailRules.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderHeld.h"
#include "orders/OrderUpdates.h"
#include "orders/ReleaseSequence.h"
#include "orders/SellerMail.h"
#include "platform/DarkMode.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "settings/LeadingInteger.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/calendar/FormCalendar.h"
#include "ui/common/AnchorLayout.h"
#include "ui/common/DateInPlace.h"
#include "ui/common/FitCaption.h"
#include "ui/common/FormSupport.h"
#include "ui/common/OneLineLabel.h"
#include "ui/common/ProgramFocus.h"
#include "ui/common/ProgramFont.h"
#include "ui/common/TypedTextFilter.h"
#include "ui/common/WholeLinesLabel.h"
#include "ui/orderdetail/FileBrowserPanel.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextEdit>

namespace {

using Rules = Globals::OrderDetailStatus;
using OrderDetailRules::Number;

enum class Kind { Browser, Button, Check, Label, TextArea, TextField };

constexpr Qt::Edges L = Qt::LeftEdge;
constexpr Qt::Edges T = Qt::TopEdge;
constexpr Qt::Edges R = Qt::RightEdge;
constexpr Qt::Edges B = Qt::BottomEdge;

struct ControlRow {
    const char* name;
    Kind kind;
    QRect design;
    Qt::Edges anchors;
    const char* text;
    bool bold;
    int points; // 0: the system's default size
};

// The controls in creation order, which is also the Tab order of those that take the focus.
const ControlRow kControls[] = {
    {"FileBrowserPanel1", Kind::Browser, {0, 176, 500, 224}, L | T | R | B, "", false, 10},
    {"bbOrder", Kind::Button, {356, 112, 77, 18}, T | R, "Order", false, 10},
    {"bbProductionFinish", Kind::Button, {356, 151, 77, 18}, T | R, "Finish", false, 10},
    {"pbBack", Kind::Button, {10, 5, 50, 19}, L | T, "Back", false, 10},
    {"pbSave", Kind::Button, {65, 5, 50, 19}, L | T, "Save", false, 10},
    {"pbCancel", Kind::Button, {120, 5, 70, 19}, L | T, "Cancel", false, 10},
    {"pbOrder", Kind::Button, {195, 5, 60, 19}, L | T, "Order", false, 10},
    {"pbProductionFinish", Kind::Button, {260, 5, 70, 19}, L | T, "ProductionFinish", false, 10},
    {"pbChange", Kind::Button, {335, 5, 50, 19}, L | T, "Change", false, 10},
    {"cbVectorizing", Kind::Check, {91, 149, 17, 20}, L | T, "", false, 0},
    {"cbComposing", Kind::Check, {91, 130, 17, 20}, L | T, "", false, 0},
    {"cbColorCorrection", Kind::Check, {91, 111, 17, 20}, L | T, "", false, 0},
    {"cbAlphaMask", Kind::Check, {91, 91, 17, 20}, L | T, "", false, 0},
    {"cbMasking", Kind::Check, {91, 73, 17, 20}, L | T, "", false, 0},
    {"cbClipping", Kind::Check, {92, 54, 17, 20}, L | T, "", false, 0},
    {"stVectorizing", Kind::Label, {10, 154, 77, 12}, L, "Vektorisieren:", true, 10},
    {"stAlphaMask", Kind::Label, {10, 97, 77, 12}, L, "Alphamaske:", true, 10},
    {"stStatusValue", Kind::Label, {357, 154, 137, 12}, R, "Fertig", false, 10},
    {"stStatus", Kind::Label, {295, 154, 55, 12}, R, "Status:", true, 10},
    {"stNameValue", Kind::Label, {92, 36, 336, 16}, L | R, "", true, 12},
    {"stComposing", Kind::Label, {10, 135, 77, 12}, L, "Retusche:", true, 10},
    {"stInfoValue", Kind::Label, {121, 76, 151, 86}, L | R, "n/a", false, 10},
    {"stDeliverDateValue", Kind::Label, {357, 135, 137, 12}, R, "13.09.06 17:20", false, 10},
    // Wider than its first 40 pixels: "JobInfo:" is 42 pixels bold, and the row is free.
    {"stInfo", Kind::Label, {121, 60, 47, 12}, L, "Info:", true, 10},
    {"stDeliverDate", Kind::Label, {295, 135, 55, 12}, R, "Lieferung:", true, 10},
    {"stOrderDate", Kind::Label, {295, 115, 55, 12}, R, "Bestellt:", true, 10},
    {"stOrderDateValue", Kind::Label, {356, 115, 138, 15}, R, "13.09.06 17:20", false, 10},
    {"stCountValue", Kind::Label, {357, 94, 137, 12}, R, "12", false, 10},
    {"stColorCorr", Kind::Label, {10, 116, 77, 12}, L, "Farbkorr.:", true, 10},
    {"stMask", Kind::Label, {10, 78, 77, 12}, L, "Maskieren:", true, 10},
    {"stClipping", Kind::Label, {10, 59, 77, 12}, L, "Freisteller:", true, 10},
    {"stName", Kind::Label, {10, 36, 77, 16}, L, "Job:", true, 0},
    {"efInfo", Kind::TextArea, {121, 77, 145, 89}, L | R, "", false, 10},
    {"efCount", Kind::TextField, {356, 92, 45, 17}, R, "", false, 10},
    {"efName", Kind::TextField, {92, 36, 305, 17}, L | R, "", false, 10},
    {"stCount", Kind::Label, {295, 95, 55, 12}, R, "Anzahl:", true, 10},
};

// Caption labels whose colour the panel sets (normal or error).
const QStringList kCaptionLabels = {"stName",      "stCount",     "stClipping",  "stMask",
                                    "stAlphaMask", "stColorCorr", "stComposing", "stVectorizing"};

// Field captions set when the panel opens.
const std::pair<const char*, const char*> kOpenCaptions[] = {
    {"stName", "Label_TextName"},
    {"stInfo", "Label_TextInfo"},
    {"stCount", "Label_TextQuantity"},
    {"stClipping", "Label_TextClipping"},
    {"stMask", "Label_TextMasking"},
    {"stAlphaMask", "Label_TextAlphaMask"},
    {"stColorCorr", "Label_TextColorCorrection"},
    {"stComposing", "Label_TextComposing"},
    {"stVectorizing", "Label_TextVectorizing"},
    {"stOrderDate", "Label_Appointed"},
    {"stDeliverDate", "Label_Delivery"},
};

// Button captions (each button's own Open).
const std::pair<const char*, const char*> kButtonCaptions[] = {
    {"pbBack", "Label_Back"},
    {"pbSave", "Label_Save"},
    {"pbCancel", "Label_Cancel"},
    {"pbOrder", "Label_Order"},
    {"pbProductionFinish", "Label_ProductionFinish"},
    {"pbChange", "Label_Change"},
    {"bbOrder", "Label_Order"},
    {"bbProductionFinish", "Label_ProductionFinish"},
};

using FormSupport::Text;
QString ToolTip(const QString& key)
{
    return TextDictionary::ForDisplay(Globals::TextItems().GetToolTip(key));
}

QFont FontOf(const ControlRow& row)
{
    return FormSupport::SystemFont(row.points == 0 ? ProgramFont::DefaultSize : row.points, row.bold);
}

void SetTextColour(QWidget* widget, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

CustomerPtr Base()
{
    return Globals::Customers()->BaseCustomer();
}
QString BaseText(Property_* (Customer::*field)() const)
{
    const CustomerPtr customer = Base();
    return customer ? (customer.get()->*field)()->Text() : QString();
}

} // namespace

OrderDetailPanel::OrderDetailPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OrderDetailPanel1"));
    setFocusPolicy(Qt::NoFocus);
    resize(kDesignWidth, kDesignHeight);
    CreateControls();
    Event_Open();
}

void OrderDetailPanel::CreateControls()
{
    auto* layout = new AnchorLayout(this, QSize(kDesignWidth, kDesignHeight));
    for (const ControlRow& row : kControls) {
        QWidget* w = nullptr;
        const QString text = QString::fromUtf8(row.text);
        switch (row.kind) {
        case Kind::Browser: {
            auto* browser = new FileBrowserPanel(this);
            browser->UploadMode(false);
            m_FileBrowserPanel1 = browser;
            w = browser;
            break;
        }
        case Kind::Button: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(false);
            button->setDefault(false);
            w = button;
            break;
        }
        case Kind::Check:
            w = new QCheckBox(this);
            break;
        case Kind::Label: {
            // The name stays on its line and the info shows whole lines, whatever their
            // length; both are whole in the tool tip.
            QLabel* label = nullptr;
            if (qstrcmp(row.name, "stNameValue") == 0) {
                label = new OneLineLabel(this);
            } else if (qstrcmp(row.name, "stInfoValue") == 0) {
                auto* lines = new WholeLinesLabel(this);
                lines->SetWholeText(text);
                label = lines;
            } else {
                label = new QLabel(text, this);
            }
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
            break;
        }
        case Kind::TextArea: {
            auto* area = new QTextEdit(this);
            area->setTabChangesFocus(true);
            area->setAcceptRichText(true);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setLineWrapMode(QTextEdit::WidgetWidth);
            area->viewport()->installEventFilter(this);
            w = area;
            break;
        }
        case Kind::TextField:
            w = new QLineEdit(this);
            break;
        }
        w->setObjectName(QString::fromLatin1(row.name));
        w->setFont(FontOf(row));
        if (row.kind == Kind::TextArea || row.kind == Kind::TextField) {
            // Black on white in every colour scheme, as designed.
            QPalette palette = w->palette();
            palette.setColor(QPalette::Text, Qt::black);
            palette.setColor(QPalette::Base, Qt::white);
            w->setPalette(palette);
            w->installEventFilter(this);
        }
        layout->Add(w, row.design, row.anchors);
        mControls.insert(w->objectName(), w);
    }

    const auto button = [this](const char* name) {
        return qobject_cast<QPushButton*>(Control(QLatin1String(name)));
    };
    const auto check = [this](const char* name) {
        return qobject_cast<QCheckBox*>(Control(QLatin1String(name)));
    };
    m_bbOrder = button("bbOrder");
    m_bbProductionFinish = button("bbProductionFinish");
    m_pbBack = button("pbBack");
    m_pbSave = button("pbSave");
    m_pbCancel = button("pbCancel");
    m_pbOrder = button("pbOrder");
    m_pbProductionFinish = button("pbProductionFinish");
    m_pbChange = button("pbChange");
    m_cbVectorizing = check("cbVectorizing");
    m_cbComposing = check("cbComposing");
    m_cbColorCorrection = check("cbColorCorrection");
    m_cbAlphaMask = check("cbAlphaMask");
    m_cbMasking = check("cbMasking");
    m_cbClipping = check("cbClipping");
    m_efInfo = qobject_cast<QTextEdit*>(Control(QStringLiteral("efInfo")));
    m_efCount = qobject_cast<QLineEdit*>(Control(QStringLiteral("efCount")));
    m_efName = qobject_cast<QLineEdit*>(Control(QStringLiteral("efName")));

    m_efName->setMaxLength(OrderDetailRules::kNameLimit);
    m_efCount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_efCount));

    connect(m_bbOrder, &QPushButton::clicked, this, [this] {
        if (!AppFlags::DisableAction())
            OrderProductionRelease();
    });
    connect(m_bbProductionFinish, &QPushButton::clicked, this, [this] { ActOnFinishButton(true); });
    connect(m_pbBack, &QPushButton::clicked, this, [this] {
        if (!mBusy)
            emit ShowJobList(mOrder);
    });
    connect(m_pbSave, &QPushButton::clicked, this, [this] { OrderSave(); });
    connect(m_pbCancel, &QPushButton::clicked, this, [this] {
        if (mBusy)
            return;
        if (mOrderStatus == Number(Rules::NewUnsaved)) {
            emit ShowJobList(nullptr);
            return;
        }
        mOrderStatus = Number(Rules::NewSaved);
        SwitchStatus();
    });
    connect(m_pbOrder, &QPushButton::clicked, this, [this] {
        // Like its twin in the order-date row, it waits while a file-browser action runs.
        if (!AppFlags::DisableAction())
            OrderProductionRelease();
    });
    connect(m_pbProductionFinish, &QPushButton::clicked, this, [this] { ActOnFinishButton(false); });
    connect(m_pbChange, &QPushButton::clicked, this, [this] { OrderChange(); });
    // The fields take only what the service carries, and the name only what the seller
    // mail shows on its one line: what the user sees is what is sent.
    TypedTextFilter::Install(m_efName, &OrderDetailRules::NameAsTyped);
    TypedTextFilter::Install(m_efInfo, &OrderDetailRules::InfoAsTyped);
}

void OrderDetailPanel::Event_Open()
{
    // Translations may be longer than the fixed places: they shrink or shorten to fit.
    for (const auto& [name, key] : kOpenCaptions)
        FitCaption(Label(QLatin1String(name)), Text(QLatin1String(key)));
    for (const auto& [name, key] : kButtonCaptions)
        FitCaption(qobject_cast<QPushButton*>(Control(QLatin1String(name))), Text(QLatin1String(key)));
}

QLabel* OrderDetailPanel::Label(const QString& name) const
{
    return qobject_cast<QLabel*>(Control(name));
}

bool OrderDetailPanel::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* field = nullptr;
    if (watched && (watched == m_efName || watched == m_efCount || watched == m_efInfo))
        field = static_cast<QWidget*>(watched);
    else if (m_efInfo && watched == m_efInfo->viewport())
        field = m_efInfo;
    if (!field)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        if (field == watched) {
            const char* key = field == m_efName    ? "Label_TextName"
                              : field == m_efCount ? "Label_TextQuantity"
                                                   : "Label_TextInfo";
            field->setToolTip(ToolTip(QLatin1String(key)));
        }
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
        field->setToolTip(QString());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event); // the press goes on to the field
}

void OrderDetailPanel::INIT(const OrderPtr& order, QWidget* parentWindow)
{
    mOrder = order;
    mParentForm = parentWindow;
    // An order in no state of the table (cancelled, unknown) opens read-only rather than in
    // the previous order's state.
    mOrderStatus =
        order ? OrderDetailRules::StateForStatusWord(order->Status(), order->IsPersistend(), 0) : 0;
    m_FileBrowserPanel1->INIT(this);
    SwitchStatus();
}

void OrderDetailPanel::SetCaptionColours(const QStringList& errorLabels)
{
    const bool dark = DarkMode::IsDarkMode();
    const QColor normal =
        QColor::fromRgb(dark ? OrderDetailRules::kNormalDark : OrderDetailRules::kNormalLight);
    const QColor error = QColor::fromRgb(dark ? OrderDetailRules::kErrorDark : OrderDetailRules::kErrorLight);
    for (const QString& name : kCaptionLabels)
        SetTextColour(Label(name), errorLabels.contains(name) ? error : normal);
}

void OrderDetailPanel::SwitchStatus()
{
    if (mOrder) {
        const ::Order& o = *mOrder;
        static_cast<OneLineLabel*>(Label(QStringLiteral("stNameValue")))
            ->SetWholeText(o.Number()->Text() + QStringLiteral(" - ") + o.Name()->Text());
        m_efName->setText(o.Name()->Text());
        static_cast<WholeLinesLabel*>(Label(QStringLiteral("stInfoValue")))->SetWholeText(o.Info()->Text());
        m_efInfo->setPlainText(o.Info()->Text());
        Label(QStringLiteral("stCountValue"))
            ->setText(o.Quantity()->Text() + QLatin1Char(' ') +
                      Text(QStringLiteral("Label_TextQuantityInfo")));
        m_efCount->setText(o.Quantity()->Text());
        m_cbClipping->setChecked(o.Clipping());
        m_cbMasking->setChecked(o.Masking());
        m_cbAlphaMask->setChecked(o.AlphaMask());
        m_cbColorCorrection->setChecked(o.ColorCorrection());
        m_cbComposing->setChecked(o.Composing());
        m_cbVectorizing->setChecked(o.Vectorization());
        DateInPlace::Show(Label(QStringLiteral("stOrderDateValue")), o.ProductionRelease());
        DateInPlace::Show(Label(QStringLiteral("stDeliverDateValue")), o.RequestedDeliver());
        Label(QStringLiteral("stStatusValue"))->setText(o.CustomerStatus());
    }
    SetCaptionColours();

    qint64 column = mOrderStatus;
    if (!OrderDetailRules::HasStateTable(column)) {
        if (!mOrder)
            return;                       // nothing opened yet: the controls keep their laid-out settings
        column = Number(Rules::Finished); // read-only, Back only
    }
    ApplyStateTable(column);

    if (mOrderStatus == Number(Rules::Ready)) {
        const char* key = ProofDue() ? "Label_JobChecked" : "Label_ProductionFinish";
        m_bbProductionFinish->setText(Text(QLatin1String(key)));
        m_bbProductionFinish->setToolTip(ToolTip(QLatin1String(key)));
    }
    if (OrderDetailRules::HasStateTable(mOrderStatus))
        for (const OrderDetailRules::StateRow& row : OrderDetailRules::StateTable())
            if (row.setting == OrderDetailRules::Setting::Reload && OrderDetailRules::IsOn(row, mOrderStatus))
                m_FileBrowserPanel1->RootLoad();
}

void OrderDetailPanel::ApplyStateTable(qint64 column)
{
    using OrderDetailRules::Setting;
    bool focused = false;
    for (const OrderDetailRules::StateRow& row : OrderDetailRules::StateTable()) {
        const bool on = OrderDetailRules::IsOn(row, column);
        for (const QString& name : row.controls) {
            QWidget* w = Control(name);
            switch (row.setting) {
            case Setting::Enabled:
                w->setEnabled(on);
                break;
            case Setting::Visible:
                w->setVisible(on);
                break;
            case Setting::Focus:
                if (on)
                    ProgramFocus::Into(w);
                focused = focused || on;
                break;
            case Setting::Reload:
                break; // after the captions, as the last step
            }
        }
    }
    // Where no field takes the focus, Back does: the focus must not stay on a button that this
    // state hid or disabled (a key would still press a hidden one), nor land on one that acts
    // on the order.
    if (!focused && m_pbBack->isEnabled())
        m_pbBack->setFocus(Qt::OtherFocusReason);
}

bool OrderDetailPanel::ProofDue() const
{
    return Globals::IsOrvenwaldSaller() && mOrder &&
           mOrder->Status().compare(QLatin1String("READY"), Qt::CaseInsensitive) == 0;
}

void OrderDetailPanel::ShowMessage(const QString& key)
{
    MessageDialog::Inform(Text(key));
}

// After a save of which the service took nothing: the call's outcome says why; only the service's
// own refusal says that it did not take the change. The edit keeps the input for another try.
void OrderDetailPanel::ShowNotTaken(const CallOutcome& cause)
{
    FailureMessage::Inform(FailureMessage::Tell(cause, FailureMessage::Step::SaveNotTaken));
}

// After a finish or proof that was not done: what the service kept of it is on the page.
void OrderDetailPanel::ShowNotDone(const OrderPtr& order, const ::Order::ActionResult& result)
{
    if (!result.kept.isEmpty() || result.noLonger) {
        const QPointer<OrderDetailPanel> self(this);
        emit OrderUpdated(order);
        if (!self)
            return;
        // Read again in another state (done or moved on elsewhere): set up as when it is opened.
        if (mOrder == order && result.noLonger)
            INIT(order, mParentForm);
        else if (mOrder == order)
            SwitchStatus();
    }
    FailureMessage::Inform(result.Message());
}

void OrderDetailPanel::ShowRead(const OrderPtr& order)
{
    const QPointer<OrderDetailPanel> self(this);
    emit OrderUpdated(order);
    if (self && order && mOrder == order)
        INIT(order, mParentForm);
}

void OrderDetailPanel::OrderChange()
{
    if (mBusy)
        return;
    mOrderStatus = Number(Rules::Change);
    SwitchStatus();
}

void OrderDetailPanel::OrderSave()
{
    if (mBusy || !mOrder)
        return;
    ScopedMemberFlag busy(this, mBusy);
    SetCaptionColours();
    m_efName->setText(OrderDetailRules::CleanOrderName(m_efName->text()));

    QStringList errors;
    if (!mOrder->CheckOrderName(m_efName->text()))
        errors << QStringLiteral("stName");
    if (SettingsText::LeadingInteger(m_efCount->text()) < 0)
        errors << QStringLiteral("stCount");
    if (!errors.isEmpty()) {
        SetCaptionColours(errors);
        return;
    }
    if (!mOrder->IsPersistend())
        SaveNew();
    else
        SaveChanged();
}

bool OrderDetailPanel::ChangeAllowedAfterRead(const QStringList& sending)
{
    const OrderPtr order = mOrder;
    const QPointer<OrderDetailPanel> self(this);
    const OrderDoubts::Decision decision =
        OrderDoubts::BeforeAction(*order, OrderDoubts::Action::Edit, sending);
    if (decision.go) {
        FailureMessage::Inform(decision.told);
        return self && mOrder == order;
    }
    // Not read: the input stays for a later try. Released, cancelled or finished after all: the
    // page shows the state read, where nothing of it can be changed.
    if (self && mOrder == order && !decision.Unknown()) {
        emit OrderUpdated(order);
        if (self && mOrder == order)
            INIT(order, mParentForm);
    }
    FailureMessage::Inform(decision.told);
    return false;
}

void OrderDetailPanel::SaveChanged()
{
    const OrderPtr order = mOrder;
    struct Row {
        const char* name;
        Property_* property;
        QString edited;
        QWidget* field; // where the user edits it
    };
    const auto flag = [](bool v) { return QString::fromLatin1(v ? "t" : "f"); };
    const QList<Row> rows = {
        {"Name", order->Name(), m_efName->text(), m_efName},
        {"Info", order->Info(), m_efInfo->toPlainText(), m_efInfo},
        {"Quantity", order->Quantity(), m_efCount->text(), m_efCount},
        {"Clipping", order->StrClipping(), flag(m_cbClipping->isChecked()), m_cbClipping},
        {"Masking", order->StrMasking(), flag(m_cbMasking->isChecked()), m_cbMasking},
        {"AlphaMask", order->StrAlphaMask(), flag(m_cbAlphaMask->isChecked()), m_cbAlphaMask},
        {"ColorCorrection", order->StrColorCorrection(), flag(m_cbColorCorrection->isChecked()),
         m_cbColorCorrection},
        {"Composing", order->StrComposing(), flag(m_cbComposing->isChecked()), m_cbComposing},
        {"Vectorization", order->StrVectorization(), flag(m_cbVectorizing->isChecked()), m_cbVectorizing},
    };
    // The fields the input changes, against what the order holds.
    const auto changedNow = [&] {
        QList<OrderDetailRules::FieldValue> fields;
        for (const Row& r : rows) {
            // Flags compare as flags ("T" and "t" are both set).
            const bool isFlag =
                r.property != order->Name() && r.property != order->Info() && r.property != order->Quantity();
            QString stored =
                isFlag ? flag(r.property->Text().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0)
                       : r.property->Text();
            if (r.property == order->Info())
                stored = OrderDetailRules::AsInfoFieldShowsIt(stored);
            fields.append({QString::fromLatin1(r.name), stored, r.edited});
        }
        return OrderDetailRules::ChangedFields(fields);
    };
    const auto service = WebServices::OrderService();
    QStringList sending;
    for (const OrderDetailRules::FieldUpdate& update : changedNow())
        sending.append(update.propertyName);
    // The job as the service holds it now decides; the fields only another change touched since the
    // page read it are taken over, and never sent back.
    const QPointer<OrderDetailPanel> alive(this);
    if (!ChangeAllowedAfterRead(sending) || !alive)
        return;
    // Against the order as read: only what the user changed and the service does not hold yet.
    QList<OrderDetailRules::FieldUpdate> updates;
    QList<Property_*> changed;
    for (const OrderDetailRules::FieldUpdate& update : changedNow()) {
        if (!sending.contains(update.propertyName))
            continue;
        updates.append(update);
        for (const Row& r : rows)
            if (update.propertyName == QLatin1String(r.name))
                changed.append(r.property);
    }
    // The plan is in the record before its first field goes: each field with the text sent and the
    // text it replaces, in order.
    QList<OrderDoubts::Update> planned;
    for (qsizetype i = 0; i < updates.size(); ++i) {
        Property_* property = changed[i];
        const QVariant was = property->Value();
        const QString beforeText = property->Text();
        property->SetValue(updates[i].value);
        planned.append({updates[i].propertyName, property->Text(), beforeText});
        property->SetValue(was);
    }
    // Every way out ends the plan: a field left open stays until a read shows it.
    struct PlanEnd {
        QString entry;
        std::optional<OrderDoubts::Update> open;
        bool told = true;
        ~PlanEnd()
        {
            if (!entry.isEmpty())
                OrderDoubts::EndEdit(entry, open, told);
        }
    } planEnd;
    if (service && !planned.isEmpty()) {
        const OrderDoubts::Begun begun = OrderDoubts::BeginEdit(*order, planned);
        if (!begun.Kept()) {
            emit OrderUpdated(order);
            ShowNotTaken(begun.heldBack);
            return;
        }
        planEnd.entry = begun.entry;
    }
    // The fields go through the plan's runner, each its own commit point.
    const OrderDoubts::FieldsRun run =
        service && !planned.isEmpty()
            ? OrderDoubts::RunFields(planEnd.entry, *order, planned)
            : OrderDoubts::FieldsRun{{}, planned.isEmpty() ? -1 : 0, CallOutcome::Refusal(), std::nullopt};
    const QStringList taken = run.taken;
    const qsizetype end = run.failed < 0 ? updates.size() : run.failed;
    for (qsizetype i = 0; i < end; ++i)
        changed[i]->SetValue(updates[i].value); // the order shows what the service took
    if (run.failed >= 0) {
        const qsizetype i = run.failed;
        const CallOutcome cause = run.cause;
        if (cause.heldBack == CallOutcome::HeldBack::ProgramEnds) {
            // The user does not see this end: the next start tells which fields were not saved.
            planEnd.told = false;
            return;
        }
        if (taken.isEmpty() && !cause.MayHaveArrived()) {
            // The service did not take it: the order keeps what the service holds, the
            // panel stays in the edit with the user's input.
            emit OrderUpdated(order);
            ShowNotTaken(cause);
            return;
        }
        // Part of the change is (or may be) on the service: the order shows what it holds (the
        // runner's read after a lost answer, or one read now).
        const QPointer<OrderDetailPanel> self(this);
        const OrderHeld::Reading reading =
            run.read ? OrderHeld::ShowFrom(changed, *run.read) : OrderHeld::Show(*order, changed);
        if (!self)
            return;
        emit OrderUpdated(order);
        if (!self)
            return;
        if (reading) {
            // The service holds the rest as before: the panel stays in the edit with the user's
            // input, and the words name what was not saved.
            QStringList unsaved;
            for (const OrderDetailRules::FieldUpdate& update : updates.mid(i))
                unsaved.append(update.propertyName);
            FailureMessage::Inform(
                FailureMessage::Tell(cause, FailureMessage::Step::SaveNotTaken,
                                     taken.isEmpty() ? QStringList() : OrderCaptions::Of(unsaved)));
            return;
        }
        // What the service holds is not known: nothing more is sent, and the field is kept until a
        // read shows whether the service holds it.
        if (cause.MayHaveArrived())
            planEnd.open = planned[i];
        if (!taken.isEmpty() && mOrder == order) {
            SwitchStatus();
            // The refill shows the order's values, and the order holds the old value of a field
            // that may have arrived: the page stays in the edit with the input of that field and
            // of those not sent after it, so that the next save, after its read, sends what the
            // service lacks of it and never the old value over what the service may hold.
            if (cause.MayHaveArrived())
                for (const OrderDetailRules::FieldUpdate& update : updates.mid(i))
                    for (const Row& r : rows) {
                        if (update.propertyName != QLatin1String(r.name))
                            continue;
                        if (auto* box = qobject_cast<QCheckBox*>(r.field))
                            box->setChecked(r.edited == flag(true));
                        else if (auto* text = qobject_cast<QTextEdit*>(r.field))
                            text->setPlainText(r.edited);
                        else
                            static_cast<QLineEdit*>(r.field)->setText(r.edited);
                    }
        }
        FailureMessage::Inform(FailureMessage::TellNotReadAgain(cause, FailureMessage::Step::OrderChange,
                                                                OrderCaptions::Of(taken), reading.outcome));
        return;
    }
    emit OrderUpdated(order);
    if (mOrder != order)
        return;
    mOrderStatus = Number(Rules::NewSaved);
    SwitchStatus();
}

void OrderDetailPanel::SaveNew()
{
    const OrderPtr order = mOrder;
    const auto service = WebServices::OrderService();
    const QPointer<OrderDetailPanel> self(this);
    // An earlier save whose answer was lost may have made the order: the service is asked for it
    // before it is sent again.
    NewOrderSending::Known held = service ? NewOrderSending::BeforeSending(*order) : NewOrderSending::Known{};
    if (!self)
        return;
    CallOutcome sent; // how the call that sent the order ended; done when none was sent now
    if (held.held == NewOrderSending::Held::None) {
        int number = 0;
        CallOutcome outcome;
        if (!SendNew(number, outcome))
            return;
        if (number >= 1) {
            order->Number()->SetValue(qint64(number));
        } else {
            sent = outcome;
            if (sent.Failed())
                held = NewOrderSending::Failed(*order, sent);
            if (!self)
                return;
            if (held.held == NewOrderSending::Held::None) {
                FailureMessage::Inform(FailureMessage::Tell(sent, FailureMessage::Step::CreateOrder));
                return;
            }
        }
    }
    if (held.held == NewOrderSending::Held::Unknown) {
        // Nothing is sent again before the service has said whether it holds the order.
        FailureMessage::Inform(
            FailureMessage::TellUnknown(sent, FailureMessage::Step::CreateOrderSent, held.read, {}));
        return;
    }
    if (held.copy) {
        // Made by a sending whose answer was lost: the order is as the service holds it.
        order->CloneFrom(*held.copy);
        order->Quantity()->SetValue(held.copy->Quantity()->Value());
    }
    order->IsPersistend(true);
    emit OrderCreated(order);
    if (!self || mOrder != order)
        return;
    if (held.copy) {
        // What the user changed on the page meanwhile is saved onto it as any edit is.
        mOrderStatus = Number(Rules::Change);
        SaveChanged();
        return;
    }
    mOrderStatus = Number(Rules::NewSaved);
    SwitchStatus();
}

bool OrderDetailPanel::SendNew(int& number, CallOutcome& outcome)
{
    const OrderPtr order = mOrder;
    const auto service = WebServices::OrderService();
    const CustomDateTimePtr now = service ? service->GetServerUTCTime() : nullptr;
    if (!now || !now->IsSet()) {
        FailureMessage::Inform(FailureMessage::Tell(service ? service->LastOutcome() : CallOutcome::Refusal(),
                                                    FailureMessage::Step::ServerTime));
        return false;
    }
    order->Name()->SetValue(m_efName->text());
    order->Info()->SetValue(m_efInfo->toPlainText());
    order->Quantity()->SetValue(m_efCount->text());
    order->Clipping(m_cbClipping->isChecked());
    order->Masking(m_cbMasking->isChecked());
    order->AlphaMask(m_cbAlphaMask->isChecked());
    order->ColorCorrection(m_cbColorCorrection->isChecked());
    order->Composing(m_cbComposing->isChecked());
    order->Vectorization(m_cbVectorizing->isChecked());
    order->StrCreated()->SetValue(CustomDateTime(*now).ToDBDateTimeString());
    order->CreatedByID()->SetValue(BaseText(&Customer::UserID));
    const NewOrderSending::Sending sending = NewOrderSending::Send(
        *order, [&] { return service->CreateOrder(order); }, [&] { return service->LastOutcome(); });
    number = sending.number;
    outcome = sending.outcome;
    return true;
}

void OrderDetailPanel::OrderProductionRelease()
{
    if (mBusy || !mOrder)
        return;
    ScopedMemberFlag busy(this, mBusy);
    const OrderPtr order = mOrder;
    const QPointer<OrderDetailPanel> self(this);
    FailureMessage::Told message;
    const ReleaseEnd end = Release(message);
    // The main window may have gone while the release waited: nothing more of it is touched.
    if (!self)
        return;
    if (end == ReleaseEnd::Stopped) {
        FailureMessage::Inform(message);
        return;
    }
    emit OrderUpdated(order);
    if (!self)
        return;
    if (end == ReleaseEnd::Released && message.text.isEmpty()) {
        emit ShowJobList(order);
        return;
    }
    if (mOrder == order) {
        if (end != ReleaseEnd::NotTaken)
            INIT(order, mParentForm); // in the state read now: set up as when it is opened
        else
            SwitchStatus(); // still new, with the values the service holds
    }
    FailureMessage::Inform(message);
}

OrderDetailPanel::ReleaseEnd OrderDetailPanel::Release(FailureMessage::Told& message)
{
    const OrderPtr order = mOrder;
    const QPointer<OrderDetailPanel> self(this); // the main window may go while a call waits
    const auto service = WebServices::OrderService();
    // The job as the service holds it now decides (an earlier change whose end is not known is
    // settled by the same read): nothing goes to a job released, cancelled or finished meanwhile.
    // What a read of the job says of the release: nothing (it may go on) or how it ends here.
    const auto ended = [&](const OrderDoubts::Decision& decision) -> std::optional<ReleaseEnd> {
        if (!self)
            return ReleaseEnd::Stopped;
        message = decision.told;
        if (decision.Unknown())
            return ReleaseEnd::Stopped;
        // Released before (here, by an earlier release, or elsewhere): nothing more is sent, and the
        // page shows the state read.
        if (decision.done) {
            if (message.text.isEmpty())
                message = {TextDictionary::ForDisplay(Globals::Text("MessageBox_AlreadyReleased"))
                               .arg(order->Number()->Text(), order->Name()->Text()),
                           MessageBoxRequest::Icon::Information};
            return ReleaseEnd::Released;
        }
        // Cancelled or finished meanwhile, changed where the release would send, or a settlement to
        // be told first: nothing is sent, and the page shows what was read.
        if (!decision.go || !message.text.isEmpty())
            return ReleaseEnd::NoLonger;
        return std::nullopt;
    };
    // Read at the press, so that no delivery window opens for a job that takes no release.
    if (const auto end = ended(OrderDoubts::BeforeAction(*order, OrderDoubts::Action::Release)))
        return *end;
    const CustomDateTimePtr utc = service ? service->GetServerUTCTime() : nullptr;
    if (!self)
        return ReleaseEnd::Stopped;
    if (!utc || !utc->IsSet()) {
        // The first call of the release: nothing was sent yet.
        message = FailureMessage::Tell(service ? service->LastOutcome() : CallOutcome::Refusal(),
                                       FailureMessage::Step::ServerTime);
        return ReleaseEnd::Stopped;
    }
    const CustomDateTime reference = CustomDateTime(*utc).AddGMTOffset();

    // What the window may change, as the service held it at the press.
    const QVariant expressBefore = order->StrExpress()->Value();
    const QVariant deliverBefore = order->StrRequestedDeliver()->Value();
    const QString quantityText = order->Quantity()->Text();

    // A confirmation left from an earlier window must not count for this one.
    order->ProductionReleaseValide(false);
    FormCalendar::ChooseDeliveryDate(order, reference);
    if (!self || !order->ProductionReleaseValide())
        return ReleaseEnd::Stopped;

    // The folder is read before anything is sent: the browser is the window's, and gone
    // with it the release does not start.
    // A folder that cannot be listed would count and list as empty: nothing is sent then.
    const auto folderNotRead = [&] {
        order->StrExpress()->SetValue(expressBefore);
        order->StrRequestedDeliver()->SetValue(deliverBefore);
        order->ProductionReleaseValide(false);
        const auto files = WebServices::FileTransferService();
        message = FailureMessage::Tell(files ? files->LastOutcome() : CallOutcome::Refusal(),
                                       FailureMessage::Step::FolderRead);
        return ReleaseEnd::NotTaken;
    };
    qint64 count = 0;
    if (SettingsText::LeadingInteger(quantityText) < 1) {
        const bool listed = m_FileBrowserPanel1->GetCountFiles(QString(), count);
        if (!self)
            return ReleaseEnd::Stopped;
        if (!listed)
            return folderNotRead();
    }
    QString newFiles;
    if (Globals::IsOrvenwaldSaller()) {
        const std::optional<QString> listedFiles = m_FileBrowserPanel1->NewFilesList(QString());
        if (!self)
            return ReleaseEnd::Stopped;
        if (!listedFiles)
            return folderNotRead();
        newFiles = *listedFiles;
    }

    // The job as the service holds it now decides, right before the first call: the window may
    // have stood open for minutes while another computer released, cancelled or re-dated it. The
    // read compares the values the window started from, so that a date or express flag set
    // elsewhere meanwhile holds the release back rather than being overwritten.
    const QVariant expressChosen = order->StrExpress()->Value();
    const QVariant deliverChosen = order->StrRequestedDeliver()->Value();
    order->StrExpress()->SetValue(expressBefore);
    order->StrRequestedDeliver()->SetValue(deliverBefore);
    order->ProductionReleaseValide(false);
    if (const auto end = ended(OrderDoubts::BeforeAction(*order, OrderDoubts::Action::Release,
                                                         {QStringLiteral("Express"),
                                                          QStringLiteral("RequestedDeliver")})))
        return *end;

    // What the release changes, as the service holds it now, so that a refusal puts it back.
    const QVariant expressHeld = order->StrExpress()->Value();
    const QVariant deliverHeld = order->StrRequestedDeliver()->Value();
    const QVariant quantityBefore = order->Quantity()->Value();
    const QString quantityHeld = order->Quantity()->Text();
    const QVariant releaseBefore = order->StrProductionRelease()->Value();
    const QVariant releaseByBefore = order->ProductionReleaseByID()->Value();
    const QString expressText = order->StrExpress()->Text();
    const QString deliverText = order->StrRequestedDeliver()->Text();
    const QString releaseBeforeText = order->StrProductionRelease()->Text();
    const QString releaseByBeforeText = order->ProductionReleaseByID()->Text();
    order->StrExpress()->SetValue(expressChosen);
    order->StrRequestedDeliver()->SetValue(deliverChosen);
    order->ProductionReleaseValide(true);

    using ReleaseSequence::Step;
    QList<Step> steps;
    // A number of images set meanwhile is the job's own: the folder's count goes only to a job without.
    if (count > 0 && SettingsText::LeadingInteger(quantityHeld) < 1) {
        order->Quantity()->SetValue(count);
        steps.append({QStringLiteral("Quantity"), order->Quantity()->Text(), quantityHeld});
    }
    const QString releaseText = reference.RemoveGTMOffset().ToDBDateTimeString();
    const QString releaseBy = BaseText(&Customer::UserID);
    order->StrProductionRelease()->SetValue(releaseText);
    order->ProductionReleaseByID()->SetValue(releaseBy);
    steps.append({QStringLiteral("Express"), order->StrExpress()->Text(), expressText});
    steps.append({QStringLiteral("RequestedDeliver"), order->StrRequestedDeliver()->Text(), deliverText});
    steps.append({QStringLiteral("ProductionRelease"), releaseText, releaseBeforeText});
    steps.append({QStringLiteral("ProductionReleaseBy"), releaseBy, releaseByBeforeText});
    if (order->AutoSighted()) {
        steps.append({QStringLiteral("Sighted"), releaseText, {}, false});
        steps.append({QStringLiteral("SightedBy"), releaseBy, {}, false});
    }
    if (Globals::IsOrvenwaldSaller())
        steps.append({QStringLiteral("NewFiles"), newFiles, {}, false});

    // Once sent, the release is the order's: it runs to its end (and its mail) also when the
    // window goes while a call waits.
    const CustomerPtr base = Globals::Customers()->BaseCustomer();
    const std::optional<SellerMail::Letter> mail =
        base ? std::optional(SellerMail::LetterOf(*order, *base, true)) : std::nullopt;
    ReleaseSequence::Outcome outcome = ReleaseSequence::Run(*service, *service, *order, steps, mail);
    if (!outcome.released && !outcome.movedOn.text.isEmpty()) {
        // Another change moved the job on while this release went: the page shows what was read.
        if (outcome.read && !outcome.read->Failed() && outcome.read->Value())
            order->TakeHeld(*outcome.read->Value());
        order->ProductionReleaseValide(false);
        message = outcome.movedOn;
        return self ? ReleaseEnd::NoLonger : ReleaseEnd::Stopped;
    }
    if (!outcome.released) {
        order->Quantity()->SetValue(quantityBefore);
        order->StrExpress()->SetValue(expressHeld);
        order->StrRequestedDeliver()->SetValue(deliverHeld);
        order->StrProductionRelease()->SetValue(releaseBefore);
        order->ProductionReleaseByID()->SetValue(releaseByBefore);
        order->ProductionReleaseValide(false);
        // The page shows what the service holds, read again, and names what it keeps.
        const OrderHeld::Reading reading = ReleaseSequence::ShowHeld(*order, *service, steps, outcome);
        if (!self)
            return ReleaseEnd::Stopped;
        message = ReleaseSequence::Message(outcome, {}, FailureMessage::Step::Release,
                                           reading ? std::nullopt : std::optional(reading.outcome));
        return ReleaseEnd::NotTaken;
    }
    message = ReleaseSequence::Message(outcome, outcome.mail.value_or(CallOutcome::Refusal()));
    return ReleaseEnd::Released;
}

void OrderDetailPanel::ActOnFinishButton(bool proofAllowed)
{
    if (mBusy || !mOrder || AppFlags::DisableAction())
        return;
    if (proofAllowed && ProofDue())
        OrderProofFinish();
    else
        OrderProductionFinish();
}

void OrderDetailPanel::OrderProductionFinish()
{
    if (mBusy || !mOrder)
        return;
    ScopedMemberFlag busy(this, mBusy);
    const OrderPtr order = mOrder;
    const ::Order::ActionResult result = order->ProductionFinish();
    if (!result) {
        ShowNotDone(order, result);
        return;
    }
    emit OrderUpdated(order);
    emit ShowJobList(order);
}

void OrderDetailPanel::OrderProofFinish()
{
    if (mBusy || !mOrder)
        return;
    ScopedMemberFlag busy(this, mBusy);
    const OrderPtr order = mOrder;
    const ::Order::ActionResult result = order->ProofFinish();
    if (!result) {
        ShowNotDone(order, result);
        return;
    }
    emit OrderUpdated(order);
    if (mOrder == order)
        SwitchStatus();
}
