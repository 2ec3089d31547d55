#include "model/XmlParse.h"

#include <QXmlStreamReader>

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
    if (!WithinDepth(data) || !doc.setContent(data, true)) {
        doc = QDomDocument();
        return false;
    }
    return true;
}

} // namespace ModelXml
