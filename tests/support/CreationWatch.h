#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <sys/types.h>

#include <thread>

namespace vt::test {

// The mode each file of a folder has at the moment it is opened (for a new file: the mode it
// was created with, before any later chmod), seen through fanotify's permission events, which
// hold every open in the folder until this watcher has looked. Needs CAP_SYS_ADMIN
// (Active()); a watcher that cannot watch holds nothing up.
class CreationWatch {
  public:
    explicit CreationWatch(const QString& folder);
    ~CreationWatch();
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;

    bool Active() const { return mFanotify >= 0; }
    // The mode of the file at its first open while watched; 0 when it was not opened.
    mode_t FirstOpenMode(const QString& fileName) const;

  private:
    void Listen();

    int mFanotify = -1;
    int mStop[2] = {-1, -1};
    std::thread mListener;
    mutable QMutex mMutex;
    QHash<QString, mode_t> mModes;
};

} // namespace vt::test
