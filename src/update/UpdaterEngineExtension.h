#pragma once

#include "common/YesNoAnswer.h"

#include <QString>

#include <functional>

// The start-up gate, run by the application's Open event once the login window shows: the
// services and their connection test, the update engine's start and the version gate.
namespace UpdaterEngineExtension {

// Connectivity test, engine start and version gate; False when the services cannot be reached
// (the application is asked to quit) or the version service answered that this build is below
// its minimum. A gate that could not ask holds nothing back: True.
bool AppCanStart();
// Asks the version service whether this build is current (when it answers no, an update check
// starts) and whether it meets the minimum (when it answers no, the forced-update window shows).
// A question that fails starts and shows neither; its cause is told in a message that the
// program opens by itself. The answer is the minimum question's, or its failure.
YesNoAnswer CheckVersionGate();

// The update page: the update host's CheckForUpdate.aspx with both identifiers.
QString UpdateURL();
// The application's identifier at the update host, a lower-case GUID.
QString GetApplicationId();
// This installation's identifier, made once and kept in the per-user settings.
QString InstallationId();

// Whether the version the service names is met by this build: not when empty; yes when it
// is this build's version ignoring case; else when this build is newer.
bool CheckApplicationVersion(const QString& namedVersion);
bool CheckApplicationMinVersion(const QString& namedVersion);

// Hands the identifier and the reply rule to the version service client.
void InstallVersionRule();
// The forced-update window lives in the widget layer; it installs how the gate shows it.
void SetForceUpdateWindow(std::function<void()> show);

} // namespace UpdaterEngineExtension
