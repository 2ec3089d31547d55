#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The call chain of the running program: return addresses captured cheaply, named later
// from the dynamic symbols and the executable's own symbol table.
namespace CallStack {

// The return addresses of the caller's chain, innermost first, skipping `skipFrames`
// frames of the caller's own.
std::vector<void*> Capture(int skipFrames);

// One name per address: "Class::function(args)" when the symbol is known, else
// "module+0xoffset".
QStringList Describe(const std::vector<void*>& frames);

// A compiler's symbol or type name in readable form; the name itself when it is none.
QString Demangle(const char* name);

} // namespace CallStack
