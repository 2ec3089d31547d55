#pragma once

#include <QString>

namespace vt::test {

// A loopback port that nothing listens on at the moment of asking (0 when none could be found).
int FreeLoopbackPort();
// Whether something accepts connections on that loopback port.
bool LoopbackListening(int port);
// Whether something accepts connections on that port of a loopback address (127.x.y.z).
bool LoopbackListening(int port, const QString& address);

} // namespace vt::test
