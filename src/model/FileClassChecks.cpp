// The checks of a server file before a rename, an upload and a download, and the walks
// that build upload and download lists from them.
#include "common/FailureMessage.h"
#include "common/Globals.h"
#include "common/LocalChildPath.h"
#include "common/MessageDialog.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "model/ServerFileService.h"
#include "model/UploadTargets.h"
#include "platform/DiskWait.h"
#include "platform/EventPump.h"
#include "platform/FolderChanges.h"
#include "platform/Trash.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <functional>
#include <memory>

namespace {

// Deeper than any order folder; a walk that goes on beyond it is not followed.
constexpr int kMaxDepth = 64;

QString CustomerID()
{
    return Globals::Customers()->BaseCustomerID();
}

using Globals::Text;

// The question for a later file of one upload whose server name an earlier one takes.
QString SameNameQuestion(const QString& earlierFile, const QString& laterFile, const QString& serverName)
{
    const QString text = Globals::TextItems().GetText(QStringLiteral("message_SameNameInUpload"));
    const QHash<QString, QString> values{{QStringLiteral("{file1}"), QFileInfo(earlierFile).fileName()},
                                         {QStringLiteral("{file2}"), QFileInfo(laterFile).fileName()},
                                         {QStringLiteral("{filename}"), serverName}};
    // One pass: a name that holds a placeholder's text stays as it is.
    static const QRegularExpression placeholder(QStringLiteral("\\{file[12]?(?:name)?\\}"));
    QString out;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(from, match.capturedStart() - from);
        out += values.value(match.captured(), match.captured());
        from = match.capturedEnd();
    }
    return out + text.mid(from);
}

void Show(bool showMessages, const QString& text)
{
    if (showMessages)
        MessageDialog::Inform(text);
}

YesNoAnswer ServerHas(const QString& path)
{
    const auto service = ServerFileService::Current();
    if (!service)
        return YesNoAnswer::Failure(CallOutcome::Refusal());
    return service->FileExists(CustomerID(), path);
}

// A check of an upload that failed stops the whole upload: nothing more is asked or sent, and
// the user reads why, whether or not the check's other messages are shown (from the caller, in
// its own words, when it keeps the failure).
bool StopUpload(UploadTargets* targets, const CallOutcome& outcome, FailureMessage::Step step,
                const QString& name)
{
    if (targets && targets->KeepsFailure()) {
        targets->Stop({outcome, step, name});
        return false;
    }
    if (targets)
        targets->Stop();
    FailureMessage::Inform(FailureMessage::Tell(outcome, step, {}, name));
    return false;
}

// Whether path lies strictly inside the folder root (both canonical).
bool InsideRoot(const QString& path, const QString& root)
{
    return !root.isEmpty() && path.startsWith(root + QLatin1Char('/'));
}

struct UploadWalk {
    QString root; // canonical path of the folder the user chose
    bool showMessages = false;
    QSet<QString> visited;

    void Folder(const FileClassPtr& parent, UploadTargets& targets, int depth)
    {
        const QString canonical = QFileInfo(parent->LocalFileRef()).canonicalFilePath();
        if (canonical.isEmpty() || depth > kMaxDepth || visited.contains(canonical))
            return;
        visited.insert(canonical);
        // The number of entries is taken once, before the walk.
        const QFileInfoList entries =
            QDir(parent->LocalFileRef())
                .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries) {
            if (Eligible(entry)) {
                auto item = std::make_shared<FileClass>(entry, parent->StrPath(), parent);
                if (entry.isDir()) {
                    if (item->CheckToUpload(showMessages, &targets))
                        Folder(item, targets, depth + 1);
                } else if (item->CheckToUpload(showMessages, &targets)) {
                    targets.Add(item);
                }
            }
            EventPump::RefusingInput();
        }
    }

    bool Eligible(const QFileInfo& entry) const
    {
        if (!entry.exists() || entry.isHidden())
            return false;
        if (!entry.isSymLink())
            return entry.isDir() || entry.isFile();
        // A link: never into a folder, and a file only when it stays inside the chosen folder.
        return !entry.isDir() && entry.isFile() && InsideRoot(entry.canonicalFilePath(), root);
    }
};

} // namespace

