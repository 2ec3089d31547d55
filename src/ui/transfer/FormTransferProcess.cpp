#include "ui/transfer/FormTransferProcess.h"

#include "common/RuntimeException.h"
#include "model/FileClass.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "platform/EventPump.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "transfer/TransferCURL.h"
#include "transfer/TransferDisplayText.h"
#include "transfer/TransferFile.h"
#include "transfer/TransferStatus.h"
#include "ui/common/FormSupport.h"
#include "ui/common/ModalWindowSlot.h"
#include "ui/joblist/FormJobList.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

using TransferSlot = ModalWindowSlot<FormTransferProcess>;

constexpr int kTextPoints = 10;
// The current item's row: its name on the left, its byte line on the right. The byte line
// takes room from the name when it needs more than its own place; the name keeps at least
// kLeastNameWidth and is shortened in the middle.
constexpr QRect kNamePlace(10, 80, 350, 20);
constexpr QRect kBytesPlace(365, 80, 175, 20);
constexpr int kLeastNameWidth = 150;
// The first line: the totals on the left, the remaining time on the right; the run's own words
// (a download being finished, then done) take the whole width.
constexpr QRect kTotalsPlace(10, 5, 350, 20);
constexpr QRect kStatePlace(10, 5, 530, 20);

// The window's width never changes, so every control keeps its place; the error area lies
// below the normal window and is uncovered when the window grows.
QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& place, const char* text, bool bold,
                  Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setFont(FormSupport::SystemFont(kTextPoints, bold));
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromUtf8(text));
    return label;
}

QProgressBar* MakeBar(QWidget* parent, const char* name, const QRect& place)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(place);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// Sets a bar and paints it at once: the run blocks the event loop between reports.
void SetBar(QProgressBar* bar, int value)
{
    bar->setMaximum(100);
    if (bar->value() == value)
        return;
    bar->setValue(value);
    bar->repaint();
}

void SetLine(QLabel* label, const QRect& place, const QString& text, Qt::TextElideMode elide)
{
    if (label->geometry() != place)
        label->setGeometry(place);
    const QString shown = QFontMetrics(label->font()).elidedText(text, elide, place.width());
    if (label->text() != shown)
        label->setText(shown);
}

} // namespace

FormTransferProcess* FormTransferProcess::Instance()
{
    return TransferSlot::Instance();
}

void FormTransferProcess::SetModalRunner(ModalRunner runner)
{
    TransferSlot::SetRunner(std::move(runner));
}

FormTransferProcess::FormTransferProcess()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormTransferProcess"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false); // deleted once Init has returned
    setWindowTitle(QStringLiteral("Transfer Process"));
    setSizeGripEnabled(false);
    setFixedSize(kWidth, kHeight);

    m_lbTotalTranferFiles =
        MakeLabel(this, "lbTotalTranferFiles", kTotalsPlace, "5 of 10 files", true, Qt::AlignLeft);
    m_lbTotalTransferRemainTime = MakeLabel(this, "lbTotalTransferRemainTime", QRect(365, 5, 175, 20),
                                            "about 1 minute", false, Qt::AlignRight);
    m_pbTotalTransfereProcess = MakeBar(this, "pbTotalTransfereProcess", QRect(10, 30, 530, 20));
    m_pbCurrentTransferProcess = MakeBar(this, "pbCurrentTransferProcess", QRect(10, 55, 530, 20));
    m_lbCurrentTransferFileName = MakeLabel(this, "lbCurrentTransferFileName", kNamePlace,
                                            "transfer-test-file.psd", true, Qt::AlignLeft);
    m_lbCurrentTransferStatus = MakeLabel(this, "lbCurrentTransferStatus", kBytesPlace,
                                          "10651 of 51498745 - 3mb/s", false, Qt::AlignRight);

    m_btnTransferAction = new QPushButton(this);
    m_btnTransferAction->setObjectName(QStringLiteral("btnTransferAction"));
    m_btnTransferAction->setFont(FormSupport::SystemFont(kTextPoints));
    // Neither the default nor the cancel button: Return presses it only when it has the focus,
    // Escape never.
    m_btnTransferAction->setAutoDefault(false);
    m_btnTransferAction->setDefault(false);
    m_btnTransferAction->setText(QStringLiteral("finish"));
    m_btnTransferAction->setGeometry(460, 105, 80, 20);
    connect(m_btnTransferAction, &QPushButton::clicked, this, [this] { btnTransferAction_Action(); });

    // Below the window's normal area: seen only when a failed run grows the window.
    m_taErrorMessage = new QPlainTextEdit(this);
    m_taErrorMessage->setObjectName(QStringLiteral("taErrorMessage"));
    m_taErrorMessage->setGeometry(10, 130, 530, 100);
    m_taErrorMessage->setFont(FormSupport::SystemFont(kTextPoints));
    m_taErrorMessage->setFrameShape(QFrame::StyledPanel);
    m_taErrorMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_taErrorMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_taErrorMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_taErrorMessage->setReadOnly(false);
    m_taErrorMessage->setTabChangesFocus(true);
    // A white field keeps dark text in dark mode too, so the error stays readable.
    QPalette palette = m_taErrorMessage->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_taErrorMessage->setPalette(palette);

    setTabOrder(m_btnTransferAction, m_taErrorMessage);

    m_TransferTimer = new QTimer(this);
    m_TransferTimer->setObjectName(QStringLiteral("TransferTimer"));
    m_TransferTimer->setInterval(100);
    m_TransferTimer->setSingleShot(true);
    connect(m_TransferTimer, &QTimer::timeout, this, [this] { TransferTimer_Action(); });
}

