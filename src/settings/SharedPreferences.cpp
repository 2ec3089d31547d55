#include "settings/SharedPreferences.h"

namespace {
std::unique_ptr<Preferences>& Held()
{
    static std::unique_ptr<Preferences> held;
    return held;
}
} // namespace

Preferences& SharedPreferences()
{
    auto& held = Held();
    if (!held) {
        // Loading lets pending events run. One of them may ask for the store: it gets this
        // one, already holding what was read so far, never a second store that would load,
        // migrate and save the same file over the first.
        held = std::make_unique<Preferences>(Preferences::Unloaded{});
        try {
            held->Load();
        } catch (...) {
            // Only the folder's creation throws, before any event has run.
            held.reset();
            throw;
        }
    }
    return *held;
}

void SetSharedPreferences(std::unique_ptr<Preferences> preferences)
{
    Held() = std::move(preferences);
}
