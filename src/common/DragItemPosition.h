#pragma once

#include <QMetaType>
#include <QtGlobal>

// The rectangle of a dragged list row, in pixels.
struct DragItemPosition {
    qint64 Left = 0;
    qint64 Top = 0;
    qint64 Width = 0;
    qint64 Height = 0;

    bool operator==(const DragItemPosition&) const = default;
};
Q_DECLARE_METATYPE(DragItemPosition)
