#pragma once

#include "common/PathComponent.h"

#include <QSet>
#include <QString>
#include <QtGlobal>
#include <functional>

// Process-wide helpers shared by every part of the client. Further members of the
// namespace are declared next to their owners; the README's Development section lists
// where each one lives.
namespace Globals {

// A new random GUID in the 8-4-4-4-12 form (36 characters, lower case).
QString NewGuid();

// "999 Bytes", "977 KB", "1,5 MB": decimal bands, binary divisors.
QString ByteFormat(qint64 bytes);

// Decimal digits left-padded with zeros to six characters; negatives give "000000".
QString FillWithZero(qint64 number);

// Server paths and names must stay below these lengths (in characters).
constexpr int GetMaxFolderPathLength()
{
    return 191;
}
constexpr int GetMaxPathLength()
{
    return 198;
}
constexpr int MaxFileNameLength = 150;

// For a folder only the path counts; for a file the path and the name.
bool PathLengthAllowed(const QString& path, const QString& name, bool isFolder);

// Asks whether an existing file is to be replaced; True = replace.
bool ReplaceFileMsgBox(const QString& title, const QString& message);

// The file among `first`, `second` and every descendant of `second` whose Path() is
// longest; on equal lengths the one met first wins. P is a pointer-like handle to a
// type with QString Path() and SubFileClasses() (an iterable of P). Reading the
// children of a folder may fetch its listing.
template <class P> P GetFileWithLongestPath(const P& first, const P& second);

// Length of a text in characters (code points), the unit of every name and path limit.
qsizetype CharacterCount(const QString& text);

// Stored average transfer speeds; loaded from the preferences while 0.
qint64 averageDownload();
qint64 averageUpload();
// Forgets the loaded averages; the next use reads them from the preferences again.
void ResetAverages();

// Activation callback of the start-up; intentionally does nothing.
void ActivateMe();

// States of the order detail panel (0 only before it is first initialised).
enum class OrderDetailStatus : qint64 {
    NewUnsaved = 1,
    Change = 3,
    NewSaved = 4,
    InProcess = 5,
    Ready = 6,
    Finished = 7,
    Partial = 8,
};

// Deeper than any order folder; the walk below does not list folders beyond it.
constexpr int kLongestPathMaxDepth = 64;

template <class P> P GetFileWithLongestPath(const P& first, const P& second)
{
    P best = first;
    // A service that nests one folder per level, or lists a folder twice, cannot make the
    // walk endless: each path is listed once, down to the bound.
    QSet<QString> visited;
    const std::function<void(const P&, int)> walk = [&](const P& item, int depth) {
        if (!item)
            return;
        if (!best || CharacterCount(item->Path()) > CharacterCount(best->Path()))
            best = item;
        const QString key = item->Path().toCaseFolded();
        if (depth >= kLongestPathMaxDepth || visited.contains(key))
            return;
        visited.insert(key);
        const auto children = item->SubFileClasses();
        for (const auto& child : children)
            walk(child, depth + 1);
    };
    walk(second, 0);
    return best;
}

} // namespace Globals
