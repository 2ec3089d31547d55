#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// One file-type record: what the program knows of a kind of file. The set lives in
// memory only; nothing registers it with the operating system.
struct FileType {
    QString name;
    QString extensions; // ";"-separated, with the leading "."
    QString macType;    // four-character type code
    QString macCreator; // four-character creator code
    QString mimeType;
    bool imported = false;
    QStringList conformsTo;
};

namespace FileTypes {

// Creates both entries once (later calls change nothing); run at start-up.
void Initialize();

// Any file; null before Initialize().
const FileType* SpecialAny();
// The program's own XML file type; null before Initialize().
const FileType* VantorrelFile();
// Every entry in the order it was added.
const std::vector<const FileType*>& AllFileTypes();

} // namespace FileTypes
