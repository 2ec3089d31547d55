#pragma once

#include <QString>

// The per-user store of the update engine's settings: text values in named subkeys, the
// form the Windows registry keeps them in under "HKEY_CURRENT_USER\Software". On other
// systems one per-user settings file holds them, a section per subkey.
class UpdaterSettingsStore {
  public:
    virtual ~UpdaterSettingsStore() = default;

    // The named value of the subkey as text; the empty text when there is none.
    virtual QString Load(const QString& subkey, const QString& name) = 0;
    virtual void Save(const QString& subkey, const QString& name, const QString& value) = 0;

    // The installed store; without one, the system's.
    static UpdaterSettingsStore& Instance();
    // Installs a store (not owned); nullptr restores the system's.
    static void SetInstance(UpdaterSettingsStore* store);
    // The file of the system's store on this platform (empty where the registry holds it).
    static QString FilePath();
};
