#pragma once

#include "common/FailureMessage.h"

#include "model/CustomDateTime.h"
#include "model/ModelTypes.h"
#include "ui/wizard/JobWizzardHost.h"

#include <QFileInfo>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <vector>

class FormJobWizzard;
class JobListPanel;
class OrderDetailPanel;
class QLabel;
class QStackedWidget;
class QTimer;
class RectClass;

// The main window: the job list (page 0) or one order in detail (page 1), and below them
// who works for which company and how many jobs the list shows. It is made on the first
// change of base customer after the login and re-initialised on every later one; closing
// it saves its place and size and ends the program.
//
// It also drives a new job: from the files dropped on it, chosen in the job list's new-job
// menu or queued at start-up, through the job wizard and the upload, to the release.
class FormJobList : public QWidget, public JobWizzardHost {
    Q_OBJECT

  public:
    // The one main window, made (hidden) on first use.
    static FormJobList* Instance();
    // The window when it has been made, else nullptr.
    static FormJobList* Existing();
    // Every change of base customer from now on re-initialises the main window.
    static void FollowBaseCustomer();
    // Base customer changes no longer reach the main window.
    static void StopFollowingBaseCustomer();

    static constexpr int kDesignWidth = 700;
    static constexpr int kDesignHeight = 500;

    // Loads the base customer's orders, names the user and the company, shows the window.
    void INIT();

    // Where a window saved at `saved` opens: there when its title-bar strip lies on one of
    // the screens' available areas, else at (100, 100).
    static QPoint CheckedPosition(const QRect& saved, const std::vector<RectClass>& screens);

    QTimer* JobWizzardTimer() const { return m_JobWizzardTimer; }
    QStackedWidget* ppOrderView() const { return m_ppOrderView; }
    JobListPanel* JobListPanel1() const { return m_JobListPanel1; }
    OrderDetailPanel* OrderDetailPanel1() const { return m_OrderDetailPanel1; }
    QLabel* stBottonUser() const { return m_stBottonUser; }
    QLabel* stBottonInfo() const { return m_stBottonInfo; }

    // New-job state.
    QList<QFileInfo>& WizzardFis() { return m_WizzardFis; }
    const QList<QFileInfo>& WizzardFis() const override { return m_WizzardFis; }
    QString WizzardJobName() const override { return mWizzardJobName; }
    void WizzardJobName(const QString& name) { mWizzardJobName = name; }
    qint64 WizzardFileCount() const override { return mWizzardFileCount; }
    void WizzardFileCount(qint64 count) { mWizzardFileCount = count; }
    qint64 WizzardTotalFileSize() const override { return mWizzardTotalFileSize; }
    void WizzardTotalFileSize(qint64 size) { mWizzardTotalFileSize = size; }
    OrderPtr WizzardOrder() const override { return mWizzardOrder; }
    void WizzardOrder(const OrderPtr& order) override { mWizzardOrder = order; }
    FormJobWizzard* formJobWizzard() const;
    QList<FileClassPtr>& WizzardFiles() { return m_WizzardFiles; }
    // When the upload of the new job was handed over: a UTC reading of the computer's clock,
    // so that the upload's duration is measured on one clock.
    const CustomDateTime& WizzardStartUploadDate() const { return m_WizzardStartUploadDate; }
    void WizzardStartUploadDate(const CustomDateTime& date) { m_WizzardStartUploadDate = date; }

    // Starts a new job from WizzardFis: nothing while an order load or a new job runs;
    // otherwise prepares the order, counts the files and opens the job wizard.
    void JobWizzardStart();
    // Counts WizzardFis into the job name, file count and size; True when a file was counted.
    bool CheckFiles();
    void CheckFolder(const QFileInfo& folder);
    static qint64 FileCountOfZipFiles(const QFileInfo& file);
    // The wizard has ended: takes its upload list and closes it, then uploads and releases
    // a created order, or ends the job.
    void JobWizzardResume() override;
    void ReadJobListAgain() override;
    // The job list read again while the wizard of the running job is open.
    // How a new job's upload ended, when its release is skipped.
    enum class UploadEnd {
        NoUpload,    // nothing was to be uploaded, and nothing is to be said of it
        Canceled,    // the user canceled it
        Incomplete,  // it failed before every file had gone up
        Unconfirmed, // every file went up, but a check after one failed
        NotStarted,  // the wizard made the job but had nothing to upload (a check before it failed,
                     // no file store, no image left): it said why
    };
    // Ends a new job after its upload: releases the order and mails the seller unless
    // skipRelease, lists the order, clears the busy flags. An upload that ended otherwise
    // leaves the job unreleased: its row shows what the service holds, and the user is told.
    void JobWizzardRelease(bool skipRelease, UploadEnd upload = UploadEnd::NoUpload);
    // Files or folders dropped on the window.
    void Event_DropObject(const QList<QFileInfo>& items);
    void JobListPanel1_JobWizzard(const QList<QFileInfo>& files);
    QWidget* HostWindow() override { return this; }

    void JobListPanel1_SetCountInfo(qint64 count);
    void JobListPanel1_ShowOrderDetail(const OrderPtr& order);
    // The whole order's finished images into a new folder "Number - Name" inside folder,
    // through the transfer window.
    void JobListPanel1_DownloadJob(const OrderPtr& order, const QString& folder);
    void OrderDetailPanel1_ShowJobList(const OrderPtr& order);
    // The close box while the transfer window runs (a modal window, which keeps the close
    // request from this window): the transfer ends as its Cancel ends it, then this window
    // closes as always. Nothing is asked: closing the main window ends the program.
    void CloseRequestDuringTransfer();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    FormJobList();
    void Event_Open();
    void Event_Close();
    void JobWizzardTimer_Action();
    // The release's service steps; the message to show, empty when all went.
    FailureMessage::Told Release(Order& order);
    // A job left unreleased after its upload: its delivery as the service holds it, not the
    // wizard's, and what the user is told.
    FailureMessage::Told LeftUnreleased(Order& order, UploadEnd upload);
    // What the user reads of a new job whose read right before its release held the release back
    // (told: the read's words): the job, what the service holds and how many images arrived.
    static FailureMessage::Told NotReleasedAfterRead(const Order& order, const FailureMessage::Told& told,
                                                     int uploaded);
    // What the user reads of a new job whose upload ended so, its release skipped.
    FailureMessage::Told ToldUnreleased(UploadEnd upload) const;
    void EndJob();

    QTimer* m_JobWizzardTimer = nullptr;
    QStackedWidget* m_ppOrderView = nullptr;
    JobListPanel* m_JobListPanel1 = nullptr;
    OrderDetailPanel* m_OrderDetailPanel1 = nullptr;
    QLabel* m_stBottonUser = nullptr;
    QLabel* m_stBottonInfo = nullptr;

    QList<QFileInfo> m_WizzardFis;
    QString mWizzardJobName;
    qint64 mWizzardFileCount = 0;
    qint64 mWizzardTotalFileSize = 0;
    OrderPtr mWizzardOrder;
    // The delivery date the new job is made with (its template's): the order shows the wizard's
    // chosen date from then on, which goes only with the release.
    QVariant mWizzardMadeDeliver;
    QPointer<FormJobWizzard> m_formJobWizzard;
    QList<FileClassPtr> m_WizzardFiles;
    // Why the wizard's job goes without an upload, told once it is listed.
    FailureMessage::Told m_WizzardNothingToUpload;
    CustomDateTime m_WizzardStartUploadDate;
};
