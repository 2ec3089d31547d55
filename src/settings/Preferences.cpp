/*
 * Keeps the settings as one JSON object in memory, backed by a .pref file, and the passwords apart
 * in the credential store. Load fills mPreferences from the file and moves passwords found there
 * to the store; the getters convert the object's values or give a default, and Write changes the
 * object and saves the whole of it. An empty mPreferencesFile or a completed reset keeps Save from
 * writing. Proxy passwords are tied to their entries by position, so the list and its secrets must
 * change together.
 */
#include "settings/Preferences.h"

#include "platform/AtomicFile.h"
#include "platform/CredentialStore.h"
#include "platform/EventPump.h"
#include "platform/SavingFile.h"
#include "settings/BooleanText.h"
#include "settings/FileExtensionFileName.h"
#include "settings/LeadingInteger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStandardPaths>
#include <stdexcept>

namespace {

const QString kEmptyGuid = QStringLiteral("00000000-0000-0000-0000-000000000000");
const QString kProxyList = QStringLiteral("ProxySettingsList");
// Names the password member at the top level and in a proxy entry, and also the key of the user's
// password in the credential store.
const QString kUserPassword = QStringLiteral("UserPassword");

// fromBase64 by default skips characters outside its alphabet, so a value broken over several
// lines decodes whole.
QString DecodeBase64(const QString& text)
{
    // Line breaks between the lines of an old value carry no meaning.
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

// Null, a missing member, an array and an object all give the empty text, which the readers of
// settings take for unset.
QString JsonText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // The shortest text that reads back as the same double: 14 gives "14". A very large value
        // takes an exponent, which LeadingInteger can read.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return Globals::BoolToString(value.toBool());
    default:
        return {};
    }
}

// Members of a proxy entry are typed; a hand-edited file may hold texts instead.
bool JsonBool(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    // toString gives the empty text for anything but a string, so a missing member is false.
    return Globals::ToBoolean(value.toString());
}

// A fraction is cut off toward zero: 8080.9 becomes the text "8080.9" and then 8080. A missing
// member gives 0.
qint64 JsonInteger(const QJsonValue& value)
{
    if (value.isDouble())
        return SettingsText::LeadingInteger(JsonText(value));
    return SettingsText::LeadingInteger(value.toString());
}

// For a folder that does not let the file go while the file itself is writable.
bool EmptyInPlace(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray empty = "{}\n";
    // The flush hands the buffered bytes to the system, so that a failed write shows here and not
    // at the close.
    return file.write(empty) == empty.size() && file.flush();
}

// How long loading or a reset waits at most for saves of the same file still under way.
constexpr int kSavesMs = 30000;

void HandleEventsOnce()
{
    EventPump::RefusingInput();
}

} // namespace

// Throws std::runtime_error when Load finds no preferences folder or cannot create it. A missing
// or damaged file is no error: the getters then give their defaults.
Preferences::Preferences()
{
    Init();
    Load();
}

// Skips Load, so no file is read and the getters start from their defaults.
Preferences::Preferences(Unloaded)
{
    Init();
}

// Lifts the stop that Reset puts on saving and drops the cached secrets, so the next SecretRead
// asks the credential store again.
void Preferences::Init()
{
    mPreferences = QJsonObject();
    mReset = false;
    mSecrets.clear();
}

