#pragma once
#include <QString>

// The version of this build: the one place is the CMake project version, handed to the
// compiler as definitions.
namespace vt {
constexpr int kVersionMajor = VANTOREL_VERSION_MAJOR;
constexpr int kVersionMinor = VANTOREL_VERSION_MINOR;
constexpr int kVersionPatch = VANTOREL_VERSION_PATCH;

// "major.minor.patch".
inline QString BuildVersionString()
{
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionPatch);
}
} // namespace vt
