#pragma once

// The state a logged-in session leaves in the process: the customer list and its base
// customer, the entity caches, the loaded transfer averages and the busy flags. Reset
// puts all of it back to how a fresh start has it; a logout calls it, and so does every
// test, so that no test sees what another one left.
namespace ProcessState {

void Reset();

} // namespace ProcessState
