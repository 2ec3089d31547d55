#pragma once

// The program's last step on every way out (the last window closed, a signal that ends it, the
// display gone): the files' own threads finish what is left of their disk work before the
// process goes, so that no temporary file of a download stays behind and a final flush and
// rename end whole. Called once the event loop has ended; it may wait for the disk, which is
// allowed only there.
namespace ProgramEnd {

// How long the end waits for a slow disk at most.
constexpr int kDiskWorkMs = 30000;

// Waits for the disk work left (at most timeoutMs) and gives back exitCode, for main's return.
int Finish(int exitCode, int timeoutMs = kDiskWorkMs);

} // namespace ProgramEnd
