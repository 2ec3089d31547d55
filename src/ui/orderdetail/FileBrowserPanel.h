#pragma once

#include <QString>
#include <QWidget>

class OrderDetailPanel;
class QLabel;

// The order's server folder on the order detail page. This stand-in has the interface the
// order detail uses (INIT, RootLoad, GetCountFiles, NewFilesList, UploadMode) and shows the
// root folder as a line of text; the tree comes with the file browser.
class FileBrowserPanel : public QWidget {
    Q_OBJECT

  public:
    explicit FileBrowserPanel(QWidget* parent = nullptr);

    // Keeps the parent panel, forgets the root folder, clears App.DisableAction and takes
    // upload mode in the parent's states 1 and 4.
    void INIT(OrderDetailPanel* parentPanel);
    // The root folder from the parent's order (NEW folder, or READY folder for PARTIAL,
    // READY and PROOFED).
    void RootLoad();
    // Adds the number of files below the folder (empty: the root folder) to count.
    void GetCountFiles(const QString& path, qint64& count);
    // One line per file below the folder (empty: the root folder), each ended by CR LF.
    QString NewFilesList(const QString& path);

    bool UploadMode() const { return mUploadMode; }
    void UploadMode(bool value) { mUploadMode = value; }
    QString RootFolder() const { return mRootFolder; }
    // How often the root folder was loaded (RootLoad), for the page's own checks.
    int RootLoads() const { return mRootLoads; }

  private:
    OrderDetailPanel* mParentPanel = nullptr;
    QString mRootFolder;
    bool mUploadMode = false;
    int mRootLoads = 0;
    QLabel* m_stFolder = nullptr;
};
