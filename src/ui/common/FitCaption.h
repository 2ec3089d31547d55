#pragma once

#include <QString>

class QAbstractButton;
class QLabel;

// Sets a caption in its fixed place. The program's font keeps every caption of the three
// languages whole; a caption that is still wider than its place (a text the table gains
// later) is shortened with an ellipsis as a last resort and kept whole as the tool tip.
// Its size never changes. Call once the control has its width.
void FitCaption(QLabel* label, const QString& caption);
void FitCaption(QAbstractButton* button, const QString& caption);
