#include "settings/LeadingInteger.h"

#include <QtGlobal>

#include <cmath>
#include <cstdlib>
#include <limits>

#ifndef Q_OS_WIN
#include <locale.h>
#endif

namespace {

// strtod in the C locale: service numbers are written with a point, whatever the user's
// locale (Qt's start-up applies it, and a German one reads "1.5" as 1). Its rounding and
// its ends of range (an infinity above, 0 below) are strtod's.
double CDouble(const QByteArray& number)
{
#ifdef Q_OS_WIN
    static const _locale_t c = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(number.constData(), nullptr, c);
#else
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(number.constData(), nullptr, c);
#endif
}

bool IsAsciiDigit(const QString& text, qsizetype i)
{
    return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
}

// Where an exponent that begins at i ends: after its digits, or i itself when no digit
// follows the "e" (then it is no exponent).
qsizetype ExponentEnd(const QString& text, qsizetype i)
{
    const qsizetype n = text.size();
    if (i >= n || (text[i] != QLatin1Char('e') && text[i] != QLatin1Char('E')))
        return i;
    qsizetype j = i + 1;
    if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
        ++j;
    const qsizetype expStart = j;
    while (IsAsciiDigit(text, j))
        ++j;
    return j > expStart ? j : i;
}

} // namespace

namespace SettingsText {

qint64 LeadingInteger(const QString& text)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    const bool negative = i < n && text[i] == QLatin1Char('-');
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    const qsizetype intStart = i;
    while (IsAsciiDigit(text, i))
        ++i;
    const qsizetype intEnd = i;
    qsizetype fracDigits = 0;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (IsAsciiDigit(text, i)) {
            ++i;
            ++fracDigits;
        }
    }
    if (intEnd == intStart && fracDigits == 0)
        return 0;
    // An exponent counts only when digits follow it.
    const qsizetype afterExponent = ExponentEnd(text, i);
    const bool exponent = afterExponent > i;
    i = afterExponent;
    if (!exponent) {
        // The integer part alone decides, exactly.
        if (intEnd == intStart)
            return 0;
        bool ok = false;
        const qint64 whole = text.mid(intStart, intEnd - intStart).toLongLong(&ok);
        if (!ok)
            return negative ? kMin : kMax;
        return negative ? -whole : whole;
    }
    // The nearest double, an infinity beyond its range and 0 below it; the text is plain
    // ASCII by now.
    const QByteArray number = text.mid(start, i - start).toLatin1();
    const double value = CDouble(number);
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated >= 9.2233720368547758e18)
        return kMax;
    if (truncated <= -9.2233720368547758e18)
        return kMin;
    return static_cast<qint64>(truncated);
}

double LeadingNumber(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    for (; IsAsciiDigit(text, i); ++i)
        ++digits;
    if (i < n && text[i] == QLatin1Char('.'))
        for (++i; IsAsciiDigit(text, i); ++i)
            ++digits;
    if (digits == 0)
        return 0;
    i = ExponentEnd(text, i);
    const QByteArray number = text.mid(start, i - start).toLatin1();
    const double value = CDouble(number);
    return std::isnan(value) ? 0 : value;
}

} // namespace SettingsText
