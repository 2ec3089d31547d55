#pragma once

#include <QString>

// The one rule for a name that becomes one part of a local or server path: not empty,
// not made of dots and blanks alone ("." and ".." name this folder and its parent, and
// Windows drops dots and blanks at the end of a name), no separator, no control
// character.
namespace Globals {

// True when the text may stand as one path part as it is.
bool IsPathComponent(const QString& text);

// Cleans a name from the service or the user (RemoveForbiddenCharsOfFileSystem) and
// gives "_" for what would leave no name: the result always passes IsPathComponent.
QString PathComponent(const QString& text);

// Cleans a name for the file system: removes blanks at both ends and one leading ".",
// removes Windows line ends, replaces | \ / : * ? < > ^ " U+02DA and control characters
// with "_". A name of dots and blanks alone gives "_"; an empty or all-blank name "".
QString RemoveForbiddenCharsOfFileSystem(const QString& name);

} // namespace Globals
