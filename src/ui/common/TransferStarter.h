#pragma once

#include "model/ModelTypes.h"
#include "transfer/TransferModule.h"

#include <QList>
#include <functional>

class TreeView_ListBox;

// Starts a run of the transfer window (FormTransferProcess::Init). The window's area uses
// the main window, so the areas that the main window holds (the file browser, the main
// window itself) reach the window through this slot; start-up fills it.
namespace TransferStarter {

using Starter = std::function<void(const QList<FileClassPtr>& items, TreeView_ListBox* tree,
                                   bool jobWizardUpload, TransferModule::enumTransferType type)>;

// An empty starter leaves the slot empty: runs are then not started.
void Install(Starter starter);

// Runs the transfer window over the items and returns when it has closed.
void Start(const QList<FileClassPtr>& items, TreeView_ListBox* tree, bool jobWizardUpload,
           TransferModule::enumTransferType type);

// Ends the running transfer as a close request to its window does (canceled, or finished
// when it has ended) and calls then once its window has gone; false (then not called) when
// no transfer runs.
using Closer = std::function<bool(std::function<void()> then)>;
void InstallCloser(Closer closer);
bool CloseRunning(std::function<void()> then);

} // namespace TransferStarter
