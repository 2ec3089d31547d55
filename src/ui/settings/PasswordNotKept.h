#pragma once

// Tells the user that the credential store did not keep a password: once per run for each
// password (the login's, the proxies'). A store that refused once refuses again, or is not asked
// again, so each later save would only repeat the same words; once is enough for the next
// start's empty field to be no riddle.
class PasswordNotKept {
  public:
    enum class Which { Login, Proxy };

    // Shows the warning for the password unless it was shown before in this run.
    static void Say(Which which);

    // Nothing said yet, as at a start (every test begins so).
    static void Reset();
};
