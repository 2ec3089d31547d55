/*
 * Gives source code short access to one lazily built text table; placeholders are replaced, at
 * every occurrence, in a copy.
 */
#include "texts/TextGlobals.h"

#include "texts/TextDictionary.h"

namespace Globals {

TextDictionary& TextItems()
{
    static TextDictionary table;
    return table;
}

QString Text(const char* key)
{
    return TextItems().GetText(QLatin1String(key));
}

QString Text(const char* key, const char* placeholder, const QString& name)
{
    return Text(key).replace(QLatin1String(placeholder), name);
}

} // namespace Globals