// May give the empty text, which Load answers with an exception. On Windows APPDATA comes first,
// its backslashes turned into the slashes that Load joins paths with.
QString Preferences::UserPreferencesFolder()
{
#ifdef Q_OS_WIN
    const QString roaming = qEnvironmentVariable("APPDATA");
    if (!roaming.isEmpty())
        return QDir::fromNativeSeparators(roaming);
#endif
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Names the folder, the file and the credential store's service after the executable, so a renamed
// program finds neither its settings nor its passwords. "Shop.exe" gives "Shop" and the file
// Shop/Shop.pref.
QString Preferences::BaseName()
{
    // applicationFilePath needs an application object; without one the name is empty and the fixed
    // name below is used.
    const QString executable =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QString base = FileExtension::FileName(QFileInfo(executable).fileName());
    return base.isEmpty() ? QStringLiteral("Vantorel") : base;
}

// True only when the file was read as a JSON object. The false returns come before mPreferences is
// replaced, so it keeps what it held.
bool Preferences::Load()
{
    const QString base = BaseName();
    const QString root = UserPreferencesFolder();
    if (root.isEmpty())
        throw std::runtime_error("There is no preferences folder for this user.");
    const QString folder = root + QLatin1Char('/') + base;
    const QString path = folder + QLatin1Char('/') + base + QStringLiteral(".pref");
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            throw std::runtime_error("The preferences folder cannot be created.");
        // What runs now may already write into this store: give it the file to write to.
        mPreferencesFile = path;
        HandleEventsOnce();
    }
    mPreferencesFile = path;
    // Another store of this file may still be saving it (the program has one; tests make more):
    // what it saved is what this one reads.
    SavingFile::Wait(mPreferencesFile, kSavesMs);

    const QFileInfo info(mPreferencesFile);
    // exists() is false for a link whose target is gone, yet something lies at the path; such a
    // link goes on to MoveAside instead of counting as no file.
    if (!info.exists() && !info.isSymLink())
        return false;

    QFile file(mPreferencesFile);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        MoveAside();
        return false;
    }
    const QByteArray raw = file.readAll();
    // Taken before close, which can reset the error. Without this check, data cut short by a
    // failed read could pass for the whole file.
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed) {
        MoveAside();
        return false;
    }
    QByteArray text = raw.trimmed();
    // A blank file counts as an object without members, not as damage.
    if (text.isEmpty())
        text = "{}";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        MoveAside();
        return false;
    }
    mPreferences = document.object();
    // Saved at once, so that the passwords leave the file and not just the memory.
    if (MigrateStoredPasswords())
        Save();
    return true;
}

// Load comes here when the path cannot be opened, the read fails or the text is no JSON object.
// After a successful move the path stays set, so the next save writes a new file there.
void Preferences::MoveAside()
{
    // Keep a damaged file for the user instead of overwriting it with the next save.
    if (!AtomicFile::MoveAside(mPreferencesFile).isEmpty())
        return;
    // When it cannot be moved, it must not be overwritten either: no saves this run.
    mPreferencesFile.clear();
}

// Takes Base64 passwords out of the loaded object and hands them, decoded, to SecretWrite. True
// tells Load that the object changed and needs saving. A second run finds nothing, since the
// user's member is gone and those of the proxies are empty.
bool Preferences::MigrateStoredPasswords()
{
    bool changed = false;
    if (mPreferences.contains(kUserPassword)) {
        const QString old = JsonText(mPreferences.value(kUserPassword));
        mPreferences.remove(kUserPassword);
        changed = true;
        if (!old.isEmpty())
            SecretWrite(kUserPassword, DecodeBase64(old));
    }
    const QJsonValue listValue = mPreferences.value(kProxyList);
    if (listValue.isArray()) {
        QJsonArray list = listValue.toArray();
        bool listChanged = false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list.at(i).isObject())
                continue;
            // Qt's JSON types are values: entry is a copy and must be put back into list, and list
            // into mPreferences, for the change to count.
            QJsonObject entry = list.at(i).toObject();
            const QString old = JsonText(entry.value(kUserPassword));
            if (old.isEmpty())
                continue;
            // The key follows the position in the stored array, skipped elements included, as
            // GetProxySettingsList expects.
            SecretWrite(ProxySecretKey(i), DecodeBase64(old));
            entry.insert(kUserPassword, QString());
            list.replace(i, entry);
            listChanged = true;
        }
        if (listChanged) {
            mPreferences.insert(kProxyList, list);
            changed = true;
        }
    }
    return changed;
}

// An unknown key, an empty value and a value with no text form all give the empty text, so
// ReadText and ReadInteger use their fallback for each.
QString Preferences::Read(const QString& key) const
{
    if (key.isEmpty() || !mPreferences.contains(key))
        return {};
    return JsonText(mPreferences.value(key));
}

// Numbers and booleans arrive here as text and are stored as JSON strings; Read accepts either
// form. The new value holds in memory at once, whatever becomes of the save.
void Preferences::Write(const QString& key, const QString& value)
{
    mPreferences.insert(key, value);
    Save();
}

