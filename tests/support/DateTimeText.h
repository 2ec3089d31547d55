#pragma once

#include "model/CustomDateTime.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace vt::test {

// A date and time written "yyyy-MM-dd HH:mm[:ss]".
inline CustomDateTime At(const char* text)
{
    const QString s = QString::fromLatin1(text);
    return CustomDateTime(QDate::fromString(s.left(10), Qt::ISODate),
                          QTime::fromString(s.mid(11), Qt::ISODate));
}

} // namespace vt::test
