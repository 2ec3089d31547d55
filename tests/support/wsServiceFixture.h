#pragma once

#include "fakeservice/FakeLocalService.h"
#include "services/WebServices.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// One local service with its sample data for a whole test suite, in process over HTTPS
// with the run's CA, on top of the fixture Base. Every test starts from fresh sample data,
// no forced replies and an empty log.
template <class Base> class LocalServiceSuite : public Base {
  protected:
    static void SetUpTestSuite()
    {
        local = new FakeLocalService(FakeData::Sample(kPassword));
        ASSERT_TRUE(local->Start()) << "the local service did not start";
    }

    static void TearDownTestSuite()
    {
        delete local;
        local = nullptr;
    }

    void SetUp() override
    {
        Base::SetUp();
        ASSERT_TRUE(local);
        qputenv("VANTOREL_CA_FILE", local->CaFile().toUtf8());
        qputenv("VANTOREL_SERVICE_URL", local->BaseUrl().toUtf8());
        qputenv("VANTOREL_UPDATE_URL", local->BaseUrl().chopped(1).toUtf8());
        WebServices::SetWebServiceBaseURL(local->BaseUrl());
        WebServices::GetProxySettingsList().clear();
        // A request of an earlier test that the service still answers (one its client gave up
        // on, a delayed answer) ends first: its entry and its changes land before the fresh data
        // and the empty log, not in this test's.
        ASSERT_TRUE(QTest::qWaitFor([] { return local->Service().Answering() == 0; }, 60'000))
            << "a request of an earlier test was never answered (hung)";
        local->WithData([](FakeData& data) { data = FakeData::Sample(kPassword); });
        local->Service().ClearInjections();
        local->Service().SetReplyStyle({});
        local->Service().ClearLog();
    }

    void TearDown() override
    {
        local->Service().ClearInjections();
        local->Service().SetReplyStyle({});
        WebServices::SetTimeLimitsForTests(0, 0);
        qunsetenv("VANTOREL_CA_FILE");
        qunsetenv("VANTOREL_SERVICE_URL");
        qunsetenv("VANTOREL_UPDATE_URL");
        Base::TearDown();
    }

    FakeService& Service() { return local->Service(); }

    // The next UpdateOrder of this property is answered with a fault.
    void RefuseField(const char* propertyName)
    {
        FakeInjection i = FakeInjection::Fault(QStringLiteral("refused"));
        i.action = QStringLiteral("UpdateOrder");
        i.paramName = QStringLiteral("propertyName");
        i.paramValue = QLatin1String(propertyName);
        i.times = 1;
        Service().Inject(i);
    }

    // What the strict service refused during the test.
    QString Refused() { return Service().Errors().join('\n'); }

    // The requests of one action, in order.
    QList<FakeLogEntry> Requests(const QString& action)
    {
        QList<FakeLogEntry> out;
        for (const FakeLogEntry& e : Service().Log())
            if (e.action == action)
                out.append(e);
        return out;
    }

    // The names of the fields that UpdateOrder was sent, in order.
    QStringList UpdateNames()
    {
        static const QRegularExpression name(QStringLiteral("<(?:\\w+:)?propertyName[^>]*>([^<]*)<"));
        QStringList out;
        for (const FakeLogEntry& e : Requests(QStringLiteral("UpdateOrder")))
            out << name.match(QString::fromUtf8(e.body)).captured(1);
        return out;
    }

    static inline const QString kPassword = QStringLiteral("Fj8#kq2!");
    static inline FakeLocalService* local = nullptr;
};

// Tests of the service clients against the local service.
class wsServiceFixture : public LocalServiceSuite<::testing::Test> {
  protected:
    // A well-formed reply whose Result element holds resultXml as is.
    static FakeInjection Reply(const QString& action, const QString& resultXml)
    {
        FakeInjection i = FakeInjection::Raw(FakeService::ResultEnvelope(action, resultXml));
        i.action = action;
        return i;
    }
    static FakeInjection For(FakeInjection i, const QString& action)
    {
        i.action = action;
        return i;
    }

    template <typename T> T Read(const std::function<T(FakeData&)>& reader)
    {
        T value{};
        local->WithData([&](FakeData& d) { value = reader(d); });
        return value;
    }

    // Sample identifiers.
    static inline const QString kBergmann = QStringLiteral("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c");
    static inline const QString kBergmannUser = QStringLiteral("a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8f9");
};
