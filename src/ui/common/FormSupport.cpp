/*
 * Gathers helpers for building windows: texts looked up by key and converted for display, fonts at
 * layout sizes, label colours and placement. Placement depends on finding the main window by its
 * object name among the top-level widgets, so renaming that window would break it without an
 * error.
 */
#include "ui/common/FormSupport.h"

#include "common/WindowPlacement.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/ProgramFont.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace FormSupport {

QString DisplayText(const QString& key)
{
    return TextDictionary::ForDisplay(Globals::TextItems().GetText(key));
}

QString Text(const char* key)
{
    return DisplayText(QString::fromLatin1(key));
}

QString Text(const QString& key)
{
    return DisplayText(key);
}

QFont SystemFont(int points, bool bold)
{
    return ProgramFont::Font(points, bold);
}

QWidget* MainWindow()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows)
        if (widget->objectName() == QLatin1String("FormJobList"))
            return widget;
    return nullptr;
}

void PlaceOverMainWindow(QWidget& window)
{
    QWidget* main = MainWindow();
    QScreen* screen = main ? main->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the window stays where it is.
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Without a main window the anchor is a strip of zero height along the top of the available
    // area, as wide as that area.
    const QRect anchor =
        main ? main->geometry() : QRect(available.left(), available.top(), available.width(), 0);
    window.setGeometry(
        QRect(WindowPlacement::OverMainWindow(anchor, window.size(), available), window.size()));
}

void SetTextColour(QWidget& widget, const QColor& colour)
{
    // Starts from the widget's present palette, so its other colours are kept.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

} // namespace FormSupport
