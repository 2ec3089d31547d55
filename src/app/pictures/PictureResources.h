#pragma once

// Makes the compiled-in pictures reachable under ":/pictures" (the folder Pictures reads by
// default). The resource lives in a static library, so it must be pulled in explicitly:
// main() calls this once before the first window is shown.
void RegisterPictureResources();
