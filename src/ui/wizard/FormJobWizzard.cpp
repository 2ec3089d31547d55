#include "ui/wizard/FormJobWizzard.h"

#include "common/FailureMessage.h"
#include "common/Globals.h"
#include "common/MessageDialog.h"
#include "common/NewJobFiles.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "model/UploadTargets.h"
#include "orders/NewJobOrder.h"
#include "orders/Order.h"
#include "orders/OrderDetailRules.h"
#include "orders/OrderDoubts.h"
#include "platform/DarkMode.h"
#include "platform/EventPump.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "services/wsOrderService.h"
#include "settings/LeadingInteger.h"
#include "texts/TextDictionary.h"
#include "ui/calendar/Calendar.h"
#include "ui/common/DateInPlace.h"
#include "ui/common/FitCaption.h"
#include "ui/common/FormSupport.h"
#include "ui/common/ProgramQuit.h"
#include "ui/common/TypedTextFilter.h"
#include "ui/wizard/JobWizzardHost.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

namespace {

enum class WizardKind { Caption, Label, BoldLabel, CheckBox, Button, Field, Area, Calendar };

struct WizardControlRow {
    const char* name;
    WizardKind kind;
    QRect place;
    const char* text; // layout text
    int tabIndex;
};

// The controls in the order of creation; a later one lies above an earlier one.
const WizardControlRow kWizardControls[] = {
    {"stJobName", WizardKind::Caption, {4, 12, 79, 16}, "Jobname:", 0},
    {"stClipping", WizardKind::Caption, {4, 39, 79, 16}, "Freisteller:", 1},
    {"stComposing", WizardKind::Caption, {4, 119, 79, 16}, "Retusche:", 2},
    {"stJobInfo", WizardKind::Caption, {118, 39, 47, 16}, "Jobinfo:", 3},
    {"cbClipping", WizardKind::CheckBox, {89, 37, 20, 20}, "", 4},
    {"stUploadTimeInfo", WizardKind::Label, {89, 216, 137, 16}, "(zzgl. Uploadzeit)", 5},
    {"BevelButton1", WizardKind::Button, {203, 203, 20, 15}, "\xE2\x80\xA6", 6},
    {"Calendar1", WizardKind::Calendar, {487, 206, 150, 165}, "", 7},
    {"stAlphaMask", WizardKind::Caption, {4, 79, 79, 16}, "Alphamaske:", 8},
    {"cbAlphaMask", WizardKind::CheckBox, {89, 77, 20, 20}, "", 9},
    {"stRequestedDeliverInfo", WizardKind::Label, {649, 238, 153, 165}, "", 10},
    {"cbMasking", WizardKind::CheckBox, {89, 57, 20, 20}, "", 11},
    {"stDeliverDate", WizardKind::Caption, {4, 202, 79, 16}, "Liefertermin:", 12},
    {"cbColorCorrection", WizardKind::CheckBox, {89, 97, 20, 20}, "", 13},
    {"cbComposing", WizardKind::CheckBox, {89, 116, 20, 20}, "", 14},
    {"efJobNameValue", WizardKind::Field, {89, 11, 349, 18}, "", 15},
    {"efJobInfoValue", WizardKind::Area, {173, 40, 265, 110}, "", 16},
    {"stFileCount", WizardKind::Caption, {4, 162, 79, 16}, "Anzahl:", 17},
    {"stDeliverDateValue", WizardKind::BoldLabel, {89, 202, 110, 16}, "", 19},
    {"stTotalFileSize", WizardKind::Caption, {4, 182, 79, 16}, "Upload:", 20},
    {"stTotalFileSizeValue", WizardKind::BoldLabel, {89, 182, 177, 16}, "", 21},
    {"stMasking", WizardKind::Caption, {4, 59, 79, 16}, "Maskieren:", 24},
    {"stColorCorrection", WizardKind::Caption, {4, 99, 79, 16}, "Farbkorr.:", 25},
    {"efFileCountValue", WizardKind::Field, {89, 161, 35, 18}, "", 26},
    {"cbVectorization", WizardKind::CheckBox, {89, 135, 20, 20}, "", 27},
    {"stVectorization", WizardKind::Caption, {4, 138, 79, 16}, "Vektorisieren:", 28},
    {"stFileCountValue", WizardKind::BoldLabel, {130, 162, 106, 16}, "Abbildung(en)", 18},
    {"bbOrder", WizardKind::Button, {361, 216, 77, 18}, "Order", 29},
    {"bbCancel", WizardKind::Button, {361, 190, 77, 18}, "Cancel", 30},
};

// Captions set at opening, in this order.
const std::pair<const char*, const char*> kCaptions[] = {
    {"stJobName", "Label_TextName"},
    {"stJobInfo", "Label_TextInfo"},
    {"stFileCount", "Label_TextQuantity"},
    {"stClipping", "Label_TextClipping"},
    {"stMasking", "Label_TextMasking"},
    {"stAlphaMask", "Label_TextAlphaMask"},
    {"stColorCorrection", "Label_TextColorCorrection"},
    {"stComposing", "Label_TextComposing"},
    {"stDeliverDate", "Label_Delivery"},
    {"stUploadTimeInfo", "Label_AddUploadTime"},
    {"stFileCountValue", "Label_TextQuantityInfo"},
    {"stVectorization", "Label_TextVectorizing"},
};

// The operation boxes and the labels that show their verdict, in reading order.
const std::pair<const char*, const char*> kOperations[] = {
    {"cbClipping", "stClipping"},   {"cbMasking", "stMasking"},
    {"cbAlphaMask", "stAlphaMask"}, {"cbColorCorrection", "stColorCorrection"},
    {"cbComposing", "stComposing"}, {"cbVectorization", "stVectorization"},
};

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kFailure = 0xAF180F;
constexpr QRgb kFailureDark = 0xFC5153;

using FormSupport::Text;

CustomerPtr WizardCustomer()
{
    return Globals::Customers()->BaseCustomer();
}

OrderPtr BaseOrder()
{
    const CustomerPtr base = WizardCustomer();
    return base ? base->BaseOrder() : nullptr;
}

} // namespace

