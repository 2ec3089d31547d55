/*
 * Keeps two file-type records in memory: the unique pointers own them, and the list holds plain
 * pointers to them in the order added. Initialize must run before the getters, which until then
 * return null or an empty list.
 */
#include "common/FileTypes.h"

#include <memory>

namespace FileTypes {
namespace {

std::unique_ptr<FileType> gSpecialAny;
std::unique_ptr<FileType> gVantorrelFile;
std::vector<const FileType*> pAllFileTypes;

} // namespace

void Initialize()
{
    // Set by the first call, so a later one neither replaces records that callers may point to nor
    // lists them twice.
    if (gSpecialAny)
        return;

    auto any = std::make_unique<FileType>();
    any->name = QStringLiteral("special/any");
    any->macType = QStringLiteral("????");
    any->macCreator = QStringLiteral("????");
    any->imported = true;
    gSpecialAny = std::move(any);
    pAllFileTypes.push_back(gSpecialAny.get());

    auto own = std::make_unique<FileType>();
    own->name = QStringLiteral("vantorrel/file");
    own->extensions = QStringLiteral(".xml");
    own->macType = QStringLiteral("FILE");
    own->macCreator = QStringLiteral("VTRL");
    own->imported = true;
    gVantorrelFile = std::move(own);
    pAllFileTypes.push_back(gVantorrelFile.get());
}

const FileType* SpecialAny()
{
    return gSpecialAny.get();
}

const FileType* VantorrelFile()
{
    return gVantorrelFile.get();
}

const std::vector<const FileType*>& AllFileTypes()
{
    return pAllFileTypes;
}

} // namespace FileTypes
