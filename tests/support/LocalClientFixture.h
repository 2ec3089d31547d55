#pragma once

#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "support/GlobalsFixture.h"
#include "support/wsServiceFixture.h"

#include <functional>
#include <memory>

// Windows driven against the local service with its sample data: GlobalsFixture's private
// home and preferences, and the real user and order service clients pointed at the suite's
// local service.
class LocalClientFixture : public LocalServiceSuite<GlobalsFixture> {
  protected:
    void SetUp() override
    {
        LocalServiceSuite<GlobalsFixture>::SetUp();
        WebServices::SetUserService(std::make_shared<wsUserService>());
        WebServices::SetOrderService(std::make_shared<wsOrderService>());
    }

    void TearDown() override
    {
        WebServices::SetUserService(nullptr);
        WebServices::SetOrderService(nullptr);
        LocalServiceSuite<GlobalsFixture>::TearDown();
    }

    void WithData(const std::function<void(FakeData&)>& change) { local->WithData(change); }
};
