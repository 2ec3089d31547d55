#include "orders/OrderPlanRecord.h"

#include "model/BaseCustomerRules.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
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
#include "texts/TextGlobals.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace OrderDoubts {

using namespace Internal;

OwedRun RunOwed(const QString& entry, Order& order, const Doubt& plan, const Order* held, bool told)
{
    OwedRun run;
    const std::shared_ptr<OrderUpdates> service = OrderUpdates::Current();
    const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
    // The owed updates answered since the last mark: written with the next one.
    QStringList answered;
    const auto takeOut = [](QList<Update>& owed, const QStringList& names) {
        owed.erase(
            std::remove_if(owed.begin(), owed.end(), [&](const Update& u) { return names.contains(u.name); }),
            owed.end());
    };
    const auto answers = [&] {
        const QStringList names = std::exchange(answered, {});
        return [names, takeOut](Doubt& d) {
            d.held = true; // the commit point is held: what follows it is owed
            takeOut(d.owed, names);
        };
    };
    CallOutcome stopped = CallOutcome::HeldBackBy(CallOutcome::HeldBack::ProgramEnds);
    bool markHeldBack = false; // a mark the record could not keep stopped the run
    if (!plan.owed.isEmpty()) {
        if (service && lookup) {
            const auto onWay = [&](const Update& update) -> std::optional<CallOutcome> {
                const std::optional<CallOutcome> heldBack = OnItsWay(entry, update.name, answers());
                if (heldBack) {
                    run.brokenOff = true;
                    markHeldBack = true;
                    stopped = *heldBack;
                }
                return heldBack;
            };
            const auto done = [&](const Update& update) { answered.append(update.name); };
            run.sent = SendUpdates(*service, *lookup, order, plan.owed, held, done, onWay);
        } else {
            for (const Update& update : plan.owed) {
                run.sent.open.append(update.name);
                run.sent.owed.append(update);
            }
            run.sent.cause = CallOutcome::Refusal();
        }
    }
    run.brokenOff = run.brokenOff || ProgramEnd::Asked();
    if (plan.mail && !plan.mailSending.isEmpty()) {
        // Sent by a program that ended before its answer came (taken out at the claim): not again.
        CallOutcome lost;
        lost.kind = CallOutcome::Kind::NotReached;
        lost.curlCode = CallOutcome::kGotNothing;
        run.mail = lost;
        run.mailLeftOnItsWay = true;
    } else if (plan.mail && run.brokenOff) {
        run.mailOwed = true; // the rest of the plan waits for the next read or start
        run.mailHeldBack = stopped;
    } else if (plan.mail) {
        // The mail cannot be sent again unseen: the record marks it on its way before it goes, so
        // that a program ended before its answer leaves it counted as sent.
        const QString mark = OrderDoubtsFile::Mark();
        const auto answeredNow = answers();
        const std::optional<CallOutcome> heldBack =
            OnItsWay(entry, QStringLiteral("SendMail"), [answeredNow, mark](Doubt& d) {
                answeredNow(d);
                d.mailSending = mark;
            });
        if (heldBack) {
            run.mailOwed = true;
            run.mailHeldBack = *heldBack;
            run.brokenOff = true;
        } else {
            // A mail owed since an earlier run says what the service holds now, not what the job
            // was when the plan was written: another change may have set a new delivery date.
            const CustomerPtr base = held ? Globals::Customers()->BaseCustomer() : nullptr;
            run.mail = SellerMail::Send(base ? SellerMail::Rewritten(*plan.mail, order, *base) : *plan.mail);
            // A mail the service did not take has not gone out: it stays owed for the next read. One
            // that may have gone out is not sent again.
            run.mailOwed = run.mail->Failed() && !run.mail->MayHaveArrived();
            if (run.mailOwed && run.mail->heldBack != CallOutcome::HeldBack::No)
                run.mailHeldBack = *run.mail;
            if (run.mail->heldBack == CallOutcome::HeldBack::ProgramEnds)
                run.brokenOff = true;
        }
    }
    // The end of the run: what is still owed (an update whose end is not known again, one held
    // back, the mail) stays for the next read; a plan with nothing left leaves the record.
    run.brokenOff = run.brokenOff || ProgramEnd::Asked();
    const bool brokenOff = run.brokenOff;
    // The mail given up at the end may have gone out: it stays on its way, so that the next start
    // tells it as one whose answer was lost.
    const bool mailGivenUp =
        brokenOff && run.mail && run.mail->Failed() && run.mail->MayHaveArrived() && !run.mailLeftOnItsWay;
    const QList<Update> owed = run.sent.owed;
    const bool mailOwed = run.mailOwed;
    const auto answeredLast = answers();
    // Held back by the record while the program runs, the user is told now; at the program's end,
    // the next start tells it.
    const auto byEnd = [](const CallOutcome& o) { return o.heldBack == CallOutcome::HeldBack::ProgramEnds; };
    const bool endAsked = ProgramEnd::Asked() || (markHeldBack && byEnd(stopped)) ||
                          byEnd(run.mailHeldBack) || (run.mail && byEnd(*run.mail));
    Ended(entry, told && !(brokenOff && endAsked), [owed, mailOwed, mailGivenUp, answeredLast](Doubt& d) {
        answeredLast(d);
        QStringList left;
        for (const Update& u : owed)
            left.append(u.name);
        d.owed.erase(std::remove_if(d.owed.begin(), d.owed.end(),
                                    [&](const Update& u) { return !left.contains(u.name); }),
                     d.owed.end());
        if (!mailGivenUp)
            d.mailSending.clear();
        if (!mailOwed && !mailGivenUp)
            d.mail.reset();
        return !d.owed.isEmpty() || d.mail.has_value();
    });
    return run;
}

