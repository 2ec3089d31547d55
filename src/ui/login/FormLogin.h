#pragma once

#include "common/CallOutcome.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

class ClickLabel;
class PingResult;
class PictureCanvas;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The first window: user name and password for the service, the product logo with the
// version, a settings icon for the proxy settings and a close mark that quits. A login that
// the service refuses shows no message; it colours both input fields red until the next edit.
// A login that never reached the service, or whose customer lookup failed after the service
// took the name and password, says so and leaves the fields as they are. After a
// successful login the main window is up, the credentials are stored or cleared and this
// window closes for good.
class FormLogin : public QWidget {
    Q_OBJECT

  public:
    // The open login window; a new one when there is none.
    static FormLogin* Instance();

    static constexpr int kWidth = 300;
    // The layout's 350 pixels less the menu bar the window does not show.
    static constexpr int kHeight = 331;

    // Input field text colours.
    static QColor NormalTextColor(bool dark);
    static QColor FailedTextColor(bool dark);

    void ResetTextColorOfInputFields();
    // While the start-up check (pings, version calls) waits, input is refused: the window shows
    // that it is not ready (fields and buttons disabled, and drawn so) and gets them back
    // afterwards, with the focus in the name field, or in the password field when the name is
    // filled in.
    void SetStartupCheckRunning(bool running);
    bool StartupCheckRunning() const { return mStartupCheckRunning; }
    // True while a login's service calls run.
    bool LoginRunning() const { return mLoginRunning; }

    QPushButton* button_login() const { return m_button_login; }
    QLineEdit* textbox_UserName() const { return m_textbox_UserName; }
    QLineEdit* textbox_Password() const { return m_textbox_Password; }
    QCheckBox* checkbox_savepassword() const { return m_checkbox_savepassword; }
    QLabel* button_cancel() const;
    PictureCanvas* canvas_logo() const { return m_canvas_logo; }
    QLabel* stVersion() const { return m_stVersion; }
    PictureCanvas* cvsSettings() const { return m_cvsSettings; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    FormLogin();
    void Event_Open();
    void button_login_Action();
    void button_login_Open();
    void textbox_UserName_Open();
    void textbox_Password_Open();
    void checkbox_savepassword_Action(bool checked);
    void checkbox_savepassword_Open();
    void button_cancel_MouseUp();
    void stVersion_Open();
    void cvsSettings_MouseDown();
    void SayFailed(const CallOutcome& outcome, bool lookups);
    // The login's password was not kept: says so, in the words of what the store left standing.
    void SayPasswordNotKept();
    // The keyboard into the name field when it is empty, else into the password field; the text
    // of a filled one selected, so that typing replaces it.
    void FocusWhereTheLoginNeedsIt();
    void SetInputTextColor(const QColor& color);
    static void SetEnabledColor(QWidget* field, QPalette::ColorRole role, const QColor& color);
    void ApplyFieldBackground();

    bool mLoginRunning = false;
    bool mFailed = false; // red fields until the next edit
    bool mStartupCheckRunning = false;

    QPushButton* m_button_login = nullptr;
    QLineEdit* m_textbox_UserName = nullptr;
    QLineEdit* m_textbox_Password = nullptr;
    QCheckBox* m_checkbox_savepassword = nullptr;
    ClickLabel* m_button_cancel = nullptr;
    PictureCanvas* m_canvas_logo = nullptr;
    QLabel* m_stVersion = nullptr;
    PictureCanvas* m_cvsSettings = nullptr;
};
