#pragma once

#include <functional>
#include <memory>
#include <utility>

// Where a lower layer finds the service behind an interface it declares for itself (the
// model's lookups, the order's updates). Start-up installs a provider that answers the
// current implementation, asked at every use, so a replaced service counts at once.
template <class Interface> class ServiceSlot {
  public:
    using Provider = std::function<std::shared_ptr<Interface>()>;

    // An empty provider leaves the slot without a service.
    static void Install(Provider provider) { Held() = std::move(provider); }
    // The current implementation; nullptr when none is installed or the provider has none.
    static std::shared_ptr<Interface> Current()
    {
        const Provider& provider = Held();
        return provider ? provider() : nullptr;
    }

  protected:
    ServiceSlot() = default;
    ~ServiceSlot() = default;

  private:
    static Provider& Held()
    {
        static Provider provider;
        return provider;
    }
};
