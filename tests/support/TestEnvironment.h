#pragma once

namespace vt::test {

// Offscreen platform, and a private home so tests never touch the user's own
// preferences, desktop or temporary folders; each test's name as it starts where the run asks
// for it (TestNamesInLog.h). Call before the application object exists.
void PrepareTestEnvironment();

} // namespace vt::test
