#pragma once

#include "common/FailureMessage.h"
#include "model/CustomDateTime.h"
#include "model/ModelTypes.h"
#include "orders/CalendarModel.h"
#include "orders/NewOrderSending.h"
#include "orders/ProductionTimeRules.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

class Calendar;
class JobWizzardHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The job wizard: the small window in which a new job's order is completed before it is
// created on the service (name, info, number of images, the six operations, the delivery
// date), with the total size of the images to upload. It ends only through its two buttons
// (the close box counts as Cancel), both of which hand back to the host's JobWizzardResume.
class FormJobWizzard : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kWidth = 448;
    static constexpr int kHeight = 243;
    static constexpr int kRevealGrowth = 155;

    // Makes the wizard for the host's prepared order, shows it and runs its opening; returns
    // without waiting for the user. Null when the window went while it opened.
    static QPointer<FormJobWizzard> Open(JobWizzardHost& host);

    // The upload list built by the order button; the list itself, not a copy.
    QList<FileClassPtr>& Files() { return mFiles; }
    // Why the order button made the order but left the upload list empty: what the user is to
    // read once the job is listed (that it exists, what went up and where to add its images and
    // release it). Empty when there is nothing to tell.
    const FailureMessage::Told& WhyNothingToUpload() const { return mNothingToUpload; }

    // Marks the failing labels and enables the order button only when every rule passes.
    void CheckValues();
    // The production-time check of a date the calendar reports.
    void CheckProductionTime(const CustomDateTimePtr& chosen);

    // Whether the order button's action is running (input is refused meanwhile).
    bool Busy() const { return mBusy; }
    // Closes the window for good (the host's resume does this); it stays hidden until its
    // owner deletes it.
    void CloseWizard();

    const CustomDateTime& mNowDate() const { return m_NowDate; }
    const CustomDateTime& mReleaseDate() const { return m_ReleaseDate; }
    bool mRealeaseDateValidate() const { return m_RealeaseDateValidate; }

    QLabel* stJobName() const { return Label("stJobName"); }
    QLabel* stClipping() const { return Label("stClipping"); }
    QLabel* stComposing() const { return Label("stComposing"); }
    QLabel* stJobInfo() const { return Label("stJobInfo"); }
    QCheckBox* cbClipping() const { return Box("cbClipping"); }
    QLabel* stUploadTimeInfo() const { return Label("stUploadTimeInfo"); }
    QPushButton* BevelButton1() const { return Button("BevelButton1"); }
    Calendar* Calendar1() const { return mCalendar; }
    QLabel* stAlphaMask() const { return Label("stAlphaMask"); }
    QCheckBox* cbAlphaMask() const { return Box("cbAlphaMask"); }
    QLabel* stRequestedDeliverInfo() const { return Label("stRequestedDeliverInfo"); }
    QCheckBox* cbMasking() const { return Box("cbMasking"); }
    QLabel* stDeliverDate() const { return Label("stDeliverDate"); }
    QCheckBox* cbColorCorrection() const { return Box("cbColorCorrection"); }
    QCheckBox* cbComposing() const { return Box("cbComposing"); }
    QLineEdit* efJobNameValue() const { return mJobName; }
    QPlainTextEdit* efJobInfoValue() const { return mJobInfo; }
    QLabel* stFileCount() const { return Label("stFileCount"); }
    QLabel* stDeliverDateValue() const { return Label("stDeliverDateValue"); }
    QLabel* stTotalFileSize() const { return Label("stTotalFileSize"); }
    QLabel* stTotalFileSizeValue() const { return Label("stTotalFileSizeValue"); }
    QLabel* stMasking() const { return Label("stMasking"); }
    QLabel* stColorCorrection() const { return Label("stColorCorrection"); }
    QLineEdit* efFileCountValue() const { return mFileCount; }
    QCheckBox* cbVectorization() const { return Box("cbVectorization"); }
    QLabel* stVectorization() const { return Label("stVectorization"); }
    QLabel* stFileCountValue() const { return Label("stFileCountValue"); }
    QPushButton* bbOrder() const { return Button("bbOrder"); }
    QPushButton* bbCancel() const { return Button("bbCancel"); }

    // Every control by name, in the order of creation.
    const QList<QWidget*>& Controls() const { return mControls; }

    // The count as the validation and the order read it: the number the text begins with.
    static double CountValue(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    explicit FormJobWizzard(JobWizzardHost& host);
    void BuildControls();
    void Event_Open();
    void Place();
    ProductionTimeRules::OrderTimes Times(bool forCheck) const;

    void Changed(); // the shared body of the eight change handlers
    void BevelButton1_Action();
    void bbOrder_Action();
    void bbCancel_Action();
    // Order step by step; false when the order was not made and the wizard stays for another
    // try (the service time could not be had, the call that makes the order failed, or whether an
    // earlier one made it is not known).
    bool CreateOrder();
    // What the service holds of the order after a sending failed (sent: how the call ended; done
    // when none was sent now), read back from the job list or by its ID: told, and true when it
    // holds the order: the job goes on with the service's copy, nothing to upload.
    bool HeldAfterSending(const NewOrderSending::Known& known, const CallOutcome& sent);
    void BuildUploadList(const QString& folder);
    void SetInputsEnabled(bool enabled);

    QLabel* Label(const char* name) const;
    QCheckBox* Box(const char* name) const;
    QPushButton* Button(const char* name) const;

    JobWizzardHost& mHost;
    QList<QWidget*> mControls;
    QMap<QString, QWidget*> mByName;
    Calendar* mCalendar = nullptr;
    QLineEdit* mJobName = nullptr;
    QLineEdit* mFileCount = nullptr;
    QPlainTextEdit* mJobInfo = nullptr;

    QList<FileClassPtr> mFiles;
    FailureMessage::Told mNothingToUpload;
    CustomDateTime m_NowDate;
    CustomDateTime m_ReleaseDate;
    bool m_RealeaseDateValidate = false;
    bool mBusy = false;
    bool mClosing = false;
};
