/*
 * Keeps one file or folder of the server's tree as text properties and derives flags, dates,
 * icons, sizes and paths from them on request. An entry starts either blank, with a new
 * identifier, or from a local file about to be uploaded, and both ways run through the same
 * property setup. Changes come after the server's: a delete asks the service first and only a yes
 * takes the entry out of its folder, and a path update passes a new path down the tree. Parent
 * links switch between strong and weak, depending on whether the folder lists the entry.
 */
#include "model/FileClass.h"

#include "common/Globals.h"
#include "common/ServerNameValidator.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "model/ServerFileService.h"

#include <QLocale>
#include <QSet>
#include <cmath>
#include <limits>

namespace {

// The order must match the field table in InitProperties, which pairs the two by index.
constexpr PropertyDef kFileClassDefs[] = {
    {"FileID", "Guid"},
    {"Name", "string"},
    {"Path", "string"},
    {"Size", "integer"},
    {"StrLastWriteTime", "string"},
    {"StrLastAccessTime", "string"},
    {"StrCreationTime", "string"},
    {"StrDirectory", "boolean"},
    {"StrHidden", "boolean"},
    {"StrExists", "boolean"},
    {"StrReadOnly", "boolean"},
};

// Deeper than any order folder; a listing that goes on beyond it is not believed.
constexpr int kMaxFolderDepth = 64;

QString FlagText(bool value)
{
    return value ? QStringLiteral("t") : QStringLiteral("f");
}

} // namespace

FileClass::FileClass()
{
    BeginUpdate();
    InitProperties();
}

// The path is built from the checked name, not the local one, so the server name may differ from
// the file name on disk. No folder lists the new entry yet, so it holds its parent strongly.
FileClass::FileClass(const QFileInfo& local, const QString& parentPath, const FileClassPtr& parent)
    : FileClass()
{
    // The parent is a server path as the service listed it: it is used as it is.
    const QString& path = parentPath;
    const ServerNameValidator::Result name = ServerNameValidator::Check(local.fileName());
    m_NameRefused = !name.accepted;
    m_ParentKeep = parent;
    m_ParentFolder = parent;
    m_LocalFileRef = local.absoluteFilePath();
    m_Name.SetValue(name.name);
    m_Path.SetValue(path + QLatin1Char('\\') + name.name);
    m_StrDirectory.SetValue(FlagText(false));
    m_StrExists.SetValue(FlagText(true));
    m_StrHidden.SetValue(FlagText(false));
    m_StrReadOnly.SetValue(FlagText(false));
    if (local.isDir())
        m_StrDirectory.SetValue(FlagText(true));
}

FileClass::~FileClass() = default;

void FileClass::InitProperties()
{
    static const auto descs = MakePropertyDescriptions(kFileClassDefs);
    static constexpr Property_ FileClass::*fields[] = {&FileClass::m_FileID,
                                                       &FileClass::m_Name,
                                                       &FileClass::m_Path,
                                                       &FileClass::m_Size,
                                                       &FileClass::m_StrLastWriteTime,
                                                       &FileClass::m_StrLastAccessTime,
                                                       &FileClass::m_StrCreationTime,
                                                       &FileClass::m_StrDirectory,
                                                       &FileClass::m_StrHidden,
                                                       &FileClass::m_StrExists,
                                                       &FileClass::m_StrReadOnly};
    InitPropertyDictionary();
    for (std::size_t i = 0; i < std::size(fields); ++i)
        (this->*fields[i]).Constructor(this, descs[i]);
    // Gives local entries an identifier too; MarkDeleted uses it to find the entry in its folder's
    // list.
    m_FileID.SetValue(Globals::NewGuid());
    for (auto field : fields)
        AbstractObject::AddProperty(&(this->*field));
}

