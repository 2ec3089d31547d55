#pragma once

class FakeService;
class FakeData;

// The order service (OrderServices.asmx) of the local service, on the records of FakeData.
// CreateOrder numbers the order and creates its NEW folder; UpdateOrder takes only the
// property names the client sends, with values of the right form.
class FakeOrderService {
  public:
    static constexpr const char* Page = "OrderServices.asmx";
    static void Register(FakeService& service, FakeData& data);
};