QPointer<FormJobWizzard> FormJobWizzard::Open(JobWizzardHost& host)
{
    QPointer<FormJobWizzard> window = new FormJobWizzard(host);
    window->show();
    // The calendar asks the service for its time here and events run meanwhile.
    window->Event_Open();
    return window;
}

FormJobWizzard::FormJobWizzard(JobWizzardHost& host)
    : QDialog(host.HostWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                     Qt::WindowCloseButtonHint),
      mHost(host)
{
    setObjectName(QStringLiteral("FormJobWizzard"));
    // Closing only hides it: its order button's handler is still on the stack while the
    // upload runs; the main window lets it go when the next job starts.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kWidth, kHeight);
    setSizeGripEnabled(false);
    setWindowTitle(QStringLiteral("Job-Wizzard"));
    setFont(FormSupport::SystemFont(10));
    BuildControls();
}

void FormJobWizzard::BuildControls()
{
    for (const WizardControlRow& row : kWizardControls) {
        QWidget* control = nullptr;
        const QString text = QString::fromUtf8(row.text);
        switch (row.kind) {
        case WizardKind::Caption:
        case WizardKind::Label:
        case WizardKind::BoldLabel: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setFont(FormSupport::SystemFont(10, row.kind != WizardKind::Label));
            label->setAlignment(row.kind == WizardKind::Caption ? Qt::AlignRight | Qt::AlignVCenter
                                                                : Qt::AlignLeft | Qt::AlignVCenter);
            FormSupport::SetTextColour(*label, QColor::fromRgb(kBlack));
            control = label;
            break;
        }
        case WizardKind::CheckBox: {
            auto* box = new QCheckBox(this);
            connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
            control = box;
            break;
        }
        case WizardKind::Button: {
            auto* button = new QPushButton(text, this);
            // Neither button is the default: Return presses only the focused one (Escape is Cancel,
            // below).
            button->setAutoDefault(false);
            button->setDefault(false);
            control = button;
            break;
        }
        case WizardKind::Field: {
            auto* field = new QLineEdit(this);
            field->setFrame(true);
            connect(field, &QLineEdit::textChanged, this, [this] { Changed(); });
            control = field;
            break;
        }
        case WizardKind::Area: {
            mJobInfo = new QPlainTextEdit(this);
            mJobInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            mJobInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            mJobInfo->setTabChangesFocus(true);
            control = mJobInfo;
            break;
        }
        case WizardKind::Calendar:
            mCalendar = new Calendar(this);
            // Out of sight until "…" shows it, and so no focus stop: a key must not change a
            // date that the window does not show.
            mCalendar->setVisible(false);
            mCalendar->SetDateSelectedHandler(
                [this](Calendar& /*calendar*/, const CustomDateTimePtr& date) { CheckProductionTime(date); });
            control = mCalendar;
            break;
        }
        control->setObjectName(QString::fromLatin1(row.name));
        control->setFont(row.kind == WizardKind::Caption || row.kind == WizardKind::BoldLabel
                             ? FormSupport::SystemFont(10, true)
                             : FormSupport::SystemFont(10));
        control->setGeometry(row.place);
        mControls.append(control);
        mByName.insert(control->objectName(), control);
    }
    mJobName = qobject_cast<QLineEdit*>(mByName.value(QStringLiteral("efJobNameValue")));
    mFileCount = qobject_cast<QLineEdit*>(mByName.value(QStringLiteral("efFileCountValue")));
    // What the user sees is what is sent: nothing the service or the seller mail cannot carry.
    TypedTextFilter::Install(mJobName, &OrderDetailRules::NameAsTyped);
    TypedTextFilter::Install(mJobInfo, &OrderDetailRules::InfoAsTyped);
    for (QWidget* field : {static_cast<QWidget*>(mJobName), static_cast<QWidget*>(mFileCount),
                           static_cast<QWidget*>(mJobInfo)}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Base, Qt::white);
        field->setPalette(palette);
    }

    auto* info = stRequestedDeliverInfo();
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    info->setPalette(palette());

    connect(BevelButton1(), &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
    connect(bbOrder(), &QPushButton::clicked, this, [this] { bbOrder_Action(); });
    bbOrder()->setText(Text("Label_Finish")); // bbOrder_Open
    // Nothing can be ordered before the opening has judged the fields.
    bbOrder()->setEnabled(false);
    connect(bbCancel(), &QPushButton::clicked, this, [this] { bbCancel_Action(); });
    bbCancel()->setText(Text("Label_Cancel")); // bbCancel_Open

    // The focus follows the tab indexes of the layout, not the places on screen.
    std::vector<std::pair<int, QWidget*>> order;
    for (qsizetype i = 0; i < mControls.size(); ++i)
        if (mControls[i]->focusPolicy() != Qt::NoFocus)
            order.emplace_back(kWizardControls[i].tabIndex, mControls[i]);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1].second, order[i].second);
}

