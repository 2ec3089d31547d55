#pragma once

// The start-up gate, run by the application's Open event once the login window shows.
namespace UpdaterEngineExtension {

// Connectivity test and version gate; True when the program may be used as it is.
// When the services cannot be reached the application is asked to quit and the answer is
// False.
bool AppCanStart();

} // namespace UpdaterEngineExtension
