#pragma once

#include <QByteArray>
#include <QDomElement>
#include <QString>

#include <optional>

// One item of the update feed, as offered to the update window.
struct UpdateFeedItem {
    QString version;
    QString releaseNotesUrl;
    QString downloadUrl;
    qint64 length = 0;
    QString checksum;
};

// What one reading of the feed found.
struct UpdateFeedReading {
    bool wellFormed = false;
    bool foundNewerVersion = false;
    bool foundCurrentVersion = false;
    bool foundOlderVersion = false;
    // The first item newer than this build, in document order.
    std::optional<UpdateFeedItem> offer;
};

// The update feed: RSS 2.0 with appcast attributes and the Windows installer's own
// enclosure attributes "urlWin32", "lengthWin32" and "MD5Win32". Element names compare by
// local name ignoring case, attributes by their qualified name.
namespace UpdateFeed {

// Reads the feed against this build's short version; language picks the release notes link.
UpdateFeedReading Read(const QByteArray& feed, const QString& shortVersion, const QString& language);

// The first child element whose local name equals name ignoring case; null when none.
QDomElement FindChild(const QDomElement& element, const QString& name);
// The value of the element's first plain text child (no CDATA, no comment), untrimmed.
QString GetTextChild(const QDomElement& element);
// The release notes link of an item: the first without a language or in this language, else
// the first of another language, else empty.
QString FindDescriptionURL(const QDomElement& item, const QString& language);
// The leading decimal number of a length text, any fraction dropped; 0 when none.
qint64 LengthValue(const QString& text);

} // namespace UpdateFeed