QLabel* FormJobWizzard::Label(const char* name) const
{
    return qobject_cast<QLabel*>(mByName.value(QString::fromLatin1(name)));
}

QCheckBox* FormJobWizzard::Box(const char* name) const
{
    return qobject_cast<QCheckBox*>(mByName.value(QString::fromLatin1(name)));
}

QPushButton* FormJobWizzard::Button(const char* name) const
{
    return qobject_cast<QPushButton*>(mByName.value(QString::fromLatin1(name)));
}

void FormJobWizzard::Place()
{
    FormSupport::PlaceOverMainWindow(*this);
}

ProductionTimeRules::OrderTimes FormJobWizzard::Times(bool forCheck) const
{
    ProductionTimeRules::OrderTimes times;
    if (const OrderPtr order = mHost.WizzardOrder())
        times = ProductionTimeRules::ReadTimes(*order);
    // The weekend days, and the wish hour of a check, come from the customer's template,
    // of which the wizard's order is a copy.
    if (const OrderPtr base = BaseOrder()) {
        const ProductionTimeRules::OrderTimes template_ = ProductionTimeRules::ReadTimes(*base);
        times.DeliverOnSaturday = template_.DeliverOnSaturday;
        times.DeliverOnSunday = template_.DeliverOnSunday;
        if (forCheck)
            times.ProductionWishTime = template_.ProductionWishTime;
    }
    return times;
}

void FormJobWizzard::Event_Open()
{
    // A dialog carries no menu bar to remove.
    setWindowTitle(Text("Titel_JobWizzard"));
    Place();
    m_NowDate = CustomDateTime::Now();
    m_ReleaseDate = m_NowDate;

    for (const auto& [name, key] : kCaptions)
        FitCaption(Label(name), Text(key));

    const OrderPtr order = mHost.WizzardOrder();
    if (order) {
        cbClipping()->setChecked(order->Clipping());
        cbMasking()->setChecked(order->Masking());
        cbAlphaMask()->setChecked(order->AlphaMask());
        cbColorCorrection()->setChecked(order->ColorCorrection());
        cbComposing()->setChecked(order->Composing());
        cbVectorization()->setChecked(order->Vectorization());
    }

    const CustomDateTime proposed = ProductionTimeRules::DefaultRequestedDeliver(Times(false), m_NowDate);
    m_ReleaseDate = proposed;
    QPointer<FormJobWizzard> self(this);
    mCalendar->INIT(std::make_shared<CustomDateTime>(proposed));
    if (!self)
        return;
    DateInPlace::Show(stDeliverDateValue(), m_ReleaseDate);

    mJobName->setText(mHost.WizzardJobName());
    mFileCount->setText(QString::number(mHost.WizzardFileCount()));
    stTotalFileSizeValue()->setText(Globals::ByteFormat(mHost.WizzardTotalFileSize()));
    CheckValues();
}

