/*
 * Picks the language for lookups: an installed provider answers first, and without one the
 * preferences decide, a forced language going ahead of the stored one. Nothing is cached here, so
 * a new provider counts from the next lookup.
 */
#include "texts/TextLanguage.h"

#include "settings/SharedPreferences.h"

#include <utility>

namespace TextLanguage {

namespace {

Provider& Installed()
{
    static Provider provider;
    return provider;
}

} // namespace

QString ForcedLanguageID()
{
    const QString forced = SharedPreferences().OverrideLanguageID();
    if (forced.compare(QLatin1String("German"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("de-DE");
    if (forced.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("en-US");
    return QString();
}

QString PreferencesLanguageID()
{
    const QString forced = ForcedLanguageID();
    return forced.isEmpty() ? SharedPreferences().LanguageID() : forced;
}

void SetProvider(Provider provider)
{
    Installed() = std::move(provider);
}

QString Current()
{
    const Provider& provider = Installed();
    // An empty std::function tests false, which selects the preferences.
    return provider ? provider() : PreferencesLanguageID();
}

} // namespace TextLanguage
