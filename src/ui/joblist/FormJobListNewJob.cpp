// The main window's new job: from the chosen files to the released order.
#include "ui/joblist/FormJobList.h"

#include "common/AppFlags.h"
#include "common/FailureMessage.h"
#include "common/JobWizzardFiles.h"
#include "common/MessageDialog.h"
#include "common/NewJobFiles.h"
#include "common/WorkingFlags.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "model/OrderLookup.h"
#include "orders/NewJobOrder.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderHeld.h"
#include "orders/ReleaseSequence.h"
#include "orders/SellerMail.h"
#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/FormSupport.h"
#include "ui/common/TransferStarter.h"
#include "ui/joblist/JobListPanel.h"
#include "ui/joblist/OrderListBox.h"
#include "ui/wizard/FormJobWizzard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStackedWidget>
#include <QUrl>

namespace {

void TellTooSmall(const QString& displayName)
{
    QString text = Globals::TextItems().GetText(QStringLiteral("message_FileToSmall"));
    const qsizetype at = text.indexOf(QLatin1String("{filename}"));
    if (at >= 0)
        text.replace(at, 10, displayName);
    MessageDialog::Inform(TextDictionary::ForDisplay(text));
}

} // namespace

FormJobWizzard* FormJobList::formJobWizzard() const
{
    return m_formJobWizzard;
}

void FormJobList::JobListPanel1_JobWizzard(const QList<QFileInfo>& files)
{
    // A running job keeps its chosen items.
    if (Globals::Working || Globals::JobWizzardRunning())
        return;
    m_WizzardFis = files;
    JobWizzardStart();
}

