#pragma once

#include <QString>

// The one rule for names that become part of a path on the service's file store: uploads,
// renames and new folders all go through Check, and names that the service lists are
// taken only when IsPlainComponent holds.
class ServerNameValidator {
  public:
    struct Result {
        QString name;  // the cleaned name (may be empty when refused)
        bool accepted; // false: the name cannot be used on the file store
    };

    // Passes a name through the Windows-1252 code page (the file store keeps no other
    // characters), cleans it (Globals::RemoveForbiddenCharsOfFileSystem, then trailing dots
    // and blanks stripped) and refuses an empty or dot-only name and a reserved device name.
    static Result Check(const QString& name);

    // One plain path component (Globals::IsPathComponent: not empty, not dots and blanks
    // alone, no "/", "\" or control characters) without a drive prefix.
    static bool IsPlainComponent(const QString& name);

    // CON, PRN, AUX, NUL, COM1-9, LPT1-9 (any case), also with an extension ("nul.txt").
    static bool IsReservedDeviceName(const QString& name);
};
