#pragma once
#include <QString>

namespace vt {
// Version of this build, from the project definition.
inline QString BuildVersionString() { return QStringLiteral(VANTOREL_VERSION_STRING); }
} // namespace vt
