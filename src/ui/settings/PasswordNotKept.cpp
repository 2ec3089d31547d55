/*
 * Keeps one shown-flag per password kind, which Say tests and sets before it opens the warning and
 * Reset clears.
 */
#include "ui/settings/PasswordNotKept.h"

#include "common/MessageDialog.h"
#include "ui/common/FormSupport.h"

#include <QString>

namespace {

bool& Said(PasswordNotKept::Which which)
{
    static bool login = false;
    static bool proxy = false;
    // Everything but Login lands on the proxy flag, so a new Which value needs its own branch here
    // and in Say.
    return which == PasswordNotKept::Which::Login ? login : proxy;
}

} // namespace

void PasswordNotKept::Say(Which which)
{
    // Must stay a reference: setting a copy would leave the stored flag false and repeat the
    // warning.
    bool& said = Said(which);
    if (said)
        return;
    // Marked first: the message's own loop may see another save.
    said = true;
    MessageDialog::Inform(FormSupport::DisplayText(which == Which::Login
                                                       ? QStringLiteral("MessageBox_PasswordNotKept")
                                                       : QStringLiteral("MessageBox_ProxyPasswordNotKept")),
                          MessageBoxRequest::Icon::Warning);
}

void PasswordNotKept::Reset()
{
    Said(Which::Login) = false;
    Said(Which::Proxy) = false;
}
