#pragma once

#include "common/CallOutcome.h"
#include "common/FailureMessage.h"
#include "orders/OrderHeld.h"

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
// what it took of this release is sent back.
namespace ReleaseSequence {

struct Step {
    QString name;        // the property name sent (Express, RequestedDeliver, ProductionRelease,
                         // ProductionReleaseBy, Quantity, Sighted, SightedBy, NewFiles)
    QString value;       // the value sent
    QString before;      // what the service held before the release (sent back after a refusal)
    bool release = true; // part of the release itself; false for the steps after it
};

struct Outcome {
    bool released = false; // the service took every step of the release itself
    QStringList refused;   // names of the steps that failed, in order
    // Not released: names of the steps the service took and still holds, because their
    // send-back was refused or they had no value before that can be sent, in step order.
    QStringList kept;
    // How the first failed step ended (not reached, an error, the service's refusal, ...); done
    // when none failed.
    CallOutcome cause;
};

// Sends the steps in order for the order orderID.
Outcome Run(OrderUpdates& service, const QString& orderID, const QList<Step>& steps);

// After a release that was not taken: the order's fields of the release steps as the service
// holds them. The order is read again; when that fails, the fields show what the sequence
// left on the service (the value of a kept step, the value before for the others), and the
// reading says so. Steps after the release itself are not touched.
OrderHeld::Reading ShowHeld(Order& order, OrderLookup& lookup, const QList<Step>& steps,
                            const Outcome& outcome);

// After ShowHeld showed what the service holds: the outcome, with the step that was cut off
// among the kept ones when its call may have reached the service (its answer lost) and the
// service now holds another value of it than before the release.
Outcome WithHeld(const Order& order, const QList<Step>& steps, Outcome outcome);

// What the user is told after a release: nothing when the service took everything and the
// mail went out; else the cause of the failed step and what the service now holds, its values
// named by their captions. notReleased: the step that tells a release not taken. notReadAgain:
// how the read after a release not taken ended when it could not show what the service holds.
FailureMessage::Told Message(const Outcome& outcome, bool mailed,
                             FailureMessage::Step notReleased = FailureMessage::Step::Release,
                             const std::optional<CallOutcome>& notReadAgain = std::nullopt);

} // namespace ReleaseSequence
