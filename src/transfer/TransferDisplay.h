#pragma once

#include "transfer/Pair.h"

// What the transfer engine reports to: the transfer window implements it (the engine lives
// below the widgets). Calls come on the GUI thread, nested inside TransferCURL::Transfer:
// ("TransferStatus", run) after every progress step with bytes moved and once at the end of
// the run, ("TransferFile", item) when an item has ended. UpdateControls is expected to let
// the event loop handle pending events once, as the window's display does; the engine keeps
// the loop running between its own reports while a request waits.
class TransferDisplay {
  public:
    virtual ~TransferDisplay() = default;
    virtual void UpdateControls(const Pair& pair) = 0;
};
