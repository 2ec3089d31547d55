#pragma once

#include <QAbstractButton>
#include <QChar>
#include <QString>

// The whole caption: a caption shortened to fit keeps it as its tool tip.
inline QString Caption(const QAbstractButton* b)
{
    return b->text().endsWith(QChar(0x2026)) ? b->toolTip() : b->text();
}
