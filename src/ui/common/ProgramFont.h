#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The one face of every window, and how the windows' font sizes become pixels.
//
// The windows are laid out in pixels for a dialog face whose size in points equals its size
// in pixels: a 12-pixel label holds a size-10 text, a 70-pixel button "Ausblenden".
// Tahoma's widths at those pixel sizes hold the captions of all three languages; the
// desktop's usual face (DejaVu Sans) at 10 points is a third wider and taller, and cuts
// captions and descenders. Wine's metric-compatible Tahoma comes with
// Debian's fonts-wine, whose folder the font configuration does not list, so it is loaded
// from its files. Without them the desktop's face stays, at the same pixel sizes.
class ProgramFont {
  public:
    static inline const QString Family = QStringLiteral("Tahoma");
    // The size of a control that names none ("the system's default size").
    static constexpr int DefaultSize = 10;

    // Loads the face and makes it the application's font at the default size. Call once
    // the application object exists.
    static void Install();
    // The same with other font files; a file that is missing or unreadable is left out.
    static void Install(const QStringList& files);
    static QStringList DefaultFiles();

    // The program's face at a size of the layout (in pixels), bold or not.
    static QFont Font(int size, bool bold = false);
};
