#pragma once

// Connects the layers at start-up: the core's providers (CoreInstallation) and what the
// widget layer asks of the application object. main() calls it once the application
// object exists; the widget test programs call it the same way.
namespace AppInstallation {

void Install();

} // namespace AppInstallation
