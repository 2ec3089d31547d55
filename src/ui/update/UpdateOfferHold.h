#pragma once

#include "update/UpdaterEngine.h"

class QWidget;

// An update offer that the start-up's own checks bring (the version gate's, the automatic one)
// waits while the login window is open: shown over it, the offer would cover the fields. It
// opens once the login window has gone, over the main window, as a window that the program
// opens by itself (UnaskedWindow): without the keyboard, which stays with the window the user
// types in. An offer from a check the user asked for opens at once, active.
class UpdateOfferHold {
  public:
    // Offers wait until the window is gone.
    static void HoldWhile(QWidget* window);
    // The user asks for a check: its offer opens at once.
    static void UserAsks();
    // How the update engine's offers reach the update window.
    static void Offer(const UpdateOffer& offer);
    // An offer waits.
    static bool Waiting();
    // Forgets the hold and a waiting offer (tests).
    static void Reset();

  private:
    static void Release();
};
