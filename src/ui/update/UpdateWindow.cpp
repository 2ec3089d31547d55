/*
 * Shows an update offer and takes the installer from download to launch. An offer fills the single
 * window; Install swaps the buttons for a progress bar and Cancel and starts a transfer whose
 * handlers report back to the window. A complete 200 reply is verified, written to disk, hashed
 * again and launched, and then the program is asked to quit. mCURLForDownload is set while a
 * download runs, and mClosed tells late handlers that the window has been closed. The download
 * keeps its own copy of the offer's values, so a new offer may fill the window meanwhile.
 */
#include "ui/update/UpdateWindow.h"

#include "common/MessageDialog.h"
#include "platform/InstallerLauncher.h"
#include "ui/common/OwnClose.h"
#include "ui/update/ReleaseNotesView.h"
#include "ui/update/UpdateQuit.h"
#include "update/InstallerPackage.h"
#include "update/UpdateTransfer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

QPointer<UpdateWindow>& Single()
{
    // The window deletes itself on close; the QPointer then turns null and the next Instance call
    // builds a new one.
    static QPointer<UpdateWindow> window;
    return window;
}

// Bit flags, combined per control. Two opposite edges stretch it, the right or bottom edge alone
// moves it, and the left or top edge alone leaves it in place.
enum Lock { Left = 1, Top = 2, Right = 4, Bottom = 8 };

// Where a control sits in the 600 x 400 design and which window edges it keeps its
// distance to.
struct Placement {
    QRect design;
    int locks;
};

QRect Placed(const Placement& p, const QSize& size)
{
    // The differences to the design size are added to the position or the size. At 700 x 500 both
    // are 100: the Install button moves from (402, 360) to (502, 460), and the notes grow from 560
    // x 238 to 660 x 338.
    const int dw = size.width() - UpdateWindow::kWidth;
    const int dh = size.height() - UpdateWindow::kHeight;
    QRect r = p.design;
    if ((p.locks & Left) && (p.locks & Right))
        r.setWidth(r.width() + dw);
    else if (p.locks & Right)
        r.moveLeft(r.left() + dw);
    if ((p.locks & Top) && (p.locks & Bottom))
        r.setHeight(r.height() + dh);
    else if (p.locks & Bottom)
        r.moveTop(r.top() + dh);
    return r;
}

QString ReplaceFirst(QString text, const QString& placeholder, const QString& value)
{
    // The texts used here hold a bare "%", which QString::arg does not accept as a place marker.
    // Only the first one is replaced, so a "%" inside the value stays; a text without the
    // placeholder comes back unchanged.
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
    return text;
}

// The small system font: a pixel below the window's own.
QFont SmallFont(const QFont& base)
{
    QFont f = base;
    // QFontInfo gives the pixel size even where the font was set in points and QFont::pixelSize()
    // is -1. A size of 13 becomes 12; the result does not go below 8.
    const int pixels = QFontInfo(base).pixelSize();
    f.setPixelSize(qMax(8, pixels - 1));
    return f;
}

// The download ends while the user may well be typing in another window. The message reports on
// the window's own download: it belongs to the window, whichever offer it is.
void Tell(UpdateWindow* window, const QString& text)
{
    MessageDialog::InformUnasked(text, window);
}

} // namespace

QString UpdateWindow::kXIsAvailable()
{
    // %1 is the program's name, %2 the offered version and %3 the running one, in the order Fill
    // passes them.
    return QStringLiteral("%1 %2 is now available\u2014you have %3. Would you like to download it now?");
}

UpdateWindow* UpdateWindow::Instance()
{
    if (!Single())
        Single() = new UpdateWindow;
    return Single();
}

UpdateWindow* UpdateWindow::Existing()
{
    return Single();
}

void UpdateWindow::Offer(const UpdateOffer& offer)
{
    Instance()->Init(offer.item.version, offer.item.releaseNotesUrl, offer.item.downloadUrl,
                     offer.item.length, offer.item.checksum, offer.appname);
}

void UpdateWindow::OfferUnasked(const UpdateOffer& offer)
{
    // Unlike Init, this neither sets the modality nor activates the window.
    UpdateWindow* w = Instance();
    w->Fill(offer.item.version, offer.item.releaseNotesUrl, offer.item.downloadUrl, offer.item.length,
            offer.item.checksum, offer.appname);
    w->show();
    w->raise();
}

