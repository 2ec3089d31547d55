#pragma once

#include <QString>

namespace ModelConstants {

// The identifier that means "none".
inline const QString& EmptyGuid()
{
    static const QString text = QStringLiteral("00000000-0000-0000-0000-000000000000");
    return text;
}

// True when an identifier names nothing: empty, or the empty GUID (any case).
inline bool IsUnsetID(const QString& id)
{
    return id.isEmpty() || id.compare(EmptyGuid(), Qt::CaseInsensitive) == 0;
}

// True for an identifier in the bare 8-4-4-4-12 hexadecimal form (either letter case, no
// braces, nothing around it); the empty GUID included.
inline bool IsGuidText(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace ModelConstants
