#pragma once

#include "common/CallOutcome.h"
#include "common/FailureMessage.h"
#include "common/LookupAnswer.h"
#include "model/ModelTypes.h"
#include "orders/OrderHeld.h"
#include "orders/SellerMail.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Order;
class OrderLookup;
class OrderUpdates;

// The field updates of a release, one rule for both releases (the order detail page and a
// new job). The steps up to the releasing user are the release itself: once the service has
// taken them the order is in production and cannot be released again, so the later steps
// still run when one of them is refused. A refusal before that leaves the service as it was:
// what it took of this release is sent back. A step whose call may have reached the service
// (its answer lost) is neither a refusal nor taken until the order is read again: a step the
// service holds is taken and the release goes on; one it does not hold is refused. When that
// read fails, nothing more is sent, nothing is sent back, and the release is left open by the
// order's ID (OrderDoubts), so that nothing acts on it again before it is read; a read that shows
// the service holding the release then sends what follows it and the mail, once.
namespace ReleaseSequence {

struct Step {
    QString name;        // the property name sent (Express, RequestedDeliver, ProductionRelease,
                         // ProductionReleaseBy, Quantity, Sighted, SightedBy, NewFiles)
    QString value;       // the value sent
    QString before;      // what the service held before the release (sent back after a refusal)
    bool release = true; // part of the release itself; false for the steps after it
};

struct Outcome {
    bool released = false; // the service took (or holds, read again) every step of the release itself
    QStringList refused;   // names of the steps that failed, in order
    // Released: names of the steps after it whose answer was lost and that could not be read back;
    // kept by the order's ID (OrderDoubts) until a read shows whether the service holds them.
    QStringList open;
    // Not released: names of the steps the service took and still holds, because their
    // send-back was refused or they had no value before that can be sent, in step order.
    QStringList kept;
    // Not released: names of the steps this run sent and the service took, in step order.
    QStringList sent;
    // Of the kept ones, the steps that held no value before: no send-back can take them back, and the
    // service keeps them for good (ShowHeld).
    QStringList keptForGood;
    // How the first failed step ended (not reached, an error, the service's refusal, ...); done
    // when none failed.
    CallOutcome cause;
    // The step that failed may have reached the service and the order could not be read after
    // it: whether the service took it is not known. Nothing was sent back or sent after it.
    bool unknown = false;
    // Unknown at the release's last step: whether the job is released is not known.
    bool maybeReleased = false;
    // The read of the order after the last call sent, when one was made: what the service holds.
    std::optional<LookupAnswer<OrderPtr>> read;
    // Released: how the seller mail's call ended, when one was given.
    std::optional<CallOutcome> mail;
    // A lost answer's read showed the job moved on by another change (released, cancelled, finished
    // elsewhere): nothing of this release was sent back, and these words say what the service holds.
    FailureMessage::Told movedOn;
    // The program's end (or a record that could not keep a call) stopped the release: what is left
    // of it stays in the record, and the next read or start decides it.
    bool brokenOff = false;
};

// Sends the steps in order for the order, which is read again through lookup after a step whose
// call may have reached the service, and once released, the mail to the seller. afterUpload: the
// wizard's release of the job it made and uploaded, which continues the job's plan
// (OrderDoubts::ContinueAfterUploads).
Outcome Run(OrderUpdates& service, OrderLookup& lookup, Order& order, const QList<Step>& steps,
            const std::optional<SellerMail::Letter>& mail, bool afterUpload = false);

// After a release that was not taken: the order's fields of the release steps as the service
// holds them. The order is read again (unless the sequence's own read after its last call says
// it already); when that fails, the fields show what the sequence left on the service (the value
// of a kept step, the value before for the others), and the reading says so. When the read
// shows them, the values that the service holds as sent are the kept ones: a send-back whose
// answer was lost is not named as kept when the service holds the value sent back. Steps after
// the release itself are not touched.
OrderHeld::Reading ShowHeld(Order& order, OrderLookup& lookup, const QList<Step>& steps, Outcome& outcome);

// What the user is told after a release: nothing when the service took everything and the
// mail went out; else the cause of the failed step and what the service now holds, its values
// named by their captions. mail: how the seller mail's call ended. notReleased: the step that
// tells a release not taken. notReadAgain: how the read after a release not taken ended when it
// could not show what the service holds.
FailureMessage::Told Message(const Outcome& outcome, const CallOutcome& mail,
                             FailureMessage::Step notReleased = FailureMessage::Step::Release,
                             const std::optional<CallOutcome>& notReadAgain = std::nullopt);

} // namespace ReleaseSequence
