#pragma once

#include "services/WebServicesStartup.h"

#include <memory>

// Installs a user and an order service of a test's own kinds for the test's lifetime,
// and takes them out again afterwards.
template <class UserService, class OrderService> struct InstalledServices {
    std::shared_ptr<UserService> user = std::make_shared<UserService>();
    std::shared_ptr<OrderService> order = std::make_shared<OrderService>();
    InstalledServices()
    {
        WebServices::SetUserService(user);
        WebServices::SetOrderService(order);
    }
    ~InstalledServices()
    {
        WebServices::SetUserService(nullptr);
        WebServices::SetOrderService(nullptr);
    }
    InstalledServices(const InstalledServices&) = delete;
    InstalledServices& operator=(const InstalledServices&) = delete;
};
