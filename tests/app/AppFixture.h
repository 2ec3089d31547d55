#pragma once

#include "fakeservice/FakeLocalService.h"
#include "services/WebServices.h"
#include "support/GlobalsFixture.h"

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Runs `action` inside the application's event loop, as the running program would; the
// loop's exit code, or -2 when nothing ended it within `ms` (five seconds).
inline int RunInLoop(const std::function<void()>& action, int ms = 5000)
{
    QTimer::singleShot(0, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-2); });
    guard.start(ms);
    const int code = QApplication::exec();
    // Closing the last window may have queued a second quit; it must not end later loops.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    return code;
}

// GlobalsFixture's private home, preferences store and answered message boxes, plus the
// local service for the start-up check.
class AppFixture : public GlobalsFixture {
  protected:
    static void SetUpTestSuite()
    {
        local = new FakeLocalService(FakeData::Sample(QStringLiteral("demo")));
        ASSERT_TRUE(local->Start()) << "the local service did not start";
    }

    // The service's sockets and threads must be gone before the application object is.
    static void TearDownTestSuite()
    {
        delete local;
        local = nullptr;
    }

    void SetUp() override
    {
        GlobalsFixture::SetUp();
        qputenv("VANTOREL_CA_FILE", local->CaFile().toUtf8());
        qputenv("VANTOREL_SERVICE_URL", local->BaseUrl().toUtf8());
        qputenv("VANTOREL_UPDATE_URL", local->BaseUrl().chopped(1).toUtf8());
        WebServices::SetWebServiceBaseURL(local->BaseUrl());
        WebServices::GetProxySettingsList().clear();
    }

    void TearDown() override
    {
        GlobalsFixture::TearDown();
        qunsetenv("VANTOREL_CA_FILE");
        qunsetenv("VANTOREL_SERVICE_URL");
        qunsetenv("VANTOREL_UPDATE_URL");
    }

    static inline FakeLocalService* local = nullptr;
};
