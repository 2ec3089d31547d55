#pragma once

#include "fakeservice/FakeData.h"
#include "fakeservice/FakeFileContents.h"
#include "fakeservice/FakeService.h"

#include <functional>

// The local service with the user, order, file and version services registered on one
// FakeService over the given data. Tests start it in process; vantorel-fakeservice runs it
// with FakeData::Sample.
class FakeLocalService {
  public:
    explicit FakeLocalService(FakeData data = FakeData::Sample(QStringLiteral("demo")));

    bool Start(const FakeServiceOptions& options = {}) { return m_service.Start(options); }
    void Stop() { m_service.Stop(); }

    FakeService& Service() { return m_service; }
    // The records; while the service runs, touch them only inside WithData.
    FakeData& Data() { return m_data; }
    // The bytes of uploaded files.
    FakeFileContents& Contents() { return m_contents; }
    void WithData(const std::function<void(FakeData&)>& action);

    QString BaseUrl() const { return m_service.BaseUrl(); }
    QString CaFile() const { return m_service.CaFile(); }

  private:
    FakeData m_data;
    FakeFileContents m_contents;
    FakeService m_service;
};
