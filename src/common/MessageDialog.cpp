#include "common/MessageDialog.h"

#include <QDebug>

namespace {

class LoggingMessageDialog final : public MessageDialog {
public:
    int Show(const MessageBoxSpec& spec) override
    {
        qWarning().noquote() << "message:" << spec.title << spec.text;
        return spec.cancelButton;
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

void MessageDialog::Inform(const QString& text, MessageBoxSpec::Icon icon)
{
    MessageBoxSpec spec;
    spec.icon = icon;
    spec.text = text;
    Instance().Show(spec);
}
