#pragma once

#include "common/CallOutcome.h"
#include "common/LookupAnswer.h"
#include "common/YesNoAnswer.h"
#include "model/AbstractObject.h"
#include "model/CustomDateTime.h"
#include "model/ModelTypes.h"
#include "model/Property_.h"

#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

// The picture of a tree row; the widget layer maps it to a picture.
class UploadTargets;

enum class FileIcon { Folder, Zip, Pdf, Txt, Img, Plain };

// One file or folder of the customer's file store on the service ("FileClass" records of
// the file service), or a local file or folder about to be uploaded into it. A folder
// loads its children from the file service once, on first need, and keeps them.
//
// The parent link is weak for entries that their folder keeps (the folder owns them), and
// strong for a local entry that no folder keeps yet, so that an upload list keeps the
// folders of its files without the folders and children keeping each other alive.
class FileClass : public AbstractObject, public std::enable_shared_from_this<FileClass> {
  public:
    FileClass();
    // A local file or folder to be put into the server folder parentPath (parent may be
    // nullptr for a top-level entry). The name goes through the server-name rule (which
    // holds the Windows-1252 code page); NameRefused() tells when the rule refused it. The
    // parent path is taken as it is: it names a folder that exists on the server.
    FileClass(const QFileInfo& local, const QString& parentPath, const FileClassPtr& parent);
    ~FileClass() override;

    void AddProperty(const QDomNode& node) override { ReadPropertyNode(node); }
    using AbstractObject::AddProperty;

    Property_* FIleID() const { return const_cast<Property_*>(&m_FileID); }
    Property_* Name() const { return const_cast<Property_*>(&m_Name); }
    Property_* Size() const { return const_cast<Property_*>(&m_Size); }
    Property_* SetSize() const { return Size(); }

    QString Path() const { return m_Path.Text(); }
    QString StrPath() const { return Path().trimmed(); }
    void StrPath(const QString& path) { m_Path.SetValue(path); }
    QString StrName() const { return m_Name.Text().trimmed(); }

    bool Directory() const;
    void Directory(bool value);
    bool Exists() const;
    bool Hidden() const;
    void Hidden(bool value);
    bool ReadOnly() const;
    void ReadOnly(bool value);

    bool Expand() const { return m_Expand; }
    void Expand(bool value) { m_Expand = value; }
    bool Deleted() const { return m_Deleted; }

    // Absolute local path of the counterpart; empty for none. Setting empty changes nothing.
    QString LocalFileRef() const { return m_LocalFileRef; }
    void LocalFileRef(const QString& path);

    FileClassPtr ParentFolder() const;
    void ParentFolder(const FileClassPtr& folder);

    // The modification date in local time; the not-set value when none was sent.
    CustomDateTime LastWriteTime() const;
    FileIcon Icon() const;
    // "--  " for a folder, else "0 Bytes", "1,024 Bytes", "1.50 KB", "5,120 GB" (locale).
    QString SizeToString() const;
    // The folder part of Path below the base customer's FTPLocalPath, with "/".
    QString FTPPath() const;
    // Whether the local-file constructor's name rule refused the name.
    bool NameRefused() const { return m_NameRefused; }
    // Whether Path is parentPath + "\" + Name (any case) and Name is one plain component:
    // the test for entries that a listing of parentPath may hold.
    bool IsEntryOf(const QString& parentPath) const;
    // The entries of a server folder as the file service lists them for the base customer,
    // without hidden and missing entries and without any that is not an entry of the folder
    // (IsEntryOf). Empty when the call fails; listed (when given) tells whether it did not.
    static QList<FileClassPtr> ShownEntriesOf(const QString& path, bool* listed = nullptr);
    // What the server holds at path, read from the listing of its folder: the shown entry, none,
    // or the listing's failure. The read that settles a change whose call may have reached the
    // service (a new folder, a rename, a delete whose answer was lost) before anything is told.
    static LookupAnswer<FileClassPtr> HeldAt(const QString& path);

    // Takes the dates the file service keeps for the item, and a file's size (after an upload:
    // the local entry knows no dates of its own, and an entry shown before the upload replaced
    // its file knows the old file's); false when the service does not answer with the item,
    // and the dates are then cleared: none is known.
    bool TakeServerDates();

    // Deletes the item on the server (not when missing or read-only: a no); on success takes
    // it out of its folder's kept list and marks it deleted. A no or a failure changes nothing.
    YesNoAnswer Delete();
    // Takes the item out of its folder's kept list and marks it deleted: the server no longer
    // holds it.
    void MarkDeleted();
    // Moves the item and its loaded descendants to newPath (after a rename on the server).
    void UpdatePath(const QString& newPath);

