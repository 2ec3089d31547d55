#include "model/XmlParse.h"

#include <QXmlStreamReader>

#include <cstring>
#include <optional>

namespace ModelXml {

namespace {

template <typename Input> bool WithinDepth(const Input& input)
{
    QXmlStreamReader reader(input);
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > kMaxDepth)
                return false;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return !reader.hasError();
}

} // namespace

// Many times faster than tokenising a large reply. It never counts less than the parser will
// build: comments, CDATA and processing instructions are skipped whole, quoted attribute values
// too.
std::optional<bool> ScanWithinDepth(const QByteArray& data)
{
    const char* p = data.constData();
    const char* const end = p + data.size();
    if (std::memchr(p, '\0', size_t(data.size())))
        return std::nullopt;
    auto skipPast = [&](const char* marker) {
        const size_t n = std::strlen(marker);
        for (;;) {
            const char* hit = static_cast<const char*>(std::memchr(p, marker[0], size_t(end - p)));
            if (!hit || size_t(end - hit) < n) {
                p = end;
                return;
            }
            if (std::memcmp(hit, marker, n) == 0) {
                p = hit + n;
                return;
            }
            p = hit + 1;
        }
    };
    auto startsWith = [&](const char* text) {
        const size_t n = std::strlen(text);
        return size_t(end - p) >= n && std::memcmp(p, text, n) == 0;
    };
    int depth = 0;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        ++p;
        if (startsWith("/")) {
            --depth;
            skipPast(">");
        } else if (startsWith("?")) {
            skipPast("?>");
        } else if (startsWith("!--")) {
            skipPast("-->");
        } else if (startsWith("![CDATA[")) {
            skipPast("]]>");
        } else if (startsWith("!")) {
            return std::nullopt;
        } else {
            if (++depth > kMaxDepth)
                return false;
            char previous = 0;
            while (p < end && *p != '>') {
                if (*p == '"' || *p == '\'') {
                    const char* close = static_cast<const char*>(std::memchr(p + 1, *p, size_t(end - p - 1)));
                    if (!close) {
                        p = end;
                        break;
                    }
                    p = close;
                }
                previous = *p;
                ++p;
            }
            if (previous == '/')
                --depth; // an empty element
        }
    }
    return true;
}

bool ParseDocument(const QString& text, QDomDocument& doc)
{
    doc = QDomDocument();
    if (!WithinDepth(text) || !doc.setContent(text)) {
        doc = QDomDocument();
        return false;
    }
    return true;
}

bool ParseNamespacedDocument(const QByteArray& data, QDomDocument& doc)
{
    doc = QDomDocument();
    const std::optional<bool> scanned = ScanWithinDepth(data);
    if (!(scanned ? *scanned : WithinDepth(data)) || !doc.setContent(data, true)) {
        doc = QDomDocument();
        return false;
    }
    return true;
}

} // namespace ModelXml
