#pragma once

#include <QFont>
#include <QString>

class QColor;
class QWidget;

// What the program's windows share when they build themselves.
namespace FormSupport {

// The text of a key in the current language, with its line ends as widgets want them.
QString DisplayText(const QString& key);
// The same under the name that the check of the sources' text keys looks for.
QString Text(const char* key);
QString Text(const QString& key);
// The program's font at a size of the layout (ProgramFont).
QFont SystemFont(int points, bool bold = false);
// The main window ("FormJobList") that windows are placed over; nullptr while there is none.
QWidget* MainWindow();
// Moves a window of its current size over the main window, kept on the main window's
// screen (centred near the top of the screen while there is no main window).
void PlaceOverMainWindow(QWidget& window);
// Sets the colour of a label's text.
void SetTextColour(QWidget& widget, const QColor& colour);

} // namespace FormSupport
