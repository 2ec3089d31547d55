#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

// Keeps out of a text field the characters that `keep` drops, at once, whether typed, pasted,
// dropped or set by the program: the field then shows exactly the text that will be sent.
// `keep` must work character by character (dropping some, changing none). The cursor stays
// where it was among the kept characters.
namespace TypedTextFilter {

using Rule = QString (*)(const QString&);

void Install(QLineEdit* field, Rule keep);
void Install(QTextEdit* field, Rule keep);
void Install(QPlainTextEdit* field, Rule keep);

} // namespace TypedTextFilter