bool Preferences::Save()
{
    // After a reset the file must not come back, so later changes stay in memory and this counts
    // as success.
    if (mReset)
        return true;
    // Without a path, as after a failed MoveAside, nothing can be written, and the caller learns
    // it.
    if (mPreferencesFile.isEmpty())
        return false;
    // Written on a file thread: a home folder on a disk that stalls (a network or USB home)
    // holds up the save, never the windows, the program's close included.
    return SavingFile::Save(mPreferencesFile, QJsonDocument(mPreferences).toJson(QJsonDocument::Indented));
}

// Without a file there is nothing to wait for, which counts as success.
bool Preferences::WaitForSaves(int timeoutMs) const
{
    return mPreferencesFile.isEmpty() || SavingFile::Wait(mPreferencesFile, timeoutMs);
}

bool Preferences::Reset()
{
    if (mPreferencesFile.isEmpty())
        return true;
    // A save still under way would bring the file back after its removal.
    SavingFile::Wait(mPreferencesFile, kSavesMs);
    const QFileInfo info(mPreferencesFile);
    if (!info.exists() && !info.isSymLink())
        return true;
    // A file that cannot be deleted is emptied instead, so that the next start does not
    // quietly bring the old values back; when neither works the caller must tell the user.
    if (!QFile::remove(mPreferencesFile) && !EmptyInPlace(mPreferencesFile))
        return false;
    // Set only once the file is gone or emptied. From here on Save and SecretWrite leave the disk
    // and the credential store alone.
    mReset = true;
    // The passwords belong to the settings that were just deleted.
    CredentialStore& store = CredentialStore::Instance();
    store.Remove(SecretService(), kUserPassword);
    // The file no longer tells how many proxies there were, but mPreferences keeps its values
    // through a reset.
    const QJsonValue listValue = mPreferences.value(kProxyList);
    const qsizetype proxies = listValue.isArray() ? listValue.toArray().size() : 0;
    for (qsizetype i = 0; i < proxies; ++i)
        store.Remove(SecretService(), ProxySecretKey(i));
    HandleEventsOnce();
    return true;
}

// ---- secrets

QString Preferences::SecretService() const
{
    return BaseName();
}

// The first proxy has the key "ProxySettingsList/0". The key follows the position, not the name,
// so reordering the list means writing the passwords anew.
QString Preferences::ProxySecretKey(qsizetype index)
{
    return kProxyList + QLatin1Char('/') + QString::number(index);
}

// A secret the store does not give is cached as the empty text too, so the store is asked at most
// once for a key until Init clears the cache.
QString Preferences::SecretRead(const QString& key)
{
    const auto cached = mSecrets.constFind(key);
    if (cached != mSecrets.constEnd())
        return cached.value();
    const QString value = CredentialStore::Instance().Read(SecretService(), key).value_or(QString());
    mSecrets.insert(key, value);
    return value;
}

// False means that the store did not take the value, which then lasts only in the cache. After a
// reset the cache alone is changed and the answer is true.
bool Preferences::SecretWrite(const QString& key, const QString& value)
{
    const auto cached = mSecrets.constFind(key);
    // An unchanged value is not sent to the store again, but one that the store refused before
    // still answers false.
    if (cached != mSecrets.constEnd() && cached.value() == value)
        return !mSecretsNotStored.contains(key);
    mSecrets.insert(key, value);
    mSecretsNotStored.remove(key);
    if (mReset)
        return true;
    CredentialStore& store = CredentialStore::Instance();
    // Empty means no password: the entry is removed, and SecretRead gives the empty text for a
    // missing one all the same.
    if (value.isEmpty()) {
        store.Remove(SecretService(), key);
        return true;
    }
    if (store.Write(SecretService(), key, value))
        return true;
    mSecretsNotStored.insert(key);
    return false;
}

// ---- proxy list