CommitRun RunToCommit(const QString& entry, OrderUpdates& service, OrderLookup& lookup, Order& order,
                      const Doubt& plan)
{
    const QString orderID = order.OrderID()->Text();
    CommitRun run;
    const QList<Update> calls = plan.ahead + plan.decisive;
    QList<const Update*> taken;
    const auto stop = [&](const Update& call, const CallOutcome& cause) {
        run.failed = call.name;
        run.cause = cause;
    };
    for (const Update& call : calls) {
        if (const std::optional<CallOutcome> heldBack = OnItsWay(entry, call.name)) {
            // Broken off by the program's end or by the record: the plan stays as it is for the next
            // read (or start). Stopped by the record while the program runs, the user is told now.
            stop(call, *heldBack);
            run.brokenOff = true;
            Ended(entry, heldBack->heldBack != CallOutcome::HeldBack::ProgramEnds,
                  [](Doubt&) { return true; });
            return run;
        }
        const bool sent = service.UpdateOrder(orderID, call.name, call.value);
        run.read.reset(); // a read before this call no longer tells what the service holds
        if (sent) {
            taken.append(&call);
            run.taken.append(call.name);
            continue;
        }
        const CallOutcome cause = service.LastOutcome();
        if (cause.heldBack != CallOutcome::HeldBack::No) {
            stop(call, cause);
            run.brokenOff = true;
            Ended(entry, cause.heldBack != CallOutcome::HeldBack::ProgramEnds, [](Doubt&) { return true; });
            return run;
        }
        if (cause.MayHaveArrived()) {
            // Only the service can say whether it took the call: nothing is sent back or told before
            // it is asked.
            run.read = OrderHeld::Read(order, lookup);
            const OrderPtr held = run.read->Failed() ? nullptr : run.read->Value();
            if (!held) {
                stop(call, cause);
                run.unknown = true;
                for (const Update* done : taken)
                    if (done->before != done->value)
                        run.kept.append(done->name);
                // The plan stays until a read shows what the service holds: its commit point held,
                // what follows goes once; not held, what went ahead is sent back.
                Ended(entry, true, [](Doubt&) { return true; });
                return run;
            }
            // The commit point is decided as a settlement decides it: a release by its own time too,
            // so that another release of the job by the same user is not taken for this one.
            Doubt asSent = plan;
            asSent.held = false;
            if (&call == &calls.last() ? HeldIn(asSent, held) : Holds(*held, call)) {
                taken.append(&call); // stored; only its answer was lost
                run.taken.append(call.name);
                continue;
            }
            if (const char* movedOn = MovedOn(asSent, *held, false)) {
                // Another change moved the job on meanwhile: nothing of this plan is sent back over
                // its values, and nothing more goes out.
                stop(call, cause);
                run.movedOn = movedOn;
                Ended(entry, true, [](Doubt&) { return false; });
                return run;
            }
        }
        stop(call, cause);
        // The service left as it was: what it took of this plan is sent back, newest first.
        QList<Update> back;
        for (const Update* done : taken)
            back.append(*done);
        const Undone undone = Undo(entry, orderID, back);
        run.kept = undone.kept;
        if (!back.isEmpty())
            run.read.reset(); // what was sent back changed what the service holds

        if (undone.stopped) {
            run.brokenOff = true;
            Ended(entry, false, [](Doubt&) { return true; });
        } else {
            Ended(entry, true, [](Doubt&) { return false; });
        }
        return run;
    }
    run.committed = true;
    return run;
}

