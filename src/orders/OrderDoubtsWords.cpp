/*
 * Turns what became of a doubted change into the words the user reads. Settlement::Told chooses
 * them from the settlement's end, its kind and whether the user was told before, and gathers what
 * is still owed or left open into one message. The helpers in Internal word a stop after a
 * settling read: Stopped joins a reason, what the read sent and the text from Told. AlreadyKey and
 * NoLongerKey only pick the dictionary key for such a reason; they read no text themselves.
 */
#include "orders/OrderPlanRecord.h"

#include "model/BaseCustomerRules.h"
#include "model/OrderLookup.h"
#include "model/Property_.h"
#include "orders/JobListRules.h"
#include "orders/Order.h"
#include "orders/OrderCaptions.h"
#include "orders/OrderDetailRules.h"
#include "orders/OrderDoubtsFile.h"
#include "orders/OrderHeld.h"
#include "orders/OrderUpdates.h"
#include "orders/ReleaseSequence.h"
#include "platform/EventPump.h"
#include "platform/ProgramEnd.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace OrderDoubts {

using namespace Internal;

// The early returns go from the strongest case to the weakest: moved on, untold and not held, not
// held at all, new job. Only a held plan of another kind reaches the part that collects several
// messages. An empty text means there is nothing to tell.
FailureMessage::Told Settlement::Told() const
{
    // Without a copy of the order there is no number to show, and the job's name comes from the
    // settlement itself.
    const QString number = copy ? copy->Number()->Text() : QString();
    const QString jobName = copy ? copy->Name()->Text() : name;
    const auto words = [&](const char* key, const QStringList& fields = {}) {
        return TextDictionary::ForDisplay(Globals::Text(key))
            .replace(QLatin1String("{fields}"), OrderCaptions::Of(fields).join(QStringLiteral(", ")));
    };
    const auto names = [](const QList<Update>& updates) {
        QStringList out;
        for (const Update& update : updates)
            out.append(update.name);
        return out;
    };
    // movedOn is itself the text key, null when nothing moved the job on. It is tested first, so
    // it wins over every end and kind.
    if (movedOn) {
        // Another change of the job moved it on: nothing of this one was sent, and the user reads what
        // the service holds now.
        return {TextDictionary::ForDisplay(Globals::Text(movedOn)).arg(number, jobName),
                MessageBoxRequest::Icon::Warning};
    }
    if (untold && end == End::NotHeld) {
        // The user never saw this plan's end: what became of it, naming the job.
        QString text;
        switch (kind) {
        case Kind::Creation:
        case Kind::NewJob:
            // A job that was not made is told by its name alone, whereas the other kinds also give
            // the number.
            text = words("MessageBox_PlanNotMade").arg(jobName);
            break;
        case Kind::Release:
            text = words("MessageBox_PlanNotReleased").arg(number, jobName);
            if (!kept.isEmpty())
                text += QLatin1Char(' ') + words("MessageBox_PlanKept", kept);
            break;
        case Kind::StageAction:
            // mid gives an empty list when there are no fields, where taking the first element
            // would not be allowed.
            text = words("MessageBox_PlanStageNotDone", fields.mid(0, 1)).arg(number, jobName);
            break;
        case Kind::Update:
            // With fields A and unsent updates B and C, the text lists A, B and C.
            text = words("MessageBox_PlanNotSaved", fields + names(unsent)).arg(number, jobName);
            break;
        }
        return {text, MessageBoxRequest::Icon::Warning};
    }
    // A plan not held that the user already knows of ends here too, with nothing to tell.
    if (end != End::Held)
        return {};
    // A negative imagesDone means the count is not known. This must come before the next case,
    // which would print the negative number.
    if (kind == Kind::NewJob && untold && imagesDone < 0)
        return {TextDictionary::ForDisplay(Globals::Text("MessageBox_NewJobUploadBrokenOffUncounted"))
                    .arg(number, jobName, QString::number(images)),
                MessageBoxRequest::Icon::Warning};
    // A new job ends here either way, so none of the mail or owed parts below apply to it.
    if (kind == Kind::NewJob)
        return untold ? FailureMessage::Told{TextDictionary::ForDisplay(
                                                 Globals::Text("MessageBox_NewJobUploadBrokenOff"))
                                                 .arg(number, jobName, QString::number(imagesDone),
                                                      QString::number(images)),
                                             MessageBoxRequest::Icon::Warning}
                      : FailureMessage::Told{};
    FailureMessage::Told told;
    if (untold && kind == Kind::Creation)
        told = {words("MessageBox_PlanMade").arg(number, jobName), MessageBoxRequest::Icon::Warning};
    if (untold && kind == Kind::Update && !unsent.isEmpty())
        told = {words("MessageBox_PlanNotSaved", names(unsent)).arg(number, jobName),
                MessageBoxRequest::Icon::Warning};
    if (kind == Kind::StageAction) {
        if (!refused.isEmpty() && stageTime)
            told = FailureMessage::Tell(cause, FailureMessage::Step::StageAction,
                                        OrderCaptions::Of(QStringList{stageTime->name}));
        if (!open.isEmpty()) {
            // The cause is given once: with refused A and open B, the message on A carries it and
            // the one on B gets an empty outcome. With nothing refused, the open part carries it.
            const FailureMessage::Told unknown =
                FailureMessage::Tell(refused.isEmpty() ? cause : CallOutcome(),
                                     FailureMessage::Step::OwedUnknown, OrderCaptions::Of(open));
            told.Add(unknown.text, MessageBoxRequest::Icon::Warning);
        }
    } else if (kind != Kind::Creation) {
        // What a release still owed (its later steps, the seller mail), or what an update of its
        // own left open.
        ReleaseSequence::Outcome released;
        // Marked as released by hand, so that an update's leftovers go through the same wording as
        // a release's.
        released.released = true;
        released.refused = refused;
        released.open = open;
        released.cause = cause;
        // A mail still owed or left on its way is passed as an empty outcome, because the blocks
        // below tell it in their own words; otherwise it could be told twice.
        const FailureMessage::Told owed = ReleaseSequence::Message(
            released, mailOwed || mailLeftOnItsWay ? CallOutcome() : mail.value_or(CallOutcome()));
        if (!owed.text.isEmpty())
            told.Add(owed.text, owed.icon);
    }
    if (mailLeftOnItsWay) {
        told.Add(words("MessageBox_MailLeftOnItsWay").arg(number, jobName), MessageBoxRequest::Icon::Warning);
    }
    if (mailOwed && copy) {
        // Told apart from the page the user looks at: the job is named.
        QString text = TextDictionary::ForDisplay(Globals::Text("MessageBox_OwedMailNotSent"))
                           .arg(copy->Number()->Text(), copy->Name()->Text());
        // The reason the mail was held back goes on a line of its own before the text, trimmed so
        // that no blank space stands between them.
        if (mailHeldBack.heldBack != CallOutcome::HeldBack::No)
            text = TextDictionary::ForDisplay(FailureMessage::Cause(mailHeldBack)).trimmed() +
                   QLatin1Char('\n') + text;
        told.Add(text, MessageBoxRequest::Icon::Warning);
    }
    return told;
}

