#pragma once

#include <QDomDocument>
#include <QString>

namespace ModelXml {

// Deepest element nesting a reply may have. The DOM frees its nodes recursively, so a
// hostile reply nested a hundred thousand levels deep would end the program.
constexpr int kMaxDepth = 1000;

// Parses text into doc. False (doc left empty) for text that is not well-formed XML or
// nests elements deeper than kMaxDepth.
bool ParseDocument(const QString& text, QDomDocument& doc);

} // namespace ModelXml
