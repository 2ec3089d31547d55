#pragma once

#include "common/CallOutcome.h"
#include "common/LookupAnswer.h"
#include "model/ModelTypes.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class Order;

// A new order sent to the service to be made (CreateOrder). A call whose answer was lost may have
// made it all the same, and a service makes a new job of every order it is sent, its ID sent
// before included: from then on the order is not sent again until a read of the service has told
// what it holds. The read is the caller's (the job list, the order by its ID).
class NewOrderSending {
  public:
    // What the service holds of the order.
    enum class Held {
        None,    // nothing: the order may be sent
        Made,    // the order, made by a sending whose answer was lost
        Unknown, // not known, the read failed: nothing may be sent
    };
    struct Known {
        Held held = Held::None;
        OrderPtr copy;    // Made: the service's copy
        CallOutcome read; // how the read ended; a failure for Unknown
    };
    // The service's copy of the order (null when it holds none), or the failure of the read.
    using Read = std::function<LookupAnswer<OrderPtr>()>;

    // Before the order is sent: None when no sending of it is open, otherwise what the read finds.
    Known BeforeSending(const Order& order, const Read& read);
    // The call that sent the order failed (outcome): None where it cannot have made the order
    // (not reached, the service's error); where it may have reached the service, what the read
    // finds, and the sending stays open while the read fails.
    Known Failed(const Order& order, const CallOutcome& outcome, const Read& read);

  private:
    Known Resolve(const QString& orderID, const Read& read);

    // The IDs (lower case) of orders sent whose end is not known; shared, because the holder may
    // go while a read lets events run.
    std::shared_ptr<QSet<QString>> mOpen = std::make_shared<QSet<QString>>();
};
