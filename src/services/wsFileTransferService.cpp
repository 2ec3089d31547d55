#include "services/wsFileTransferService.h"

#include "model/AbstractObject.h"
#include "model/Property_.h"
#include "services/PingResult.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "services/wsCall.h"

namespace {

std::function<void(SoapMethod_&)> IdPath(const QString& id, const QString& path)
{
    return [id, path](SoapMethod_& call) {
        call.Parameter("id", id);
        call.Parameter("path", path);
    };
}

bool IsTrue(const std::optional<wsCall::Reply>& reply)
{
    return reply && reply->Text().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Entries whose names begin with "." are the file system's own and never shown.
bool IsDotEntry(const AbstractObjectPtr& entry)
{
    const Property_* name = entry->FindProperty(QStringLiteral("Name"));
    return name && name->Text().startsWith(QLatin1Char('.'));
}

} // namespace

QString wsFileTransferService::URL() const
{
    return WebServices::WebServiceBaseURL() + QStringLiteral("FileServices.asmx");
}

bool wsFileTransferService::CreateFolder(const QString& id, const QString& path)
{
    return IsTrue(wsCall::Invoke(URL(), "CreateFolder", IdPath(id, path)));
}

bool wsFileTransferService::Delete(const QString& id, const QString& path)
{
    return IsTrue(wsCall::Invoke(URL(), "Delete", IdPath(id, path)));
}

bool wsFileTransferService::FileExists(const QString& id, const QString& path)
{
    return IsTrue(wsCall::Invoke(URL(), "FileExists", IdPath(id, path)));
}

bool wsFileTransferService::Rename(const QString& id, const QString& path, const QString& newName)
{
    return IsTrue(wsCall::Invoke(URL(), "Rename", [&](SoapMethod_& call) {
        call.Parameter("id", id);
        call.Parameter("path", path);
        call.Parameter("newName", newName);
    }));
}

AbstractObjectPtr wsFileTransferService::GetFile(const QString& id, const QString& path)
{
    const auto result = wsCall::Invoke(URL(), "GetFile", IdPath(id, path));
    if (!result)
        return nullptr;
    AbstractObjectPtr entry = wsCall::ReadEntity(QStringLiteral("FileClass"), result->result);
    if (!entry || IsDotEntry(entry))
        return nullptr;
    return entry;
}

QList<AbstractObjectPtr> wsFileTransferService::GetFilesList(const QString& id, const QString& path)
{
    QList<AbstractObjectPtr> out;
    const auto result = wsCall::Invoke(URL(), "GetFilesList", IdPath(id, path));
    if (!result)
        return out;
    for (auto& entry : wsCall::ReadList(QStringLiteral("FileClass"), result->result))
        if (!IsDotEntry(entry))
            out.append(std::move(entry));
    return out;
}

PingResult wsFileTransferService::Ping(bool, const QString&)
{
    SoapMethod_ call(URL(), nullptr);
    call.Invoke(QStringLiteral("Ping"));
    return PingResult(call.LastPerformResult(), call.GetInfoResponseCode());
}

int wsFileTransferService::PingWithHTTPCodeResult(bool, const QString&)
{
    SoapMethod_ call(URL(), nullptr);
    call.Invoke(QStringLiteral("Ping"));
    return 0;
}
