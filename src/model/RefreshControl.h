#pragma once

#include <memory>
#include <vector>

// Base of every entity and of the file browser's tree node: a list of observers and the
// two refresh events. Raising an event calls the object's own handler only; the
// observers are kept for whoever wants to walk them.
class RefreshControl {
  public:
    RefreshControl() = default;
    virtual ~RefreshControl();
    RefreshControl(const RefreshControl&) = delete;
    RefreshControl& operator=(const RefreshControl&) = delete;

    // Appends the observer unless that very object is in the list already.
    void AddRefreshControl(RefreshControl* observer);
    // Removes every entry that is that very object.
    void RemovRefreshControl(RefreshControl* observer);
    void RemovAllRefreshControl();
    std::vector<RefreshControl*> RefreshControls() const;

    void DoRefreshControl() { RefreshControlEvent(); }
    void DoRefreshProperty() { RefreshPropertyEvent(); }

  protected:
    // Event handlers; a class that does not handle an event does nothing when it is raised.
    virtual void RefreshControlEvent() {}
    virtual void RefreshPropertyEvent() {}

  private:
    std::unique_ptr<std::vector<RefreshControl*>> m_RefreshControls; // made on first use
};
