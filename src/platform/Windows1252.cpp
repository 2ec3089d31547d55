#include "platform/Windows1252.h"

namespace {

// 0x80..0x9F of the code page; 0 marks the five unassigned positions.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

namespace Windows1252 {

QByteArray FromUnicode(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes.append(char(c));
            continue;
        }
        char mapped = '?';
        for (int b = 0; b < 32; ++b) {
            if (kHigh[b] != 0 && kHigh[b] == c) {
                mapped = char(0x80 + b);
                break;
            }
        }
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append(mapped);
    }
    return bytes;
}

QString ToUnicode(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80 || b >= 0xA0)
            text.append(QChar(char16_t(b)));
        else
            text.append(kHigh[b - 0x80] != 0 ? QChar(kHigh[b - 0x80]) : QChar(u'?'));
    }
    return text;
}

QString RoundTrip(const QString& text)
{
    return ToUnicode(FromUnicode(text));
}

} // namespace Windows1252
