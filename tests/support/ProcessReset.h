#pragma once

#include <functional>

namespace vt::test {

// Puts the process back as a fresh start has it: the session state (ProcessState::Reset:
// customers, caches, averages, busy flags), every installed seam, the service objects, the
// service address, the proxy list, the shared preferences and profile, and the update
// engine with its transfers.
void ResetProcessState();

// Runs ResetProcessState, then `alsoReset` (what only the program's own layers can put
// back), before and after every test of the program, so tests pass in any order. Called
// once by the test mains.
void ResetAroundEveryTest(std::function<void()> alsoReset = {});

} // namespace vt::test