ProxySettingsList Preferences::GetProxySettingsList()
{
    ProxySettingsList result;
    const QJsonValue listValue = mPreferences.value(kProxyList);
    // SetProxySettingsList stores an empty list as an object, which ends here as no proxies.
    if (!listValue.isArray())
        return result;
    const QJsonArray list = listValue.toArray();
    // i is the position in the stored array and picks the password. Counting only the accepted
    // elements would shift it: after one skipped element, the first proxy returned has key number
    // 1, not 0.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            continue;
        const QJsonObject element = list.at(i).toObject();
        auto entry = std::make_shared<ProxySettings>();
        entry->SetEnable(JsonBool(element.value(QStringLiteral("Enable"))));
        entry->SetName(JsonText(element.value(QStringLiteral("Name"))));
        entry->SetProtocolType(static_cast<ProxySettings::enumProtocolType>(
            JsonInteger(element.value(QStringLiteral("ProtocolType")))));
        entry->SetAdress(JsonText(element.value(QStringLiteral("Adress"))));
        entry->SetPort(JsonInteger(element.value(QStringLiteral("Port"))));
        entry->SetNeedCredentials(JsonBool(element.value(QStringLiteral("NeedCredentials"))));
        entry->SetUserName(JsonText(element.value(QStringLiteral("UserName"))));
        entry->SetUserPassword(SecretRead(ProxySecretKey(i)));
        result.append(entry);
    }
    return result;
}

// Replaces the whole list. False means that at least one password was not stored; the entries
// themselves are saved all the same.
bool Preferences::SetProxySettingsList(const ProxySettingsList& list)
{
    bool passwordsKept = true;
    const QJsonValue oldValue = mPreferences.value(kProxyList);
    // Taken before the list is removed, to find the passwords that the new list leaves over.
    const qsizetype oldCount = oldValue.isArray() ? oldValue.toArray().size() : 0;
    mPreferences.remove(kProxyList);

    QJsonArray entries;
    // Advances only for entries that are written, so it matches the position in the stored array
    // even when null entries are skipped.
    qsizetype index = 0;
    for (const ProxySettingsPtr& entry : list) {
        if (!entry)
            continue;
        QJsonObject element;
        element.insert(QStringLiteral("Enable"), entry->Enable());
        element.insert(QStringLiteral("Name"), entry->Name());
        element.insert(QStringLiteral("ProtocolType"), static_cast<qint64>(entry->ProtocolType()));
        element.insert(QStringLiteral("Adress"), entry->Adress());
        element.insert(QStringLiteral("Port"), entry->Port());
        element.insert(QStringLiteral("NeedCredentials"), entry->NeedCredentials());
        element.insert(QStringLiteral("UserName"), entry->UserName());
        // The member stays for readers of the file; the password itself never goes there.
        element.insert(kUserPassword, QString());
        entries.append(element);
        if (!SecretWrite(ProxySecretKey(index), entry->UserPassword()))
            passwordsKept = false;
        ++index;
    }
    // Going from five proxies to two clears the keys 2, 3 and 4; the empty text makes SecretWrite
    // remove them.
    for (qsizetype i = index; i < oldCount; ++i)
        SecretWrite(ProxySecretKey(i), QString());

    if (entries.isEmpty())
        mPreferences.insert(kProxyList, QJsonObject());
    else
        mPreferences.insert(kProxyList, entries);
    Save();
    return passwordsKept;
}

// ---- settings

QString Preferences::ReadText(const QString& key, const QString& fallback) const
{
    // An empty stored text counts as unset, so writing one brings the fallback back.
    const QString value = Read(key);
    return value.isEmpty() ? fallback : value;
}

// The fallback serves only a missing or empty value: "14.9" gives 14, and a text that does not
// begin with a number gives 0.
qint64 Preferences::ReadInteger(const QString& key, qint64 fallback) const
{
    const QString value = Read(key);
    return value.isEmpty() ? fallback : SettingsText::LeadingInteger(value);
}

// A JSON true or 1 in the file works as well, since Read turns them into "true" and "1".
bool Preferences::ReadBoolean(const QString& key) const
{
    const QString value = Read(key);
    return !value.isEmpty() && Globals::ToBoolean(value);
}

