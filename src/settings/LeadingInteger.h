#pragma once

#include <QString>

namespace SettingsText {

// The number a text begins with (leading blanks and a sign allowed), its fraction cut
// off toward zero; 0 when the text does not begin with a number. Clamped to 64 bits.
qint64 LeadingInteger(const QString& text);

// The same leading number as a real value ("1.5 Bilder" gives 1.5); 0 when the text does
// not begin with a number.
double LeadingNumber(const QString& text);

} // namespace SettingsText