bool FileClass::CanRenameTo(const QString& newName, const QString& newPath)
{
    if (newName.isEmpty())
        return false;
    if (!Directory())
        return Globals::PathLengthAllowed(newPath, newName, false);
    if (m_SubFileClasses.isEmpty())
        return Globals::PathLengthAllowed(newPath, newName, true);
    FileClassPtr self = weak_from_this().lock();
    if (!self)
        self = FileClassPtr(FileClassPtr(), this); // not owned by a pointer: borrowed

    const FileClassPtr longest = Globals::GetFileWithLongestPath(self, self);
    if (!longest)
        return false;
    QString path = longest->Path();
    path.replace(Path(), newPath);
    return Globals::PathLengthAllowed(path, longest->StrName(), longest->Directory());
}

bool FileClass::CheckToUpload(bool showMessages, UploadTargets* targets)
{
    const QString id = CustomerID();
    if (m_LocalFileRef.isEmpty() || (targets && targets->Stopped()))
        return false;
    const QFileInfo local(m_LocalFileRef);
    if (m_NameRefused) {
        Show(showMessages, Text("message_FileNameRefused", "{filename}", local.fileName()));
        return false;
    }
    const bool folder = local.isDir();
    if (!Globals::PathLengthAllowed(Path(), m_Name.Text(), folder)) {
        Show(showMessages, folder ? Text("message_FolderPathToLong", "{folderName}", m_Name.Text())
                                  : Text("message_FilePathToLong", "{fileName}", m_Name.Text()));
        return false;
    }
    const QString question = Text("message_FileExistsOnServer", "{filename}", m_Name.Text());
    if (!folder) {
        if (local.size() == 0) {
            Show(showMessages, Text("message_FileToSmall", "{filename}", m_Name.Text()));
            return false;
        }
        // A path an earlier file of this upload goes to is taken as the server's own: without
        // the question the later file would overwrite it unasked.
        const FileClassPtr earlier = targets ? targets->TakenBy(Path()) : nullptr;
        // Two local files that become one name: the question names both, not the server.
        if (earlier && !Globals::ReplaceFileMsgBox(
                           QStringLiteral("Upload"),
                           SameNameQuestion(earlier->LocalFileRef(), m_LocalFileRef, m_Name.Text())))
            return false;
        // Replacing a file lets the upload overwrite it: the old one stays until the new
        // one has arrived. A check without an answer replaces nothing.
        if (!earlier) {
            const YesNoAnswer there = ServerHas(Path());
            if (there.Failed())
                return StopUpload(targets, there.Outcome(), FailureMessage::Step::UploadCheck, m_Name.Text());
            if (there.IsYes() && !Globals::ReplaceFileMsgBox(QStringLiteral("Upload"), question))
                return false;
        }
        if (earlier)
            targets->Remove(earlier);
        return true;
    }
    // Replacing a folder merges the local contents into it.
    const YesNoAnswer there = ServerHas(Path());
    if (there.Failed())
        return StopUpload(targets, there.Outcome(), FailureMessage::Step::UploadCheck, m_Name.Text());
    if (there.IsYes() && !Globals::ReplaceFileMsgBox(QStringLiteral("Upload"), question))
        return false;
    const auto service = ServerFileService::Current();
    if (!service)
        return false;
    // A no may be a folder that is there already, and a call whose answer was lost may have made
    // it: the check after it tells. A check that fails then leaves it unknown, and nothing is sent.
    const YesNoAnswer made = service->CreateFolder(id, Path());
    if (made.Failed() && !made.Outcome().MayHaveArrived())
        return StopUpload(targets, made.Outcome(), FailureMessage::Step::UploadFolder, m_Name.Text());
    const YesNoAnswer madeThere = service->FileExists(id, Path());
    if (madeThere.Failed())
        return StopUpload(targets, madeThere.Outcome(), FailureMessage::Step::UploadCheck, m_Name.Text());
    if (!madeThere.IsYes())
        return StopUpload(targets, made.Outcome(), FailureMessage::Step::UploadFolder, m_Name.Text());
    return true;
}