bool FileClass::Flag(const Property_& property) const
{
    // Only "t" or "T" counts as set: an empty text, and even "true", reads as false.
    return property.Text().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

bool FileClass::Directory() const
{
    return Flag(m_StrDirectory);
}

void FileClass::Directory(bool value)
{
    m_StrDirectory.SetValue(FlagText(value));
}

bool FileClass::Exists() const
{
    return Flag(m_StrExists);
}

bool FileClass::Hidden() const
{
    return Flag(m_StrHidden);
}

void FileClass::Hidden(bool value)
{
    m_StrHidden.SetValue(FlagText(value));
}

bool FileClass::ReadOnly() const
{
    return Flag(m_StrReadOnly);
}

void FileClass::ReadOnly(bool value)
{
    m_StrReadOnly.SetValue(FlagText(value));
}

void FileClass::LocalFileRef(const QString& path)
{
    // ClearLocalFileRef is the way to empty the reference.
    if (!path.isEmpty())
        m_LocalFileRef = path;
}

FileClassPtr FileClass::ParentFolder() const
{
    return m_ParentKeep ? m_ParentKeep : m_ParentFolder.lock();
}

void FileClass::ParentFolder(const FileClassPtr& folder)
{
    // The strong link is kept only while the folder does not list this entry; with both, folder
    // and entry would keep each other alive. The test reads the kept list directly, so it loads
    // nothing. An entry not owned by a shared pointer cannot be found there and keeps the folder
    // strongly.
    m_ParentFolder = folder;
    m_ParentKeep.reset();
    const FileClassPtr self = weak_from_this().lock();
    if (folder && !(self && folder->m_SubFileClasses.contains(self)))
        m_ParentKeep = folder;
}

CustomDateTime FileClass::LastWriteTime() const
{
    const CustomDateTime written(m_StrLastWriteTime.Text());
    // The not-set value is returned before the offset is added, since a shifted one would no
    // longer compare equal to MinValue.
    if (written == CustomDateTime::MinValue())
        return written;
    return written.AddGMTOffset();
}

FileIcon FileClass::Icon() const
{
    if (Directory())
        return FileIcon::Folder;
    // Exactly four characters are compared, dot included: "A.PDF" gives Pdf, while "a.jpeg" ends
    // in "jpeg" and gets the plain icon.
    const QString end = Path().right(4).toLower();
    if (end == QLatin1String(".zip"))
        return FileIcon::Zip;
    if (end == QLatin1String(".pdf"))
        return FileIcon::Pdf;
    if (end == QLatin1String(".txt") || end == QLatin1String(".rtf") || end == QLatin1String(".doc"))
        return FileIcon::Txt;
    if (end == QLatin1String(".tif") || end == QLatin1String(".eps") || end == QLatin1String(".jpg") ||
        end == QLatin1String(".png"))
        return FileIcon::Img;
    return FileIcon::Plain;
}

QString FileClass::SizeFormat(double number)
{
    const QLocale locale;
    if (number == std::round(number)) {
        // A size from the service may lie beyond 64 bits: held to the range, as quantities are.
        if (number >= 9.2233720368547758e18)
            return locale.toString(std::numeric_limits<qint64>::max());
        if (number <= -9.2233720368547758e18)
            return locale.toString(std::numeric_limits<qint64>::min());
        return locale.toString(qint64(number));
    }
    return locale.toString(number, 'f', 2);
}

QString FileClass::SizeToString() const
{
    if (Directory())
        return QStringLiteral("--  ");
    bool ok = false;
    double x = m_Size.Text().toDouble(&ok);
    // A missing or unreadable size shows as "0 Bytes".
    if (!ok || !std::isfinite(x))
        x = 0;
    // The comparisons are strict, so an exact 1024 stays in the smaller unit: 1048576 becomes 1024
    // after one division and shows as 1,024 KB, not 1 MB.
    if (x > 1024) {
        x /= 1024;
        if (x > 1024) {
            x /= 1024;
            if (x > 1024)
                return SizeFormat(x / 1024) + QStringLiteral(" GB");
            return SizeFormat(x) + QStringLiteral(" MB");
        }
        return SizeFormat(x) + QStringLiteral(" KB");
    }
    return SizeFormat(x) + QStringLiteral(" Bytes");
}

QString FileClass::FTPPath() const
{
    const CustomerPtr customer = Globals::Customers()->BaseCustomer();
    const QString prefix = customer ? customer->FTPLocalPath()->Text() : QString();
    QString folder = Path();
    // With the prefix "\in", the path "\in\jobs\a.pdf" becomes "\jobs\a.pdf", then "\jobs\"
    // without the name, and finally "/jobs/".
    if (!prefix.isEmpty() && folder.startsWith(prefix, Qt::CaseInsensitive))
        folder = folder.mid(prefix.size());
    const QString name = m_Name.Text();
    if (!name.isEmpty() && folder.endsWith(name))
        folder.chop(name.size());
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder;
}

bool FileClass::IsEntryOf(const QString& parentPath) const
{
    const QString name = m_Name.Text();
    return ServerNameValidator::IsPlainComponent(name) &&
           Path().compare(parentPath + QLatin1Char('\\') + name, Qt::CaseInsensitive) == 0;
}

YesNoAnswer FileClass::Delete()
{
    // A missing or read-only entry answers no without a call to the service.
    if (!Exists() || ReadOnly())
        return YesNoAnswer::Answered(false);
    const auto service = ServerFileService::Current();
    if (!service)
        return YesNoAnswer::Failure(CallOutcome::Refusal());
    const YesNoAnswer deleted = service->Delete(Globals::Customers()->BaseCustomerID(), Path());
    if (deleted.Failed() || !deleted.IsYes())
        return deleted;
    MarkDeleted();
    return deleted;
}

void FileClass::MarkDeleted()
{
    if (const FileClassPtr parent = ParentFolder())
        parent->SubFileClassesRemove(m_FileID.Text());
    m_Deleted = true;
}

void FileClass::UpdatePath(const QString& newPath)
{
    QSet<QString> visited;
    UpdatePath(newPath, 0, visited);
}

void FileClass::UpdatePath(const QString& newPath, int depth, QSet<QString>& visited)
{
    // The old path is read before it is overwritten, because the children are matched against it.
    // The new one is set before the children are read, since that read may load them.
    const QString old = StrPath();
    StrPath(newPath);
    const QString key = old.toCaseFolded();
    // The entry itself has its new path by now; only the descent stops, at the depth limit or at
    // an old path already handled.
    if (depth >= kMaxFolderDepth || visited.contains(key))
        return;
    visited.insert(key);
    // Children loaded only now already carry the new path and keep it.
    const QString oldPrefix = old + QLatin1Char('\\');
    for (const FileClassPtr& child : SubFileClasses()) {
        QString childPath = child->StrPath();
        if (childPath.startsWith(oldPrefix, Qt::CaseInsensitive))
            childPath = newPath + QLatin1Char('\\') + childPath.mid(oldPrefix.size());
        child->UpdatePath(childPath, depth + 1, visited);
    }
}
