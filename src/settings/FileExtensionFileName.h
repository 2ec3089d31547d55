#pragma once

#include <QString>

namespace FileExtension {

// A file's name without its extension (the text after its last "."), passed through the
// Mac Roman character set. A name that begins with "." gives "" (".profile",
// ".config.xml"); a name without any "." is taken whole: Linux programs usually have none.
QString FileName(const QString& displayName);

} // namespace FileExtension
