#pragma once

#include "update/UpdaterEngine.h"

class QWidget;

// An update offer that the start-up's own checks bring waits while the login window is open:
// shown over it, the offer would cover the fields and take the keys typed for the login, and
// its default button is Install Update. It opens once the login window has gone (after a
// successful login, over the main window). An offer from a check the user asked for opens at
// once.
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