UpdateWindow::UpdateWindow()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kUpdateWindowTitle());
    // A hidden widget gets its resize event only when it is shown, so LayOut does not run here
    // while the control pointers are still null.
    resize(kWidth, kHeight);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    mInfo2 = new QLabel(kXIsAvailable(), this);
    mInfo2->setWordWrap(true);
    mInfo2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mInfo2->setFont(SmallFont(font()));
    mWeb = new ReleaseNotesView(this);
    mInstallButton = new QPushButton(kInstallUpdate(), this);
    // Qt acts on a default button only inside a QDialog; in this plain widget keyPressEvent
    // handles Return.
    mInstallButton->setDefault(true);
    mBar = new QProgressBar(this);
    mBar->setRange(0, 100);
    mBar->setValue(0);
    mBar->setTextVisible(false);
    mBar->hide();
    mLaterButton = new QPushButton(kRemindMeLater(), this);
    mSkipButton = new QPushButton(kSkipThisVersion(), this);
    mCancelButton = new QPushButton(kCancel(), this);
    mCancelButton->hide();
    mReleaseNotesLabel = new QLabel(kReleaseNotesLabel(), this);
    mReleaseNotesLabel->setFont(SmallFont(font()));
    mInfo1 = new QLabel(kNewUpdateAvailable(), this);
    QFont bold = font();
    bold.setBold(true);
    mInfo1->setFont(bold);
    for (QLabel* label : {mInfo1, mInfo2, mReleaseNotesLabel})
        label->setTextInteractionFlags(Qt::NoTextInteraction);

    setTabOrder(mWeb, mInstallButton);
    setTabOrder(mInstallButton, mLaterButton);
    setTabOrder(mLaterButton, mSkipButton);
    setTabOrder(mSkipButton, mCancelButton);

    mEnableCancelButtonTimer.setInterval(2000);
    mEnableCancelButtonTimer.setSingleShot(true);
    connect(&mEnableCancelButtonTimer, &QTimer::timeout, this, &UpdateWindow::EnableCancelButtonTimer_Action);
    connect(mInstallButton, &QPushButton::clicked, this, &UpdateWindow::InstallButton_Action);
    connect(mLaterButton, &QPushButton::clicked, this, &UpdateWindow::LaterButton_Action);
    connect(mSkipButton, &QPushButton::clicked, this, &UpdateWindow::SkipButton_Action);
    connect(mCancelButton, &QPushButton::clicked, this, &UpdateWindow::CancelButton_Action);

    // LayOut dereferences each control, so it may run only after all of them have been created.
    LayOut();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void UpdateWindow::LayOut()
{
    // The bar and Cancel stand in the row of the buttons they replace during a download.
    const Placement placements[] = {
        {{20, 46, 560, 30}, Left | Top | Right}, {{20, 110, 560, 238}, Left | Top | Right | Bottom},
        {{402, 360, 178, 20}, Right | Bottom},   {{20, 360, 398, 20}, Left | Right | Bottom},
        {{240, 360, 150, 20}, Right | Bottom},   {{26, 360, 202, 20}, Right | Bottom},
        {{430, 360, 150, 20}, Right | Bottom},   {{20, 82, 263, 16}, Left | Top | Right},
        {{20, 14, 560, 20}, Left | Top | Right},
    };
    // Paired with placements by index: a new control needs its entry at the same position in both
    // arrays.
    QWidget* controls[] = {mInfo2,      mWeb,          mInstallButton,     mBar,  mLaterButton,
                           mSkipButton, mCancelButton, mReleaseNotesLabel, mInfo1};
    for (size_t i = 0; i < std::size(controls); ++i)
        controls[i]->setGeometry(Placed(placements[i], size()));
}

void UpdateWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void UpdateWindow::keyPressEvent(QKeyEvent* event)
{
    // Return is Install Update (a focused button takes it first and is pressed itself); Escape
    // the visible cancel button (Remind Me Later, or Cancel during a download once it can be
    // pressed).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // During a download the button is hidden, and Return is swallowed without effect.
        if (mInstallButton->isVisible() && mInstallButton->isEnabled())
            mInstallButton->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // The offer look shows Later and the download look shows Cancel, so at most one of them
        // answers. While Cancel is still disabled neither does, and the key is swallowed.
        for (QPushButton* b : {mLaterButton, mCancelButton})
            if (b->isVisible() && b->isEnabled()) {
                b->click();
                break;
            }
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpdateWindow::Init(const QString& version, const QString& releaseNotesUrl, const QString& downloadUrl,
                        qint64 downloadLength, const QString& checksum, const QString& appname)
{
    Fill(version, releaseNotesUrl, downloadUrl, downloadLength, checksum, appname);
    // Offered while a modal window runs (a check from the proxy window's menu), the window
    // would take no input until that one closes: it becomes modal above it instead.
    if (!isVisible()) {
        // Qt applies a changed modality only when a window is shown again, so it is set only while
        // this one is hidden. Without a modal window it is set back to non-modal, which clears an
        // earlier choice.
        QWidget* modal = QApplication::activeModalWidget();
        setWindowModality(modal && modal != this ? Qt::ApplicationModal : Qt::NonModal);
    }
    show();
    raise();
    activateWindow();
}

void UpdateWindow::Fill(const QString& version, const QString& releaseNotesUrl, const QString& downloadUrl,
                        qint64 downloadLength, const QString& checksum, const QString& appname)
{
    setWindowTitle(kUpdateWindowTitle());
    mDownloadURL = downloadUrl;
    mDownloadLength = downloadLength;
    mDownloadCheckSum = checksum;
    mInfo1->setText(ReplaceFirst(kNewUpdateAvailable(), QStringLiteral("%"), appname));
    // The arg overload with several strings fills the places in one pass, so a "%2" inside the
    // program's name is not taken for a place marker.
    mInfo2->setText(kXIsAvailable().arg(appname, version, UpdaterEngine::ShortVersion()));
    mWeb->Load(releaseNotesUrl);
    // A window left in its download look by a failed download offers afresh.
    if (!mCURLForDownload)
        ShowOfferState();
}

// Undoes what InstallButton_Action did to the controls. Fill calls it only when no download runs,
// since it would otherwise hide the bar and Cancel of a running one.
void UpdateWindow::ShowOfferState()
{
    mEnableCancelButtonTimer.stop();
    mBar->hide();
    mBar->setValue(0);
    mCancelButton->hide();
    mCancelButton->setEnabled(true);
    for (QPushButton* b : {mInstallButton, mLaterButton, mSkipButton}) {
        // Install was disabled as well as hidden; showing it alone would leave it dead to clicks
        // and to Return.
        b->setEnabled(true);
        b->show();
    }
}

void UpdateWindow::LaterButton_Action()
{
    // Clearing the engine's last version is the whole difference between Later and Skip, which
    // closes the window and leaves that value alone.
    UpdaterEngine::SetLastUpdateVersion(QString());
    OwnClose::Close(this);
}

void UpdateWindow::SkipButton_Action()
{
    OwnClose::Close(this);
}

void UpdateWindow::CancelButton_Action()
{
    // Like Skip, Cancel leaves the engine's last version as it is; closeEvent stops the transfer.
    SkipButton_Action();
}

void UpdateWindow::closeEvent(QCloseEvent* event)
{
    // Set before Cancel, so that a handler running from here until the object is deleted neither
    // shows a message nor starts an installer.
    mClosed = true;
    if (mCURLForDownload)
        mCURLForDownload->Cancel();
    event->accept();
}

void UpdateWindow::EnableCancelButtonTimer_Action()
{
    mCancelButton->setEnabled(true);
}

void UpdateWindow::InstallButton_Action()
{
    // A running download is not started a second time.
    if (mCURLForDownload)
        return;
    mInstallButton->setEnabled(false);
    for (QPushButton* b : {mInstallButton, mLaterButton, mSkipButton})
        b->hide();
    mBar->setValue(0);
    mBar->show();
    // Cancel is visible at once but can be pressed only when the single-shot timer fires after
    // 2000 ms; until then Escape does nothing either.
    mCancelButton->setEnabled(false);
    mCancelButton->show();
    mEnableCancelButtonTimer.start();
    // Fills mSock, which CURLStartDownload reads to choose the installer's proxy, so it has to
    // come first.
    UpdaterEngine::SetSocketProxy(mSock);
    CURLStartDownload();
}

// Starts the transfer with a size cap taken from the offer: an announced length of 1000 gives a
// cap of 1001 bytes, and zero or a negative length gives a cap of 1.
void UpdateWindow::CURLStartDownload()
{
    // Copied into the finished handler, so the reply is checked against the offer it was requested
    // for even if Fill has stored another one since.
    const Expected expected{mDownloadURL, mDownloadLength, mDownloadCheckSum};
    // Refused before a transfer exists: mCURLForDownload stays empty, and the next Fill brings the
    // offer buttons back.
    if (expected.length > InstallerPackage::kMaxInstallerBytes) {
        MessageDialog::Inform(kWrongSize()); // at once, on the press of Install
        return;
    }
    // One byte more than announced is enough to know the size is wrong.
    auto transfer = std::make_shared<UpdateTransfer>(expected.url, qMax<qint64>(expected.length, 0) + 1);
    // The transfer may outlast the window, so the handlers hold a guarded pointer and test it
    // before use.
    QPointer<UpdateWindow> self(this);
    transfer->SetFinishedHandler([self, expected](UpdateTransfer& t, int result) {
        if (self) {
            self->CURLDownloadFinished(t, result, expected);
            return;
        }
        // The window is gone: only the trace remains.
        if (result != CURLE_OK || t.ResponseCode() != 200)
            UpdaterEngine::WriteLog(t);
    });
    // Returning true asks the transfer to stop, which also happens once the window no longer
    // exists.
    transfer->SetProgressHandler([self](UpdateTransfer&, qint64, qint64, qint64, qint64, double percent) {
        return !self || self->CURLProgress(percent);
    });
    transfer->SetProxy(UpdaterEngine::InstallerProxy(mSock));
    UpdaterEngine::CURLConfigure(*transfer);
    UpdaterEngine::CURLRun(transfer);
    mCURLForDownload = transfer;
}

bool UpdateWindow::CURLProgress(double percent)
{
    if (mClosed)
        return true;
    // The fraction is cut off, so 42.9 shows as 42; values outside 0 to 100 are clamped to the
    // bar's range.
    mBar->setValue(qBound(0, static_cast<int>(percent), 100));
    return false;
}

void UpdateWindow::CURLDownloadFinished(UpdateTransfer& transfer, int result, const Expected& expected)
{
    // Cleared before any message or launch, so that from here on Downloading() is false and a new
    // offer can restore the buttons.
    if (mCURLForDownload.get() == &transfer)
        mCURLForDownload.reset();
    const long status = transfer.ResponseCode();
    if (result == CURLE_OK && status == 200) {
        if (!mClosed)
            SockPageReceived(transfer.Body(), expected);
        return;
    }
    // Failures are logged even for a closed window, just as the handler does once the window is
    // gone; only the messages are left out.
    UpdaterEngine::WriteLog(transfer);
    if (mClosed)
        return;
    // The status decides first: only a 200 reply's length is the installer's.
    if (status == 200 && transfer.TooLarge()) {
        // More than announced came: stopped at once rather than held in memory.
        Tell(this, kWrongSize());
        return;
    }
    // A download that failed on the network or with another status clears the engine's last
    // version, as Remind Me Later does. A cancelled one has returned above and leaves it alone.
    UpdaterEngine::SetLastUpdateVersion(QString());
    if (const auto text = InstallerPackage::NetworkErrorText(kNetworkError(), result, status))
        Tell(this, *text);
}

void UpdateWindow::SockPageReceived(const QByteArray& content, const Expected& expected)
{
    // Only Ok goes on to the disk. An offer without a checksum is refused with the same message as
    // a mismatch, so nothing unchecked is launched.
    switch (InstallerPackage::Verify(content, expected.length, expected.checksum)) {
    case InstallerPackage::Verdict::TooFewBytes:
        Tell(this, kFailedToDownloadFile());
        return;
    case InstallerPackage::Verdict::TooManyBytes:
        Tell(this, kWrongSize());
        return;
    case InstallerPackage::Verdict::NoChecksum:
    case InstallerPackage::Verdict::ChecksumMismatch:
        Tell(this, kFailedToDownloadFile2());
        return;
    case InstallerPackage::Verdict::Ok:
        break;
    }
    const std::optional<QString> path = InstallerPackage::Write(content);
    if (!path) {
        // The installer was good but could not be stored; the last version is cleared as after a
        // network failure.
        UpdaterEngine::SetLastUpdateVersion(QString());
        Tell(this, kFailedToWriteUpdater());
        return;
    }
    // What is started is what was checked: the file is hashed again right before.
    if (InstallerPackage::Md5OfFile(*path).compare(expected.checksum, Qt::CaseInsensitive) != 0) {
        // The hash of the file on disk differs from the offer's, letter case aside, so the file is
        // removed and not launched.
        QFile::remove(*path);
        Tell(this, kFailedToDownloadFile2());
        return;
    }
    // Zero means started. Any other value goes into the message, so 5 reads "Error 5", and the
    // program keeps running.
    const int error = InstallerLauncher::Instance().Launch(*path);
    if (error != 0) {
        Tell(this, ReplaceFirst(kFailedToLaunchUpdater(), QStringLiteral("%"), QString::number(error)));
        return;
    }
    // Reached only after a successful launch; each failure above returns with the program still
    // open. The normal quit is queued, so this handler finishes before the application closes.
    UpdateQuit::Request();
}
