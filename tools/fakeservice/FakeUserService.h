#pragma once

class FakeService;
class FakeData;

// The user service (UserServices.asmx) of the local service, on the records of FakeData.
class FakeUserService {
  public:
    static constexpr const char* Page = "UserServices.asmx";
    static void Register(FakeService& service, FakeData& data);
};
