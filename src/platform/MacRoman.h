#pragma once

#include <QByteArray>
#include <QString>

// The Mac Roman character set (Qt 6 has no codecs). Characters it cannot hold become "?".
namespace MacRoman {

QByteArray FromUnicode(const QString& text);
QString ToUnicode(const QByteArray& bytes);

} // namespace MacRoman
