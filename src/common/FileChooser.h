#pragma once

#include "platform/Seam.h"

#include <QString>
#include <QStringList>

// The file-open and folder dialogs go through this seam, so that tests can answer them
// without a real dialog. The widget layer installs the real one at start-up.
class FileChooser : public Seam<FileChooser> {
  public:
    struct Options {
        QString title;
        QString prompt;
        QString actionLabel;
        QString cancelLabel;
    };

    virtual ~FileChooser() = default;

    // Several existing files (hidden ones not shown, any type); empty when cancelled.
    virtual QStringList ChooseFiles(const Options& options) = 0;
    // One existing folder; empty when cancelled.
    virtual QString ChooseFolder(const Options& options) = 0;

    // Used while no other is installed (Instance() and SetInstance() come from Seam):
    // every dialog is cancelled.
    static FileChooser& Default();
};
