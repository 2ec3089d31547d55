#pragma once

#include <QString>

class QAbstractButton;
class QLabel;

// A translated caption may be longer than its fixed place: its font shrinks a little, and
// where that is not enough the caption is shortened with an ellipsis and kept whole as the
// tool tip. Call once the control has its width.
void FitCaption(QLabel* label, const QString& caption);
void FitCaption(QAbstractButton* button, const QString& caption);
