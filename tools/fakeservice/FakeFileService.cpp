/*
 * Registers the file-store operations of one SOAP page, each a small lambda that asks FakeData and
 * turns the outcome into a reply. Except for Ping they go through Checked, which reads id and path
 * and answers a fault before the lambda runs. The lambdas hold a reference to the data, so it must
 * live as long as the registrations.
 */
#include "fakeservice/FakeFileService.h"

#include "fakeservice/FakeData.h"
#include "fakeservice/FakeService.h"

#include <functional>

namespace {

const QString kFileServicePage = QString::fromLatin1(FakeFileService::Page);

const char* Bool(bool value)
{
    return value ? "true" : "false";
}

using PathHandler =
    std::function<FakeSoapReply(const QString& id, const QString& path, const FakeSoapRequest&)>;

// Checks id and path before the operation runs: an unknown customer or a malformed path
// is a fault, as the real service refuses them.
FakeSoapHandler Checked(FakeData& data, PathHandler handler)
{
    // The returned lambda outlives this call, so handler is captured by copy; data belongs to the
    // caller and is shared by reference.
    return [&data, handler](const FakeSoapRequest& request) {
        const QString id = request.Text("id");
        const QString path = request.Text("path");
        // The store is checked before the path, so a request with both wrong gets the fault about
        // the store.
        if (!data.Customer(id) || !data.HasStore(id))
            return FakeSoapReply::Fault("soap:Client", "unknown file store " + id);
        if (!FakeData::ValidPath(path))
            return FakeSoapReply::Fault("soap:Client", "invalid path " + path);
        return handler(id, path, request);
    };
}

} // namespace

void FakeFileService::Register(FakeService& service, FakeData& data)
{
    // The order counts: the service compares the sent parameter names with this list position by
    // position and refuses path before id.
    const QList<FakeParamRule> idPath = {{"id", "xsd:string"}, {"path", "xsd:string"}};

    service.AddOperation(
        kFileServicePage, "FileExists", idPath,
        Checked(data, [&data](const QString& id, const QString& path, const FakeSoapRequest&) {
            return FakeSoapReply::Text(Bool(data.Entry(id, path).has_value()));
        }));
    service.AddOperation(
        kFileServicePage, "CreateFolder", idPath,
        Checked(data, [&data](const QString& id, const QString& path, const FakeSoapRequest&) {
            return FakeSoapReply::Text(Bool(data.MakeFolder(id, path)));
        }));
    service.AddOperation(
        kFileServicePage, "Delete", idPath,
        Checked(data, [&data](const QString& id, const QString& path, const FakeSoapRequest&) {
            return FakeSoapReply::Text(Bool(data.Remove(id, path)));
        }));
    service.AddOperation(
        kFileServicePage, "Rename", {{"id", "xsd:string"}, {"path", "xsd:string"}, {"newName", "xsd:string"}},
        Checked(data, [&data](const QString& id, const QString& path, const FakeSoapRequest& r) {
            // Checked looks at id and path alone; whether newName is acceptable is left to
            // FakeData::Rename, whose answer goes out as true or false.
            return FakeSoapReply::Text(Bool(data.Rename(id, path, r.Text("newName"))));
        }));
    service.AddOperation(
        kFileServicePage, "GetFilesList", idPath,
        Checked(data, [&data](const QString& id, const QString& path, const FakeSoapRequest&) {
            const auto folder = data.Entry(id, path);
            // A missing path and a path to a plain file give the same fault, so a reply without
            // entries means that the folder exists and List found nothing in it.
            if (!folder || !folder->directory)
                return FakeSoapReply::Fault("soap:Server", "folder not found: " + path);
            QString xml;
            for (const FakeFile& f : data.List(id, path))
                xml += "<FileClass>" + f.PropertiesXml() + "</FileClass>";
            // With no entries xml is still null; the service writes a null result as an empty
            // Result element.
            return FakeSoapReply::Xml(xml);
        }));
    service.AddOperation(
        kFileServicePage, "GetFile", idPath,
        Checked(data, [&data](const QString& id, const QString& path, const FakeSoapRequest&) {
            if (const auto entry = data.Entry(id, path))
                return FakeSoapReply::Xml(entry->PropertiesXml());
            // Like a file-system entry object of a missing path.
            FakeFile missing;
            // A missing path is no fault here, unlike in GetFilesList: the reply is a default
            // FakeFile with the requested path and the empty GUID, by which the client can tell.
            missing.path = path;
            missing.fileID = FakeData::EmptyGuid;
            return FakeSoapReply::Xml(missing.PropertiesXml(false));
        }));
    service.AddOperation(kFileServicePage, "Ping", {},
                         [](const FakeSoapRequest&) { return FakeSoapReply::Text("true"); });
}
