#pragma once

#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <mutex>
#include <set>
#include <thread>

// A trash of its own for one test: items are moved (renamed, links as links) into a
// private folder, or the move fails on request. Installs itself for its lifetime.
class FakeTrash final : public Trash {
  public:
    FakeTrash() { SetInstance(this); }
    ~FakeTrash() override { SetInstance(nullptr); }

    bool MoveToTrash(const QString& path) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        moved << path;
        if (fail)
            return false;
        const QString name = QFileInfo(path).fileName();
        return QDir().rename(path, bin.filePath(name));
    }

    // Where a moved item lies now.
    QString InBin(const QString& name) const { return bin.filePath(name); }

    QStringList moved;
    bool fail = false;
    std::set<std::thread::id> threads; // where the moves ran (a save's run on a file thread)
    std::mutex mutex;
    QTemporaryDir bin;
};
