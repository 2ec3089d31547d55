/*
 * Compares the width of the whole text with the room in pixels and changes to the minute form when
 * it is wider; a text exactly as wide as the room still fits.
 */
#include "ui/common/DateInPlace.h"

#include "ui/common/TextRoom.h"

#include <QFontMetrics>
#include <QLabel>

DateInPlace DateInPlace::For(const CustomDateTime& value, const QFontMetrics& metrics, int room)
{
    return For(value.DateTimeDisplayString(), value.DateTimeDisplayStringToMinute(), metrics, room);
}

DateInPlace DateInPlace::For(const QString& whole, const QString& toMinute, const QFontMetrics& metrics,
                             int room)
{
    if (metrics.horizontalAdvance(whole) <= room)
        return {whole, QString()};
    return {toMinute, whole};
}

void DateInPlace::Show(QLabel* label, const CustomDateTime& value)
{
    const DateInPlace shown = For(value, label->fontMetrics(), TextRoom::Of(label).width());
    label->setText(shown.text);
    // Set even when empty, so that a tool tip from an earlier, longer value goes away.
    label->setToolTip(shown.toolTip);
}
