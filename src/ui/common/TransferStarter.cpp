/*
 * Holds two replaceable callbacks, one that starts a transfer run and one that ends it, and
 * forwards calls to them; while a slot is empty, its call does nothing.
 */
#include "ui/common/TransferStarter.h"

namespace TransferStarter {

namespace {

Starter& InstalledStarter()
{
    static Starter starter;
    return starter;
}

Closer& InstalledCloser()
{
    static Closer closer;
    return closer;
}

} // namespace

void Install(Starter starter)
{
    InstalledStarter() = std::move(starter);
}

void Start(const QList<FileClassPtr>& items, TreeView_ListBox* tree, bool jobWizardUpload,
           TransferModule::enumTransferType type)
{
    // A copy: the run may install another starter meanwhile.
    const Starter starter = InstalledStarter();
    if (starter)
        starter(items, tree, jobWizardUpload, type);
}

void InstallCloser(Closer closer)
{
    InstalledCloser() = std::move(closer);
}

bool CloseRunning(std::function<void()> then)
{
    const Closer closer = InstalledCloser();
    // An empty slot gives false before `then` is moved from, so it is dropped uncalled.
    return closer && closer(std::move(then));
}

} // namespace TransferStarter
