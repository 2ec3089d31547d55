#pragma once

#include <QString>

class TextDictionary;

namespace Globals {

// The one text table of the program: made and filled on the first call, the same object
// on every later call, kept until the process ends.
TextDictionary& TextItems();

// The text of a key named in the source, in the current language; the sources call it by this
// name, which the check of the sources' text keys looks for.
QString Text(const char* key);
// The same with its placeholder (e.g. "{filename}") replaced by a name.
QString Text(const char* key, const char* placeholder, const QString& name);

} // namespace Globals