bool FileClass::CheckToDownload(const QString& targetFolder, QSet<QString>* taken)
{
    // A target of an earlier save must not survive a check that finds none now.
    m_LocalFileRef.clear();
    // The save is being left (a close while the disk kept a change waiting): nothing more is
    // asked or changed.
    if (DiskWait::Leaving())
        return false;
    const QString name = m_Name.Text();
    const QString path = Globals::LocalChildPath(targetFolder, name);
    if (path.isEmpty())
        return false;
    const QFileInfo existing(path);
    // Two files of one name from different server folders would otherwise both go to one
    // path, the second replacing the first unasked.
    const bool takenBefore = !Directory() && taken && taken->contains(path);
    const bool present = Globals::LocalPresent(path) || takenBefore;
    if (present && !Globals::ReplaceFileMsgBox(QStringLiteral("Download"),
                                               Text("message_FileExists", "{filename}", name))) {
        // The contents of a kept folder are checked one by one against it; a link or a file
        // in its place is no folder to walk into.
        if (Directory() && existing.isDir() && !existing.isSymLink())
            m_LocalFileRef = path;
        return false;
    }
    if (!Directory()) {
        // A link in the target's place is replaced as the link: the download never writes
        // through it.
        if (existing.isSymLink() && !DiskWait::Run([path] { return FolderChanges::RemoveFile(path); }))
            return false;
        m_LocalFileRef = path;
        if (taken)
            taken->insert(path);
        return true;
    }
    // The changes on the disk run on a file thread, each whole there (set aside, trashed or put
    // back): a stalled disk holds up the save, not the windows, and a close leaves it with the
    // folder in one piece.
    if (present) {
        const QString aside =
            Globals::LocalChildPath(targetFolder, name + QLatin1Char('_') + Globals::NewGuid());
        if (aside.isEmpty())
            return false;
        enum class Outcome { NotMoved, Trashed, PutBack };
        auto outcome = std::make_shared<std::atomic<Outcome>>(Outcome::NotMoved);
        DiskWait::Run([path, aside, outcome] {
            if (!FolderChanges::Move(path, aside))
                return false;
            if (!Trash::Instance().MoveToTrash(aside) || Globals::LocalPresent(aside)) {
                // Nothing of the user's is lost: the folder goes back and is skipped.
                FolderChanges::Move(aside, path);
                *outcome = Outcome::PutBack;
                return false;
            }
            *outcome = Outcome::Trashed;
            return true;
        });
        if (*outcome != Outcome::Trashed) {
            if (*outcome == Outcome::PutBack && !DiskWait::Leaving())
                MessageDialog::Inform(Text("message_CanNotMoveToTrash", "{folderName}", name),
                                      MessageBoxRequest::Icon::Warning);
            return false;
        }
    }
    if (!DiskWait::Run([path] { return FolderChanges::MakeFolder(path); }))
        return false;
    m_LocalFileRef = path;
    return false;
}

void FileClass::GetSubFileForDownload(QList<FileClassPtr>& list, QSet<QString>* taken)
{
    QSet<const FileClass*> visited;
    std::function<void(FileClass&, int)> walk = [&](FileClass& folder, int depth) {
        if (!folder.Directory() || depth > kMaxDepth || visited.contains(&folder))
            return;
        visited.insert(&folder);
        // No local folder of its own: nothing below it has a place to go.
        if (folder.m_LocalFileRef.isEmpty() || folder.SubFileClassesCount() == 0)
            return;
        const QList<FileClassPtr> children = folder.m_SubFileClasses;
        for (const FileClassPtr& child : children) {
            if (child->CheckToDownload(folder.m_LocalFileRef, taken))
                list.append(child);
            walk(*child, depth + 1);
            EventPump::RefusingInput();
        }
    };
    walk(*this, 0);
}

FileClassPtr FileClass::FirstUnreadFolder(const QList<FileClassPtr>& entries)
{
    QSet<const FileClass*> visited;
    FileClassPtr unread;
    // Each listing lets events run: the entries walked are kept alive by the copies here.
    std::function<void(const QList<FileClassPtr>&, int)> walk = [&](const QList<FileClassPtr>& level,
                                                                    int depth) {
        for (const FileClassPtr& entry : level) {
            if (unread)
                return;
            if (!entry || !entry->Directory() || depth > kMaxDepth || visited.contains(entry.get()))
                continue;
            visited.insert(entry.get());
            const QList<FileClassPtr> children = entry->LoadedChildren();
            if (entry->m_ListingFailed) {
                unread = entry;
                return;
            }
            walk(children, depth + 1);
        }
    };
    walk(entries, 0);
    return unread;
}

void FileClass::CheckSubItems(const FileClassPtr& parent, QList<FileClassPtr>& list, bool showMessages)
{
    UploadTargets targets(list);
    CheckSubItems(parent, targets, showMessages);
}

void FileClass::CheckSubItems(const FileClassPtr& parent, UploadTargets& targets, bool showMessages)
{
    if (!parent || parent->LocalFileRef().isEmpty())
        return;
    UploadWalk walk;
    walk.root = QFileInfo(parent->LocalFileRef()).canonicalFilePath();
    walk.showMessages = showMessages;
    walk.Folder(parent, targets, 0);
}
