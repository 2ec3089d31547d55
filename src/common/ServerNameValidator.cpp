/*
 * Decides which names may become entries on the file store. Check repairs a name where it can and
 * reports whether the result is usable, so callers must go on with the returned name, not the
 * typed one. IsPlainComponent repairs nothing and only answers yes or no.
 */
#include "common/ServerNameValidator.h"

#include "common/PathComponent.h"
#include "platform/Windows1252.h"

namespace {

bool OnlyDotsAndBlanks(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char('.') && !c.isSpace())
            return false;
    }
    return true;
}

} // namespace

ServerNameValidator::Result ServerNameValidator::Check(const QString& typed)
{
    const QString name = Windows1252::RoundTrip(typed);
    // Tested before cleaning, which would turn ".." into "_" and so let it be accepted.
    if (OnlyDotsAndBlanks(name))
        return {QString(), false};
    // The cleaner also turns control characters and '"' into "_".
    QString cleaned = Globals::RemoveForbiddenCharsOfFileSystem(name);
    // The file store drops trailing dots and blanks: "a." and "a" would name one entry.
    while (!cleaned.isEmpty() && (cleaned.endsWith(QLatin1Char('.')) || cleaned.back().isSpace()))
        cleaned.chop(1);
    if (cleaned.isEmpty() || IsReservedDeviceName(cleaned))
        return {cleaned, false};
    return {cleaned, true};
}

bool ServerNameValidator::IsPlainComponent(const QString& name)
{
    // "C:" or "C:x" points at a drive.
    const bool drive = name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter();
    return Globals::IsPathComponent(name) && !drive;
}

bool ServerNameValidator::IsReservedDeviceName(const QString& name)
{
    // Only the part before the first dot counts, less its trailing blanks: "nul .txt" gives "nul
    // ", then "NUL", and is refused.
    QString stem = name.section(QLatin1Char('.'), 0, 0);
    while (!stem.isEmpty() && stem.back().isSpace())
        stem.chop(1);
    stem = stem.toUpper();
    static const QString plain[] = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                    QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                    QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    for (const QString& device : plain) {
        if (stem == device)
            return true;
    }
    // The digit must be 1 to 9 and the last character: "COM1" is reserved, "COM0" and "COM10" are
    // not.
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
        return stem.at(3) >= QLatin1Char('1') && stem.at(3) <= QLatin1Char('9');
    return false;
}