FieldsRun RunFields(const QString& entry, const Order& order, const QList<Update>& fields)
{
    FieldsRun run;
    const std::shared_ptr<OrderUpdates> service = OrderUpdates::Current();
    const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
    const QString orderID = order.OrderID()->Text();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const Update& field = fields[i];
        const std::optional<CallOutcome> heldBack =
            service ? FieldOnItsWay(entry, fields, i) : std::optional(CallOutcome::Refusal());
        if (!heldBack && service->UpdateOrder(orderID, field.name, field.value)) {
            run.taken.append(field.name);
            continue;
        }
        run.cause = heldBack ? *heldBack : service->LastOutcome();
        if (run.cause.heldBack == CallOutcome::HeldBack::No && run.cause.MayHaveArrived() && lookup) {
            // Only the service can say whether it took the field.
            run.read = OrderHeld::Read(order, *lookup);
            if (!run.read->Failed() && run.read->Value() && Holds(*run.read->Value(), field)) {
                run.taken.append(field.name); // stored; only its answer was lost
                continue;
            }
        }
        run.failed = i;
        return run;
    }
    run.read.reset();
    return run;
}

CreationRun RunCreation(const Doubt& plan, const std::function<int()>& create,
                        const std::function<CallOutcome()>& outcome, bool forUpload)
{
    const Begun begun = Begin(plan);
    CreationRun run;
    if (!begun.Kept()) {
        run.outcome = begun.heldBack;
        return run;
    }
    const std::optional<CallOutcome> heldBack = OnItsWay(begun.entry, QStringLiteral("CreateOrder"));
    run.number = heldBack ? 0 : create();
    run.outcome = heldBack ? *heldBack : outcome();
    // Made, or not made for sure: nothing is left of the plan. A lost answer keeps it for the read.
    const bool open = run.number < 1 && run.outcome.MayHaveArrived();
    const bool told = run.outcome.heldBack != CallOutcome::HeldBack::ProgramEnds;
    // A wizard's job, made: the plan goes on with its upload.
    const bool uploads = forUpload && run.number > 0 && told;
    Ended(begun.entry, told, [open, told, uploads](Doubt&) { return open || !told || uploads; });
    if (uploads)
        UploadsBegin(begun.entry);
    return run;
}

