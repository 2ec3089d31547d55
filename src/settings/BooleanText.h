#pragma once

#include <QString>

// Boolean settings are stored as text.
namespace Globals {

// True exactly for "true", "t" or "1" in any letter case; no trimming.
bool ToBoolean(const QString& text);
// "true" or "false".
QString BoolToString(bool value);

} // namespace Globals
