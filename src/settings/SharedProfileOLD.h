#pragma once

#include "settings/ProfileOLD.h"

#include <QString>

// The folder of the legacy profile inside the user's preferences folder, created when
// missing (whether that worked is not checked).
QString PreferenceFolder();

// The one legacy profile of the process, made on first use for PreferenceFolder(). When
// making it fails, nothing is kept and the next call tries again.
ProfileOLD& SharedProfileOLD();

// Replaces the held profile (tests); nullptr makes the next call read the file anew.
void SetSharedProfileOLD(std::unique_ptr<ProfileOLD> profile);
