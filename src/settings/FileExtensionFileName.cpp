#include "settings/FileExtensionFileName.h"

#include "platform/MacRoman.h"

namespace FileExtension {

QString FileName(const QString& displayName)
{
    // A name that begins with "." is all extension (".profile", ".config.xml").
    if (displayName.isEmpty() || displayName.startsWith(QLatin1Char('.')))
        return {};
    const qsizetype last = displayName.lastIndexOf(QLatin1Char('.'));
    const QString base = last > 0 ? displayName.left(last) : displayName;
    return MacRoman::ToUnicode(MacRoman::FromUnicode(base));
}

} // namespace FileExtension
