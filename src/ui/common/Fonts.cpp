/*
 * Changes the size and weight on a copy, so the application's own font stays as it is.
 */
#include "ui/common/Fonts.h"

#include <QApplication>

namespace Fonts {

QFont PointFont(int points, bool bold)
{
    QFont font = QApplication::font();
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

} // namespace Fonts
