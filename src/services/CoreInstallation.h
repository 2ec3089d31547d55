#pragma once

// Connects the core's layers at start-up: where a lower layer asks for something that a
// higher one provides, the provider is installed here. main() calls it once before the
// first window; every test program calls it the same way.
namespace CoreInstallation {

void Install();

} // namespace CoreInstallation
