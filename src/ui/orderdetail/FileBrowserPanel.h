#pragma once

#include "common/FailureMessage.h"
#include "common/FileChooser.h"
#include "common/ScopedFlag.h"
#include "model/ModelTypes.h"
#include "ui/filebrowser/TreeView_Node.h"

#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class OrderDetailPanel;
class QLineEdit;
class QPushButton;
class QTimer;
class TreeView_ListBox;

// The order's server folder on the order detail page: the tree list with four buttons.
// Upload mode (a new order): refresh, delete, new folder, add files; files dropped on the
// tree and names edited in place. Download mode (every other order): refresh and saving the
// selection on the desktop or in a chosen folder.
//
// One action at a time: every action tests App.DisableAction first and holds it through a
// scoped guard for its whole length, modal dialogs and the transfer window included.
class FileBrowserPanel : public QWidget {
    Q_OBJECT

  public:
    explicit FileBrowserPanel(QWidget* parent = nullptr);
    ~FileBrowserPanel() override;

    static constexpr int kDesignWidth = 500;
    static constexpr int kDesignHeight = 200;

    // Prepares the panel for the order the page shows: mode from the page's state, no root
    // folder, the tree emptied (no row of the order shown before survives).
    void INIT(OrderDetailPanel* parentPanel);
    // The root folder from the order's status word, checked on the file service, loaded
    // into the tree in the page's states 1, 4, 6 and 8.
    void RootLoad();
    // Adds the number of visible files below the folder (empty: the root folder) to count.
    // False when a folder could not be listed: the count is then not the folder's.
    bool GetCountFiles(const QString& path, qint64& count);
    // One line per visible file below the folder (empty: the root folder), relative to the
    // root folder, each ended by CR LF.
    // Nothing when a folder could not be listed.
    std::optional<QString> NewFilesList(const QString& path);

    // Enables the four buttons; in download mode the fourth stays disabled.
    void ActionsSet(bool b0, bool b1, bool b2, bool b3);

    // The entries of the selected nodes, leaving out those inside another selected folder.
    static QList<FileClassPtr> NodesToDownload(const QList<TreeView_NodePtr>& nodes);
    static QList<TreeView_NodePtr> GetFolderNodesOfArray(const QList<TreeView_NodePtr>& nodes);
    static bool IsNodeSubOfDirectory(const TreeView_NodePtr& node, const QList<TreeView_NodePtr>& folders);

    bool UploadMode() const { return mUploadMode; }
    void UploadMode(bool value) { mUploadMode = value; }
    QString RootFolder() const { return m_CurrentRootFolder; }
    // How often the root folder was loaded into the tree (RootLoad in states 1, 4, 6, 8).
    int RootLoads() const { return mRootLoads; }

    TreeView_ListBox* fileBrowser() const { return m_fileBrowser; }
    QPushButton* pbControl(int index) const { return m_pbControl.at(std::size_t(index)); }
    QTimer* DropFileStarter() const { return m_DropFileStarter; }
    // The name editor of a rename in place; nullptr while none is open.
    QLineEdit* RenameEditor() const { return m_RenameEditor; }
    // The dropped items waiting for DropFileStarter.
    const QList<QFileInfo>& DropFiles() const { return mDropFiles; }

    // The handlers, public so that the page and the tests reach them as the controls do.
    void pbControl_Action(int index);
    void fileBrowser_DropObject(const QList<QUrl>& urls);
    void DropFileStarter_Action();
    // Dropped items that the order's release overtook: a message names them.
    void DropOvertakenByRelease(const QList<QFileInfo>& items);
    void fileBrowser_DoubleClick();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The text of a key in the program's language.
    static QString Text(const char* key);
    void CreateControls();
    void fileBrowser_NoSelectedNode();
    void fileBrowser_SelectedNode(const QList<TreeView_NodePtr>& nodes);
    // Sets the buttons from the current selection (after a rename that did not reload).
    void ApplySelection();
    // The button states of the rules, less those that need a listing when there is none.
    void SetActions(const std::array<bool, 4>& on);
    // Reloads the root folder's rows; a listing that fails keeps them and says so. True when
    // it listed and the panel still shows the same order.
    bool ReloadListing();
    // After a listing of the root folder: the actions that need it and the message.
    void ListingEnded(bool listed);
    void TellFolderNotRead();
    // After a change whose call may have reached the service (change: how it ended): whether the
    // server now holds an entry at path, read from its folder's listing. When that read fails
    // too, the user is told that the change's outcome is unknown (unknown, name) and only a
    // reload is offered until the folder has been read.
    enum class Held { There, Missing, Unknown };
    Held ReadBack(const CallOutcome& change, const QString& path, FailureMessage::Step unknown,
                  const QString& name);

