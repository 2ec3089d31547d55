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
        auto created = std::make_unique<Preferences>();
        // Loading lets pending events run; one of them may have created the store already,
        // and that one may be in use.
        if (!held)
            held = std::move(created);
    }
    return *held;
}

void SetSharedPreferences(std::unique_ptr<Preferences> preferences)
{
    Held() = std::move(preferences);
}