Undone Undo(const QString& entry, const QString& orderID, const QList<Update>& taken)
{
    Undone undone;
    QStringList& kept = undone.kept;
    const std::shared_ptr<OrderUpdates> service = OrderUpdates::Current();
    for (auto it = taken.crbegin(); it != taken.crend(); ++it) {
        const Update& back = *it;
        if (back.before == back.value)
            continue;
        if (back.before.isEmpty() || !service) {
            kept.prepend(back.name);
            continue;
        }
        const std::optional<CallOutcome> heldBack = OnItsWay(entry, back.name);
        if (heldBack || !service->UpdateOrder(orderID, back.name, back.before)) {
            kept.prepend(back.name);
            const CallOutcome cause = heldBack ? *heldBack : service->LastOutcome();
            undone.stopped = undone.stopped || cause.heldBack != CallOutcome::HeldBack::No;
        }
    }
    return undone;
}

Sent SendUpdates(OrderUpdates& service, OrderLookup& lookup, Order& order, const QList<Update>& updates,
                 const Order* held, const std::function<void(const Update&)>& done,
                 const std::function<std::optional<CallOutcome>(const Update&)>& onWay)
{
    const QString orderID = order.OrderID()->Text();
    Sent sent;
    CallOutcome lastCause;
    const auto send = [&](const Update& update) {
        if (const std::optional<CallOutcome> heldBack = onWay(update)) {
            lastCause = *heldBack;
            return false;
        }
        if (!service.UpdateOrder(orderID, update.name, update.value)) {
            lastCause = service.LastOutcome();
            return false;
        }
        if (Property_* field = order.FieldSentAs(update.name))
            field->SetValue(update.value);
        sent.saved.append(update.name);
        done(update);
        return true;
    };
    struct Failed {
        const Update* update;
        CallOutcome cause;
        const Update* user = nullptr; // its "…By", held back while its time is not known to be saved
    };
    QList<Failed> failed;
    for (const Update& update : updates) {
        // A stage's user goes only right after its time: where the time failed, it waits with it.
        if (!failed.isEmpty() && !failed.last().user &&
            update.name == failed.last().update->name + QLatin1String("By") &&
            &update == failed.last().update + 1) {
            failed.last().user = &update;
            continue;
        }
        if (held && Holds(*held, update)) {
            done(update);
            continue;
        }
        if (!send(update))
            failed.append({&update, lastCause});
    }
    // A value whose answer was lost is read again: one the service holds was saved.
    const bool open =
        std::any_of(failed.cbegin(), failed.cend(), [](const Failed& f) { return f.cause.MayHaveArrived(); });
    OrderPtr copy;
    if (open) {
        sent.read = OrderHeld::Read(order, lookup);
        if (!sent.read->Failed())
            copy = sent.read->Value();
    }
    // readBack: whether the read above tells what became of the update.
    const auto fail = [&](const Update& update, const CallOutcome& cause, bool readBack) {
        if (sent.refused.isEmpty() && sent.open.isEmpty())
            sent.cause = cause;
        // Held back (the program ends, the record could not keep it): nothing went out, and it is
        // still owed.
        if (cause.heldBack != CallOutcome::HeldBack::No) {
            sent.open.append(update.name);
            sent.owed.append(update);
            return;
        }
        if ((!copy || !readBack) && cause.MayHaveArrived()) {
            // Neither saved nor refused for all we know: owed until a read shows the service holding it.
            sent.open.append(update.name);
            sent.owed.append(update);
            return;
        }
        sent.refused.append(update.name);
        done(update);
    };
    for (const Failed& f : failed) {
        if (copy && f.cause.MayHaveArrived() && Holds(*copy, *f.update)) {
            if (Property_* field = order.FieldSentAs(f.update->name))
                field->SetValue(f.update->value);
            sent.saved.append(f.update->name);
            done(*f.update);
            // The time is saved after all: its user follows it now.
            if (f.user && held && Holds(*held, *f.user))
                done(*f.user);
            else if (f.user && !send(*f.user))
                fail(*f.user, lastCause, false);
            continue;
        }
        fail(*f.update, f.cause, true);
        if (f.user)
            fail(*f.user, f.cause, true);
    }
    return sent;
}

} // namespace OrderDoubts