namespace Internal {

// What the settling read sent of what was owed: "nothing", or only that (its values whose end is not
// known included).
QString WhatWasSent(const Settlement& settled)
{
    // Open values count as sent, since they may have arrived.
    QStringList sent = OrderCaptions::Of(settled.sent + settled.open);
    // A mail that failed is still listed when it may have arrived; only one that surely did not is
    // left out.
    if (settled.mail && (!settled.mail->Failed() || settled.mail->MayHaveArrived()))
        sent.append(TextDictionary::ForDisplay(Globals::Text("Label_SellerMail")));
    return sent.isEmpty() ? TextDictionary::ForDisplay(Globals::Text("MessageBox_NothingSentNow"))
                          : TextDictionary::ForDisplay(Globals::Text("MessageBox_OnlyOwedSent"))
                                .replace(QLatin1String("{fields}"), sent.join(QStringLiteral(", ")));
}

// The words of a stop after a settling read: why (key), what the read sent, and what the settled
// change still owes.
FailureMessage::Told Stopped(const char* key, const Settlement& settled)
{
    QStringList lines{TextDictionary::ForDisplay(Globals::Text(key)) + QLatin1Char(' ') +
                      WhatWasSent(settled)};
    const FailureMessage::Told owed = settled.Told();
    if (!owed.text.isEmpty())
        lines.append(owed.text);
    return {lines.join(QLatin1Char('\n')), MessageBoxRequest::Icon::Warning};
}

// Actions without a text of their own fall through to the released one. The switch names each of
// them instead of using a default, so a compiler can warn when an Action is added.
const char* AlreadyKey(Action action)
{
    switch (action) {
    case Action::Cancel:
        return "MessageBox_ReadAlreadyCancelled";
    case Action::Finish:
        return "MessageBox_ReadAlreadyFinished";
    case Action::Proof:
        return "MessageBox_ReadAlreadyProofed";
    case Action::Release:
    case Action::Edit:
    case Action::DeliveryDate:
    case Action::Files:
        break;
    }
    return "MessageBox_ReadAlreadyReleased";
}

// The text takes the number as %1 and the name as %2. Both go into one arg call, so a %1 inside a
// job's name is not replaced.
QString JobWords(const char* key, const Order& order)
{
    return TextDictionary::ForDisplay(Globals::Text(key)).arg(order.Number()->Text(), order.Name()->Text());
}

FailureMessage::Told ChangedElsewhereWords(const QStringList& fields)
{
    return {TextDictionary::ForDisplay(Globals::Text("MessageBox_ChangedElsewhere"))
                .replace(QLatin1String("{fields}"), OrderCaptions::Of(fields).join(QStringLiteral(", "))),
            MessageBoxRequest::Icon::Warning};
}

FailureMessage::Told RecordNoticeWords(const char* key, const QString& detail)
{
    return {TextDictionary::ForDisplay(Globals::Text(key))
                .replace(QLatin1String("{detail}"), FailureMessage::RecordDetail(detail)),
            MessageBoxRequest::Icon::Warning};
}

// Why the state read no longer takes the action.
const char* NoLongerKey(const Order& order, const QString& status, Action action)
{
    // The status is asked before the release reference: a job with STORNO that also has a
    // reference set is told as cancelled, whatever the action.
    if (JobListRules::StatusIn(status, {"STORNO"}))
        return "MessageBox_NoLongerCancelled";
    if (JobListRules::StatusIn(status, {"FINISH"}))
        return "MessageBox_NoLongerFinished";
    // A set release reference also bars Edit, Release and Files, but Cancel has its own words.
    if (action == Action::Cancel && Order::IsSetReference(order.ProductionReleaseByID()->Text()))
        return "MessageBox_NoLongerCancellable";
    if ((action == Action::Edit || action == Action::Release || action == Action::Files) &&
        Order::IsSetReference(order.ProductionReleaseByID()->Text()))
        return "MessageBox_NoLongerChangeable";
    return "MessageBox_NoLongerPossible";
}

} // namespace Internal

} // namespace OrderDoubts
