#pragma once

#include "model/CustomDateTime.h"

#include <QString>

class QFontMetrics;
class QLabel;

// A date and time shown in a place of fixed width: the locale's short form where it fits,
// else the short date with the time to the minute, the whole text then as the tool tip.
struct DateInPlace {
    QString text;
    QString toolTip;

    static DateInPlace For(const CustomDateTime& value, const QFontMetrics& metrics, int room);
    // The same for the two texts of a date made already (a list row keeps both).
    static DateInPlace For(const QString& whole, const QString& toMinute, const QFontMetrics& metrics,
                           int room);
    // Sets a label's text and tool tip for its room.
    static void Show(QLabel* label, const CustomDateTime& value);
};
