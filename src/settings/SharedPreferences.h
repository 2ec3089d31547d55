#pragma once

#include "settings/Preferences.h"

#include <memory>

// The one preferences store of the process, created on first use. When creating it
// fails, the error goes on to the caller, nothing is kept, and the next call tries again.
Preferences& SharedPreferences();

// Replaces the held store (tests); nullptr makes the next call create a new one.
void SetSharedPreferences(std::unique_ptr<Preferences> preferences);
