#pragma once

class FakeService;
class FakeData;

// The file service (FileServices.asmx) of the local service: each customer's file store.
class FakeFileService {
  public:
    static constexpr const char* Page = "FileServices.asmx";
    static void Register(FakeService& service, FakeData& data);
};
