#pragma once

#include "platform/SystemProxy.h"

// The system proxy setting a test chooses. Installs itself for its lifetime.
class FakeSystemProxy final : public SystemProxy {
  public:
    FakeSystemProxy() { SetInstance(this); }
    ~FakeSystemProxy() override { SetInstance(nullptr); }
    SystemProxySetting Query() override { return setting; }

    SystemProxySetting setting;
};