double FormJobWizzard::CountValue(const QString& text)
{
    return SettingsText::LeadingNumber(text);
}

void FormJobWizzard::CheckValues()
{
    const bool dark = DarkMode::IsDarkMode();
    const QColor good = QColor::fromRgb(dark ? kWhite : kBlack);
    const QColor bad = QColor::fromRgb(dark ? kFailureDark : kFailure);
    const char* judged[] = {"stJobName",   "stFileCount",     "stClipping",
                            "stMasking",   "stAlphaMask",     "stColorCorrection",
                            "stComposing", "stVectorization", "stDeliverDate"};
    for (const char* name : judged)
        FormSupport::SetTextColour(*Label(name), good);
    bool failed = false;

    const OrderPtr base = BaseOrder();
    if (!base || !base->CheckOrderName(mJobName->text())) {
        FormSupport::SetTextColour(*stJobName(), bad);
        failed = true;
    }
    if (!(CountValue(mFileCount->text()) >= 1)) {
        FormSupport::SetTextColour(*stFileCount(), bad);
        failed = true;
    }
    if (!m_RealeaseDateValidate) {
        FormSupport::SetTextColour(*stDeliverDate(), bad);
        failed = true;
    }
    const bool anyOperation = std::any_of(std::begin(kOperations), std::end(kOperations),
                                          [this](const auto& op) { return Box(op.first)->isChecked(); });
    if (!anyOperation) {
        for (const auto& op : kOperations)
            FormSupport::SetTextColour(*Label(op.second), bad);
        failed = true;
    }
    bbOrder()->setEnabled(!failed && !mBusy);
}

void FormJobWizzard::CheckProductionTime(const CustomDateTimePtr& chosen)
{
    const OrderPtr order = mHost.WizzardOrder();
    if (!chosen || !order)
        return;
    using namespace ProductionTimeRules;
    m_ReleaseDate = *chosen;
    const OrderTimes times = Times(true);
    const CheckResult result = Check(times, m_NowDate, *chosen);
    order->Express(result.Express);
    QLabel* info = stRequestedDeliverInfo();
    const std::optional<QRgb> colour =
        LabelColour(result.verdict, Window::JobWizzard, DarkMode::IsDarkMode());
    if (colour)
        FormSupport::SetTextColour(*info, QColor::fromRgb(*colour));
    else
        info->setPalette(palette());
    info->setText(TextDictionary::ForDisplay(LabelText(result.verdict, times, Window::JobWizzard)));
    m_RealeaseDateValidate = result.verdict != Verdict::TooShort;
    CheckValues();
}

void FormJobWizzard::Changed()
{
    if (!mBusy)
        CheckValues();
}

void FormJobWizzard::BevelButton1_Action()
{
    if (mBusy || !BevelButton1()->isVisible())
        return;
    const bool focused = focusWidget() == BevelButton1();
    mCalendar->setVisible(true);
    BevelButton1()->setVisible(false);
    stDeliverDateValue()->setVisible(false);
    setFixedSize(width(), kHeight + kRevealGrowth);
    for (QWidget* control : {static_cast<QWidget*>(stUploadTimeInfo()), static_cast<QWidget*>(bbCancel()),
                             static_cast<QWidget*>(bbOrder())})
        control->move(control->x(), control->y() + kRevealGrowth);
    mCalendar->move(81, mCalendar->y());
    stRequestedDeliverInfo()->move(255, stRequestedDeliverInfo()->y());
    stRequestedDeliverInfo()->setText(QString());
    // Pressed from the keyboard, the button goes and the calendar it opened takes its place.
    if (focused)
        mCalendar->setFocus(Qt::TabFocusReason);
}

