/*
 * Builds a fresh QFileDialog for each request, gives it the common options, then the file mode,
 * and waits in exec(). A cancelled dialog answers with an empty list or string.
 */
#include "ui/common/QtFileChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace {

// Qt's own dialog, so that the prompt and the button labels show on every desktop.
void Prepare(QFileDialog& dialog, const FileChooser::Options& options)
{
    // Comes first: Qt wants this option set before other properties of the dialog are changed.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(options.title);
    // An empty label leaves Qt's own text in place, here and below.
    if (!options.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::LookIn, options.prompt);
    if (!options.actionLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, options.actionLabel);
    if (!options.cancelLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Reject, options.cancelLabel);
    dialog.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
}

} // namespace

QStringList QtFileChooser::ChooseFiles(const Options& options)
{
    QFileDialog dialog(QApplication::activeWindow());
    Prepare(dialog, options);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString QtFileChooser::ChooseFolder(const Options& options)
{
    QFileDialog dialog(QApplication::activeWindow());
    Prepare(dialog, options);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // value(0) gives an empty string should the list be empty, where at(0) would assert.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}
