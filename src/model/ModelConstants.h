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

} // namespace ModelConstants
