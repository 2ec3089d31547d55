#pragma once

// The start-up gate, run by the application's Open event once the login window shows.
namespace UpdaterEngineExtension {

// Connectivity test and version gate; True when the program may be used as it is.
// For now there is nothing to check and the answer is True.
bool AppCanStart();

} // namespace UpdaterEngineExtension
