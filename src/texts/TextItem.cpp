/*
 * Moves the by-value arguments into the members, sparing a second string copy.
 */
#include "texts/TextItem.h"

#include <utility>

TextItem::TextItem(QString textID, QString languageID, QString text, QString tooltip)
    : mTextID(std::move(textID)), mLanguageID(std::move(languageID)), mText(std::move(text)),
      mTooltip(std::move(tooltip))
{
}
