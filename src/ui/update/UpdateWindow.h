#pragma once

#include "update/UpdaterEngine.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class ReleaseNotesView;
class UpdateTransfer;

// Offers a newer version: its name and version, the release notes, and Install Update,
// Remind Me Later or Skip This Version. Install downloads the installer with a progress
// bar, checks its length and MD5, writes it into a private folder, starts it and quits.
// At most one window exists at a time.
class UpdateWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;

    // The window that exists, or a new hidden one.
    static UpdateWindow* Instance();
    // The window if one exists.
    static UpdateWindow* Existing();
    // How the update engine's offer reaches the window: one the user asked for over a modal window
    // opens above it. Either opens as UnaskedWindow says.
    static void Offer(const UpdateOffer& offer);
    static void OfferUnasked(const UpdateOffer& offer);

    // Texts.
    static QString kUpdateWindowTitle() { return QStringLiteral("Software Update"); }
    static QString kNewUpdateAvailable() { return QStringLiteral("A new version of % is available!"); }
    static QString kXIsAvailable();
    static QString kReleaseNotesLabel() { return QStringLiteral("Release notes:"); }
    static QString kInstallUpdate() { return QStringLiteral("Install Update"); }
    static QString kRemindMeLater() { return QStringLiteral("Remind Me Later"); }
    static QString kSkipThisVersion() { return QStringLiteral("Skip This Version"); }
    static QString kCancel() { return QStringLiteral("Cancel"); }
    static QString kNetworkError() { return QStringLiteral("Download failed with a network error."); }
    static QString kFailedToDownloadFile()
    {
        return QStringLiteral("Failed to download file. We got less bytes than we should.");
    }
    static QString kWrongSize() { return QStringLiteral("The download has the wrong size."); }
    static QString kFailedToDownloadFile2()
    {
        return QStringLiteral("Failed to download file. The file does not match the checksum.");
    }
    static QString kFailedToWriteUpdater()
    {
        return QStringLiteral("Failed to write the updater to disc. No update was installed. ");
    }
    static QString kFailedToLaunchUpdater()
    {
        return QStringLiteral("Failed to launch the updater. Error %");
    }

    // Fills the window with an offer and shows it.
    void Init(const QString& version, const QString& releaseNotesUrl, const QString& downloadUrl,
              qint64 downloadLength, const QString& checksum, const QString& appname);

    QString DownloadURL() const { return mDownloadURL; }
    qint64 DownloadLength() const { return mDownloadLength; }
    QString DownloadCheckSum() const { return mDownloadCheckSum; }
    bool Downloading() const { return mCURLForDownload != nullptr; }
    const UpdaterEngine::SocketProxy& Sock() const { return mSock; }

    QLabel* Info1() const { return mInfo1; }
    QLabel* Info2() const { return mInfo2; }
    QLabel* ReleaseNotesLabel() const { return mReleaseNotesLabel; }
    ReleaseNotesView* Web() const { return mWeb; }
    QPushButton* InstallButton() const { return mInstallButton; }
    QPushButton* LaterButton() const { return mLaterButton; }
    QPushButton* SkipButton() const { return mSkipButton; }
    QPushButton* CancelButton() const { return mCancelButton; }
    QProgressBar* Bar() const { return mBar; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The values a download started with; a later offer does not change them.
    struct Expected {
        QString url;
        qint64 length = 0;
        QString checksum;
    };

    UpdateWindow();
    void Fill(const QString& version, const QString& releaseNotesUrl, const QString& downloadUrl,
              qint64 downloadLength, const QString& checksum, const QString& appname);
    void LayOut();
    void ShowOfferState();

    void InstallButton_Action();
    void LaterButton_Action();
    void SkipButton_Action();
    void CancelButton_Action();
    void EnableCancelButtonTimer_Action();
    void CURLStartDownload();
    bool CURLProgress(double percent);
    void CURLDownloadFinished(UpdateTransfer& transfer, int result, const Expected& expected);
    void SockPageReceived(const QByteArray& content, const Expected& expected);

    QString mDownloadURL;
    qint64 mDownloadLength = 0;
    QString mDownloadCheckSum;
    std::shared_ptr<UpdateTransfer> mCURLForDownload;
    UpdaterEngine::SocketProxy mSock;
    bool mClosed = false;

    QLabel* mInfo1 = nullptr;
    QLabel* mInfo2 = nullptr;
    QLabel* mReleaseNotesLabel = nullptr;
    ReleaseNotesView* mWeb = nullptr;
    QPushButton* mInstallButton = nullptr;
    QPushButton* mLaterButton = nullptr;
    QPushButton* mSkipButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QProgressBar* mBar = nullptr;
    QTimer mEnableCancelButtonTimer;
};