FormTransferProcess::~FormTransferProcess() = default;

void FormTransferProcess::InitForm()
{
    setFixedSize(kWidth, kHeight);
    FormSupport::PlaceOverMainWindow(*this);
}

void FormTransferProcess::Reset(TransferModule::enumTransferType type)
{
    mFileBrowser = nullptr;
    m_TransferFiles.clear();
    mCancelTooLate = false;
    SetBar(m_pbTotalTransfereProcess, 0);
    m_lbTotalTranferFiles->setText(TransferModule::GetTransferTypeAsString(type, true));
    m_lbTotalTransferRemainTime->setText(QString());
    SetBar(m_pbCurrentTransferProcess, 0);
    SetCurrentLines(QString(), QString());
    SetStateLine(nullptr);
    SetCaption("Label_Cancel");
    m_btnTransferAction->setEnabled(true);
    m_taErrorMessage->setPlainText(QString());
}

void FormTransferProcess::SetStateLine(const char* key)
{
    const bool own = key != nullptr;
    m_lbTotalTranferFiles->setGeometry(own ? kStatePlace : kTotalsPlace);
    m_lbTotalTransferRemainTime->setVisible(!own);
    if (own)
        m_lbTotalTranferFiles->setText(Globals::TextItems().GetText(QString::fromLatin1(key)));
}

void FormTransferProcess::ShowFinishing()
{
    // A Cancel came after the last byte: the file is whole and goes in place once the disk has
    // taken it. Nothing is left to cancel, and nothing to finish before that.
    SetStateLine("Label_TransferFinishing");
    SetCaption("Label_Cancel");
    m_btnTransferAction->setEnabled(false);
}

void FormTransferProcess::SetCaption(const char* key)
{
    // The caption is the button's role: always exactly the looked-up text.
    m_btnTransferAction->setText(Globals::TextItems().GetText(QString::fromLatin1(key)));
}

void FormTransferProcess::SetCurrentLines(const QString& name, const QString& bytes)
{
    const int needed = QFontMetrics(m_lbCurrentTransferStatus->font()).horizontalAdvance(bytes) + 2;
    const int extra = qBound(0, needed - kBytesPlace.width(), kNamePlace.width() - kLeastNameWidth);
    SetLine(m_lbCurrentTransferFileName, kNamePlace.adjusted(0, 0, -extra, 0), name, Qt::ElideMiddle);
    SetLine(m_lbCurrentTransferStatus, kBytesPlace.adjusted(-extra, 0, 0, 0), bytes, Qt::ElideLeft);
}

void FormTransferProcess::UpdateControls(const Pair& pair)
{
    // Each part is guarded on its own: an error ends that part, the next one and the event
    // pump still run.
    if (pair.Left.compare(TransferModule::kKindTransferStatus, Qt::CaseInsensitive) == 0) {
        try {
            const TransferStatusPtr run = pair.Status();
            if (run && !mInClose)
                ShowRunStatus(*run);
        } catch (const RuntimeException&) {
        }
    }
    if (pair.Left.compare(TransferModule::kKindTransferFile, Qt::CaseInsensitive) == 0) {
        try {
            if (const TransferFilePtr item = pair.File())
                ShowFinishedItem(*item);
        } catch (const RuntimeException&) {
        }
    }
    // Part of the run, which takes the user's input for the window's Cancel.
    EventPump::TakingInput();
}

