#pragma once

class FakeService;
class FakeData;

// The version service (ORVENSoftwareService.asmx) of the local service.
class FakeVersionService {
  public:
    static constexpr const char* Page = "ORVENSoftwareService.asmx";
    static void Register(FakeService& service, FakeData& data);
};
