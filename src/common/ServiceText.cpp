/*
 * Reduces text to what XML 1.0 can hold: Carries judges a single code value, Carriable applies it
 * along the UTF-16 units, and OneLine strips that result further.
 */
#include "common/ServiceText.h"

namespace ServiceText {

bool Carries(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF) // only ever half of a pair
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

QString Carriable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A complete pair is copied whole, because Carries refuses either half; a lone half falls
        // through and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        if (Carries(c.unicode()))
            out.append(c);
    }
    return out;
}

QString OneLine(const QString& text)
{
    QString out = Carriable(text);
    out.remove(QLatin1Char('\t'));
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

} // namespace ServiceText
