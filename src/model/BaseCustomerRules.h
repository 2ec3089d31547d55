#pragma once

#include <QString>

// What follows from the logged-in (base) customer together with the preferences.
namespace Globals {

// The in-house seller of the service; orders of its customers get the proof workflow.
inline const QString kOrvenwaldSallerID = QStringLiteral("5e0a3c7d-9b14-4f62-a8d1-3c27f4b90e58");

// Language code of every text lookup: forced by the preferences ("German"/"English"),
// else the base customer's supported language (remembered), else the stored one.
// Start-up installs it as the text lookup's language provider.
QString LanguageID();

// True when the base customer's seller is the in-house seller and the preferences
// do not switch the test off.
bool IsOrvenwaldSaller();

} // namespace Globals
