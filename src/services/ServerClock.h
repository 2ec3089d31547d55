#pragma once

#include "model/CustomDateTime.h"

// The service's current time, the reference of delivery dates. When the order service cannot
// tell it (no service object, a failed call, no valid time in the reply), the computer's clock
// stands in, so a delivery date can still be chosen.
namespace ServerClock {

// In UTC. One call to the order service, during which pending events are handled.
CustomDateTime UTCNow();
// In local wall-clock time (UTCNow moved by the local offset).
CustomDateTime LocalNow();

} // namespace ServerClock
