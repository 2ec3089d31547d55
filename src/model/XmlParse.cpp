#include "model/XmlParse.h"

#include <QXmlStreamReader>

namespace ModelXml {

bool ParseDocument(const QString& text, QDomDocument& doc)
{
    doc = QDomDocument();
    {
        QXmlStreamReader reader(text);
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
        if (reader.hasError())
            return false;
    }
    if (!doc.setContent(text)) {
        doc = QDomDocument();
        return false;
    }
    return true;
}

} // namespace ModelXml
