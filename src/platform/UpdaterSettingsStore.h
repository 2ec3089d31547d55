#pragma once

#include "platform/Seam.h"

#include <QString>

// The per-user store of the update engine's settings: text values in named subkeys, the
// form the Windows registry keeps them in under "HKEY_CURRENT_USER\Software". On other
// systems one per-user settings file holds them, a section per subkey.
class UpdaterSettingsStore : public Seam<UpdaterSettingsStore> {
  public:
    virtual ~UpdaterSettingsStore() = default;

    // The named value of the subkey as text; the empty text when there is none.
    virtual QString Load(const QString& subkey, const QString& name) = 0;
    virtual void Save(const QString& subkey, const QString& name, const QString& value) = 0;

    // Used while no other is installed (Instance() and SetInstance() come from Seam): the
    // system's store.
    static UpdaterSettingsStore& Default();
    // The file of the system's store on this platform (empty where the registry holds it).
    static QString FilePath();
};
