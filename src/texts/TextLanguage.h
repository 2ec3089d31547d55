#pragma once

#include <QString>
#include <functional>

// The language of every text lookup that names none. The text table knows only the
// preferences; start-up installs a provider that also knows the logged-in customer.
namespace TextLanguage {

// The language the preferences force: "German" gives "de-DE", "English" "en-US" (any
// case); anything else forces nothing and gives "".
QString ForcedLanguageID();

// The preferences' language alone: the forced one, else the stored one.
QString PreferencesLanguageID();

using Provider = std::function<QString()>;
// Installs the provider asked at every lookup; an empty one restores PreferencesLanguageID.
void SetProvider(Provider provider);

// The current language: the installed provider's answer.
QString Current();

} // namespace TextLanguage
