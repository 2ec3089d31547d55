/*
 * Turns the bytes of an update feed into flags and at most one offer. Read walks rss, channel and
 * item elements in document order and hands each item to WalkItem, which compares its version with
 * the running one. The walk ends at the first newer item, so the flags describe only the items up
 * to that point. Nothing is kept between calls.
 */
#include "update/UpdateFeed.h"

#include "model/XmlParse.h"
#include "update/UpdaterEngine.h"

#include <QDomDocument>

#include <limits>

namespace {

// "sparkle:releaseNotesLink" gives "releaseNotesLink"; a name without a colon comes back whole.
QString FeedLocalName(const QDomElement& element)
{
    const QString name = element.tagName();
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

bool Named(const QDomNode& node, const QString& name)
{
    return node.isElement() && FeedLocalName(node.toElement()).compare(name, Qt::CaseInsensitive) == 0;
}

// False when the item was only looked at; true when it is the offer.
bool WalkItem(const QDomElement& item, const QString& shortVersion, const QString& language,
              UpdateFeedReading& reading)
{
    // An item without an enclosure sets no flag at all, so a feed made only of such items reads as
    // well-formed with nothing found.
    const QDomElement enclosure = UpdateFeed::FindChild(item, QStringLiteral("enclosure"));
    if (enclosure.isNull())
        return false;
    UpdateFeedItem found;
    found.releaseNotesUrl = UpdateFeed::FindDescriptionURL(item, language);
    found.downloadUrl = enclosure.attribute(QStringLiteral("urlWin32"));
    found.version = enclosure.attribute(QStringLiteral("sparkle:shortVersionString"));
    if (found.version.isEmpty())
        found.version = enclosure.attribute(QStringLiteral("sparkle:version"));
    found.length = UpdateFeed::LengthValue(enclosure.attribute(QStringLiteral("lengthWin32")));
    found.checksum = enclosure.attribute(QStringLiteral("MD5Win32"));

    // Equal text is settled before the numeric comparison. What then is not newer counts as older,
    // including a version whose text differs but whose numbers are the same.
    if (found.version.compare(shortVersion, Qt::CaseInsensitive) == 0) {
        reading.foundCurrentVersion = true;
        return false;
    }
    if (!UpdaterEngine::VersionIsNewer(shortVersion, found.version)) {
        reading.foundOlderVersion = true;
        return false;
    }
    reading.foundNewerVersion = true;
    reading.offer = found;
    return true;
}

} // namespace

namespace UpdateFeed {

UpdateFeedReading Read(const QByteArray& feed, const QString& shortVersion, const QString& language)
{
    UpdateFeedReading reading;
    QDomDocument document;
    // Without namespace processing: names keep their prefixes and attributes are asked for
    // by their qualified names. Nesting is bounded as in the service's replies: the feed is
    // read at start-up, and a deep one would hold the program there.
    if (!ModelXml::ParseDocument(feed, document))
        return reading;
    reading.wellFormed = true;
    const QString rss = QStringLiteral("rss");
    const QString channel = QStringLiteral("channel");
    const QString item = QStringLiteral("item");
    for (QDomNode r = document.firstChild(); !r.isNull(); r = r.nextSibling()) {
        if (!Named(r, rss))
            continue;
        for (QDomNode c = r.firstChild(); !c.isNull(); c = c.nextSibling()) {
            if (!Named(c, channel))
                continue;
            for (QDomNode i = c.firstChild(); !i.isNull(); i = i.nextSibling())
                if (Named(i, item) && WalkItem(i.toElement(), shortVersion, language, reading))
                    return reading;
        }
    }
    return reading;
}

QDomElement FindChild(const QDomElement& element, const QString& name)
{
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling())
        if (Named(n, name))
            return n.toElement();
    return {};
}

QString GetTextChild(const QDomElement& element)
{
    // A CDATA section also answers true to isText(), so it has to be excluded by its own test.
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isText() && !n.isCDATASection())
            return n.toText().data();
    return {};
}

QString FindDescriptionURL(const QDomElement& item, const QString& language)
{
    QString fallback;
    bool haveFallback = false;
    for (QDomNode n = item.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!Named(n, QStringLiteral("releaseNotesLink")))
            continue;
        const QDomElement link = n.toElement();
        const QString lang = link.attribute(QStringLiteral("xml:lang"));
        // The first link without a language, or with the wanted one, ends the search at once, even
        // if a link in another language came before it.
        if (lang.isEmpty() || lang.compare(language, Qt::CaseInsensitive) == 0)
            return GetTextChild(link);
        // The flag, not the text, marks the fallback as taken, so a first foreign link with empty
        // text is not replaced by a later one.
        if (!haveFallback) {
            fallback = GetTextChild(link);
            haveFallback = true;
        }
    }
    return fallback;
}

qint64 LengthValue(const QString& text)
{
    const QString t = text.trimmed();
    qint64 value = 0;
    // Reading stops at the first character that is not a digit: "12.5" gives 12, while "-5" and
    // "abc" give 0.
    for (const QChar ch : t) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            break;
        const int digit = ch.unicode() - '0';
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 just fits the largest qint64 and an 8 gives 0.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return 0; // no real installer is that large
        value = value * 10 + digit;
    }
    return value;
}

} // namespace UpdateFeed
