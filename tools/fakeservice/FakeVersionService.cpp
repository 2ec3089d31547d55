/*
 * Answers three operations of the version page. Two return a version text from FakeData after the
 * same checks of the request; the third returns a fixed text. Register ties the handlers to their
 * operation names. They hold a reference to the data, so it must live as long as they can be
 * called.
 */
#include "fakeservice/FakeVersionService.h"

#include "fakeservice/FakeData.h"
#include "fakeservice/FakeService.h"

namespace {

const QString kVersionServicePage = QString::fromLatin1(FakeVersionService::Page);
const QString kInstallation = QStringLiteral("installationID");

// The member pointer picks the field, and it is read at each call, so a later change of data shows
// in the next answer.
FakeSoapHandler VersionAnswer(FakeData& data, QString FakeData::*version)
{
    return [&data, version](const FakeSoapRequest& request) {
        if (request.Text(kInstallation).trimmed().isEmpty())
            return FakeSoapReply::Fault("soap:Client", "installationID is empty");
        const QString app = request.Text("applicationID");
        if (!FakeData::IsGuid(app))
            return FakeSoapReply::Fault("soap:Client", "applicationID is not a GUID");
        // An empty data.applicationID lets every well-formed GUID pass.
        if (!data.applicationID.isEmpty() && app.compare(data.applicationID, Qt::CaseInsensitive) != 0)
            return FakeSoapReply::Fault("soap:Client", "unknown application");
        return FakeSoapReply::Text(data.*version);
    };
}

} // namespace

void FakeVersionService::Register(FakeService& service, FakeData& data)
{
    const QList<FakeParamRule> params = {{kInstallation, "xsd:string"}, {"applicationID", "xsd:string"}};
    service.AddOperation(kVersionServicePage, "GetCurrentVersionOfApplication", params,
                         VersionAnswer(data, &FakeData::currentVersion));
    service.AddOperation(kVersionServicePage, "GetMinVersion", params,
                         VersionAnswer(data, &FakeData::minVersion));
    service.AddOperation(kVersionServicePage, "Ping", {},
                         [](const FakeSoapRequest&) { return FakeSoapReply::Text("true"); });
}
