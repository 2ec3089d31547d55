#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

#include <optional>

namespace ModelXml {

// Deepest element nesting a reply may have. The DOM frees its nodes recursively, so a
// hostile reply nested a hundred thousand levels deep would end the program.
constexpr int kMaxDepth = 1000;

// Parses text into doc. False (doc left empty) for text that is not well-formed XML or
// nests elements deeper than kMaxDepth. Text that is not XML white space is kept as a node
// even where trimming would empty it, as the token readers keep it.
bool ParseDocument(const QString& text, QDomDocument& doc);
// The same for a document as received (encoding from its declaration, UTF-8 by default),
// without namespace processing: names keep their prefixes.
bool ParseDocument(const QByteArray& data, QDomDocument& doc);
// The same for a document as received (encoding from its declaration, UTF-8 by default), with
// namespace processing: every node knows its namespace, and prefixes declared on an outer
// element stay resolvable on the nodes inside it.
bool ParseNamespacedDocument(const QByteArray& data, QDomDocument& doc);
// Whether UTF-8 (or other ASCII-based) bytes nest within kMaxDepth, by a plain scan over the
// markup; nothing when the scan cannot tell (UTF-16 text, a document type declaration, which
// may define markup of its own).
std::optional<bool> ScanWithinDepth(const QByteArray& data);

} // namespace ModelXml