    void ActionAddFileFolder();
    void ActionCreateNewFolder();
    void ActionDeleteFileFolder();
    void ActionSaveSelection(bool toDesktop);
    QList<QFileInfo> FilesSelect();
    static FileChooser::Options FolderOptions();
    void FilesUpload(const QList<FileClassPtr>& list);
    void FilesDownload(const QList<FileClassPtr>& list, const QString& folder);
    // Runs the transfer window over the list: an upload adds each file to the tree.
    void StartTransfer(const QList<FileClassPtr>& list, bool upload);
    // Adds the local items under the target (the selected writable folder, else the root);
    // hidden items only with takeHidden.
    void AddLocalItems(const QList<QFileInfo>& items, const FileClassPtr& parent, const QString& targetPath,
                       QList<FileClassPtr>& list, bool takeHidden = false);
    // Calls file for every visible file below the folder (empty: the root folder), depth
    // first in the order of the listings.
    // False when a folder could not be listed; the walk stops there.
    bool WalkFiles(const QString& path, const std::function<void(const FileClassPtr&)>& file);
    // The target of added or dropped items: the first selected node's folder when it is
    // writable (opened), else the root folder with no parent entry. False when the panel
    // went away meanwhile or the folder could not be read.
    bool AddTarget(const QList<TreeView_NodePtr>& selection, FileClassPtr& parent, QString& target);
    // Opens the folders down to path (a folder inside the root) and answers its node.
    TreeView_NodePtr OpenFolderPath(const QString& path);

    // The rename in place: the edit field over the name cell; commit, or end without one.
    void StartRename(const TreeView_NodePtr& node);
    void fileBrowser_CellAction(const QString& typed);
    void EndRename(bool commit);
    // Selects the entry's row (opening the folders down to it) and shows it.
    void SelectEntry(const QString& path);

    // Whether the panel still shows the order it was showing when an action began.
    bool Same(quint64 generation) const { return generation == mGeneration; }
    // Before a change of the order's folder (a deletion, a rename, a new folder, an upload), after
    // the last window or question the user answers: the job is read (one read) and the state read
    // decides. False when nothing may be sent: where the job was read, the page shows what was read,
    // and the user reads why. False too when the panel went or shows another order meanwhile.
    bool JobTakesFiles(quint64 generation);
    // Whether the local items hold a folder: its upload makes folders on the server while the items
    // are checked.
    static bool HoldsFolder(const QList<QFileInfo>& items);
    QString CustomerID() const;
    qint64 PanelState() const;

    QList<QFileInfo> mDropFiles;
    OrderPtr mDropOrder; // the order the waiting drop is meant for
    bool mUploadMode = false;
    QString m_CurrentRootFolder;
    // The root folder's last listing failed: the rows shown are older than the folder.
    bool mListingFailed = false;
    QPointer<OrderDetailPanel> m_ParentPanel;
    int mRootLoads = 0;
    quint64 mGeneration = 0; // counts INIT calls

    TreeView_ListBox* m_fileBrowser = nullptr;
    QTimer* m_DropFileStarter = nullptr;
    std::array<QPushButton*, 4> m_pbControl{};

    QLineEdit* m_RenameEditor = nullptr;
    TreeView_NodePtr mRenameNode;
    std::optional<ScopedFlag> mRenameBusy;
    quint64 mRenameGeneration = 0;
};
