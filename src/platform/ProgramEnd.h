#pragma once

// The program's last step on every way out (the last window closed, a signal that ends it, the
// display gone): the files' own threads finish what is left of their disk work before the
// process goes, so that no temporary file of a download stays behind and a download whose last
// byte has arrived is put in place whole. Called once the event loop has ended; it waits for
// those threads, never for the disk itself, and never longer than its limit.
namespace ProgramEnd {

// How long the end waits for a slow disk at most.
constexpr int kDiskWorkMs = 30000;

// Waits for the disk work left (at most timeoutMs) and gives back exitCode, for main's return.
// When the limit passes first, the temporary files still there are removed on a thread of their
// own, which the process does not wait for: they go once the disk answers, or stay when the
// process has ended first.
int Finish(int exitCode, int timeoutMs = kDiskWorkMs);

// The program's end has been asked (a signal, the last window's close): from then on no call
// leaves for the service, and one that is on its way is given up, so that nothing goes out that
// the record of open changes could not keep before the process is gone.
void Ask();
bool Asked();
// Forgets the ask (every test fixture).
void ForgetAsk();

} // namespace ProgramEnd
