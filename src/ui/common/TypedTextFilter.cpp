#include "ui/common/TypedTextFilter.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace TypedTextFilter {
namespace {

// Removes from the document, last first, each character (or surrogate pair) that the rule
// drops, as edits of the document, so the cursor and the undo steps stay the field's own.
void Filter(QTextDocument* document, Rule keep)
{
    const QString text = document->toPlainText(); // one character per document position
    if (keep(text) == text)
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        qsizetype from = i;
        if (text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
            from = i - 1;
        const QString chars = text.mid(from, i - from + 1);
        if (keep(chars) != chars) {
            cursor.setPosition(int(from));
            cursor.setPosition(int(i + 1), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        i = from;
    }
    cursor.endEditBlock();
}

} // namespace

void Install(QLineEdit* field, Rule keep)
{
    QObject::connect(field, &QLineEdit::textChanged, field, [field, keep](const QString& text) {
        const QString kept = keep(text);
        if (kept == text)
            return;
        const int cursor = int(keep(text.left(field->cursorPosition())).size());
        field->setText(kept);
        field->setCursorPosition(cursor);
    });
}

void Install(QTextEdit* field, Rule keep)
{
    QObject::connect(field, &QTextEdit::textChanged, field,
                     [field, keep] { Filter(field->document(), keep); });
}

void Install(QPlainTextEdit* field, Rule keep)
{
    QObject::connect(field, &QPlainTextEdit::textChanged, field,
                     [field, keep] { Filter(field->document(), keep); });
}

} // namespace TypedTextFilter
