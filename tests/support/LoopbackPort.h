#pragma once

namespace vt::test {

// A loopback port that nothing listens on at the moment of asking (0 when none could be found).
int FreeLoopbackPort();
// Whether something accepts connections on that loopback port.
bool LoopbackListening(int port);

} // namespace vt::test
