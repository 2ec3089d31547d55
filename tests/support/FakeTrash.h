#pragma once

#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

// A trash of its own for one test: items are moved (renamed, links as links) into a
// private folder, or the move fails on request. Installs itself for its lifetime.
class FakeTrash final : public Trash {
  public:
    FakeTrash() { SetInstance(this); }
    ~FakeTrash() override { SetInstance(nullptr); }

    bool MoveToTrash(const QString& path) override
    {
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
    QTemporaryDir bin;
};
