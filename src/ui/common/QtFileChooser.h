#pragma once

#include "common/FileChooser.h"

// The real file and folder dialogs, modal over the active window. main() installs one
// instance with FileChooser::SetInstance.
class QtFileChooser final : public FileChooser {
  public:
    QStringList ChooseFiles(const Options& options) override;
    QString ChooseFolder(const Options& options) override;
};
