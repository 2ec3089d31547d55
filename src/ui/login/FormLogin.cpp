#include "ui/login/FormLogin.h"

#include "common/BuildInfo.h"
#include "common/FailureMessage.h"
#include "common/MessageDialog.h"
#include "common/Pictures.h"
#include "common/ScopedMemberFlag.h"
#include "common/ServiceText.h"
#include "model/Customers.h"
#include "model/ModelConstants.h"
#include "model/ModelGlobals.h"
#include "orders/OrderDoubts.h"
#include "platform/CredentialStore.h"
#include "platform/DarkMode.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "services/wsUserService.h"
#include "settings/Preferences.h"
#include "settings/SharedPreferences.h"
#include "ui/common/ClickLabel.h"
#include "ui/common/FitCaption.h"
#include "ui/common/FocusFrame.h"
#include "ui/common/FormSupport.h"
#include "ui/common/OwnClose.h"
#include "ui/common/PictureCanvas.h"
#include "ui/common/ProgramFocus.h"
#include "ui/common/ProgramQuit.h"
#include "ui/common/TypedTextFilter.h"
#include "ui/settings/FormProxySettings.h"
#include "ui/settings/PasswordNotKept.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {

QPointer<FormLogin>& OpenWindow()
{
    static QPointer<FormLogin> window;
    return window;
}

QLineEdit* MakeField(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(geometry);
    field->setAlignment(Qt::AlignCenter);
    field->setFrame(true);
    return field;
}

} // namespace

FormLogin* FormLogin::Instance()
{
    QPointer<FormLogin>& window = OpenWindow();
    if (!window)
        window = new FormLogin();
    return window;
}

QColor FormLogin::NormalTextColor(bool dark)
{
    return dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x00, 0x00, 0x00);
}

QColor FormLogin::FailedTextColor(bool dark)
{
    return dark ? QColor(0xFC, 0x51, 0x53) : QColor(0xAF, 0x18, 0x0F);
}

FormLogin::FormLogin() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormLogin"));
    setWindowTitle(QStringLiteral("Vantorel"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Creation order is the layout's; the focus order follows below.
    m_button_login = new QPushButton(this);
    m_button_login->setObjectName(QStringLiteral("button_login"));
    m_button_login->setGeometry(65, 264, 170, 22);
    m_button_login->setDefault(true);
    // The default button's frame looks the same with and without the focus.
    FocusFrame::Install(m_button_login);
    connect(m_button_login, &QPushButton::clicked, this, [this] { button_login_Action(); });

    m_textbox_UserName = MakeField(this, QStringLiteral("textbox_UserName"), QRect(65, 200, 170, 22));
    connect(m_textbox_UserName, &QLineEdit::textChanged, this, [this] { ResetTextColorOfInputFields(); });

    m_textbox_Password = MakeField(this, QStringLiteral("textbox_Password"), QRect(65, 230, 170, 22));
    m_textbox_Password->setEchoMode(QLineEdit::Password);
    // One line each: a pasted line end or tab (a password copied with its line end) and any
    // character a request cannot carry stay out.
    TypedTextFilter::Install(m_textbox_UserName, &ServiceText::OneLine);
    TypedTextFilter::Install(m_textbox_Password, &ServiceText::OneLine);
    connect(m_textbox_Password, &QLineEdit::textChanged, this, [this] { ResetTextColorOfInputFields(); });

    m_checkbox_savepassword = new QCheckBox(this);
    m_checkbox_savepassword->setObjectName(QStringLiteral("checkbox_savepassword"));
    m_checkbox_savepassword->setGeometry(65, 298, 114, 20);
    m_checkbox_savepassword->setFont(FormSupport::SystemFont(10));

    m_button_cancel = new ClickLabel(QStringLiteral("X"), this);
    m_button_cancel->setObjectName(QStringLiteral("button_cancel"));
    m_button_cancel->setGeometry(275, 0, 25, 25);
    m_button_cancel->setFont(FormSupport::SystemFont(15, true));
    m_button_cancel->setAlignment(Qt::AlignCenter);
    m_button_cancel->setTextInteractionFlags(Qt::NoTextInteraction);
    // Black in both modes: the design colours the mark on purpose.
    QPalette mark = m_button_cancel->palette();
    mark.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x00));
    m_button_cancel->setPalette(mark);
    connect(m_button_cancel, &ClickLabel::Released, this, [this] { button_cancel_MouseUp(); });

    m_canvas_logo = new PictureCanvas(&FormStartupLogo, this);
    m_canvas_logo->setObjectName(QStringLiteral("canvas_logo"));
    m_canvas_logo->setGeometry(17, 21, 266, 170);

    // Placed in the logo's coordinates but owned by the window: the label reaches 10 pixels
    // below the logo, and a child of the logo would be cut off there.
    m_stVersion = new QLabel(this);
    m_stVersion->setObjectName(QStringLiteral("stVersion"));
    m_stVersion->setGeometry(QRect(QPoint(74, 160) + m_canvas_logo->pos(), QSize(160, 20)));
    m_stVersion->setFont(FormSupport::SystemFont(10));
    m_stVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stVersion->setTextInteractionFlags(Qt::NoTextInteraction);
    m_stVersion->setText(QStringLiteral("0.0.00"));

    m_cvsSettings = new PictureCanvas(&SettingsIcon, this);
    m_cvsSettings->setObjectName(QStringLiteral("cvsSettings"));
    m_cvsSettings->setGeometry(211, 296, 24, 24);
    connect(m_cvsSettings, &PictureCanvas::Pressed, this, [this] { cvsSettings_MouseDown(); });
    m_stVersion->raise(); // over the logo

    setTabOrder(m_button_login, m_textbox_UserName);
    setTabOrder(m_textbox_UserName, m_textbox_Password);
    setTabOrder(m_textbox_Password, m_checkbox_savepassword);

    button_login_Open();
    textbox_UserName_Open();
    textbox_Password_Open();
    checkbox_savepassword_Open();
    stVersion_Open();
    // Connected after the box took its stored value: opening writes nothing.
    connect(m_checkbox_savepassword, &QCheckBox::toggled, this,
            [this](bool checked) { checkbox_savepassword_Action(checked); });
    ApplyFieldBackground();
    // The keyboard starts at the first control of the focus order, whatever the window system
    // activates first: Tab then leads to the name and the password.
    m_button_login->setFocus(Qt::OtherFocusReason);
    Event_Open();
}

