#pragma once

#include "platform/SavingFile.h"
#include "settings/Preferences.h"
#include "support/FakeCredentialStore.h"
#include "support/PrivateHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// A private home per test: the preferences folder lives inside it, whichever way the
// platform derives it from HOME / XDG_CONFIG_HOME. A fake credential store is installed.
class PreferencesFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        folder = Preferences::UserPreferencesFolder() + "/" + Preferences::BaseName();
        file = folder + "/" + Preferences::BaseName() + ".pref";
        ASSERT_TRUE(file.startsWith(home.path())) << file.toStdString();
    }
    void WriteFile(const QByteArray& bytes)
    {
        QDir().mkpath(folder);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The file as the saves handed over so far leave it.
    QByteArray FileBytes(const QString& path = {}) const
    {
        SavingFile::Wait(file, kSavesMs);
        QFile f(path.isEmpty() ? file : path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject FileObject() const { return QJsonDocument::fromJson(FileBytes()).object(); }
    bool FileExists() const
    {
        SavingFile::Wait(file, kSavesMs);
        return QFile::exists(file);
    }

    static constexpr int kSavesMs = 30000; // a save that takes longer hung

    PrivateHome home;
    QString folder;
    QString file;
    FakeCredentialStore store;
};
