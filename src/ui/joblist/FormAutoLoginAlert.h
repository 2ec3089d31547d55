#pragma once

#include "common/FormResult.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
template <class W> class ModalWindowSlot;

// The question asked before a new job for a user with a single customer: "a new job for
// <customer>?" with Continue, Cancel and a don't-show-again box. Each question gets a
// fresh window, placed over the main window; it is deleted after it has closed.
class FormAutoLoginAlert : public QDialog {
    Q_OBJECT

  public:
    // The open window, or a new one when none is open.
    static FormAutoLoginAlert* Instance();

    // Shows the question for customerName modally and returns when the window has closed;
    // the answer is then in result->Cancel(). A null result gets a holder of its own.
    void INIT(std::shared_ptr<FormResult> result, const QString& customerName);

    // The step "show modally and wait until closed". By default exec(); tests install a
    // runner that shows the window and answers it. An empty function restores exec().
    using ModalRunner = std::function<void(FormAutoLoginAlert& window)>;
    static void SetModalRunner(ModalRunner runner);

    // Where the window goes: top edges aligned with the main window, centred over it
    // horizontally, then kept inside the available screen area (its left and top included).
    static QPoint Placement(const QRect& mainWindow, const QSize& own, const QRect& available);

    // The main window the question is placed over: by default the top-level widget named
    // "FormJobList", else the active window.
    using MainWindowLookup = std::function<QWidget*()>;
    static void SetMainWindowLookup(MainWindowLookup lookup);

    QLabel* stMessage() const { return mMessage; }
    QCheckBox* cbDontShowAgain() const { return mDontShowAgain; }
    QPushButton* bbCancel() const { return mCancel; }
    QPushButton* bbContinue() const { return mContinue; }
    std::shared_ptr<FormResult> Result() const { return mFormResult; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class ModalWindowSlot<FormAutoLoginAlert>;
    FormAutoLoginAlert();
    void Open();
    void Place();
    void FitMessage();
    void bbContinue_Action();
    void bbCancel_Action();
    void cbDontShowAgain_Action(bool checked);

    QLabel* mMessage = nullptr;
    QCheckBox* mDontShowAgain = nullptr;
    QPushButton* mCancel = nullptr;
    QPushButton* mContinue = nullptr;
    std::shared_ptr<FormResult> mFormResult;
};
