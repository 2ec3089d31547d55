#pragma once

#include "common/Globals.h"
#include "fakeservice/FakeLocalService.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "services/WebServices.h"
#include "settings/Preferences.h"
#include "settings/SharedPreferences.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeMessageDialog.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Runs `action` inside the application's event loop, as the running program would; the
// loop's exit code, or -2 when nothing ended it within five seconds.
inline int RunInLoop(const std::function<void()>& action)
{
    QTimer::singleShot(0, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-2); });
    guard.start(5000);
    const int code = QApplication::exec();
    // Closing the last window may have queued a second quit; it must not end later loops.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    return code;
}

// A private home (preferences, desktop), a fresh shared preferences store, answered message
// boxes, and the local service for the start-up check.
class AppFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        if (local)
            return;
        local = new FakeLocalService(FakeData::Sample(QStringLiteral("demo")));
        ASSERT_TRUE(local->Start()) << "the local service did not start";
    }

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("VANTOREL_CA_FILE", local->CaFile().toUtf8());
        qputenv("VANTOREL_SERVICE_URL", local->BaseUrl().toUtf8());
        qputenv("VANTOREL_UPDATE_URL", local->BaseUrl().chopped(1).toUtf8());
        WebServices::GetProxySettingsList().clear();
        file = Preferences::UserPreferencesFolder() + "/" + Preferences::BaseName() + "/" +
               Preferences::BaseName() + ".pref";
        ASSERT_TRUE(file.startsWith(home.path()));
        SetSharedPreferences(nullptr);
    }

    void TearDown() override
    {
        SetSharedPreferences(nullptr);
        qunsetenv("VANTOREL_CA_FILE");
        qunsetenv("VANTOREL_SERVICE_URL");
        qunsetenv("VANTOREL_UPDATE_URL");
    }

    void WritePreferences(const QJsonObject& members)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(members).toJson());
    }
    QJsonObject StoredPreferences() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }

    // There is no logout: tests of the state before login run first, and every login
    // brings a customer of its own.
    static bool NobodyLoggedIn() { return !Globals::Customers()->BaseCustomer(); }
    static CustomerPtr LogIn(const QString& languageID)
    {
        auto customer = std::make_shared<Customer>();
        customer->LanguageID()->SetValue(languageID);
        customer->CustomerID()->SetValue(Globals::NewGuid());
        Globals::Customers()->SetBaseCustomer(customer);
        return customer;
    }

    static inline FakeLocalService* local = nullptr;
    PrivateHome home;
    QString file;
    FakeCredentialStore store;
    FakeMessageDialog dialogs;
};
