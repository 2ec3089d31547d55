#include "model/XmlParse.h"

#include <QXmlStreamReader>

#include <cstring>
#include <optional>

namespace ModelXml {

namespace {

// Builds the document from the reader's tokens as QDomDocument::setContent does, with one
// difference: text is left out only when the reader calls it white space. Qt's own builder
// also leaves out text that trimming empties (&#13;, &#32;, a no-break space, U+3000, ...),
// which is data, and which AbstractObject::StreamToObject reads from the same tokens.
// Elements nested deeper than kMaxDepth end the build.
bool Build(QXmlStreamReader& reader, bool namespaces, QDomDocument& doc)
{
    reader.setNamespaceProcessing(namespaces);
    doc = QDomDocument();
    // The element being filled; null at the document's own level (a new document is a null
    // node until its first node is made).
    QDomNode parent;
    const auto append = [&](const QDomNode& node) {
        return parent.isNull() ? doc.appendChild(node) : parent.appendChild(node);
    };
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (!reader.documentVersion().isEmpty()) {
                QString data = QStringLiteral("version='%1'").arg(reader.documentVersion());
                if (!reader.documentEncoding().isEmpty())
                    data += QStringLiteral(" encoding='%1'").arg(reader.documentEncoding());
                if (reader.isStandaloneDocument())
                    data += QStringLiteral(" standalone='yes'");
                append(doc.createProcessingInstruction(QStringLiteral("xml"), data));
            }
            break;
        case QXmlStreamReader::DTD: {
            // The type can only be given when the document is made; what came before it (the
            // declaration, comments) moves into the new one.
            QList<QDomNode> before;
            for (QDomNode n = doc.firstChild(); !n.isNull(); n = n.nextSibling())
                before.append(n);
            doc = QDomDocument(QDomImplementation().createDocumentType(reader.dtdName().toString(),
                                                                       reader.dtdPublicId().toString(),
                                                                       reader.dtdSystemId().toString()));
            const QDomNode type = doc.firstChild();
            for (const QDomNode& node : std::as_const(before))
                doc.insertBefore(doc.importNode(node, true), type);
            break;
        }
        case QXmlStreamReader::StartElement: {
            if (++depth > kMaxDepth)
                return false;
            QDomElement element = namespaces ? doc.createElementNS(reader.namespaceUri().toString(),
                                                                   reader.qualifiedName().toString())
                                             : doc.createElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (namespaces)
                    element.setAttributeNS(attribute.namespaceUri().toString(),
                                           attribute.qualifiedName().toString(),
                                           attribute.value().toString());
                else
                    element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            }
            parent = append(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            parent = parent.parentNode();
            if (parent.isDocument())
                parent = QDomNode();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isWhitespace() || parent.isNull())
                break;
            if (reader.isCDATA())
                parent.appendChild(doc.createCDATASection(reader.text().toString()));
            else
                parent.appendChild(doc.createTextNode(reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            append(doc.createComment(reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            append(doc.createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                   reader.processingInstructionData().toString()));
            break;
        case QXmlStreamReader::EntityReference:
            append(doc.createEntityReference(reader.name().toString()));
            break;
        default:
            break;
        }
    }
    return !reader.hasError() && !doc.documentElement().isNull();
}

template <typename Input> bool Parse(const Input& input, bool namespaces, QDomDocument& doc)
{
    QXmlStreamReader reader(input);
    if (!Build(reader, namespaces, doc)) {
        doc = QDomDocument();
        return false;
    }
    return true;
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
    return Parse(text, false, doc);
}

bool ParseDocument(const QByteArray& data, QDomDocument& doc)
{
    // The plain scan refuses a deep document before any of it is built.
    if (const std::optional<bool> scanned = ScanWithinDepth(data); scanned && !*scanned) {
        doc = QDomDocument();
        return false;
    }
    return Parse(data, false, doc);
}

bool ParseNamespacedDocument(const QByteArray& data, QDomDocument& doc)
{
    if (const std::optional<bool> scanned = ScanWithinDepth(data); scanned && !*scanned) {
        doc = QDomDocument();
        return false;
    }
    return Parse(data, true, doc);
}

} // namespace ModelXml
