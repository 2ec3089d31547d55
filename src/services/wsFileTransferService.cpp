/*
 * Sends the file operations to the file service page and sorts each reply into an answer or a
 * failure. The yes/no operations share YesNo, while GetFile and GetFilesList pass their entities
 * through ServerFile, which drops hidden entries. These calls overwrite mLastReach whether they
 * succeed or not, so LastOutcome describes only the latest of them; the pings leave it alone.
 */
#include "services/wsFileTransferService.h"

#include "model/AbstractObject.h"
#include "model/FileClass.h"
#include "model/Property_.h"
#include "services/PingResult.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "services/wsCall.h"

namespace {

std::function<void(SoapMethod_&)> IdPath(const QString& id, const QString& path)
{
    // Captured by value, because the returned function runs after this one has ended and must not
    // depend on its reference parameters.
    return [id, path](SoapMethod_& call) {
        call.Parameter("id", id);
        call.Parameter("path", path);
    };
}

bool IsTrue(const std::optional<wsCall::Reply>& reply)
{
    // Any other text, "1" and the empty one included, is the service's no.
    return reply && reply->Text().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The server file of a reply entry; entries whose names begin with "." are the file
// system's own and never shown.
FileClassPtr ServerFile(const AbstractObjectPtr& entry)
{
    // The cast of a null entry is null too, so an entity that could not be read needs no test of
    // its own.
    auto file = std::dynamic_pointer_cast<FileClass>(entry);
    if (!file || file->Name()->Text().startsWith(QLatin1Char('.')))
        return nullptr;
    return file;
}

} // namespace

QString wsFileTransferService::URL() const
{
    // Put together on each call, so a base URL changed during the process applies to the next
    // request.
    return WebServices::WebServiceBaseURL() + QStringLiteral("FileServices.asmx");
}

YesNoAnswer wsFileTransferService::YesNo(const char* action, const std::function<void(SoapMethod_&)>& params)
{
    const auto reply = wsCall::Invoke(URL(), action, params, &mLastReach);
    // A failed call is kept apart from a "no": IsTrue would give false for both, and a caller
    // could take an unreachable service for a missing file.
    if (!reply)
        return YesNoAnswer::Failure(mLastReach);
    return YesNoAnswer::Answered(IsTrue(reply), mLastReach);
}

YesNoAnswer wsFileTransferService::CreateFolder(const QString& id, const QString& path)
{
    return YesNo("CreateFolder", IdPath(id, path));
}

YesNoAnswer wsFileTransferService::Delete(const QString& id, const QString& path)
{
    return YesNo("Delete", IdPath(id, path));
}

YesNoAnswer wsFileTransferService::FileExists(const QString& id, const QString& path)
{
    return YesNo("FileExists", IdPath(id, path));
}

YesNoAnswer wsFileTransferService::Rename(const QString& id, const QString& path, const QString& newName)
{
    // Capturing by reference is enough here, since the call is made before YesNo returns and the
    // arguments outlive it.
    return YesNo("Rename", [&](SoapMethod_& call) {
        call.Parameter("id", id);
        call.Parameter("path", path);
        call.Parameter("newName", newName);
    });
}

LookupAnswer<FileClassPtr> wsFileTransferService::GetFile(const QString& id, const QString& path)
{
    const auto result = wsCall::Invoke(URL(), "GetFile", IdPath(id, path), &mLastReach);
    if (!result)
        return LookupAnswer<FileClassPtr>::Failure(mLastReach);
    // A missing or hidden file is still an answer, with a null entry; Failure is only for a call
    // that did not succeed.
    return LookupAnswer<FileClassPtr>::Answered(
        ServerFile(wsCall::ReadEntity(QStringLiteral("FileClass"), result->result)), mLastReach);
}

std::optional<QList<FileClassPtr>> wsFileTransferService::GetFilesList(const QString& id, const QString& path)
{
    QList<FileClassPtr> out;
    const auto result = wsCall::Invoke(URL(), "GetFilesList", IdPath(id, path), &mLastReach);
    // Nothing means the call failed, whereas an empty list means the service answered without a
    // visible file.
    if (!result)
        return std::nullopt;
    for (const auto& entry : wsCall::ReadList(QStringLiteral("FileClass"), result->result))
        if (FileClassPtr file = ServerFile(entry))
            out.append(std::move(file));
    return out;
}

PingResult wsFileTransferService::Ping(bool, const QString&)
{
    SoapMethod_ call(URL(), nullptr);
    // The returned success flag is not needed: the curl code and HTTP status read afterwards from
    // the same call object carry the outcome.
    call.Invoke(QStringLiteral("Ping"));
    return PingResult(call.LastPerformResult(), call.GetInfoResponseCode());
}

int wsFileTransferService::PingWithHTTPCodeResult(bool, const QString&)
{
    SoapMethod_ call(URL(), nullptr);
    call.Invoke(QStringLiteral("Ping"));
    return 0;
}
