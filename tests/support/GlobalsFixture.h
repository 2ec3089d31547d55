#pragma once

#include "common/Globals.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "platform/SavingFile.h"
#include "settings/Preferences.h"
#include "settings/SharedPreferences.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeMessageDialog.h"
#include "support/PrivateHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

// A private home with its own preferences file, a fresh shared store, nobody logged in.
class GlobalsFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        file = Preferences::UserPreferencesFolder() + "/" + Preferences::BaseName() + "/" +
               Preferences::BaseName() + ".pref";
        ASSERT_TRUE(file.startsWith(home.path()));
        SetSharedPreferences(nullptr);
    }
    void TearDown() override { SetSharedPreferences(nullptr); }

    void WritePreferences(const QJsonObject& members)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(members).toJson());
    }
    // The file as the saves handed over so far leave it.
    QByteArray FileBytes() const
    {
        SavingFile::Wait(file, 30000);
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject StoredPreferences() const { return QJsonDocument::fromJson(FileBytes()).object(); }
    // Whether the file is there once the saves handed over so far have ended (a save that
    // should not have been made shows only then).
    bool FileExists() const
    {
        SavingFile::Wait(file, 30000);
        return QFile::exists(file);
    }

    // Every test starts logged out (the reset around every test clears the base customer).
    static bool NobodyLoggedIn() { return !Globals::Customers()->BaseCustomer(); }
    static CustomerPtr LogIn(const QString& languageID, const QString& sallerID = QString(),
                             const QString& customerID = Globals::NewGuid())
    {
        auto customer = std::make_shared<Customer>();
        customer->LanguageID()->SetValue(languageID);
        customer->SallerID()->SetValue(sallerID);
        customer->CustomerID()->SetValue(customerID);
        Globals::Customers()->SetBaseCustomer(customer);
        return customer;
    }

    PrivateHome home;
    QString file;
    FakeCredentialStore store;
    FakeMessageDialog dialogs;
};
