#pragma once

#include "common/CallOutcome.h"
#include "model/ModelTypes.h"

#include <functional>
#include <optional>

class Order;

// A new order sent to the service to be made (CreateOrder). A call whose answer was lost may have
// made it all the same, and a service makes a new job of every order it is sent, its ID sent
// before included: from then on the order is not sent again until a read of the service has told
// what it holds. That doubt is kept by the order's ID (OrderDoubts), so that no page or wizard
// that is closed or replaced drops it, and it is settled by the customer's whole job list.
namespace NewOrderSending {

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

// Reads the job list that the user sees again before the service is asked (nothing: no list
// shown); a whole list settles the doubt by itself.
using ShowList = std::function<void()>;

// Sends the order to be made, its plan in the record before the call: create makes the call and
// gives the order's number (less than 1: none), outcome how the call ended. A plan the record
// cannot keep is not sent (number 0, outcome held back). A call whose answer was lost keeps the
// plan until a read shows whether the service made the order (Failed).
struct Sending {
    int number = 0;
    CallOutcome outcome;
};
// forUpload: a wizard's job, whose images go up right after it is made: its plan then stays in the
// record until the upload has ended (OrderDoubts::UploadsEnded).
Sending Send(const Order& order, const std::function<int()>& create,
             const std::function<CallOutcome()>& outcome, bool forUpload = false);

// Before the order is sent: None when no sending of it is open, otherwise what the read finds.
Known BeforeSending(const Order& order, const ShowList& showList = {});
// The call that sent the order failed (outcome): None where it cannot have made the order
// (not reached, the service's error); where it may have reached the service, what the read
// finds, and the sending stays open while the read fails.
Known Failed(const Order& order, const CallOutcome& outcome, const ShowList& showList = {});
// Whether a sending of the order is open.
bool Open(const Order& order);

// How many images the made job's upload folder holds on the service now (its files, those in its
// folders included), read as the file browser lists a folder; nothing where a listing fails.
std::optional<int> ImagesHeld(const Order& job);

} // namespace NewOrderSending
