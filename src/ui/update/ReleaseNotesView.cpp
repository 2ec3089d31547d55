/*
 * Fetches a release notes page and shows it as plain text or HTML. Load cancels the running
 * transfer and starts another; its finished handler passes a 200 reply to Show, which decodes and
 * displays it. mTransfer marks the current request, so the reply of a replaced one is dropped.
 */
#include "ui/update/ReleaseNotesView.h"

#include "services/CurlEasy.h"
#include "services/WebServices.h"
#include "ui/common/BrowserPage.h"
#include "update/UpdateTransfer.h"
#include "update/UpdaterEngine.h"

#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

namespace {

// The Content-Type of the final response among every header line received.
QByteArray LastContentType(const QByteArray& headers)
{
    // Each match overwrites the one before, so after a redirect the last reply's type remains.
    // Without such a line the result is empty, and Show takes the page for HTML.
    QByteArray type;
    for (const QByteArray& line : headers.split('\n'))
        if (line.toLower().startsWith("content-type:"))
            type = line.mid(13).trimmed();
    return type;
}

} // namespace

ReleaseNotesView::ReleaseNotesView(QWidget* parent) : QTextBrowser(parent)
{
    // With both switched off a click only emits anchorClicked, and the handler below alone decides
    // what opens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (url.scheme() == QLatin1String("https") && !url.host().isEmpty())
            BrowserPage::Open(url); // without a browser the address is shown
    });
}

ReleaseNotesView::~ReleaseNotesView()
{
    if (mTransfer)
        mTransfer->Cancel();
}

void ReleaseNotesView::Load(const QString& url)
{
    mAddress = url;
    if (mTransfer)
        mTransfer->Cancel();
    mTransfer.reset();
    // The old notes go before the address is checked, so a refused address leaves the view empty.
    clear();
    if (!CurlEasy::IsAllowedUrl(url))
        return;
    auto transfer = std::make_shared<UpdateTransfer>(url, UpdaterEngine::kMaxPageBytes);
    QPointer<ReleaseNotesView> self(this);
    transfer->SetFinishedHandler([self](UpdateTransfer& t, int result) {
        if (!self || self->mTransfer.get() != &t)
            return;
        self->mTransfer.reset();
        if (result == CURLE_OK && t.ResponseCode() == 200)
            self->Show(t.Body(), LastContentType(t.HeaderText()));
    });
    // The notes come from the feed's host: through the feed's proxy.
    transfer->SetProxy(WebServices::CurrentProxy());
    UpdaterEngine::CURLConfigure(*transfer);
    UpdaterEngine::CURLRun(transfer);
    mTransfer = transfer;
}

QVariant ReleaseNotesView::loadResource(int, const QUrl&)
{
    // The base class would read local files here; an invalid variant gives the document nothing
    // for the name.
    return {};
}

void ReleaseNotesView::Show(const QByteArray& page, const QByteArray& contentType)
{
    // The header's charset comes first, then what the page declares, then UTF-8. "text/html;
    // charset=utf-8" yields "utf-8"; a name Qt does not know leaves the choice to the page.
    std::optional<QStringConverter::Encoding> encoding;
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0)
        encoding = QStringConverter::encodingForName(contentType.mid(at + 8).trimmed().constData());
    if (!encoding)
        encoding = QStringConverter::encodingForHtml(page);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
    const QString text = decode(page);
    if (contentType.toLower().startsWith("text/plain"))
        setPlainText(text);
    else
        setHtml(text);
}
