#pragma once

#include <QString>

// The characters a text can hold on its way to the service. Requests are XML 1.0, which has
// no form at all for most control characters (not even a character reference): U+0001 to
// U+001F other than tab, line feed and carriage return, U+FFFE, U+FFFF and a lone half of a
// surrogate pair. A text holding one of them cannot be sent as it is.
namespace ServiceText {

bool Carries(char32_t codePoint);
// The text without the characters the service cannot carry; the others in their order.
QString Carriable(const QString& text);
// What a one-line field takes: the carriable characters but tab, carriage return and line
// feed, which a pasted line end brings along unseen (a password copied with its line end).
QString OneLine(const QString& text);

} // namespace ServiceText
