#include "texts/TextGlobals.h"

#include "texts/TextDictionary.h"

namespace Globals {

TextDictionary& TextItems()
{
    static TextDictionary table;
    return table;
}

} // namespace Globals