void FormJobList::dragEnterEvent(QDragEnterEvent* event)
{
    // Files and folders of any type.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void FormJobList::dropEvent(QDropEvent* event)
{
    QList<QFileInfo> items;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            items.append(QFileInfo(url.toLocalFile()));
    event->acceptProposedAction();
    Event_DropObject(items);
}

void FormJobList::Event_DropObject(const QList<QFileInfo>& items)
{
    if (Globals::Working)
        return;
    if (AppFlags::JobDrag()) {
        // A job dragged out of the list and dropped back here.
        AppFlags::JobDrag() = false;
        return;
    }
    m_WizzardFis.clear();
    if (m_ppOrderView->currentIndex() != 0)
        return;
    QList<QFileInfo> dropped;
    for (const QFileInfo& item : items)
        if (!item.filePath().isEmpty() && item.exists() && !item.isHidden())
            dropped.append(item);
    m_WizzardFis = dropped;
    const QPointer<FormJobList> self(this);
    if (!JobListPanel::AskNewJobQuestion() || !self)
        return;
    // The question's loop runs timers: the start-up queue's check may have taken the items
    // meanwhile. A job that started meanwhile keeps its own.
    if (Globals::Working || Globals::JobWizzardRunning())
        return;
    m_WizzardFis = dropped;
    JobWizzardStart();
}

void FormJobList::JobWizzardTimer_Action()
{
    // A job started in the meantime keeps its chosen items; the queue waits for the next
    // start of the window.
    if (Globals::Working || Globals::JobWizzardRunning())
        return;
    m_WizzardFis.clear();
    JobWizzardFiles& queue = JobWizzardFiles::Queue();
    m_WizzardFis.append(queue.GetJobWizzardFiles());
    queue.ResetJobWizzardFiles();
    if (!m_WizzardFis.isEmpty() && m_ppOrderView->currentIndex() == 0)
        JobWizzardStart();
}

void FormJobList::JobWizzardStart()
{
    if (Globals::Working || Globals::JobWizzardRunning())
        return;
    Globals::Working = true;
    Globals::JobWizzardRunning() = true;
    mWizzardJobName.clear();
    mWizzardFileCount = 0;
    mWizzardTotalFileSize = 0;

    const QPointer<FormJobList> self(this);
    const auto refused = [] {
        // The chosen items stay as they are; only the flags fall.
        Globals::Working = false;
        Globals::JobWizzardRunning() = false;
    };
    // The template order may be fetched from the service here; events run meanwhile.
    const OrderPtr order = Order::Create();
    if (self) {
        mWizzardOrder = order;
        mWizzardMadeDeliver = order ? order->StrRequestedDeliver()->Value() : QVariant();
    }
    if (!self || !order) {
        refused();
        if (self && Order::TemplateNotHad())
            FailureMessage::Inform(FailureMessage::Tell(
                OrderLookup::Current() ? OrderLookup::Current()->LastOutcome() : CallOutcome::Refusal(),
                FailureMessage::Step::TemplateOrder));
        return;
    }
    const bool counted = CheckFiles();
    if (!self || !counted) {
        if (self)
            mWizzardOrder = nullptr;
        refused();
        return;
    }
    // The last job's wizard, closed since, goes now.
    if (m_formJobWizzard)
        m_formJobWizzard->deleteLater();
    m_formJobWizzard = FormJobWizzard::Open(*this);
}

bool FormJobList::CheckFiles()
{
    NewJobFiles::Count count;
    count.FileCount = mWizzardFileCount;
    count.TotalFileSize = mWizzardTotalFileSize;
    // The message boxes for zero-length files let other events run.
    const QList<QFileInfo> items = m_WizzardFis;
    const QPointer<FormJobList> self(this);
    const bool any = NewJobFiles::CheckFiles(items, count, TellTooSmall);
    if (!self)
        return false;
    mWizzardFileCount = count.FileCount;
    mWizzardTotalFileSize = count.TotalFileSize;
    if (any)
        mWizzardJobName = count.JobName;
    return any;
}

void FormJobList::CheckFolder(const QFileInfo& folder)
{
    NewJobFiles::Count count;
    count.FileCount = mWizzardFileCount;
    count.TotalFileSize = mWizzardTotalFileSize;
    NewJobFiles::CheckFolder(folder, count, TellTooSmall);
    mWizzardFileCount = count.FileCount;
    mWizzardTotalFileSize = count.TotalFileSize;
}

qint64 FormJobList::FileCountOfZipFiles(const QFileInfo& file)
{
    return NewJobFiles::FileCountOfZipFiles(file);
}

void FormJobList::EndJob()
{
    m_WizzardFis.clear();
    m_WizzardFiles.clear();
    m_WizzardNothingToUpload = {};
    Globals::Working = false;
    Globals::JobWizzardRunning() = false;
}

void FormJobList::JobWizzardResume()
{
    if (FormJobWizzard* wizard = m_formJobWizzard) {
        m_WizzardFiles = wizard->Files();
        m_WizzardNothingToUpload = wizard->WhyNothingToUpload();
        wizard->CloseWizard();
    } else {
        m_WizzardFiles.clear();
        m_WizzardNothingToUpload = {};
    }
    const OrderPtr order = mWizzardOrder;
    if (!order || order->Number()->Value().toLongLong() <= 0) {
        EndJob();
        return;
    }
    m_WizzardStartUploadDate = CustomDateTime::UtcNow();
    if (m_WizzardFiles.isEmpty()) {
        // The wizard said why, unless the program is ending ("Fehler -210").
        JobWizzardRelease(true, m_WizzardNothingToUpload.text.isEmpty() ? UploadEnd::NoUpload
                                                                        : UploadEnd::NotStarted);
        return;
    }
    const QPointer<FormJobList> self(this);
    // The transfer window ends the job when the upload ends; a run that closed without
    // doing so must not leave the next job locked out.
    TransferStarter::Start(m_WizzardFiles, nullptr, true, TransferModule::enumTransferType::Upload);
    // Only this job is ours to end: one started in the transfer window's last turn of the loop
    // keeps running under its own wizard.
    if (self && Globals::JobWizzardRunning() && mWizzardOrder == order)
        JobWizzardRelease(true);
}

void FormJobList::ReadJobListAgain()
{
    if (m_JobListPanel1)
        m_JobListPanel1->ReadForNewJob();
}

void FormJobList::JobWizzardRelease(bool skipRelease, UploadEnd upload)
{
    const OrderPtr order = mWizzardOrder;
    if (order) {
        const QPointer<FormJobList> self(this);
        const FailureMessage::Told failure = skipRelease ? LeftUnreleased(*order, upload) : Release(*order);
        // The upload's end is told now: the new job's plan ends (a release went on with it instead).
        OrderDoubts::UploadsEnded(order->OrderID()->Text(), true);
        if (!self)
            return;
        m_JobListPanel1->OrderListBox1()->InsertNewOrderOnce(order);
        if (!failure.text.isEmpty()) {
            // Listed first, so that the user sees the job the message speaks of.
            EndJob();
            FailureMessage::Inform(failure);
            return;
        }
    }
    EndJob();
}

FailureMessage::Told FormJobList::LeftUnreleased(Order& order, UploadEnd upload)
{
    if (upload == UploadEnd::NoUpload)
        return {};
    // The service holds the delivery the order was created with; the wizard's date goes only
    // with the release. Read again; unknown, none is shown, and the user is told so. (Taken
    // before the read, which lets events run.)
    const FailureMessage::Told told = ToldUnreleased(upload);
    const OrderHeld::Reading reading = OrderHeld::Show(order, {order.StrRequestedDeliver()});
    if (!reading)
        order.StrRequestedDeliver()->SetValue(QString());
    return reading ? told : FailureMessage::WithNotReadAgain(told, reading.outcome);
}

FailureMessage::Told FormJobList::ToldUnreleased(UploadEnd upload) const
{
    const auto told = [](const char* key) {
        return FailureMessage::Told{TextDictionary::ForDisplay(Globals::Text(key)),
                                    MessageBoxRequest::Icon::Warning};
    };
    switch (upload) {
    case UploadEnd::Unconfirmed:
        return told("MessageBox_NewJobUploadedNotReleased");
    case UploadEnd::Incomplete:
        return told("MessageBox_NewJobUploadIncomplete");
    case UploadEnd::Canceled:
        return told("MessageBox_NewJobUploadCanceled");
    case UploadEnd::NotStarted:
        return m_WizzardNothingToUpload.text.isEmpty() ? told("MessageBox_NewJobNothingUploaded")
                                                       : m_WizzardNothingToUpload;
    case UploadEnd::NoUpload:
        break;
    }
    return {};
}

FailureMessage::Told FormJobList::Release(Order& order)
{
    const auto service = WebServices::OrderService();
    const CustomerPtr base = Globals::Customers()->BaseCustomer();
    const CustomDateTimePtr now = service ? service->GetServerUTCTime() : nullptr;
    if (!now || !now->IsSet() || !base)
        return FailureMessage::Tell(service && base ? service->LastOutcome() : CallOutcome::Refusal(),
                                    FailureMessage::Step::NewJobServerTime);

    const qint64 minutes = NewJobOrder::UploadMinutes(m_WizzardStartUploadDate.UTCSecsSinceEpoch() * 1000,
                                                      CustomDateTime::UtcNow().UTCSecsSinceEpoch() * 1000);
    const CustomDateTime delivery =
        NewJobOrder::ReleasedDelivery(order.StrRequestedDeliver()->Text(), minutes);
    const QString releaseText = CustomDateTime(*now).ToDBDateTimeString();
    const QString releaseBy = base->UserID()->Text();
    const QString express = order.StrExpress()->Text();

    // The job as the service holds it right before the release's first call: another workstation
    // may have released, deleted or re-dated it while its images went up. The order shows the date
    // it was made with, so that a date set elsewhere since holds the release back.
    const int uploaded = int(m_WizzardFiles.size());
    order.StrRequestedDeliver()->SetValue(mWizzardMadeDeliver);
    const OrderDoubts::Decision decision = OrderDoubts::BeforeAction(
        order, OrderDoubts::Action::Release, {QStringLiteral("Express"), QStringLiteral("RequestedDeliver")});
    if (!decision.go) {
        if (!decision.shown)
            order.StrRequestedDeliver()->SetValue(QString()); // not known: none is shown
        return NotReleasedAfterRead(order, decision.told, uploaded);
    }

    // Each step replaces what the read shows.
    const QVariant deliverBefore = order.StrRequestedDeliver()->Value();
    const QVariant releaseBefore = order.StrProductionRelease()->Value();
    const QVariant releaseByBefore = order.ProductionReleaseByID()->Value();
    using ReleaseSequence::Step;
    QList<Step> steps = {
        {QStringLiteral("Express"), express, order.StrExpress()->Text()},
        {QStringLiteral("RequestedDeliver"), delivery.ToDBDateTimeString(),
         order.StrRequestedDeliver()->Text()},
        {QStringLiteral("ProductionRelease"), releaseText, order.StrProductionRelease()->Text()},
        {QStringLiteral("ProductionReleaseBy"), releaseBy, order.ProductionReleaseByID()->Text()},
    };
    if (order.AutoSighted()) {
        steps.append({QStringLiteral("Sighted"), releaseText, {}, false});
        steps.append({QStringLiteral("SightedBy"), releaseBy, {}, false});
    }
    order.ProductionReleaseValide(true);
    order.StrRequestedDeliver()->SetValue(delivery.ToDBDateTimeString());
    order.StrProductionRelease()->SetValue(releaseText);
    order.ProductionReleaseByID()->SetValue(releaseBy);

    // The release continues the new job's plan: one plan from its making to its release.
    ReleaseSequence::Outcome outcome = ReleaseSequence::Run(*service, *service, order, steps,
                                                            SellerMail::LetterOf(order, *base, false), true);
    if (!outcome.released) {
        // The job is still new (or not known to be released): the list shows what the service
        // holds, a date it kept included.
        order.ProductionReleaseValide(false);
        order.StrRequestedDeliver()->SetValue(deliverBefore);
        order.StrProductionRelease()->SetValue(releaseBefore);
        order.ProductionReleaseByID()->SetValue(releaseByBefore);
        const OrderHeld::Reading reading = ReleaseSequence::ShowHeld(order, *service, steps, outcome);
        return ReleaseSequence::Message(outcome, {}, FailureMessage::Step::NewJobRelease,
                                        reading ? std::nullopt : std::optional(reading.outcome));
    }

    return ReleaseSequence::Message(outcome, outcome.mail.value_or(CallOutcome::Refusal()));
}

FailureMessage::Told FormJobList::NotReleasedAfterRead(const Order& order, const FailureMessage::Told& told,
                                                       int uploaded)
{
    // Told apart from the job's page: the job is named, then what the service holds, then what arrived.
    QStringList lines;
    if (!told.text.contains(order.Name()->Text()))
        lines << TextDictionary::ForDisplay(Globals::Text("MessageBox_PlanJob"))
                     .arg(order.Number()->Text(), order.Name()->Text());
    if (!told.text.isEmpty())
        lines << told.text;
    if (uploaded > 0)
        lines << TextDictionary::ForDisplay(Globals::Text("MessageBox_NewJobImagesArrived"))
                     .arg(QString::number(uploaded), QString::number(uploaded));
    return {lines.join(QLatin1Char('\n')), MessageBoxRequest::Icon::Warning};
}
