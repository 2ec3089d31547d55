#pragma once

#include "settings/ProxySettings.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

// The client's one settings store: a JSON object in memory, read once from the
// preferences file and written back whole by every setter. Passwords are not part of
// the file: they live in the credential store (one entry for the login, one per proxy).
//
// The file is <preferences folder>/<B>/<B>.pref, where B is the running executable's
// name without its extension.
class Preferences {
  public:
    // Init, then Load. Throws std::runtime_error when the folder cannot be created.
    Preferences();
    // Init only: Load follows. The shared store is made this way, so that whatever runs while
    // Load lets events run finds this store rather than making a second one.
    struct Unloaded {};
    explicit Preferences(Unloaded);
    virtual ~Preferences() = default;
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // A new, empty object; saves allowed again.
    void Init();
    // Reads the file. True when it existed and held a JSON object. A file that cannot be
    // read or holds no JSON object is moved aside to <name>.pref.bad and the store starts
    // empty. An old password found in the file moves into the credential store.
    bool Load();
    // The member as text; "" for an empty key or a missing member.
    QString Read(const QString& key) const;
    // Sets the member to the text and saves.
    void Write(const QString& key, const QString& value);
    // Writes the whole object atomically, on a file thread: returns at once. True when handed
    // over, or when writes are off after a reset; False when there is no file name.
    bool Save();
    // Waits at most timeoutMs for the saves handed over so far; true when they have ended and
    // the last one replaced the file (or there is nothing to save to).
    bool WaitForSaves(int timeoutMs) const;
    // Deletes the file and its stored passwords; afterwards nothing is written any more,
    // while the getters keep their values. A file that cannot be deleted is emptied; False
    // (and nothing changed) when neither worked, so the old values would come back.
    virtual bool Reset();

    // A new list of new entries on every call.
    virtual ProxySettingsList GetProxySettingsList();
    // Replaces the stored list and saves; the passwords go to the credential store. False when
    // the store did not take a password: it is then kept nowhere but in this object.
    virtual bool SetProxySettingsList(const ProxySettingsList& list);

    qint64 AverageDownload() const;
    void SetAverageDownload(qint64 value);
    qint64 AverageUpload() const;
    void SetAverageUpload(qint64 value);
    QString CurrentCustomerID() const;
    void SetCurrentCustomerID(const QString& value);
    bool DontShowFormAutoLoginAlert() const;
    void SetDontShowFormAutoLoginAlert(bool value);
    qint64 FinishJobList() const;
    void SetFinishJobList(qint64 value);
    qint64 FormJobListHeight() const;
    void SetFormJobListHeight(qint64 value);
    qint64 FormJobListLeft() const;
    void SetFormJobListLeft(qint64 value);
    QString FormJobListSearchText() const;
    void SetFormJobListSearchText(const QString& value);
    qint64 FormJobListTop() const;
    void SetFormJobListTop(qint64 value);
    qint64 FormJobListWidth() const;
    void SetFormJobListWidth(qint64 value);
    QString LanguageID() const;
    // Writes only when the stored text really changes.
    void SetLanguageID(const QString& value);
    bool OverrideIsOrvenwald() const;
    void SetOverrideIsOrvenwald(bool value);
    QString OverrideLanguageID() const;
    void SetOverrideLanguageID(const QString& value);
    bool SaveLoginCredentials() const;
    void SetSaveLoginCredentials(bool value);
    QString UserName() const;
    void SetUserName(const QString& value);
    // From the credential store; "" when nothing is stored or no store answers.
    QString UserPassword();
    // Into the credential store; an empty password removes the entry. False when the store
    // did not take the password: it is then kept nowhere but in this object.
    bool SetUserPassword(const QString& value);

    // The preferences file ("" before Load, or when a damaged file could not be moved aside).
    QString FilePath() const { return mPreferencesFile; }
    bool IsReset() const { return mReset; }

    // The per-user folder for application preferences.
    static QString UserPreferencesFolder();
    // B: the running executable's name without its extension.
    static QString BaseName();

  private:
    QString ReadText(const QString& key, const QString& fallback) const;
    qint64 ReadInteger(const QString& key, qint64 fallback) const;
    bool ReadBoolean(const QString& key) const;

    QString SecretService() const;
    static QString ProxySecretKey(qsizetype index);
    QString SecretRead(const QString& key);
    bool SecretWrite(const QString& key, const QString& value);
    void MoveAside();
    bool MigrateStoredPasswords();

    QJsonObject mPreferences;
    QString mPreferencesFile;
    bool mReset = false;
    // Secrets as last read or set, so that a store that does not answer is asked once
    // and the getters still answer after a reset.
    QHash<QString, QString> mSecrets;
    QSet<QString> mSecretsNotStored; // keys whose last write the store refused
};