void FormJobWizzard::bbCancel_Action()
{
    if (mBusy || mClosing)
        return;
    // A job whose sending may have made it stays asked for by the job list's next read.
    // Taken before the wizard closes, which may end it.
    const OrderPtr order = mHost.WizzardOrder();
    const FailureMessage::Told mayExist =
        order && NewOrderSending::Open(*order)
            ? FailureMessage::Told{Text("MessageBox_JobMayExist"), MessageBoxRequest::Icon::Information}
            : FailureMessage::Told{};
    mHost.WizzardOrder(nullptr);
    mHost.JobWizzardResume();
    FailureMessage::Inform(mayExist);
}

void FormJobWizzard::SetInputsEnabled(bool enabled)
{
    for (QWidget* control : std::as_const(mControls))
        if (control->focusPolicy() != Qt::NoFocus)
            control->setEnabled(enabled);
}

void FormJobWizzard::bbOrder_Action()
{
    if (mBusy || mClosing || !bbOrder()->isEnabled())
        return;
    QPointer<FormJobWizzard> self(this);
    mBusy = true;
    SetInputsEnabled(false);
    const bool created = CreateOrder();
    if (!self)
        return;
    mBusy = false;
    if (!created) {
        // Nothing was created: the user may try again or cancel.
        SetInputsEnabled(true);
        CheckValues();
        return;
    }
    mHost.JobWizzardResume();
}

bool FormJobWizzard::CreateOrder()
{
    const OrderPtr order = mHost.WizzardOrder();
    const CustomerPtr base = WizardCustomer();
    const auto service = WebServices::OrderService();
    if (!order || !base || !service)
        return false;
    QPointer<FormJobWizzard> self(this);
    mNothingToUpload = {};

    // An earlier "Fertig" whose answer was lost may have made the job: the service is asked for it
    // before it is sent again.
    // The list behind the wizard shows what the service holds before the user decides.
    JobWizzardHost& host = mHost;
    const NewOrderSending::ShowList showList = [&host] { host.ReadJobListAgain(); };
    const NewOrderSending::Known before = NewOrderSending::BeforeSending(*order, showList);
    if (!self)
        return true;
    if (before.held != NewOrderSending::Held::None)
        return HeldAfterSending(before, {});

    NewJobOrder::Input input;
    input.name = mJobName->text();
    input.info = mJobInfo->toPlainText();
    input.quantity = mFileCount->text();
    input.clipping = cbClipping()->isChecked();
    input.masking = cbMasking()->isChecked();
    input.alphaMask = cbAlphaMask()->isChecked();
    input.colorCorrection = cbColorCorrection()->isChecked();
    input.composing = cbComposing()->isChecked();
    input.vectorization = cbVectorization()->isChecked();
    NewJobOrder::FillIn(*order, input);

    const CustomDateTimePtr now = service->GetServerUTCTime();
    if (!self)
        return false;
    if (!now || !now->IsSet()) {
        FailureMessage::Inform(
            FailureMessage::Tell(service->LastOutcome(), FailureMessage::Step::WizardServerTime));
        return false;
    }
    order->StrCreated()->SetValue(CustomDateTime(*now).ToDBDateTimeString());
    order->CreatedByID()->SetValue(base->UserID()->Text());

    // The job's plan goes on with the upload of its images, until its release or its end is told.
    const NewOrderSending::Sending sending = NewOrderSending::Send(
        *order, [&] { return service->CreateOrder(order); }, [&] { return service->LastOutcome(); }, true);
    const int number = sending.number;
    if (!self)
        return true;
    if (number < 1) {
        const CallOutcome outcome = sending.outcome;
        // The service's own answer of no number.
        if (!outcome.Failed()) {
            MessageDialog::Inform(QStringLiteral("Fehler -211"), MessageBoxRequest::Icon::Critical);
            ProgramQuit::Quit(0);
            return true;
        }
        // A call that failed, the service's fault included, ends nothing: what the user chose stays
        // for another try, unless the service made the order all the same.
        const NewOrderSending::Known known = NewOrderSending::Failed(*order, outcome, showList);
        if (!self)
            return true;
        return HeldAfterSending(known, outcome);
    }
    NewJobOrder::Created(*order, number, m_ReleaseDate);

    // A customer without a file store gets the order without an upload.
    if (base->FTPLocalPath()->Text().isEmpty()) {
        mNothingToUpload = {Text("MessageBox_NewJobWithoutFileStore"), MessageBoxRequest::Icon::Warning};
        return true;
    }
    const QString folder = order->SubfolderNew();
    const auto files = WebServices::FileTransferService();
    const YesNoAnswer folderThere =
        files ? files->FileExists(base->CustomerID()->Text(), folder) : YesNoAnswer::Answered(false);
    if (!self)
        return true;
    // A check that failed is no "missing folder": the job exists and is listed, unreleased,
    // with nothing uploaded; the main window tells so once it is listed.
    if (folderThere.Failed()) {
        mNothingToUpload =
            FailureMessage::Tell(folderThere.Outcome(), FailureMessage::Step::NewJobFolderCheck);
        return true;
    }
    if (!folderThere.IsYes()) {
        MessageDialog::Inform(QStringLiteral("Fehler -210"), MessageBoxRequest::Icon::Critical);
        ProgramQuit::Quit(0);
        return true;
    }
    BuildUploadList(folder);
    // The job's plan knows how many images go up, for the next start to tell if the upload breaks off.
    OrderDoubts::ImagesToUpload(order->OrderID()->Text(), int(mFiles.size()));
    return true;
}