    // Folder contents. Reads load an empty kept list from the file service first.
    QList<FileClassPtr> SubFileClasses();
    // Replaces the kept list as given.
    void SubFileClasses(const QList<FileClassPtr>& children) { m_SubFileClasses = children; }
    void SubFileClassAppen(const FileClassPtr& child);
    qint64 SubFileClassesCount();
    void SubFileClassesExpand(bool expanded);
    void SubFileClassesRemove(const QString& fileID);
    // Whether the folder's listing is being fetched from the file service right now.
    bool ListingInProgress() const { return m_Listing; }
    // Whether the last listing of the folder failed: its kept list stays empty and unread, so
    // the next read asks again.
    bool ListingFailed() const { return m_ListingFailed; }
    // How that failed listing ended, so that the user is told its cause.
    CallOutcome ListingOutcome() const { return m_ListingOutcome; }
    // Lists every folder among and below the entries whose kept list is empty, depth first;
    // answers the first folder whose listing failed (the walk stops there), nullptr when every
    // folder was read. A walk that must not change anything before all is known runs it first.
    static FileClassPtr FirstUnreadFolder(const QList<FileClassPtr>& entries);
    // Whether the kept list holds anything; does not load.
    bool HasKeptChildren() const { return !m_SubFileClasses.isEmpty(); }
    // The kept list as it stands, in the order of adding; does not load.
    const QList<FileClassPtr>& KeptChildren() const { return m_SubFileClasses; }

    // --- checks before a rename, an upload and a download ---
    // Whether the item may be renamed to newName, newPath being its path afterwards: the
    // path limits for the item, or for a folder with loaded children for the longest path
    // below it.
    bool CanRenameTo(const QString& newName, const QString& newPath);
    // For a local file or folder to be uploaded to Path: the path limits, no empty file, the
    // replace question for an item already on the server (accepting lets the upload
    // overwrite a file and merges a folder), no name that the server-name rule refuses. A
    // folder's server folder is created here.
    // targets: the server paths of the files that earlier items of the same upload go to; such
    // a path counts as existing (the replace question), and accepting takes the earlier file out
    // of the upload. The caller adds a file that passes.
    bool CheckToUpload(bool showMessages, UploadTargets* targets = nullptr);
    // Sets LocalFileRef to the entry Name directly inside targetFolder. True for a file to
    // be downloaded there. A folder answers false: its local folder is prepared (an old one
    // the user replaces goes to the trash) and its contents are walked into it.
    // taken: the local files that earlier items of the same download go to; such a name
    // counts as existing (the replace question), and a file that passes is added to it.
    bool CheckToDownload(const QString& targetFolder, QSet<QString>* taken = nullptr);
    // Appends the files below this folder that pass CheckToDownload against the folder's
    // local counterpart, depth first, in kept order.
    void GetSubFileForDownload(QList<FileClassPtr>& list, QSet<QString>* taken = nullptr);
    // Walks the local folder of parent (a local-item entry) into the upload list: visible
    // files that pass CheckToUpload, sub-folders created on the server and walked in turn.
    // Links to folders are skipped; a linked file is taken only when it leads to a place
    // inside parent's folder.
    static void CheckSubItems(const FileClassPtr& parent, QList<FileClassPtr>& list, bool showMessages);
    static void CheckSubItems(const FileClassPtr& parent, UploadTargets& targets, bool showMessages);
    void ClearLocalFileRef() { m_LocalFileRef.clear(); }

    // Number text of SizeToString: whole numbers with group separators, others with two
    // decimals.
    static QString SizeFormat(double number);

  private:
    void InitProperties();
    bool Flag(const Property_& property) const;
    void UpdatePath(const QString& newPath, int depth, QSet<QString>& visited);
    // The kept list, loaded from the file service while empty.
    const QList<FileClassPtr>& LoadedChildren();
    void AdoptChild(const FileClassPtr& child);

    Property_ m_FileID;
    Property_ m_Name;
    Property_ m_Path;
    Property_ m_Size;
    Property_ m_StrLastWriteTime;
    Property_ m_StrLastAccessTime;
    Property_ m_StrCreationTime;
    Property_ m_StrDirectory;
    Property_ m_StrHidden;
    Property_ m_StrExists;
    Property_ m_StrReadOnly;

    bool m_Deleted = false;
    bool m_Expand = false;
    bool m_NameRefused = false;
    bool m_Listing = false;
    bool m_ListingFailed = false;
    CallOutcome m_ListingOutcome;
    QString m_LocalFileRef;
    std::weak_ptr<FileClass> m_ParentFolder;
    FileClassPtr m_ParentKeep; // only while the parent does not keep this entry
    QList<FileClassPtr> m_SubFileClasses;
};