void FormTransferProcess::ShowRunStatus(const TransferStatus& run)
{
    const QString from = Globals::TextItems().GetText(QStringLiteral("Label_From"));
    SetStateLine(nullptr);
    m_lbTotalTranferFiles->setText(
        TransferDisplayText::TotalsLine(TransferModule::GetTransferTypeAsString(run.Type(), false),
                                        run.TotalTranferFiles(), run.TotalFiles(), from));
    m_lbTotalTransferRemainTime->setText(run.GetTotalTransferRemainTime());
    SetBar(m_pbTotalTransfereProcess,
           TransferDisplayText::TotalPercent(run.TotalTransferByte(), run.TotalByteToTransfer()));
    SetCurrentLines(run.CurrentTransferFileName(),
                    TransferDisplayText::BytesLine(run.CurrentTransferByte(), run.CurrentByteToTransfer(),
                                                   run.TransferSpeed(), from));
    SetBar(m_pbCurrentTransferProcess,
           TransferDisplayText::CurrentPercent(run.CurrentTransferByte(), run.CurrentByteToTransfer()));

    switch (run.Status()) {
    case TransferModule::enumTransferStatus::Completed:
        SetCaption("Label_Finish");
        m_btnTransferAction->setEnabled(true);
        // The user asked to cancel a download that had already arrived: the window says that
        // it is done (the file in place, an old one replaced) and waits for the button.
        if (mCancelTooLate) {
            SetStateLine("Label_TransferFinished");
            break;
        }
        Finish();
        break;
    case TransferModule::enumTransferStatus::Failed:
        SetCaption("Label_Finish");
        m_btnTransferAction->setEnabled(true);
        setFixedSize(kWidth, kErrorHeight);
        m_taErrorMessage->setPlainText(run.ErrorMessage());
        break;
    case TransferModule::enumTransferStatus::Canceled:
        Cancel(false);
        break;
    default:
        if (mCancelTooLate) {
            ShowFinishing();
            break;
        }
        SetCaption("Label_Cancel");
        m_btnTransferAction->setEnabled(true);
        break;
    }
}

void FormTransferProcess::ShowFinishedItem(const TransferFile& item)
{
    if (item.TransferType() != TransferModule::enumTransferType::Upload ||
        item.Status() != TransferModule::enumTransferStatus::Completed || !item.File())
        return;
    item.File()->Size()->SetValue(QFileInfo(item.File()->LocalFileRef()).size());
    // A new job's plan counts its images that arrived, for the next start to tell if the run breaks off.
    if (mJobWizzardUpload)
        if (const OrderPtr job = FormJobList::Instance() ? FormJobList::Instance()->WizzardOrder() : nullptr)
            OrderDoubts::ImageArrived(job->OrderID()->Text());
    CheckUploadFile(item.File());
}

void FormTransferProcess::keyPressEvent(QKeyEvent* event)
{
    // Escape would close the window under a running transfer: only the button ends it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FormTransferProcess::closeEvent(QCloseEvent* event)
{
    // A close request from the window system (the window has no close box, but the window
    // manager's menu and keys still ask) leaves a running transfer, or finishes an ended one.
    // The window closes only through Finish and Cancel.
    if (!mClosingByProgram) {
        event->ignore();
        if (!mCloseRequested) {
            mCloseRequested = true;
            // Not inside this close: the button's end closes the window itself.
            QTimer::singleShot(0, this, [this] {
                mCloseRequested = false;
                CloseRequest();
            });
        }
        return;
    }
    mInClose = true;
    QDialog::closeEvent(event);
}

bool FormTransferProcess::CloseOpen(std::function<void()> then)
{
    FormTransferProcess* open = TransferSlot::Open();
    if (!open || !open->mInitDone || open->mClosingByProgram)
        return false;
    if (then)
        connect(open, &QObject::destroyed, QCoreApplication::instance(),
                [then = std::move(then)] { then(); });
    open->CloseRequest();
    return true;
}
