#pragma once

namespace vt::test {

// Puts the process back as a fresh start has it: the session state (ProcessState::Reset:
// customers, caches, averages, busy flags), every installed seam, the service objects, the
// service address, the proxy list and the shared preferences and profile.
void ResetProcessState();

// Runs ResetProcessState before and after every test of the program, so tests pass in any
// order. Called once by the test mains.
void ResetAroundEveryTest();

} // namespace vt::test
