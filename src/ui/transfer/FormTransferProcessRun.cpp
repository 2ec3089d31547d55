// Running a transfer in the window: building the run, the timer's tick that runs it, the
// button's two roles, and the end of the run.

#include "ui/transfer/FormTransferProcess.h"

#include "common/AppFlags.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "platform/EventPump.h"
#include "services/WebServices.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "transfer/TransferCURL.h"
#include "transfer/TransferFile.h"
#include "transfer/TransferStatus.h"
#include "ui/common/FormSupport.h"
#include "ui/common/ModalWindowSlot.h"
#include "ui/common/OwnClose.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/filebrowser/TreeView_Node.h"
#include "ui/joblist/FormJobList.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

using TransferSlot = ModalWindowSlot<FormTransferProcess>;
using Status = TransferModule::enumTransferStatus;
using Type = TransferModule::enumTransferType;

bool CaptionIs(const QString& caption, const char* key)
{
    return caption.compare(Globals::TextItems().GetText(QString::fromLatin1(key)), Qt::CaseInsensitive) == 0;
}

} // namespace

void FormTransferProcess::Init(const QList<FileClassPtr>& items, TreeView_ListBox* tree, bool jobWizardUpload,
                               TransferModule::enumTransferType type)
{
    if (mInitDone) // a window serves one run
        return;
    mInitDone = true;
    InitForm();
    Reset(type);
    mJobWizzardUpload = jobWizardUpload;
    mFileBrowser = tree;

    const CustomerPtr base = Globals::Customers()->BaseCustomer();
    if (base && (type == Type::Upload || type == Type::Download)) {
        const QString baseURL = WebServices::WebServiceBaseURL();
        for (const FileClassPtr& entry : items) {
            if (!entry)
                continue;
            const QString url =
                type == Type::Upload
                    ? TransferModule::UploadUrl(baseURL, base->CustomerID()->Text(), entry->StrPath())
                    : TransferModule::DownloadUrl(baseURL, base->UserID()->Text(),
                                                  base->FTPLocalPath()->Text(), entry->StrPath());
            m_TransferFiles.append(std::make_shared<TransferFile>(entry, url, type));
        }
    }
    m_TransferStatus = std::make_shared<TransferStatus>(m_TransferFiles, type);

    if (m_TransferFiles.isEmpty()) {
        // Nothing to move: the run ends at once, without showing the window; a new job still
        // ends (listed, not released).
        if (mJobWizzardUpload)
            EndNewJob(true);
        TransferSlot::Release(*this);
        return;
    }

    // Modal within the main window, above it.
    if (QWidget* main = FormSupport::MainWindow())
        setParent(main, windowFlags());
    m_TransferTimer->start();
    TransferSlot::RunAndRelease(*this);
}

void FormTransferProcess::TransferTimer_Action()
{
    if (m_TransferFiles.isEmpty() || !m_TransferStatus || mTransferCURL || RunHasEnded())
        return;
    if (mCancelRequested) {
        // Canceled before the run began: nothing is sent, and the run ends canceled.
        m_TransferStatus->Status(Status::Canceled);
        UpdateControls(Pair{TransferModule::kKindTransferStatus, m_TransferStatus});
        return;
    }
    // The whole run happens here; the engine's reports show it and end it.
    mTransferCURL = std::make_unique<TransferCURL>(this);
    mTransferCURL->Transfer(m_TransferStatus);
}

bool FormTransferProcess::RunHasEnded() const
{
    return m_TransferStatus &&
           (m_TransferStatus->Status() == Status::Completed ||
            m_TransferStatus->Status() == Status::Canceled || m_TransferStatus->Status() == Status::Failed);
}

void FormTransferProcess::btnTransferAction_Action()
{
    AppFlags::DisableAction() = false;
    const QString caption = m_btnTransferAction->text();
    if (CaptionIs(caption, "Label_Cancel")) {
        Cancel(true);
    } else if (CaptionIs(caption, "Label_Finish")) {
        // After a cancel request the run still reports to this window until it has ended;
        // a press meanwhile, or while the end is being handled, does nothing.
        if (RunHasEnded() && !mEnding)
            Finish();
    }
}

void FormTransferProcess::CloseRequest()
{
    // Unlike the button's Cancel, a closing window does not wait for a download's final flush
    // and rename (a frozen disk may hold them for good): the run is left, and the writing thread
    // finishes them on its own, before the program ends.
    if (mTransferCURL && !RunHasEnded())
        mTransferCURL->Leave();
    btnTransferAction_Action();
}

void FormTransferProcess::Cancel(bool keepOpen)
{
    // After a download's last byte the Cancel comes too late: the file is finished and put in
    // place (replacing an old one). The window says so instead of "canceled", and later that it
    // is done. The run still stops before a next item.
    if (keepOpen && !mEnding && mTransferCURL && !RunHasEnded() && mTransferCURL->LastByteArrived()) {
        mTransferCURL->Cancel(true);
        mCancelTooLate = true;
        ShowFinishing();
        return;
    }
    mCancelRequested = true;
    if (mTransferCURL)
        mTransferCURL->Cancel(true);
    SetStateLine(nullptr);
    m_btnTransferAction->setEnabled(true);
    m_lbTotalTranferFiles->setText(Globals::TextItems().GetText(QStringLiteral("Label_Canceled")));
    SetCaption("Label_Finish");
    AppFlags::DisableAction() = false;
    if (keepOpen || mEnding)
        return;
    mEnding = true;
    // A canceled new job is ended too: listed without release, the busy flags cleared.
    if (mJobWizzardUpload)
        EndNewJob(true);
    CloseWindow();
}

void FormTransferProcess::Finish()
{
    if (mEnding)
        return;
    mEnding = true;
    if (mJobWizzardUpload) {
        if (m_TransferStatus && m_TransferStatus->Status() == Status::Completed) {
            EndNewJob(false);
        } else {
            EndNewJob(true);
            AppFlags::DisableAction() = false;
        }
    }
    CloseWindow();
}

void FormTransferProcess::EndNewJob(bool skipRelease)
{
    using End = FormJobList::UploadEnd;
    End end = End::NoUpload;
    if (skipRelease && !m_TransferFiles.isEmpty()) {
        const bool everySent = std::all_of(m_TransferFiles.cbegin(), m_TransferFiles.cend(),
                                           [](const TransferFilePtr& item) { return item->Sent(); });
        end = mCancelRequested ? End::Canceled : everySent ? End::Unconfirmed : End::Incomplete;
    }
    FormJobList::Instance()->JobWizzardRelease(skipRelease, end);
}

void FormTransferProcess::CloseWindow()
{
    mClosingByProgram = true;
    OwnClose::Close(this);
}

void FormTransferProcess::CheckUploadFile(const FileClassPtr& file)
{
    if (!file)
        return;
    // The tree shows the uploaded file where it went, its folder open, with the date the
    // service gave it.
    if (mFileBrowser)
        mFileBrowser->ShowAddedEntry(file);
    // Part of the run, which takes the user's input for the window's Cancel.
    EventPump::TakingInput();
}
