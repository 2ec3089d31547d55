#include "common/MessageDialog.h"

#include <QDebug>

namespace {

class LoggingMessageDialog final : public MessageDialog {
public:
    int Show(const MessageBoxRequest& request) override
    {
        qWarning().noquote() << "message:" << request.title << request.text;
        return request.cancelButton;
    }
};

MessageDialog* gInstalled = nullptr;

} // namespace

MessageDialog& MessageDialog::Instance()
{
    static LoggingMessageDialog fallback;
    return gInstalled ? *gInstalled : fallback;
}

void MessageDialog::SetInstance(MessageDialog* dialog) { gInstalled = dialog; }

void MessageDialog::Inform(const QString& text, MessageBoxRequest::Icon icon)
{
    MessageBoxRequest request;
    request.icon = icon;
    request.text = text;
    Instance().Show(request);
}
