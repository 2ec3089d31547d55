#pragma once

class TextDictionary;

namespace Globals {

// The one text table of the program: made and filled on the first call, the same object
// on every later call, kept until the process ends.
TextDictionary& TextItems();

} // namespace Globals
