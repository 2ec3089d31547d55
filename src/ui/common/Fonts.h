#pragma once

#include <QFont>

namespace Fonts {

// The system font at a point size, bold or not.
QFont PointFont(int points, bool bold = false);

} // namespace Fonts
