/*
 * Passes plain messages to whichever dialog is installed, and supplies the logging one used when
 * none is. Both helpers leave the button list empty, which means one OK, and drop the message once
 * the program's end has been asked for.
 */
#include "common/MessageDialog.h"

#include "platform/ProgramEnd.h"

#include <QDebug>

namespace {

class LoggingMessageDialog final : public MessageDialog {
  public:
    int Show(const MessageBoxRequest& request) override
    {
        qWarning().noquote() << "message:" << request.title << request.text;
        // Nobody can choose here, so this answers as Escape would: -1 unless the request names a
        // cancel button.
        return request.cancelButton;
    }
};

} // namespace

MessageDialog& MessageDialog::Default()
{
    static LoggingMessageDialog fallback;
    return fallback;
}

void MessageDialog::Inform(const QString& text, MessageBoxRequest::Icon icon)
{
    // The program ends: nothing is left to read the words, and a message would hold the end.
    if (ProgramEnd::Asked())
        return;
    MessageBoxRequest request;
    request.icon = icon;
    request.text = text;
    Instance().Show(request);
}

void MessageDialog::InformUnasked(const QString& text, QObject* window)
{
    if (ProgramEnd::Asked())
        return;
    MessageBoxRequest request;
    request.text = text;
    request.unasked = true;
    request.window = window;
    Instance().Show(request);
}
