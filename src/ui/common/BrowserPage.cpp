/*
 * Passes a page to the browser opener and, when that fails, shows a warning with the address fully
 * encoded, so that it can be copied as it stands.
 */
#include "ui/common/BrowserPage.h"

#include "common/MessageDialog.h"
#include "platform/BrowserOpener.h"
#include "ui/common/FormSupport.h"

namespace BrowserPage {

bool Open(const QUrl& page)
{
    if (BrowserOpener::Instance().Open(page))
        return true;
    QString text = FormSupport::DisplayText(QStringLiteral("MessageBox_BrowserNotOpened"));
    text.replace(QLatin1String("{address}"), page.toString(QUrl::FullyEncoded));
    MessageDialog::Inform(text, MessageBoxRequest::Icon::Warning);
    return false;
}

} // namespace BrowserPage