bool FormJobWizzard::HeldAfterSending(const NewOrderSending::Known& known, const CallOutcome& sent)
{
    using FailureMessage::Step;
    switch (known.held) {
    case NewOrderSending::Held::None:
        FailureMessage::Inform(FailureMessage::Tell(sent, Step::CreateOrder));
        return false;
    case NewOrderSending::Held::Unknown:
        // Nothing is sent again before the service has said whether it holds the order.
        // The customer's whole job list could not be read.
        FailureMessage::Inform(
            FailureMessage::TellUnknown(sent, Step::CreateOrderSentUnlisted, known.read, {}));
        return false;
    case NewOrderSending::Held::Made:
        break;
    }
    // The order is on the service: sent again, it would be made twice. The job goes on as the
    // service holds it, unreleased and without an upload, and the user is told where to add its
    // images once it is listed.
    mHost.WizzardOrder(known.copy);
    mNothingToUpload = FailureMessage::Tell(sent, Step::CreateOrderSentMade);
    return true;
}

void FormJobWizzard::BuildUploadList(const QString& folder)
{
    const QPointer<FormJobWizzard> self(this);
    // A copy: the host's list may change while the checks let events run.
    const QList<QFileInfo> items = mHost.WizzardFis();
    // Built apart and handed over at the end: the window may go while a check waits, and the
    // walk must not write into it then.
    QList<FileClassPtr> files = mFiles;
    UploadTargets targets(files);
    // A failed check is told with what became of the job, once it is listed.
    targets.KeepFailure();
    for (const QFileInfo& chosen : items) {
        const QFileInfo item(chosen.filePath()); // as the disk holds it now
        if (NewJobFiles::Usable(item)) {
            const auto entry = std::make_shared<FileClass>(item, folder, nullptr);
            // A folder is created on the file service by its check and walked; it is no
            // entry of the list itself.
            if (item.isDir()) {
                if (entry->CheckToUpload(false, &targets))
                    FileClass::CheckSubItems(entry, targets, false);
            } else if (entry->CheckToUpload(false, &targets)) {
                targets.Add(entry);
            }
        }
        EventPump::RefusingInput();
        if (!self)
            return;
    }
    mFiles = std::move(files);
    if (const auto& failed = targets.Failed()) {
        const FailureMessage::Step step = failed->step == FailureMessage::Step::UploadFolder
                                              ? FailureMessage::Step::NewJobUploadFolder
                                              : FailureMessage::Step::NewJobUploadCheck;
        mNothingToUpload = FailureMessage::Tell(failed->outcome, step, {}, failed->name);
    } else if (mFiles.isEmpty() && !items.isEmpty()) {
        mNothingToUpload = {Text("MessageBox_NewJobNothingUploaded"), MessageBoxRequest::Icon::Warning};
    }
}

void FormJobWizzard::CloseWizard()
{
    mClosing = true;
    hide();
}

void FormJobWizzard::keyPressEvent(QKeyEvent* event)
{
    // Escape is the Cancel button, as in any dialog; the dialog's own Escape would only hide it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (bbCancel()->isEnabled())
            bbCancel_Action();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FormJobWizzard::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // The close box is Cancel; while the order is being created it waits for the end.
    if (!mClosing && !mBusy)
        bbCancel_Action();
}
