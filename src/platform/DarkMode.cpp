/*
 * Tells a dark desktop from a light one afresh at each call, keeping no state.
 */
#include "platform/DarkMode.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace DarkMode {

bool IsDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255: 127 is dark, 128 is not.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool IsDarkMode()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
    if (scheme != Qt::ColorScheme::Unknown)
        return scheme == Qt::ColorScheme::Dark;
#endif
    return IsDark(QGuiApplication::palette());
}

} // namespace DarkMode
