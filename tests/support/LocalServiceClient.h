#pragma once

#include "fakeservice/FakeLocalService.h"
#include "services/WebServices.h"

#include <QList>
#include <QString>

// Points the client at a running local service with fresh sample data (every account with
// the password), no forced replies and an empty request log; and takes it away again.
inline void PointClientAtLocalService(FakeLocalService& local, const QString& password)
{
    qputenv("VANTOREL_CA_FILE", local.CaFile().toUtf8());
    qputenv("VANTOREL_SERVICE_URL", local.BaseUrl().toUtf8());
    qputenv("VANTOREL_UPDATE_URL", local.BaseUrl().chopped(1).toUtf8());
    WebServices::SetWebServiceBaseURL(local.BaseUrl());
    WebServices::GetProxySettingsList().clear();
    local.WithData([&](FakeData& data) { data = FakeData::Sample(password); });
    local.Service().ClearInjections();
    local.Service().SetReplyStyle({});
    local.Service().ClearLog();
}

inline void UnpointClient(FakeLocalService& local)
{
    local.Service().ClearInjections();
    local.Service().SetReplyStyle({});
    WebServices::SetTimeLimitsForTests(0, 0);
    qunsetenv("VANTOREL_CA_FILE");
    qunsetenv("VANTOREL_SERVICE_URL");
    qunsetenv("VANTOREL_UPDATE_URL");
}

// The requests of one action, in order.
inline QList<FakeLogEntry> RequestsFor(FakeService& service, const QString& action)
{
    QList<FakeLogEntry> out;
    for (const FakeLogEntry& e : service.Log())
        if (e.action == action)
            out.append(e);
    return out;
}
