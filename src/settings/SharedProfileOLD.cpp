/*
 * Keeps the process's single legacy profile in a function-local static that the getter fills and
 * the setter swaps; a reference obtained earlier must not be used after a swap.
 */
#include "settings/SharedProfileOLD.h"

#include "settings/Preferences.h"

#include <QDir>
#include <QFileInfo>

namespace {
std::unique_ptr<ProfileOLD>& HeldProfile()
{
    // Starts out null, which the getter takes as not yet made.
    static std::unique_ptr<ProfileOLD> held;
    return held;
}
} // namespace

QString PreferenceFolder()
{
    const QString folder = Preferences::UserPreferencesFolder() + QStringLiteral("/com.orvenwald.vantorel");
    if (!QFileInfo(folder).exists())
        QDir().mkpath(folder);
    return folder;
}

ProfileOLD& SharedProfileOLD()
{
    auto& held = HeldProfile();
    if (!held)
        held = std::make_unique<ProfileOLD>(PreferenceFolder());
    return *held;
}

void SetSharedProfileOLD(std::unique_ptr<ProfileOLD> profile)
{
    HeldProfile() = std::move(profile);
}
