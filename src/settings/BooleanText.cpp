/*
 * Converts booleans to and from their settings text; a text that is not recognised, the empty one
 * included, reads as false.
 */
#include "settings/BooleanText.h"

namespace Globals {

bool ToBoolean(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

QString BoolToString(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace Globals
