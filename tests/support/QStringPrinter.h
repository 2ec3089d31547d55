#pragma once

#include <QString>

#include <ostream>

// A failing assertion shows a QString as its words.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
