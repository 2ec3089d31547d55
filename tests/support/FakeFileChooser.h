#pragma once

#include "common/FileChooser.h"

#include <QList>
#include <QStringList>

// Answers the file and folder dialogs with what the test put here (empty: cancelled) and
// records what was asked. Installs itself for its lifetime.
class FakeFileChooser final : public FileChooser {
  public:
    FakeFileChooser() { SetInstance(this); }
    ~FakeFileChooser() override { SetInstance(nullptr); }

    QStringList ChooseFiles(const Options& options) override
    {
        asked << options;
        return files;
    }
    QString ChooseFolder(const Options& options) override
    {
        asked << options;
        return folder;
    }

    QStringList files;
    QString folder;
    QList<Options> asked;
};
