#pragma once

#include <QByteArray>
#include <QString>

// The Windows-1252 code page (Qt 6 has no codecs): the one converter of the program, used
// by the error report and for names that must survive on the service's file store.
namespace Windows1252 {

// Characters the code page lacks become "?" (one "?" for a character outside the basic plane).
QByteArray FromUnicode(const QString& text);
// The five unassigned bytes become "?".
QString ToUnicode(const QByteArray& bytes);
// A text as it comes back from the code page: unrepresentable characters become "?".
QString RoundTrip(const QString& text);

} // namespace Windows1252
