/*
 * Serves an update feed together with the installer and release notes that its newest item points
 * to. The feed takes length and MD5 from the same generated bytes that the download page sends, so
 * a client's check of the download agrees with the feed. DefaultFeed builds the items as "|"
 * separated strings, Feed turns them into XML, and Register connects both to the pages.
 */
#include "fakeservice/FakeUpdateService.h"

#include "fakeservice/FakeData.h"
#include "fakeservice/FakeService.h"

#include <QCryptographicHash>
#include <QStringList>

namespace {

FakeHttpResponse Page(const QByteArray& body, const QString& type)
{
    FakeHttpResponse r;
    r.contentType = type;
    r.body = body;
    return r;
}

} // namespace

const QByteArray& FakeUpdateService::Installer()
{
    // Built once, on the first call, and shared afterwards; the returned reference stays valid
    // until the program ends.
    static const QByteArray bytes = [] {
        QByteArray b("MZ");
        quint32 x = 2463534242u;
        // The two letters count towards the length, so the result is exactly 307200 bytes. Each
        // xorshift step gives one byte, the low one of x; the first is 0x63. The start value must
        // not be zero, since zero would stay zero for ever.
        while (b.size() < 300 * 1024) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b.append(static_cast<char>(x & 0xff));
        }
        return b;
    }();
    return bytes;
}

QString FakeUpdateService::InstallerMd5()
{
    return QString::fromLatin1(QCryptographicHash::hash(Installer(), QCryptographicHash::Md5).toHex());
}

QByteArray FakeUpdateService::Feed(const QStringList& items)
{
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
                       "sparkle\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                       "  <channel>\n    <title>Vantorel</title>\n");
    for (const QString& item : items) {
        // Fields that are absent read as empty through value(), so a short item does no harm:
        // "1.0|u|5" gets neither a release notes link nor an MD5 attribute.
        const QStringList f = item.split(QLatin1Char('|'));
        xml += QStringLiteral("    <item>\n      <title>Vantorel %1</title>\n")
                   .arg(FakeService::Escape(f.value(0)));
        if (!f.value(4).isEmpty())
            xml += QStringLiteral("      <sparkle:releaseNotesLink>%1</sparkle:releaseNotesLink>\n")
                       .arg(FakeService::Escape(f.value(4)));
        // All four values go in with a single arg call. Chained calls would search the inserted
        // text too, and a "%20" in a URL could then be taken for a placeholder.
        xml += QStringLiteral(
                   "      <enclosure url=\"%2\" sparkle:shortVersionString=\"%1\" sparkle:version=\"%1\" "
                   "urlWin32=\"%2\" lengthWin32=\"%3\"%4 type=\"application/octet-stream\"/>\n"
                   "    </item>\n")
                   .arg(FakeService::Escape(f.value(0)), FakeService::Escape(f.value(1)),
                        FakeService::Escape(f.value(2)),
                        f.value(3).isEmpty()
                            ? QString()
                            : QStringLiteral(" MD5Win32=\"%1\"").arg(FakeService::Escape(f.value(3))));
    }
    xml += QStringLiteral("  </channel>\n</rss>\n");
    return xml.toUtf8();
}

QByteArray FakeUpdateService::DefaultFeed(const QString& baseUrl)
{
    QString root = baseUrl;
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // The arg calls fill the lowest numbers still open: first %1 to %3, then %4 with the size,
    // then %5 and %6. The first item thus reads "2.4.0|installer URL|307200|MD5|notes URL". The
    // older two end in "|", so their notes field is empty and Feed writes no link.
    return Feed(
        {QStringLiteral("%1|%2%3|%4|%5|%2%6")
             .arg(QLatin1String(NewVersion), root, QLatin1String(InstallerPath))
             .arg(Installer().size())
             .arg(InstallerMd5(), QLatin1String(ReleaseNotesPath)),
         QStringLiteral("2.3.6|%1/downloads/Vantorel-2.3.6-setup.exe|1000|00000000000000000000000000000000|")
             .arg(root),
         QStringLiteral("2.3.5|%1/downloads/Vantorel-2.3.5-setup.exe|1000|00000000000000000000000000000000|")
             .arg(root)});
}

void FakeUpdateService::Register(FakeService& service)
{
    service.AddPage(
        "GET", QStringLiteral("/") + QLatin1String(FeedPage), [&service](const FakeHttpRequest& request) {
            // The update host knows the application and wants the installation.
            if (request.query.value(QStringLiteral("iid")).isEmpty() ||
                !FakeData::IsGuid(request.query.value(QStringLiteral("aid")))) {
                FakeHttpResponse bad = Page("Bad request", QStringLiteral("text/plain"));
                bad.status = 400;
                return bad;
            }
            // The base URL is asked for on each request, so the links follow the address the
            // service has at that moment. The service must outlive this handler, which holds a
            // reference to it.
            return Page(DefaultFeed(service.BaseUrl()), QStringLiteral("application/rss+xml; charset=utf-8"));
        });
    service.AddPage("GET", QLatin1String(InstallerPath), [](const FakeHttpRequest&) {
        return Page(Installer(), QStringLiteral("application/octet-stream"));
    });
    service.AddPage("GET", QLatin1String(ReleaseNotesPath), [](const FakeHttpRequest&) {
        return Page(
            QByteArrayLiteral("<!DOCTYPE html><html><head><title>Vantorel 2.4.0</title></head><body>"
                              "<h2>What is new in Vantorel 2.4.0</h2><ul>"
                              "<li>Orders can be filtered by delivery date.</li>"
                              "<li>Uploads resume after a lost connection.</li>"
                              "<li>Faster start-up with long job lists.</li></ul>"
                              "<p>More at <a href=\"https://www.vantorel.com/releases\">our release page</a>."
                              "</p></body></html>"),
            QStringLiteral("text/html; charset=utf-8"));
    });
}
