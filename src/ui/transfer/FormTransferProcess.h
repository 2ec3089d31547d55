#pragma once

#include "model/ModelTypes.h"
#include "transfer/TransferDisplay.h"
#include "transfer/TransferModule.h"
#include "ui/filebrowser/TreeView_ListBox.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TransferCURL;
template <class W> class ModalWindowSlot;

// The progress window of one upload or download run: the direction with the items started
// out of all, a bar for the whole run and one for the current item, the item's name with
// its bytes and speed, and one button whose caption is its role (cancel while the run goes,
// finish at its end). A failed run grows the window to show its error text and waits for
// the button. The whole run happens inside Init, which returns once the window has closed.
//
// One window at a time; after it has closed, the next Instance() is a fresh window.
class FormTransferProcess : public QDialog, public TransferDisplay {
    Q_OBJECT

  public:
    static constexpr int kWidth = 550;
    static constexpr int kHeight = 130;
    static constexpr int kErrorHeight = 240;

    // The open transfer window, or a new one.
    static FormTransferProcess* Instance();
    ~FormTransferProcess() override;

    // Builds the run over items (uploads into the server paths of the entries, or downloads
    // into their local files), shows the window modally over the main window, runs it and
    // returns when the window has closed. tree receives completed uploads (nullptr: none);
    // a job-wizard upload ends the new job through the main window. A run without items
    // ends at once without showing the window.
    void Init(const QList<FileClassPtr>& items, TreeView_ListBox* tree, bool jobWizardUpload,
              TransferModule::enumTransferType type);

    // Ends the open window's run as a close request to it does (a running transfer is left,
    // which cancels it and also ends the wait for a final flush, and the window closes once the
    // run has ended; an ended run is finished); then runs once the window has gone. False
    // (then not kept) when no window runs a transfer.
    static bool CloseOpen(std::function<void()> then = {});

    // The display of the run: progress and end reports of the run status, and each item
    // when it has ended.
    void UpdateControls(const Pair& pair) override;

    // The step "show modally and wait until closed". By default exec(); a test installs a
    // runner that shows and drives the real window. An empty function restores exec().
    using ModalRunner = std::function<void(FormTransferProcess& window)>;
    static void SetModalRunner(ModalRunner runner);

    QLabel* lbTotalTranferFiles() const { return m_lbTotalTranferFiles; }
    QLabel* lbTotalTransferRemainTime() const { return m_lbTotalTransferRemainTime; }
    QProgressBar* pbTotalTransfereProcess() const { return m_pbTotalTransfereProcess; }
    QProgressBar* pbCurrentTransferProcess() const { return m_pbCurrentTransferProcess; }
    QLabel* lbCurrentTransferFileName() const { return m_lbCurrentTransferFileName; }
    QLabel* lbCurrentTransferStatus() const { return m_lbCurrentTransferStatus; }
    QPushButton* btnTransferAction() const { return m_btnTransferAction; }
    QPlainTextEdit* taErrorMessage() const { return m_taErrorMessage; }
    QTimer* TransferTimer() const { return m_TransferTimer; }

    // The run and its items as Init built them (null before Init).
    const std::shared_ptr<TransferStatus>& mTransferStatus() const { return m_TransferStatus; }
    const QList<std::shared_ptr<TransferFile>>& mTransferFiles() const { return m_TransferFiles; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    friend class ModalWindowSlot<FormTransferProcess>;
    FormTransferProcess();

    // Layout (FormTransferProcess.cpp).
    void InitForm();
    void Reset(TransferModule::enumTransferType type);
    void ShowRunStatus(const TransferStatus& run);
    void ShowFinishedItem(const TransferFile& item);
    void SetCaption(const char* key);
    void SetCurrentLines(const QString& name, const QString& bytes);
    // The first line with the run's own words across the whole width (an empty key: the
    // totals line in its own place, as the reports set it).
    void SetStateLine(const char* key);
    void ShowFinishing();

    // Running (FormTransferProcessRun.cpp).
    void TransferTimer_Action();
    void btnTransferAction_Action();
    void CloseRequest();
    void Cancel(bool keepOpen);
    void Finish();
    void CheckUploadFile(const FileClassPtr& file);
    void EndNewJob(bool skipRelease);
    void CloseWindow();
    bool RunHasEnded() const;

    QLabel* m_lbTotalTranferFiles = nullptr;
    QLabel* m_lbTotalTransferRemainTime = nullptr;
    QProgressBar* m_pbTotalTransfereProcess = nullptr;
    QProgressBar* m_pbCurrentTransferProcess = nullptr;
    QLabel* m_lbCurrentTransferFileName = nullptr;
    QLabel* m_lbCurrentTransferStatus = nullptr;
    QPushButton* m_btnTransferAction = nullptr;
    QPlainTextEdit* m_taErrorMessage = nullptr;
    QTimer* m_TransferTimer = nullptr;

    QPointer<TreeView_ListBox> mFileBrowser;
    std::unique_ptr<TransferCURL> mTransferCURL;
    bool mInClose = false;
    bool mJobWizzardUpload = false;
    QList<std::shared_ptr<TransferFile>> m_TransferFiles;
    std::shared_ptr<TransferStatus> m_TransferStatus;

    bool mInitDone = false;        // a window serves one run
    bool mCancelRequested = false; // also before the engine exists
    bool mEnding = false;          // Finish or the closing Cancel has begun
    bool mClosingByProgram = false;
    bool mCloseRequested = false; // a close request waits for the button's action
    bool mCancelTooLate = false;  // Cancel came after a download's last byte: its end is shown
};
