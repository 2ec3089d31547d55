#pragma once

#include <QString>

// Qt's own texts (the file and folder choosers, the standard buttons) in the program's text
// language, from Debian's qt6-translations-l10n. English needs none; a language whose
// translations are missing leaves Qt's English.
namespace QtTranslations {

// Loads Qt's translations for a language code of the text table ("de-DE", "pt-PT"); does
// nothing when that language is the one loaded.
void Follow(const QString& languageID);
// Follows the current text language now and at every change of the base customer, whose
// language the texts then take. Start-up calls it once.
void FollowTextLanguage();
// Back to Qt's English and no following (tests).
void Stop();
// The language whose translations are loaded; "" for none.
QString Loaded();

} // namespace QtTranslations
