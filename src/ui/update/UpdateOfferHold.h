#pragma once

#include "update/UpdaterEngine.h"

class QWidget;

// An update offer that the start-up's own checks bring (the version gate's, the automatic one)
// waits while the login window is open: shown over it, the offer would cover the fields. It
// opens once the login window has gone, over the main window. The answer of the fetch that a
// check the user asked for started opens at once. Either is the answer of a feed fetch, not of
// the user's input being delivered: it opens as UnaskedWindow says, without the keyboard.
class UpdateOfferHold {
  public:
    // Offers wait until the window is gone.
    static void HoldWhile(QWidget* window);
    // The user asked for a check (UpdaterEngine::CheckForUpdates has just run): the fetch it
    // started, or the one already running, answers the user. Forgotten with that fetch.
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