void FormLogin::Event_Open()
{
    // No menu bar: the window is the layout's height less the bar's 19 pixels.
    setFixedSize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void FormLogin::SetStartupCheckRunning(bool running)
{
    if (running == mStartupCheckRunning)
        return;
    mStartupCheckRunning = running;
    QWidget* const controls[] = {m_textbox_UserName, m_textbox_Password, m_checkbox_savepassword,
                                 m_button_login, m_cvsSettings};
    for (QWidget* control : controls)
        control->setEnabled(!running);
    // Nothing could be typed during the check: the keys typed next go where the login needs them,
    // and replace what a stored login filled in.
    if (!running)
        FocusWhereTheLoginNeedsIt();
}

void FormLogin::FocusWhereTheLoginNeedsIt()
{
    ProgramFocus::Into(m_textbox_UserName->text().isEmpty() ? m_textbox_UserName : m_textbox_Password);
}

void FormLogin::button_login_Open()
{
    m_button_login->setText(FormSupport::DisplayText(QStringLiteral("button_login")));
}

void FormLogin::textbox_UserName_Open()
{
    m_textbox_UserName->setPlaceholderText(FormSupport::DisplayText(QStringLiteral("textbox_UserName")));
    // Stored credentials fill the fields only while the user wants them kept.
    if (SharedPreferences().SaveLoginCredentials())
        m_textbox_UserName->setText(SharedPreferences().UserName());
}

void FormLogin::textbox_Password_Open()
{
    m_textbox_Password->setPlaceholderText(FormSupport::DisplayText(QStringLiteral("textbox_Password")));
    if (SharedPreferences().SaveLoginCredentials())
        m_textbox_Password->setText(SharedPreferences().UserPassword());
}

void FormLogin::checkbox_savepassword_Open()
{
    FitCaption(m_checkbox_savepassword, FormSupport::DisplayText(QStringLiteral("checkbox_savepassword")));
    m_checkbox_savepassword->setChecked(SharedPreferences().SaveLoginCredentials());
}

void FormLogin::stVersion_Open()
{
    m_stVersion->setText(vt::BuildVersionString());
}

QLabel* FormLogin::button_cancel() const
{
    return m_button_cancel;
}

void FormLogin::button_login_Action()
{
    // One login at a time: the button stays disabled while the service calls pump events.
    if (mLoginRunning)
        return;
    ScopedMemberFlag running(this, mLoginRunning); // the window may go while the calls wait
    m_button_login->setEnabled(false);
    const QPointer<FormLogin> self(this);

    Customers* customers = Globals::Customers();
    const auto service = WebServices::UserService();
    CallOutcome reach;
    // Exactly as typed: blanks belong to the credentials. The name is kept here, as the window may
    // go while the call waits.
    const QString userName = m_textbox_UserName->text();
    const QString userID = service ? service->Login(userName, m_textbox_Password->text(), &reach) : QString();
    // Only the service's own "no" blames the name and password: a Login that failed however far
    // it got (no answer, an HTTP error, a fault, a page that is not SOAP) is told by its cause.
    // One that went unsent (a text the service cannot carry) cannot be right: the red fields say it.
    if (reach.Failed() && !reach.unsent) {
        if (self)
            SayFailed(reach, false);
        return;
    }
    const bool accepted = ModelConstants::IsGuidText(userID) && !ModelConstants::IsUnsetID(userID);
    // What this user left open with this service in an earlier run is settled by the reads from
    // now on, the main window's list first.
    if (accepted)
        OrderDoubts::Resume(WebServices::WebServiceBaseURL(), userName);
    // Setting the base customer brings up the main window before this returns.
    const bool loggedIn = customers->LoadCustomersByUserID(userID);
    if (!self)
        return;
    // The service took the name and password: a lookup after it that failed blames neither.
    if (!loggedIn && accepted && service && service->LastOutcome().Failed()) {
        SayFailed(service->LastOutcome(), true);
        return;
    }
    m_button_login->setEnabled(true);

    if (!loggedIn) {
        mFailed = true;
        SetInputTextColor(FailedTextColor(DarkMode::IsDarkMode()));
        // The password typed again replaces the refused one instead of being appended to it.
        FocusWhereTheLoginNeedsIt();
        return;
    }
    Preferences& preferences = SharedPreferences();
    bool passwordKept = true;
    if (m_checkbox_savepassword->isChecked()) {
        preferences.SetUserName(m_textbox_UserName->text());
        passwordKept = preferences.SetUserPassword(m_textbox_Password->text());
    } else {
        preferences.SetUserName(QString());
        preferences.SetUserPassword(QString());
    }
    OwnClose::Close(this);
    if (OpenWindow() == this)
        OpenWindow() = nullptr;
    deleteLater();
    // Said now, after the login.
    if (!passwordKept)
        SayPasswordNotKept();
}

void FormLogin::SayPasswordNotKept()
{
    using After = CredentialStore::AfterNotKept;
    switch (CredentialStore::Instance().LastNotKept()) {
    case After::Nothing:
        // Once per run: the store refuses again, or is not asked again.
        PasswordNotKept::Say(PasswordNotKept::Which::Login);
        break;
    case After::PromptOpen:
        // The keyring's own window stays on the screen and takes the keys typed for this message:
        // the message says what it is and what answering it does.
        MessageDialog::Inform(FormSupport::DisplayText(QStringLiteral("MessageBox_PasswordNotKeptKeyringAsks")),
                              MessageBoxRequest::Icon::Warning);
        break;
    case After::MayLandLater:
        MessageDialog::Inform(FormSupport::DisplayText(QStringLiteral("MessageBox_PasswordMayBeKeptLater")),
                              MessageBoxRequest::Icon::Warning);
        break;
    }
}

void FormLogin::SayFailed(const CallOutcome& outcome, bool lookups)
{
    m_button_login->setEnabled(true);
    const QPointer<FormLogin> self(this);
    FailureMessage::Inform(FailureMessage::Tell(outcome, lookups ? FailureMessage::Step::LoginCustomers
                                                                 : FailureMessage::Step::Login));
    // Back from the message, the keyboard is where the next try needs it, its text selected.
    if (self)
        FocusWhereTheLoginNeedsIt();
}

void FormLogin::checkbox_savepassword_Action(bool checked)
{
    Preferences& preferences = SharedPreferences();
    preferences.SetSaveLoginCredentials(checked);
    // Unticked means "do not keep them": what was stored goes at once.
    if (!checked) {
        preferences.SetUserName(QString());
        preferences.SetUserPassword(QString());
    }
}

void FormLogin::button_cancel_MouseUp()
{
    ProgramQuit::Quit(0);
}

void FormLogin::cvsSettings_MouseDown()
{
    // Modal: returns once the proxy window is closed and has saved the list.
    FormProxySettings::Init(WebServices::GetProxySettingsList());
}

void FormLogin::ResetTextColorOfInputFields()
{
    mFailed = false;
    const QColor target = NormalTextColor(DarkMode::IsDarkMode());
    for (QLineEdit* field : {m_textbox_UserName, m_textbox_Password}) {
        if (field->palette().color(QPalette::Text) != target)
            SetEnabledColor(field, QPalette::Text, target);
    }
}

void FormLogin::SetInputTextColor(const QColor& color)
{
    for (QLineEdit* field : {m_textbox_UserName, m_textbox_Password})
        SetEnabledColor(field, QPalette::Text, color);
}

void FormLogin::SetEnabledColor(QWidget* field, QPalette::ColorRole role, const QColor& color)
{
    // The disabled group keeps the style's colours, so that a disabled field looks disabled.
    QPalette p = field->palette();
    p.setColor(QPalette::Active, role, color);
    p.setColor(QPalette::Inactive, role, color);
    field->setPalette(p);
}

void FormLogin::ApplyFieldBackground()
{
    // White fields with black text; in dark mode the palette's own field colour, so that the
    // white text stays readable.
    const bool dark = DarkMode::IsDarkMode();
    for (QLineEdit* field : {m_textbox_UserName, m_textbox_Password}) {
        SetEnabledColor(field, QPalette::Base, dark ? palette().color(QPalette::Base) : QColor(Qt::white));
        SetEnabledColor(field, QPalette::Text, mFailed ? FailedTextColor(dark) : NormalTextColor(dark));
    }
}

void FormLogin::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyFieldBackground();
}

void FormLogin::keyPressEvent(QKeyEvent* event)
{
    // The login button is the window's default button: Return presses it wherever the focus is.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_button_login->isEnabled()) {
        m_button_login->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
