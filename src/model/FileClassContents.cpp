// The folder contents of a server file: loaded once from the file service, kept in the
// order of adding, read sorted by name.
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelConstants.h"
#include "model/ModelGlobals.h"
#include "model/ServerFileService.h"

#include <algorithm>

void FileClass::AdoptChild(const FileClassPtr& child)
{
    child->m_ParentFolder = weak_from_this();
    child->m_ParentKeep.reset();
    m_SubFileClasses.append(child);
}

QList<FileClassPtr> FileClass::ShownEntriesOf(const QString& path, bool* listed)
{
    QList<FileClassPtr> shown;
    const auto service = ServerFileService::Current();
    const auto answer =
        service ? service->GetFilesList(Globals::Customers()->BaseCustomerID(), path) : std::nullopt;
    if (listed)
        *listed = answer.has_value();
    if (!answer)
        return shown;
    for (const FileClassPtr& item : *answer) {
        // Only entries that really lie in this folder under a plain name are taken.
        if (item && !item->Hidden() && item->Exists() && item->IsEntryOf(path))
            shown.append(item);
    }
    return shown;
}

LookupAnswer<FileClassPtr> FileClass::HeldAt(const QString& path)
{
    const auto service = ServerFileService::Current();
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    if (!service || cut <= 0)
        return LookupAnswer<FileClassPtr>::Failure(CallOutcome::Refusal());
    bool listed = false;
    const QList<FileClassPtr> entries = ShownEntriesOf(path.left(cut), &listed);
    if (!listed)
        return LookupAnswer<FileClassPtr>::Failure(service->LastOutcome());
    for (const FileClassPtr& entry : entries) {
        if (entry->Path().compare(path, Qt::CaseInsensitive) == 0)
            return LookupAnswer<FileClassPtr>::Answered(entry);
    }
    return LookupAnswer<FileClassPtr>::Answered(nullptr);
}

bool FileClass::TakeServerDates()
{
    const auto service = ServerFileService::Current();
    if (!service)
        return false;
    // The call lets events run: this entry stays alive until it has ended.
    const FileClassPtr keep = weak_from_this().lock();
    const LookupAnswer<FileClassPtr> answer =
        service->GetFile(Globals::Customers()->BaseCustomerID(), Path());
    const FileClassPtr listed = answer.Failed() ? nullptr : answer.Value();
    if (!listed || !listed->Exists() || listed->Path().compare(Path(), Qt::CaseInsensitive) != 0) {
        // Whatever dates the entry had are not known to be the service's (a replaced file's
        // were the old file's): none is shown rather than a wrong one.
        m_StrLastWriteTime.SetValue(QString());
        m_StrLastAccessTime.SetValue(QString());
        m_StrCreationTime.SetValue(QString());
        return false;
    }
    // A file replaced on the server has the new file's size too.
    if (!Directory())
        m_Size.SetValue(listed->m_Size.Value());
    m_StrLastWriteTime.SetValue(listed->m_StrLastWriteTime.Value());
    m_StrLastAccessTime.SetValue(listed->m_StrLastAccessTime.Value());
    m_StrCreationTime.SetValue(listed->m_StrCreationTime.Value());
    return true;
}

const QList<FileClassPtr>& FileClass::LoadedChildren()
{
    // One listing at a time: a read while it waits (another row of the folder opened, a
    // walk) gets the list as it stands instead of a second listing that would be kept too.
    if (!m_SubFileClasses.isEmpty() || !Directory() || m_Listing)
        return m_SubFileClasses;
    // The listing lets events run: this entry stays alive until it has ended.
    const FileClassPtr keep = weak_from_this().lock();
    m_Listing = true;
    bool listed = false;
    const QList<FileClassPtr> shown = ShownEntriesOf(Path(), &listed);
    m_Listing = false;
    m_ListingFailed = !listed;
    const auto service = ServerFileService::Current();
    m_ListingOutcome = listed || !service ? CallOutcome() : service->LastOutcome();
    if (m_SubFileClasses.isEmpty()) {
        for (const FileClassPtr& item : shown)
            AdoptChild(item);
    }
    return m_SubFileClasses;
}

QList<FileClassPtr> FileClass::SubFileClasses()
{
    if (!Directory())
        return {};
    QList<FileClassPtr> sorted = LoadedChildren();
    // Equal names keep the order in which they were added.
    std::stable_sort(sorted.begin(), sorted.end(), [](const FileClassPtr& a, const FileClassPtr& b) {
        return a->m_Name.Text().compare(b->m_Name.Text(), Qt::CaseInsensitive) < 0;
    });
    return sorted;
}

void FileClass::SubFileClassAppen(const FileClassPtr& child)
{
    if (!child)
        return;
    if (m_SubFileClasses.isEmpty()) {
        LoadedChildren();
        return;
    }
    const QString path = child->Path();
    for (const FileClassPtr& kept : std::as_const(m_SubFileClasses)) {
        if (kept->Path().compare(path, Qt::CaseInsensitive) == 0)
            return;
    }
    AdoptChild(child);
}

qint64 FileClass::SubFileClassesCount()
{
    if (!Directory())
        return 0;
    return LoadedChildren().size();
}

void FileClass::SubFileClassesExpand(bool expanded)
{
    for (const FileClassPtr& child : SubFileClasses())
        child->Expand(expanded);
}

void FileClass::SubFileClassesRemove(const QString& fileID)
{
    if (ModelConstants::IsUnsetID(fileID))
        return;
    LoadedChildren();
    for (qsizetype i = 0; i < m_SubFileClasses.size(); ++i) {
        if (m_SubFileClasses.at(i)->m_FileID.Text().compare(fileID, Qt::CaseInsensitive) == 0) {
            m_SubFileClasses.removeAt(i);
            return;
        }
    }
}
