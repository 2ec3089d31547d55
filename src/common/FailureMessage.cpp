/*
 * Turns the outcome of a service call into the words and the icon shown to the user. Cause() says
 * why the call ended as it did, TextsOf() picks the sentence for the step that was under way, and
 * Tell() joins the two. The other Tell functions deal with changes that stopped midway or whose
 * result is not known, and mostly build on these. They return a Told without showing it; Inform()
 * and InformUnasked() open the dialog and take an empty text as nothing to say.
 */
#include "common/FailureMessage.h"

#include <QRegularExpression>

#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QUrl>
#include <algorithm>

namespace FailureMessage {

QString HostName(const QString& address)
{
    const QString host = QUrl(address).host();
    return host.isEmpty() ? address : host;
}

namespace {

// Parts the lines of a text that has yet to pass through ForDisplay(). Lines joined after that
// step use a plain "\n" instead.
const QString kFailureLineEnd = QStringLiteral("\r\n");

using Globals::Text;

// The order of the tests matters. The certificate and the proxy come first because the curl code
// alone does not say whose connection failed: code 7 with a proxy set means the proxy, and without
// one it reaches the switch and means the service address.
QString NotReachedCause(const CallOutcome& o)
{
    if (o.curlCode == CallOutcome::kPeerFailedVerification)
        return Text("MessageBox_CertificateNotTrusted").arg(HostName(o.address));
    if (o.httpStatus == CallOutcome::kProxyAuthenticationRequired)
        return Text("MessageBox_ProxyAuthenticationRequired");
    if (o.ProxyDown())
        return Text("MessageBox_ProxyNotReached").arg(o.proxy);
    // Failures to reach the host are told with the full address, port included; a connection that
    // broke off is told with the host name alone.
    switch (o.curlCode) {
    case CallOutcome::kCouldntResolveHost:
        return Text("MessageBox_HostNotResolved").arg(o.address);
    case CallOutcome::kCouldntConnect:
        return Text("MessageBox_HostNotConnected").arg(o.address);
    case CallOutcome::kOperationTimedOut:
        return Text("MessageBox_HostTimedOut").arg(o.address);
    case CallOutcome::kPartialFile:
    case CallOutcome::kGotNothing:
    case CallOutcome::kSendError:
    case CallOutcome::kRecvError:
        return Text("MessageBox_ConnectionBroken").arg(HostName(o.address));
    default:
        // A result without words of its own is shown with both its numbers, so that such cases can
        // still be told apart.
        return Text("MessageBox_HostNotReached").arg(o.address).arg(o.curlCode).arg(o.httpStatus);
    }
}

// The two text keys of a step. Either may be null, and Tell() returns an empty Told when the key
// it picks is null.
struct StepTexts {
    const char* refused; // the service said no, or gave nothing usable
    const char* failed;  // after any other cause
};

// withFields says that the caller has fields to name, which the service took before the step
// ended. Only the order change, the stage action, the kept input and the two release steps have
// other texts for that case. The switch has no default, so a compiler can warn about a Step
// without texts; the return behind it catches values outside the enum.
StepTexts TextsOf(Step step, bool withFields)
{
    switch (step) {
    case Step::Login:
        // With no refused text, a plain refusal gives an empty Told, while a SOAP fault falls back
        // to the failed text.
        return {nullptr, "MessageBox_NotLoggedIn"};
    case Step::LoginCustomers:
        return {"MessageBox_CustomersNotLoaded", "MessageBox_CustomersNotLoaded"};
    case Step::OrderChange:
    case Step::StageAction:
        // The two steps differ in their texts only when some fields were taken; otherwise they
        // share the pair below.
        if (withFields)
            return step == Step::OrderChange
                       ? StepTexts{"MessageBox_ChangePartlyTaken", "MessageBox_ChangePartlySaved"}
                       : StepTexts{"MessageBox_StagePartlyTaken", "MessageBox_StagePartlySaved"};
        return {"MessageBox_UpdateFailed", "MessageBox_ChangeNotSaved"};
    case Step::SaveNotTaken:
        if (withFields)
            return {"MessageBox_ChangePartlyTakenInputKept", "MessageBox_ChangePartlySavedInputKept"};
        return {"MessageBox_ChangeNotTakenInputKept", "MessageBox_ChangeNotSavedInputKept"};
    case Step::ServerTime:
        return {"MessageBox_NoServerTime", "MessageBox_NothingSent"};
    case Step::CreateOrder:
        // Its advice to check the input answers the service's refusal only.
        return {"MessageBox_Error214", "MessageBox_JobNotCreated"};
    case Step::WizardServerTime:
        return {"MessageBox_JobNoServerTime", "MessageBox_JobNotCreated"};
    case Step::NewJobServerTime:
        return {"MessageBox_ReleaseNoServerTime", "MessageBox_JobNotReleased"};
    case Step::Release:
        return withFields ? StepTexts{"MessageBox_ReleaseNotPutBack", "MessageBox_NotReleasedKept"}
                          : StepTexts{"MessageBox_UpdateFailed", "MessageBox_NotReleased"};
    case Step::NewJobRelease:
        return withFields
                   ? StepTexts{"MessageBox_NewJobReleaseNotPutBack", "MessageBox_NewJobNotReleasedKept"}
                   : StepTexts{"MessageBox_NewJobReleaseNotTaken", "MessageBox_NewJobNotReleased"};
    case Step::ReleaseUnknown:
        return {"MessageBox_ReleaseUnknown", "MessageBox_ReleaseUnknown"};
    case Step::NewJobReleaseUnknown:
        return {"MessageBox_NewJobReleaseUnknown", "MessageBox_NewJobReleaseUnknown"};
    case Step::OrderUnknown:
        return {"MessageBox_OrderStillUnknown", "MessageBox_OrderStillUnknown"};
    case Step::OrderRead:
        return {"MessageBox_OrderNotReadBeforeChange", "MessageBox_OrderNotReadBeforeChange"};
    case Step::AfterRelease:
        return {"MessageBox_ReleasePartlyTaken", "MessageBox_ReleasePartlyNotSaved"};
    case Step::AfterReleaseUnknown:
        return {"MessageBox_ReleasePartlyUnknown", "MessageBox_ReleasePartlyUnknown"};
    case Step::OwedUnknown:
        return {"MessageBox_OwedUnknown", "MessageBox_OwedUnknown"};
    case Step::OrderList:
        return {"MessageBox_OrdersNotLoaded", "MessageBox_OrdersNotLoaded"};
    case Step::CustomerOrderList:
        return {"MessageBox_CustomerOrdersNotLoaded", "MessageBox_CustomerOrdersNotLoaded"};
    case Step::DeliveryChange:
        return {"MessageBox_DeliveryNotSent", "MessageBox_DeliveryNotSent"};
    case Step::DeliveryUnknown:
        return {"MessageBox_DeliveryUnknown", "MessageBox_DeliveryUnknown"};
    case Step::TemplateOrder:
        return {"MessageBox_TemplateOrderNotLoaded", "MessageBox_TemplateOrderNotLoaded"};
    case Step::FolderRead:
        return {"MessageBox_FolderNotRead", "MessageBox_FolderNotRead"};
    case Step::SaveFolderRead:
        return {"MessageBox_SaveFolderNotRead", "MessageBox_SaveFolderNotRead"};
    case Step::SubfolderRead:
        return {"MessageBox_SubfolderNotRead", "MessageBox_SubfolderNotRead"};
    case Step::UploadCheck:
        return {"MessageBox_UploadNotChecked", "MessageBox_UploadNotChecked"};
    case Step::UploadFolder:
        return {"MessageBox_UploadFolderNotMade", "MessageBox_UploadFolderNotMade"};
    case Step::NewFolder:
        return {"MessageBox_NewFolderNotMade", "MessageBox_NewFolderNotMade"};
    case Step::NewFolderRead:
        return {"MessageBox_NewFolderNotRead", "MessageBox_NewFolderNotRead"};
    case Step::Rename:
        return {"MessageBox_NotRenamed", "MessageBox_NotRenamed"};
    case Step::Delete:
        return {"MessageBox_NotDeleted", "MessageBox_NotDeleted"};
    case Step::NewFolderUnknown:
        return {"MessageBox_NewFolderUnknown", "MessageBox_NewFolderUnknown"};
    case Step::RenameUnknown:
        return {"MessageBox_RenameUnknown", "MessageBox_RenameUnknown"};
    case Step::DeleteUnknown:
        return {"MessageBox_DeleteUnknown", "MessageBox_DeleteUnknown"};
    case Step::DownloadCheck:
        return {"MessageBox_DownloadNotChecked", "MessageBox_DownloadNotChecked"};
    case Step::NewJobFolderCheck:
        return {"MessageBox_JobFolderNotChecked", "MessageBox_JobFolderNotChecked"};
    case Step::NewJobUploadCheck:
        return {"MessageBox_NewJobUploadNotChecked", "MessageBox_NewJobUploadNotChecked"};
    case Step::NewJobUploadFolder:
        return {"MessageBox_NewJobUploadFolderNotMade", "MessageBox_NewJobUploadFolderNotMade"};
    case Step::CreateOrderSent:
        return {"MessageBox_JobMayBeCreated", "MessageBox_JobMayBeCreated"};
    case Step::CreateOrderSentUnlisted:
        return {"MessageBox_JobMayBeCreatedNotListed", "MessageBox_JobMayBeCreatedNotListed"};
    case Step::CreateOrderSentMade:
        return {"MessageBox_JobCreatedAllTheSame", "MessageBox_JobCreatedAllTheSame"};
    case Step::VersionCheck:
        return {"MessageBox_VersionNotChecked", "MessageBox_VersionNotChecked"};
    case Step::MinVersionCheck:
        return {"MessageBox_MinVersionNotChecked", "MessageBox_MinVersionNotChecked"};
    }
    return {nullptr, nullptr};
}

} // namespace

namespace {

// Whole sentences for a call that was held back; HeldBackReason() has the same cases as clauses to
// be set into another sentence. An ordinary refusal carries HeldBack::No and gives an empty cause,
// so that the step's own text stands alone.
QString HeldBackCause(const CallOutcome& outcome)
{
    switch (outcome.heldBack) {
    case CallOutcome::HeldBack::No:
        return {};
    case CallOutcome::HeldBack::ProgramEnds:
        return Text("MessageBox_HeldBackProgramEnds");
    case CallOutcome::HeldBack::RecordBusy:
        return Text("MessageBox_HeldBackRecordBusy");
    case CallOutcome::HeldBack::RecordNotWritable:
        return Text("MessageBox_HeldBackRecordNotWritable")
            .replace(QLatin1String("{detail}"), RecordDetail(outcome.heldBackDetail));
    case CallOutcome::HeldBack::RecordNotReadable:
        return Text("MessageBox_HeldBackRecordNotReadable")
            .replace(QLatin1String("{detail}"), RecordDetail(outcome.heldBackDetail));
    case CallOutcome::HeldBack::OtherProgramSettles:
        return Text("MessageBox_HeldBackOtherProgramSettles");
    }
    return {};
}

// The causes the record names in its own words, in the text language.
struct RecordCause {
    // The cause word for word as it stands in the detail. If the wording differs, the entry no
    // longer matches and the detail is shown untranslated.
    const char* said;
    const char* key;
};
constexpr RecordCause kRecordCauses[] = {
    {"held by another program", "RecordCause_HeldByAnother"},
    {"disk full", "RecordCause_DiskFull"},
    {"read-only", "RecordCause_ReadOnly"},
    {"folder read-only", "RecordCause_FolderReadOnly"},
    {"the disk could not be written", "RecordCause_DiskNotWritten"},
    {"not written", "RecordCause_NotWritten"},
    {"not a file", "RecordCause_NotAFile"},
    {"not readable", "RecordCause_NotReadable"},
    {"no thread to read it", "RecordCause_NoThread"},
};

} // namespace

QString RecordDetail(const QString& detail)
{
    // Searches from the end, because the file's path may contain ": " itself.
    const qsizetype colon = detail.lastIndexOf(QLatin1String(": "));
    if (colon < 0)
        return detail;
    const QString file = detail.left(colon);
    const QString cause = detail.mid(colon + 2);
    for (const RecordCause& known : kRecordCauses)
        if (cause == QLatin1String(known.said))
            return file + QLatin1String(": ") + Text(known.key);
    // "its journal <name> is read-only"
    static const QRegularExpression journal(QStringLiteral("^its journal (.+) is read-only$"));
    // This cause contains a file name, so it cannot be an entry of the table; the name is captured
    // and set into the translated text.
    const QRegularExpressionMatch match = journal.match(cause);
    if (match.hasMatch())
        return file + QLatin1String(": ") + Text("RecordCause_JournalReadOnly").arg(match.captured(1));
    return detail;
}

namespace {

// Why the record held a step back, as a clause (no claim that nothing was sent).
QString HeldBackReason(const CallOutcome& outcome)
{
    switch (outcome.heldBack) {
    case CallOutcome::HeldBack::No:
        return {};
    case CallOutcome::HeldBack::ProgramEnds:
        return Text("MessageBox_WhyProgramEnds");
    case CallOutcome::HeldBack::RecordBusy:
        return Text("MessageBox_WhyRecordBusy");
    case CallOutcome::HeldBack::RecordNotWritable:
        return Text("MessageBox_WhyRecordNotWritable")
            .replace(QLatin1String("{detail}"), RecordDetail(outcome.heldBackDetail));
    case CallOutcome::HeldBack::RecordNotReadable:
        return Text("MessageBox_WhyRecordNotReadable")
            .replace(QLatin1String("{detail}"), RecordDetail(outcome.heldBackDetail));
    case CallOutcome::HeldBack::OtherProgramSettles:
        return Text("MessageBox_WhyOtherProgramSettles");
    }
    return {};
}

} // namespace

// Picks one of three texts by how much of fields is also in forGood. With the fields A and B, an
// empty forGood takes the first text, A and B the second, and A alone the third, which lists both
// groups. If fields is empty and forGood is not, all_of holds for the empty list and the second
// text is used.
Told TellStoppedAfterSent(const CallOutcome& outcome, const QStringList& fields, const QStringList& forGood)
{
    const QString sent = fields.join(QStringLiteral(", "));
    QString text;
    if (forGood.isEmpty())
        text = Text("MessageBox_StoppedAfterSent").arg(HeldBackReason(outcome), sent);
    else if (std::all_of(fields.cbegin(), fields.cend(), [&](const QString& f) { return forGood.contains(f); }))
        text = Text("MessageBox_StoppedAfterSentForGood").arg(HeldBackReason(outcome), sent);
    else
        text = Text("MessageBox_StoppedAfterSentPartlyForGood")
                   .arg(HeldBackReason(outcome), sent, forGood.join(QStringLiteral(", ")));
    return {TextDictionary::ForDisplay(text).trimmed(), MessageBoxRequest::Icon::Warning};
}

// Expects an outcome that was held back; for any other the reason set into the text is empty.
Told TellMailKept(const CallOutcome& outcome)
{
    return {TextDictionary::ForDisplay(Text("MessageBox_MailKeptForNextRead").arg(HeldBackReason(outcome)))
                .trimmed(),
            MessageBoxRequest::Icon::Warning};
}

// Returns the text before ForDisplay(), which the callers apply. It is empty for Done and for a
// refusal that was not held back, so callers have to drop an empty cause before they join lines.
QString Cause(const CallOutcome& outcome)
{
    switch (outcome.kind) {
    case CallOutcome::Kind::Done:
        return {};
    case CallOutcome::Kind::Refused:
        return HeldBackCause(outcome);
    case CallOutcome::Kind::Unreadable:
        return Text("MessageBox_AnswerNotRead").arg(HostName(outcome.address));
    case CallOutcome::Kind::Error:
        // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the
        // service's fault text is left as it is.
        if (!outcome.fault.isEmpty())
            return Text("MessageBox_ServiceFault").arg(HostName(outcome.address), outcome.fault);
        return Text("MessageBox_ServiceErrorPage").arg(HostName(outcome.address)).arg(outcome.httpStatus);
    case CallOutcome::Kind::NotReached:
        return NotReachedCause(outcome);
    }
    return {};
}

// Handles held-back calls first and then the ordinary case, where the cause is followed by the
// step's sentence. An OrderChange without fields that ended with curl code 7 and no proxy gives
// MessageBox_HostNotConnected and, on the next line, MessageBox_ChangeNotSaved. The name fills
// both {folderName} and {fileName}, since a step may concern either.
Told Tell(const CallOutcome& outcome, Step step, const QStringList& fields, const QString& name)
{
    // The service itself answered and did not do it: its refusal, its fault. An error page may
    // come from a gateway in front of it, so nothing is known of what the service did.
    const bool answeredByService = outcome.kind == CallOutcome::Kind::Error && !outcome.fault.isEmpty();
    // Done counts as a no: the call itself went through, so a caller that still reports a failure
    // means the content of the answer.
    const bool serviceSaidNo =
        outcome.kind == CallOutcome::Kind::Done || outcome.kind == CallOutcome::Kind::Refused;
    // Held back after earlier steps went (fields: what the service keeps of them): never "nothing
    // was sent".
    if (outcome.heldBack != CallOutcome::HeldBack::No && !fields.isEmpty() &&
        (step == Step::Release || step == Step::NewJobRelease))
        return TellStoppedAfterSent(outcome, fields);
    // Held back: nothing was asked of the service, so nothing of it is to be told but the cause.
    if (outcome.heldBack != CallOutcome::HeldBack::No)
        return {TextDictionary::ForDisplay(HeldBackCause(outcome)).trimmed(),
                MessageBoxRequest::Icon::Warning};
    const StepTexts texts = TextsOf(step, !fields.isEmpty());
    // A SOAP fault takes the refused text where the step has one. An error page, an unreadable
    // answer or no answer takes the failed text, which must not claim that the service said no.
    const char* key = serviceSaidNo || (answeredByService && texts.refused) ? texts.refused : texts.failed;
    if (!key)
        return {}; // told otherwise (the login's red fields)
    QString text = Cause(outcome);
    if (!text.isEmpty())
        text += kFailureLineEnd;
    text += Text(key)
                .replace(QLatin1String("{fields}"), fields.join(QStringLiteral(", ")))
                .replace(QLatin1String("{folderName}"), name)
                .replace(QLatin1String("{fileName}"), name);
    // Runs once over the finished text, so the cause, the fields and the name pass through
    // ForDisplay() together.
    return {TextDictionary::ForDisplay(text).trimmed(), MessageBoxRequest::Icon::Warning};
}

// For a change that broke off when the order could not be read afterwards: outcome belongs to the
// change, read to the reading. An OrderChange without fields that timed out (code 28) may have
// arrived, so the message gives the cause and says that the order was not read again. With code 7
// it cannot have arrived, and Tell() is enough.
Told TellNotReadAgain(const CallOutcome& outcome, Step step, const QStringList& fields,
                      const CallOutcome& read)
{
    const char* kept = nullptr; // what the service took, without the claim that the job shows it
    switch (step) {
    case Step::OrderChange:
        kept = "MessageBox_ChangeKeptNotReread";
        break;
    case Step::StageAction:
        kept = "MessageBox_StageKeptNotReread";
        break;
    case Step::Release:
        kept = "MessageBox_NotReleasedKeptNotReread";
        break;
    // Leaves kept null, which sends every other step to Tell() below.
    default:
        break;
    }
    // The service's own answer to the call that broke the change off leaves nothing open: the
    // job shows what it holds without a read.
    const bool answeredByService = outcome.kind == CallOutcome::Kind::Done ||
                                   outcome.kind == CallOutcome::Kind::Refused ||
                                   (outcome.kind == CallOutcome::Kind::Error && !outcome.fault.isEmpty());
    // Nothing taken before the cut: the cut-off call alone may have been carried out, or, where it
    // cannot have reached the service, nothing changed.
    if (!kept || answeredByService || (fields.isEmpty() && !outcome.MayHaveArrived()))
        return Tell(outcome, step, fields);
    // The change's cause must stay the first entry, even when empty, because the read's cause is
    // compared with it further down.
    QStringList lines{Cause(outcome)};
    if (!fields.isEmpty())
        lines << Text(kept).replace(QLatin1String("{fields}"), fields.join(QStringLiteral(", ")));
    // The read's own cause, where it is another than the change's.
    if (Cause(read) != lines.first())
        lines << Cause(read);
    lines << Text("MessageBox_OrderNotReadAgain");
    // A read that ended with Done has an empty cause, for example; without this step it would
    // leave a blank line.
    lines.removeAll(QString());
    return {TextDictionary::ForDisplay(lines.join(kFailureLineEnd)).trimmed(),
            MessageBoxRequest::Icon::Warning};
}

// Adds the failed read to a message that is already built. Its text has been through ForDisplay(),
// so only the new lines are converted here, each by itself, before all are joined.
Told WithNotReadAgain(const Told& told, const CallOutcome& read)
{
    QStringList lines{told.text};
    const QString cause = TextDictionary::ForDisplay(Cause(read)).trimmed();
    // An empty cause is not added either, as every string contains the empty one.
    if (!told.text.contains(cause))
        lines << cause;
    lines << TextDictionary::ForDisplay(Text("MessageBox_OrderNotReadAgain")).trimmed();
    // Also drops told.text when it is empty, so the message then begins with the cause.
    lines.removeAll(QString());
    // An icon chosen earlier is kept; None becomes Warning, because there is now something to warn
    // about.
    return {lines.join(QLatin1Char('\n')),
            told.icon == MessageBoxRequest::Icon::None ? MessageBoxRequest::Icon::Warning : told.icon};
}

// For a change whose result is open: the message is built from the read that followed, and the
// change's own cause is put on top.
Told TellUnknown(const CallOutcome& change, Step step, const CallOutcome& read, const QString& name)
{
    // Passes an empty field list, so the step's texts without fields are used.
    const Told told = Tell(read, step, {}, name);
    const QString cause = TextDictionary::ForDisplay(Cause(change)).trimmed();
    // When both calls failed in the same way, such as a time-out at the same address, the text
    // already holds the cause and it is not shown twice.
    if (cause.isEmpty() || told.text.contains(cause))
        return told;
    return {cause + QLatin1Char('\n') + told.text, told.icon};
}

void Inform(const Told& told)
{
    if (!told.text.isEmpty())
        MessageDialog::Inform(told.text, told.icon);
}

void InformUnasked(const Told& told)
{
    if (told.text.isEmpty())
        return;
    // The request is filled in by hand to set its unasked mark, which the call in Inform() does
    // not pass.
    MessageBoxRequest request;
    request.icon = told.icon;
    request.text = told.text;
    request.unasked = true;
    MessageDialog::Instance().Show(request);
}

} // namespace FailureMessage