qint64 Preferences::AverageDownload() const
{
    return ReadInteger(QStringLiteral("AverageDownload"), -1);
}
void Preferences::SetAverageDownload(qint64 value)
{
    Write(QStringLiteral("AverageDownload"), QString::number(value));
}
qint64 Preferences::AverageUpload() const
{
    return ReadInteger(QStringLiteral("AverageUpload"), -1);
}
void Preferences::SetAverageUpload(qint64 value)
{
    Write(QStringLiteral("AverageUpload"), QString::number(value));
}
QString Preferences::CurrentCustomerID() const
{
    return ReadText(QStringLiteral("CurrentCustomerID"), kEmptyGuid);
}
void Preferences::SetCurrentCustomerID(const QString& value)
{
    Write(QStringLiteral("CurrentCustomerID"), value);
}
bool Preferences::DontShowFormAutoLoginAlert() const
{
    return ReadBoolean(QStringLiteral("DontShowFormAutoLoginAlert"));
}
void Preferences::SetDontShowFormAutoLoginAlert(bool value)
{
    Write(QStringLiteral("DontShowFormAutoLoginAlert"), Globals::BoolToString(value));
}
// wsOrderService::DeliveredDays adds one to this: the default 14 is sent as 15, and so is a value
// outside -1 to 30.
qint64 Preferences::FinishJobList() const
{
    return ReadInteger(QStringLiteral("FinishJobList"), 14);
}
void Preferences::SetFinishJobList(qint64 value)
{
    Write(QStringLiteral("FinishJobList"), QString::number(value));
}
qint64 Preferences::FormJobListHeight() const
{
    return ReadInteger(QStringLiteral("FormJobListHeight"), 500);
}
void Preferences::SetFormJobListHeight(qint64 value)
{
    Write(QStringLiteral("FormJobListHeight"), QString::number(value));
}
qint64 Preferences::FormJobListLeft() const
{
    return ReadInteger(QStringLiteral("FormJobListLeft"), 100);
}
void Preferences::SetFormJobListLeft(qint64 value)
{
    Write(QStringLiteral("FormJobListLeft"), QString::number(value));
}
QString Preferences::FormJobListSearchText() const
{
    return ReadText(QStringLiteral("FormJobListSearchText"), QString());
}
void Preferences::SetFormJobListSearchText(const QString& value)
{
    Write(QStringLiteral("FormJobListSearchText"), value);
}
qint64 Preferences::FormJobListTop() const
{
    return ReadInteger(QStringLiteral("FormJobListTop"), 100);
}
void Preferences::SetFormJobListTop(qint64 value)
{
    Write(QStringLiteral("FormJobListTop"), QString::number(value));
}
qint64 Preferences::FormJobListWidth() const
{
    return ReadInteger(QStringLiteral("FormJobListWidth"), 700);
}
void Preferences::SetFormJobListWidth(qint64 value)
{
    Write(QStringLiteral("FormJobListWidth"), QString::number(value));
}
QString Preferences::LanguageID() const
{
    return ReadText(QStringLiteral("LanguageID"), QStringLiteral("en-US"));
}
void Preferences::SetLanguageID(const QString& value)
{
    const QString key = QStringLiteral("LanguageID");
    // Spares a save when nothing changes. The contains test is needed because Read gives the empty
    // text for a missing key too, so an empty value would otherwise not be stored.
    if (mPreferences.contains(key) && Read(key) == value)
        return;
    Write(key, value);
}
bool Preferences::OverrideIsOrvenwald() const
{
    return ReadBoolean(QStringLiteral("OverrideIsOrvenwald"));
}
void Preferences::SetOverrideIsOrvenwald(bool value)
{
    Write(QStringLiteral("OverrideIsOrvenwald"), Globals::BoolToString(value));
}
QString Preferences::OverrideLanguageID() const
{
    return ReadText(QStringLiteral("OverrideLanguageID"), QStringLiteral("Auto"));
}
void Preferences::SetOverrideLanguageID(const QString& value)
{
    Write(QStringLiteral("OverrideLanguageID"), value);
}
bool Preferences::SaveLoginCredentials() const
{
    return ReadBoolean(QStringLiteral("SaveLoginCredentials"));
}
void Preferences::SetSaveLoginCredentials(bool value)
{
    Write(QStringLiteral("SaveLoginCredentials"), Globals::BoolToString(value));
}
QString Preferences::UserName() const
{
    return ReadText(QStringLiteral("UserName"), QString());
}
void Preferences::SetUserName(const QString& value)
{
    Write(QStringLiteral("UserName"), value);
}
// Not const, because SecretRead fills the cache.
QString Preferences::UserPassword()
{
    return SecretRead(kUserPassword);
}
// Needs no Save, as the password goes to the credential store and not into mPreferences.
bool Preferences::SetUserPassword(const QString& value)
{
    return SecretWrite(kUserPassword, value);
}
