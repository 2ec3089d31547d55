#pragma once

// Counts the items that the session's keyring removes from its collections (its ItemDeleted
// signal) while this lives, heard in this thread's event loop.
class RemovedKeyringItems {
  public:
    RemovedKeyringItems();
    ~RemovedKeyringItems();
    RemovedKeyringItems(const RemovedKeyringItems&) = delete;
    RemovedKeyringItems& operator=(const RemovedKeyringItems&) = delete;

    int Count() const { return mCount; }

  private:
    struct Subscription;
    Subscription* mSubscription = nullptr;
    int mCount = 0;
};
