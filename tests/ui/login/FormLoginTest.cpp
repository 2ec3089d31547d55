#include "ui/login/FormLogin.h"

#include "fakeservice/FakeUpdateService.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "platform/CredentialStoreKeychain.h"
#include "services/PingResult.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "settings/SharedPreferences.h"
#include "support/DuringNextCall.h"
#include "support/HeldCalls.h"
#include "support/LoopbackPort.h"
#include "support/MessageOnScreen.h"
#include "support/ProxyEntry.h"
#include "support/QStringPrinter.h"
#include "support/QueuedInput.h"
#include "support/StoppedKeyring.h"
#include "support/TinyProxy.h"
#include "ui/common/FormSupport.h"
#include "ui/common/PictureCanvas.h"
#include "ui/common/ProgramQuit.h"
#include "ui/common/QtMessageDialog.h"
#include "ui/joblist/FormJobList.h"
#include "ui/joblist/JobListFixture.h"
#include "ui/joblist/JobListPanel.h"
#include "ui/joblist/OrderListBox.h"
#include "ui/settings/FormProxySettings.h"
#include "update/UpdaterEngine.h"
#include "update/UpdaterEngineExtension.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Adds the login window and held logins to the job list fixture. FormLogin::Instance supplies a
// new window once the previous one is deleted, which is how the tests get a fresh one for each
// case.
class FormLoginWindow : public JobListFixture {
  protected:
    void TearDown() override
    {
        // A test that ended early may have left a Login waiting at its gate, so the gates are
        // opened before the window and the base fixture go.
        held.OpenAll();
        // topLevelWidgets returns a list of its own, so deleting a window inside the loop does not
        // disturb the iteration.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FormLogin"))
                delete w;
        JobListFixture::TearDown();
    }

    // The next login is held until the test opens the gate.
    std::shared_ptr<FakeGate> HoldNextLogin() { return held.Next(Service(), QStringLiteral("Login")); }
    // Remembers the gates handed out by HoldNextLogin, so that TearDown can open those a test left
    // shut.
    HeldCalls held;

    // A fresh window on the stored preferences, shown.
    FormLogin* Open()
    {
        FormLogin* w = FormLogin::Instance();
        w->show();
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns one. The window is handed back even when it was not exposed in
        // time.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    // Empties the field and then sends one key event per character, so the window sees an edit as
    // a user makes it. With an empty text the field just ends up empty.
    static void Type(QLineEdit* field, const QString& text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }

    static QColor TextColor(QLineEdit* field) { return field->palette().color(QPalette::Text); }

    // The click returns only when the login has ended, well or badly, so callers check the outcome
    // on the next line without waiting. After a successful login the window closes and is deleted
    // later, so w should then be followed through a QPointer only.
    static void LogIn(FormLogin* w, const QString& user, const QString& password)
    {
        Type(w->textbox_UserName(), user);
        Type(w->textbox_Password(), password);
        QTest::mouseClick(w->button_login(), Qt::LeftButton);
    }

    // Looks through the existing windows by object name. Asking FormLogin::Instance instead could
    // bring a new window into being and so spoil the answer.
    bool LoginWindowOpen() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FormLogin") && w->isVisible())
                return true;
        return false;
    }
};

TEST_F(FormLoginWindow, LaidOutAsAFramelessBoxWithoutMenus)
{
    FormLogin* w = Open();
    EXPECT_EQ(w->size(), QSize(300, 331));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "not resizable";
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Vantorel"));
    EXPECT_TRUE(w->findChildren<QMenuBar*>().isEmpty());

    // The version label is given as the logo's corner plus an offset: (17 + 74, 21 + 160) is (91,
    // 181). The logo reaches down to row 190, so the two share ten rows.
    const struct {
        QWidget* control;
        QRect place;
    } controls[] = {
        {w->button_login(), {65, 264, 170, 22}},        {w->textbox_UserName(), {65, 200, 170, 22}},
        {w->textbox_Password(), {65, 230, 170, 22}},    {w->checkbox_savepassword(), {65, 298, 114, 20}},
        {w->button_cancel(), {275, 0, 25, 25}},         {w->canvas_logo(), {17, 21, 266, 170}},
        {w->stVersion(), {17 + 74, 21 + 160, 160, 20}}, {w->cvsSettings(), {211, 296, 24, 24}},
    };
    for (const auto& c : controls)
        EXPECT_EQ(c.control->geometry(), c.place) << c.control->objectName().toStdString();
    // Drawn over the lower part of the logo, and wholly visible.
    EXPECT_TRUE(w->canvas_logo()->geometry().intersects(w->stVersion()->geometry()));
    // The label's centre is (170, 190), still on the logo's last row, so childAt names whichever
    // of the two lies on top.
    EXPECT_EQ(w->childAt(w->stVersion()->geometry().center()), w->stVersion());
    EXPECT_EQ(w->stVersion()->text(), QStringLiteral("2.3.6"));
    EXPECT_EQ(w->button_cancel()->text(), QStringLiteral("X"));
    EXPECT_EQ(w->textbox_Password()->echoMode(), QLineEdit::Password);

    // Tab order among the controls that take the focus.
    w->button_login()->setFocus();
    // The round starts on the login button and ends there again, so four Tabs prove both the order
    // and the wrap from the last control to the first. Each key goes to the control that has the
    // focus at that moment.
    QWidget* expected[] = {w->textbox_UserName(), w->textbox_Password(), w->checkbox_savepassword(),
                           w->button_login()};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    EXPECT_EQ(w->canvas_logo()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w->cvsSettings()->focusPolicy(), Qt::NoFocus);
}

TEST_F(FormLoginWindow, CaptionsComeFromTheTextTableInTheStoredLanguage)
{
    const struct {
        const char* language;
        const char* login;
        const char* save;
    } cases[] = {
        {"en-US", "Login", "save login"},
        {"de-DE", "Anmelden", "Daten speichern"},
        {"pt-PT", "Conectar", "Guardar dados de acesso"},
    };
    ASSERT_TRUE(NobodyLoggedIn());
    for (const auto& c : cases) {
        // Stored before the window is opened, since a window takes its captions from the language
        // it finds then; the delete at the end of the round makes the next language show.
        SharedPreferences().SetLanguageID(QString::fromLatin1(c.language));
        FormLogin* w = Open();
        EXPECT_EQ(w->button_login()->text(), QString::fromUtf8(c.login)) << c.language;
        QCheckBox* box = w->checkbox_savepassword();
        // A caption longer than its place shows shortened, with the whole text as tool tip.
        EXPECT_EQ(box->toolTip().isEmpty() ? box->text() : box->toolTip(), QString::fromUtf8(c.save))
            << c.language;
        // The placeholders are the same in all three languages; only the captions change with the
        // table.
        EXPECT_EQ(w->textbox_UserName()->placeholderText(), QStringLiteral("Name"));
        EXPECT_EQ(w->textbox_Password()->placeholderText(), QStringLiteral("Password"));
        delete w;
    }
}

TEST_F(FormLoginWindow, EmptyFieldsFailWithoutARequest)
{
    const struct {
        const char* user;
        const char* password;
    } cases[] = {{"", ""}, {"bergmann", ""}, {"", "secret"}};
    // One window serves all three cases. Typing "bergmann" or "secret" gives both fields their
    // normal colour back, so the red found after a press comes from that press and not from the
    // case before.
    FormLogin* w = Open();
    for (const auto& c : cases) {
        LogIn(w, QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        EXPECT_EQ(TextColor(w->textbox_UserName()), FormLogin::FailedTextColor(false))
            << c.user << c.password;
        // Both fields turn red even when just one of them is empty.
        EXPECT_EQ(TextColor(w->textbox_Password()), FormLogin::FailedTextColor(false));
    }
    EXPECT_TRUE(Service().Log().isEmpty()) << "an empty field sends nothing";
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(NobodyLoggedIn());
}

TEST_F(FormLoginWindow, WrongCredentialsTurnBothFieldsRedUntilTheNextEdit)
{
    FormLogin* w = Open();
    LogIn(w, "bergmann", "wrong password");
    EXPECT_EQ(Requests("Login").size(), 1);
    // The shade is spelled out here, while other tests ask FormLogin::FailedTextColor for it, so a
    // change inside that function shows up in this test.
    EXPECT_EQ(TextColor(w->textbox_UserName()), QColor(0xAF, 0x18, 0x0F));
    EXPECT_EQ(TextColor(w->textbox_Password()), QColor(0xAF, 0x18, 0x0F));
    EXPECT_EQ(w->textbox_UserName()->text(), QStringLiteral("bergmann")) << "the texts stay as typed";
    EXPECT_EQ(w->textbox_Password()->text(), QStringLiteral("wrong password"));
    EXPECT_TRUE(w->button_login()->isEnabled());
    EXPECT_TRUE(NobodyLoggedIn());
    EXPECT_EQ(FormJobList::Existing(), nullptr) << "the main window stays untouched";
    EXPECT_FALSE(StoredPreferences().contains("UserName")) << "a failed login writes no preference";

    // One character in the password field gives both fields their colour back.
    QTest::keyClick(w->textbox_Password(), Qt::Key_X);
    EXPECT_EQ(TextColor(w->textbox_UserName()), QColor(0, 0, 0));
    EXPECT_EQ(TextColor(w->textbox_Password()), QColor(0, 0, 0));
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

// After a refused login the keyboard waits in the password field with the wrong password
// selected, however the login was started: the password typed again replaces it, and the service
// receives exactly the new one. So too after the message of a login that failed otherwise. Keys
// go to the window, as the keyboard sends them.
class APasswordTypedAgainAfterARefusal : public FormLoginWindow {
  protected:
    // Sends the keys to the native window, so the focus decides which field receives them; keys
    // sent to the field itself would hide a lost focus. toLatin1 limits the text to Latin-1
    // characters.
    static void TypeIntoWindow(QWidget* window, const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(window->windowHandle(), c.toLatin1());
    }
    // Returns the passwords of the logged Login requests in the order they were sent, an empty
    // string for a request without a pwd element.
    QStringList PasswordsSent()
    {
        // Allows a namespace prefix and attributes: from <a:pwd b="c">xyz</a:pwd> the capture is
        // xyz. The text is taken as it stands in the XML, so an escaped character would stay
        // escaped.
        static const QRegularExpression pwd(QStringLiteral("<(?:\\w+:)?pwd[^>]*>([^<]*)</"));
        QStringList sent;
        for (const FakeLogEntry& e : Requests("Login"))
            sent << pwd.match(QString::fromUtf8(e.body)).captured(1);
        return sent;
    }
    // click: the login is started by a click on the button, else by Return in the field.
    void RefusedThenTypedAgain(bool click)
    {
        FormLogin* w = Open();
        w->activateWindow();
        // Keys sent to a window that is not active may reach no field at all, so the helper stops
        // here instead of failing later on an empty text.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << "the login window never became active";
        QTest::mouseClick(w->textbox_UserName(), Qt::LeftButton);
        TypeIntoWindow(w, QStringLiteral("bergmann"));
        QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
        TypeIntoWindow(w, QStringLiteral("wrong-password"));
        if (click)
            QTest::mouseClick(w->button_login(), Qt::LeftButton);
        else
            QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(NobodyLoggedIn()) << "the first login failed";

        // No click, Tab or selection comes before this: the window itself must have put the focus
        // into the password field and selected its text. Without the selection the field would
        // hold the wrong password with the new one attached to it.
        TypeIntoWindow(w, kPassword);
        EXPECT_EQ(w->textbox_Password()->text(), kPassword) << "the new password replaced the wrong one";
        EXPECT_EQ(w->textbox_UserName()->text(), QStringLiteral("bergmann"));
        QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        // Two entries in this order show that the refused login and the repeated one each sent a
        // single request, and that nothing of the first password went into the second.
        EXPECT_EQ(PasswordsSent(), QStringList({QStringLiteral("wrong-password"), kPassword}));
        EXPECT_FALSE(NobodyLoggedIn()) << "the password typed again logged in";
    }
};

TEST_F(APasswordTypedAgainAfterARefusal, ReplacesTheWrongOneAfterReturn)
{
    RefusedThenTypedAgain(false);
}

TEST_F(APasswordTypedAgainAfterARefusal, ReplacesTheWrongOneAfterAClickOnLogin)
{
    RefusedThenTypedAgain(true);
}

TEST_F(APasswordTypedAgainAfterARefusal, ReplacesTheOneTypedBeforeAFailureMessage)
{
    // The 503 answers the first Login only, so the service never judges "wrong-password" here; the
    // second login reaches it and succeeds.
    FakeInjection error = FakeInjection::HttpError(503);
    error.action = "Login";
    error.times = 1;
    Service().Inject(error);
    RefusedThenTypedAgain(false);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QLatin1String("HTTP status 503")))
        << dialogs.shown[0].text.toStdString();
}

// A message that the update feed's fetch opens by itself over the login window is the user's
// until the user has closed it: the login that ends meanwhile, and its window with it, leave it
// on the screen.
TEST_F(FormLoginWindow, AFeedMessageOverTheLoginOutlivesTheLoginWindow)
{
    const QString text =
        QStringLiteral("An error occurred in retrieving update information. Please try again later.");
    // The recording dialog opens nothing on the screen, so the real one takes its place: this test
    // needs an actual box that could be lost together with a window.
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    FakeInjection feed = FakeInjection::Malformed();
    feed.page = QString::fromLatin1(FakeUpdateService::FeedPage);
    feed.times = 1;
    Service().Inject(feed);

    FormLogin* w = Open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << "the login window never became active";
    // Becomes null when the window is deleted, whereas w would be left dangling after the login.
    const QPointer<FormLogin> login(w);
    UpdaterEngine::Init(UpdaterEngineExtension::UpdateURL(), QStringLiteral("Vantorel"));
    UpdaterEngine::SearchUpdate(false);
    // The feed is fetched while the event loop turns, so the test waits for the box instead of
    // expecting it right after SearchUpdate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vt::test::MessageOnScreen(text) != nullptr; }, 60000))
        << "the feed's message never opened (the fetch hung)";
    const QPointer<QMessageBox> box = vt::test::MessageOnScreen(text);

    LogIn(w, "bergmann", kPassword);
    ASSERT_FALSE(NobodyLoggedIn());
    // The closed login window is deleted through a posted event. Delivering that event now makes
    // the deletion happen before the box is checked, so a box that depended on the window would be
    // gone by then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(login.isNull()) << "the login window is gone";
    ASSERT_NO_FATAL_FAILURE(vt::test::ExpectShownUntilOk(box, text));
    MessageDialog::SetInstance(&dialogs);
}

// A login that never reached the service is no wrong password: the connection message of the
// start-up check, the fields as they were, nobody logged in.
TEST_F(FormLoginWindow, ALoginThatNeverReachedTheServiceSaysSoAndLeavesTheFields)
{
    // One proxy that asks for credentials serves its case below. Where it is not installed or does
    // not start, proxies is false and the loop leaves that case out.
    vt::test::TinyProxy asking;
    const bool proxies = vt::test::TinyProxy::Installed() && asking.Start("proxyuser", "Pr0xyPa55");
    const struct {
        const char* what;
        std::function<bool()> arrange; // false: cannot be arranged here
        const char* says;
        bool serviceAsked;
    } cases[] = {
        {"the proxy is down",
         [] {
             // Nothing listens on the free port, so the connection to the proxy fails. The
             // expected words stop at the colon after the address because the port differs from
             // run to run.
             vt::test::UseProxy(vt::test::FreeLoopbackPort());
             return true;
         },
         "Error: the proxy '127.0.0.1:", false},
        {"the proxy wants credentials",
         [&] {
             vt::test::UseProxy(asking.Port());
             return proxies;
         },
         "Error: Proxy Authentication Required", false},
        {"the service answers an HTTP error",
         [&] {
             FakeInjection error = FakeInjection::HttpError(503);
             error.action = "Login";
             error.times = 1;
             Service().Inject(error);
             return true;
         },
         "HTTP status 503", true},
        {"the login goes through, the customer lookup answers an HTTP error",
         [&] {
             // Login itself is answered normally and the request after it fails, so the log holds
             // a Login although nobody ends up logged in.
             FakeInjection error = FakeInjection::HttpError(503);
             error.action = "GetCustomerByUserID";
             error.times = 1;
             Service().Inject(error);
             return true;
         },
         "HTTP status 503", true},
        {"the service's certificate is not trusted",
         [] {
             // Without this variable the test service's certificate has no known issuer. The
             // connection then fails during the TLS handshake, before a request is sent, hence
             // serviceAsked is false.
             qunsetenv("VANTOREL_CA_FILE");
             return true;
         },
         "is not trusted", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a proxy and with the test certificate known, because the case
        // before may have changed either one.
        WebServices::GetProxySettingsList().clear();
        qputenv("VANTOREL_CA_FILE", local->CaFile().toUtf8());
        if (!c.arrange())
            continue;
        dialogs.shown.clear();
        Service().ClearLog();
        FormLogin* w = Open();
        LogIn(w, "bergmann", kPassword);
        EXPECT_TRUE(NobodyLoggedIn());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(TextColor(w->textbox_UserName()), FormLogin::NormalTextColor(false)) << "not blamed";
        EXPECT_EQ(TextColor(w->textbox_Password()), FormLogin::NormalTextColor(false));
        EXPECT_EQ(w->textbox_UserName()->text(), QStringLiteral("bergmann"));
        EXPECT_EQ(w->textbox_Password()->text(), kPassword);
        EXPECT_TRUE(w->button_login()->isEnabled());
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].text.contains(QLatin1String(c.says)))
            << dialogs.shown[0].text.toStdString();
        EXPECT_FALSE(dialogs.shown[0].text.contains(kPassword));
        // Compares what the log says with the table: a failure on the way to the service must
        // leave no Login there, a failure told by the service must leave one.
        EXPECT_EQ(!Requests("Login").isEmpty(), c.serviceAsked);
        delete w;
    }
    // The proxy list and the environment variable belong to the whole process and would otherwise
    // reach into the tests that run after this one.
    WebServices::GetProxySettingsList().clear();
    qputenv("VANTOREL_CA_FILE", local->CaFile().toUtf8());
}

// A fault of Login itself (with HTTP 200 or 500) is the service's error, told with its words:
// the name and password are not blamed. Only the service's own "no" turns the fields red.
TEST_F(FormLoginWindow, ALoginAnsweredWithAFaultIsTheServicesErrorNotAWrongPassword)
{
    // The messages are compared word for word below, so the language has to be fixed first.
    SharedPreferences().SetLanguageID(QStringLiteral("en-US"));
    const struct {
        const char* what;
        int status; // of the fault; 0: no fault, the service's answer
        const char* password;
        const char* says; // empty: no message, red fields
    } answers[] = {
        {"a fault with HTTP 500", 500, "secret",
         "Error: the service at '127.0.0.1' answered with an error: Server was unable to process request.\n"
         "You are not logged in. Please try again."},
        {"a fault with HTTP 200", 200, "secret",
         "Error: the service at '127.0.0.1' answered with an error: Server was unable to process request.\n"
         "You are not logged in. Please try again."},
        {"the service's no", 0, "wrong password", ""},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        // With status 0 nothing is injected, and the fake service judges the password itself.
        if (a.status) {
            // The same fault comes once with HTTP 500 and once with HTTP 200. In the second case
            // the status looks like success, so the fault can be recognised from the body alone.
            FakeInjection fault = FakeInjection::Fault(
                QStringLiteral("Server was unable to process request."), "soap:Server", "soap", a.status);
            fault.action = "Login";
            fault.times = 1;
            Service().Inject(fault);
        }
        dialogs.shown.clear();
        FormLogin* w = Open();
        LogIn(w, "bergmann", QString::fromUtf8(a.password));
        // An empty text in the table marks the one real refusal: red fields and no message. The
        // two faults expect the opposite, one message and fields in their normal colour.
        const bool refused = QByteArray(a.says).isEmpty();
        EXPECT_EQ(TextColor(w->textbox_UserName()),
                  refused ? FormLogin::FailedTextColor(false) : FormLogin::NormalTextColor(false));
        EXPECT_EQ(TextColor(w->textbox_Password()),
                  refused ? FormLogin::FailedTextColor(false) : FormLogin::NormalTextColor(false));
        EXPECT_TRUE(NobodyLoggedIn());
        if (refused) {
            EXPECT_TRUE(dialogs.shown.isEmpty());
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(a.says));
            EXPECT_EQ(dialogs.shown[0].icon, MessageBoxRequest::Icon::Warning);
        }
        delete w;
    }
}

// The service took the name and password, and the customer lookup after it failed: whatever its
// answer, the fields are not blamed. The message names the failure as the connection check does,
// the fields stay as typed, and nobody is logged in.
TEST_F(FormLoginWindow, ACustomerLookupThatFailsAfterTheLoginSaysSoAndLeavesTheFields)
{
    SharedPreferences().SetLanguageID(QStringLiteral("en-US"));
    // Takes the answer by value, so it can fill in the action and the count without changing the
    // caller's object; the page below stays usable as it was. The count of 1 keeps an injected
    // answer from reaching the next case.
    const auto answers = [this](const char* action, FakeInjection answer) {
        answer.action = QLatin1String(action);
        answer.times = 1;
        Service().Inject(answer);
    };
    // A web page in place of a SOAP answer, as a gateway may send it: the request succeeds over
    // HTTP, but the body cannot be read as the expected reply.
    FakeInjection page = FakeInjection::Raw("<html><body>Service Unavailable</body></html>");
    page.contentType = QStringLiteral("text/html");
    // Declared outside the table because one case fills them in its arrange step, and both must
    // live on through the login that follows it.
    std::shared_ptr<FakeGate> login;
    std::unique_ptr<DuringNextCall> proxyGoesDown;
    const QString fault = QStringLiteral(
        "Error: the service at '127.0.0.1' answered with an error: Server was unable to process request.");
    const QString unread =
        QStringLiteral("Error: the answer of '127.0.0.1' could not be read. Please try again "
                       "later; if it happens again, please contact your network administrator.");
    const QString gateway = QStringLiteral("Error: '127.0.0.1' answered with an error (HTTP status 503).");
    const QString broken =
        QStringLiteral("Error: the connection to '127.0.0.1' broke off before its answer came.");
    const struct {
        const char* what;
        std::function<void()> arrange;
        QString cause; // the words that name it (the proxy's port aside)
    } cases[] = {
        {"the own customer: HTTP 500 with a fault",
         [&] {
             answers("GetCustomerByUserID", FakeInjection::Fault("Server was unable to process request.",
                                                                 "soap:Server", "soap", 500));
         },
         fault},
        {"the own customer: HTTP 200 with a fault",
         [&] {
             answers("GetCustomerByUserID", FakeInjection::Fault("Server was unable to process request.",
                                                                 "soap:Server", "soap", 200));
         },
         fault},
        {"the own customer: a page that is not SOAP", [&] { answers("GetCustomerByUserID", page); }, unread},
        {"the own customer: HTTP 503", [&] { answers("GetCustomerByUserID", FakeInjection::HttpError(503)); },
         gateway},
        {"the own customer: a dropped connection",
         [&] { answers("GetCustomerByUserID", FakeInjection::Drop()); }, broken},
        {"the own customer: the proxy goes down once the login has been sent",
         [&] {
             // The Login is held first. While it waits, the proxy setting is switched to a dead
             // port and then the gate opens, so the Login completes over the connection it already
             // has and the customer lookup is the first call to meet the proxy.
             login = HoldNextLogin();
             proxyGoesDown = std::make_unique<DuringNextCall>([&] {
                 vt::test::UseProxy(vt::test::FreeLoopbackPort());
                 login->Open();
             });
         },
         QStringLiteral("Error: the proxy '127.0.0.1:")},
        {"the customer list: HTTP 503",
         [&] { answers("GetCustomersByCustomerID", FakeInjection::HttpError(503)); }, gateway},
        {"the customer list: HTTP 500 with a fault",
         [&] {
             answers("GetCustomersByCustomerID", FakeInjection::Fault("Server was unable to process request.",
                                                                      "soap:Server", "soap", 500));
         },
         fault},
        {"the customer list: a dropped connection",
         [&] { answers("GetCustomersByCustomerID", FakeInjection::Drop()); }, broken},
    };
    const QString notLoggedIn = QStringLiteral(
        "The customers of your login could not be loaded, so you are not logged in. Please try again.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WebServices::GetProxySettingsList().clear();
        c.arrange();
        dialogs.shown.clear();
        Service().ClearLog();
        FormLogin* w = Open();
        LogIn(w, "bergmann", kPassword);
        EXPECT_EQ(Requests("Login").size(), 1);
        // A reply in the log shows that Login was answered, so the failure checked below belongs
        // to the lookup and not to the login itself.
        ASSERT_FALSE(Requests("Login").constFirst().reply.isEmpty()) << "the service took the login";
        EXPECT_TRUE(NobodyLoggedIn());
        EXPECT_EQ(FormJobList::Existing(), nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(TextColor(w->textbox_UserName()), FormLogin::NormalTextColor(false)) << "not blamed";
        EXPECT_EQ(TextColor(w->textbox_Password()), FormLogin::NormalTextColor(false));
        EXPECT_EQ(w->textbox_UserName()->text(), QStringLiteral("bergmann"));
        EXPECT_EQ(w->textbox_Password()->text(), kPassword);
        EXPECT_TRUE(w->button_login()->isEnabled());
        EXPECT_FALSE(StoredPreferences().contains("UserName")) << "a failed login writes no preference";
        ASSERT_EQ(dialogs.shown.size(), 1) << "the failure is said";
        const QString text = dialogs.shown[0].text;
        // The message has two parts, the cause and, on a line of its own, what it means for the
        // user. Start and end are checked separately because the proxy case has its changing port
        // in between.
        EXPECT_TRUE(text.startsWith(c.cause)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("\n" + notLoggedIn)) << text.toStdString();
        // The general wording for an unreachable service must not stand in for the specific cause.
        EXPECT_FALSE(text.contains(QLatin1String("could not be reached (libcurl")));
        EXPECT_EQ(dialogs.shown[0].icon, MessageBoxRequest::Icon::Warning);
        EXPECT_FALSE(text.contains(kPassword));
        delete w;
    }
    WebServices::GetProxySettingsList().clear();

    // The same in German.
    SharedPreferences().SetLanguageID(QStringLiteral("de-DE"));
    // One cause is enough here, as the German text is compared whole and so covers both parts of
    // the message.
    answers("GetCustomersByCustomerID", FakeInjection::HttpError(503));
    dialogs.shown.clear();
    FormLogin* w = Open();
    LogIn(w, "bergmann", kPassword);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\n"
                             "Die Kunden Ihrer Anmeldung konnten nicht geladen werden, daher sind Sie nicht "
                             "angemeldet. Bitte versuchen Sie es erneut."));
    delete w;
}

// A pasted control character could never be sent, and a line end or tab (a password copied
// with its line end from a text file) would be sent unseen: one-line fields drop them, and the
// login goes through with what they show, without a word about the network.
TEST_F(FormLoginWindow, PastedControlCharactersAndLineEndsAreDroppedAndTheLoginGoesThrough)
{
    FormLogin* w = Open();
    QApplication::setActiveWindow(w);
    // The unwanted characters stand in the middle as well as at the end: "berg", 0x01, "mann",
    // 0x1F and a tab must become "bergmann", with the pieces joined and no blank put between them.
    // 0xFFFF stands for the characters above the control range that XML does not allow either.
    const struct {
        QLineEdit* field;
        QString pasted;
        QString shown;
    } cases[] = {
        {w->textbox_UserName(), QStringLiteral("berg\x01mann\x1f\t"), QStringLiteral("bergmann")},
        {w->textbox_Password(),
         kPassword.left(2) + QChar(0x0B) + kPassword.mid(2) + QChar(0xFFFF) + QStringLiteral("\r\n"),
         kPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        c.field->clear();
        QGuiApplication::clipboard()->setText(c.pasted);
        c.field->setFocus();
        // Pastes with the keyboard shortcut, so the text takes the way of a user's paste; setText
        // would not show what the field does with pasted input.
        QTest::keyClick(c.field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.field->text(), c.shown);
    }
    QTest::mouseClick(w->button_login(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.value(0).text.toStdString();
    EXPECT_FALSE(NobodyLoggedIn());
    EXPECT_EQ(Requests("Login").size(), 1);
}

// Without a credential store "save login" keeps the name; that the password could not be kept
// is said once, at the login, and the password is written nowhere else.
TEST_F(FormLoginWindow, APasswordTheStoreCannotKeepIsSaidOnceAndWrittenNowhere)
{
    store.available = false;
    FormLogin* w = Open();
    // The point lies at the left edge, halfway down the 20 pixel high control, where the box
    // itself is drawn.
    QTest::mouseClick(w->checkbox_savepassword(), Qt::LeftButton, {}, QPoint(6, 10));
    ASSERT_TRUE(w->checkbox_savepassword()->isChecked());
    LogIn(w, "bergmann", kPassword);
    ASSERT_FALSE(NobodyLoggedIn());
    EXPECT_FALSE(LoginWindowOpen());
    ASSERT_EQ(dialogs.shown.size(), 1);
    // Compared through the text's key, so the check holds in whichever language is set.
    EXPECT_EQ(dialogs.shown[0].text, FormSupport::DisplayText(QStringLiteral("MessageBox_PasswordNotKept")));
    EXPECT_EQ(StoredPreferences().value("UserName").toString(), QStringLiteral("bergmann"));
    // Reads every file under the test's home directory, hidden ones included, and looks for the
    // password's bytes. This also finds a copy written to a file nobody thought of.
    for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(kPassword.toUtf8())) << file.fileName().toStdString();
    }
}

TEST_F(FormLoginWindow, InDarkModeAFailedLoginIsLightRedAndTheResetWhite)
{
    // The palette belongs to the whole application, so the original is kept and set again at the
    // end; otherwise later tests would run in dark colours.
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(45, 45, 45));
    QApplication::setPalette(dark);
    FormLogin* w = Open();
    // Empty fields are the shortest way to a failed login, as they need no answer from the
    // service.
    LogIn(w, "", "");
    EXPECT_EQ(TextColor(w->textbox_UserName()), QColor(0xFC, 0x51, 0x53));
    EXPECT_EQ(TextColor(w->textbox_Password()), QColor(0xFC, 0x51, 0x53));
    // A key in the name field resets both colours, just as a key in the password field does in
    // light mode.
    QTest::keyClick(w->textbox_UserName(), Qt::Key_A);
    EXPECT_EQ(TextColor(w->textbox_UserName()), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(TextColor(w->textbox_Password()), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_NE(w->textbox_UserName()->palette().color(QPalette::Base), QColor(Qt::white))
        << "white text needs a dark field";
    EXPECT_EQ(w->button_cancel()->palette().color(QPalette::WindowText), QColor(0, 0, 0))
        << "the close mark is black in both modes";
    QApplication::setPalette(original);
}

TEST_F(FormLoginWindow, ReturnInAFieldLogsInAndBringsUpTheMainWindow)
{
    FormLogin* w = Open();
    // Set up before the login, since w may no longer be used once the window has closed itself.
    QPointer<FormLogin> watch(w);
    Type(w->textbox_UserName(), "bergmann");
    Type(w->textbox_Password(), kPassword);
    QTest::keyClick(w->textbox_Password(), Qt::Key_Return);

    ASSERT_FALSE(NobodyLoggedIn());
    EXPECT_EQ(Globals::Customers()->BaseCustomer()->UID()->Text(), QStringLiteral("bergmann"));
    FormJobList* main = FormJobList::Existing();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_GT(main->JobListPanel1()->OrderListBox1()->RowCount(), 0);
    EXPECT_FALSE(LoginWindowOpen()) << "the login window closed";
    // Closing hides the window at once, but the deletion waits for a posted event, which is
    // delivered here so that the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "and is gone for good";
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(FormLoginWindow, ASecondPressWhileTheLoginRunsStartsNoSecondLogin)
{
    const auto gate = HoldNextLogin();
    FormLogin* w = Open();
    Type(w->textbox_UserName(), "bergmann");
    // A wrong password on purpose: the window stays open after the login, so the test can see the
    // button become usable again.
    Type(w->textbox_Password(), "wrong");
    bool disabledDuringCall = false;
    // Runs while the Login waits at its gate. It tries the button and Return directly, then opens
    // the gate; without that last step the click below would never come back.
    DuringNextCall again([&] {
        disabledDuringCall = !w->button_login()->isEnabled();
        QTest::mouseClick(w->button_login(), Qt::LeftButton);
        QTest::keyClick(w->textbox_Password(), Qt::Key_Return);
        gate->Open();
    });
    QTest::mouseClick(w->button_login(), Qt::LeftButton);
    // If the callback never ran, no second press was made, and the single request counted below
    // would prove nothing.
    ASSERT_TRUE(again.RanDuringCall());
    EXPECT_TRUE(disabledDuringCall);
    EXPECT_EQ(Requests("Login").size(), 1);
    EXPECT_TRUE(w->button_login()->isEnabled()) << "usable again after the failed login";
    EXPECT_FALSE(w->LoginRunning());
}

TEST_F(FormLoginWindow, ASecondEnterOrClickDuringASuccessfulLoginMakesOneLogin)
{
    const auto gate = HoldNextLogin();
    FormLogin* w = Open();
    QApplication::setActiveWindow(w);
    Type(w->textbox_UserName(), "bergmann");
    Type(w->textbox_Password(), kPassword);
    w->textbox_Password()->setFocus();
    // Here the second Return and click are queued instead of delivered on the spot, so they arrive
    // through the event loop that turns while the login waits, as a user's hasty input does.
    DuringNextCall again([w, gate] {
        vt::test::QueueKey(w->textbox_Password(), Qt::Key_Return);
        vt::test::QueueClick(w->button_login());
        // From the wait's next turn: the input queued above has met the wait by then.
        QTimer::singleShot(0, [gate] { gate->Open(); });
    });
    QTest::keyClick(w->textbox_Password(), Qt::Key_Return);
    ASSERT_TRUE(again.RanDuringCall());
    // Input still in the queue is delivered now, because a Return or click that arrives after the
    // successful login must not start another one either.
    vt::test::DeliverQueuedInput();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return FormJobList::Existing() != nullptr && !LoginWindowOpen(); }, 60000))
        << "the login never ended (hung)";

    ASSERT_NE(FormJobList::Existing(), nullptr);
    EXPECT_FALSE(LoginWindowOpen());
    // A second login that got only part of the way would show in one of these three counts, so
    // each request of a login is counted by itself.
    for (const char* action : {"Login", "GetCustomerByUserID", "GetCustomersByCustomerID"})
        EXPECT_EQ(Requests(action).size(), 1) << action;
}

TEST_F(FormLoginWindow, AWindowThatGoesWhileItsLoginWaitsIsNotTouchedAgain)
{
    const auto gate = HoldNextLogin();
    FormLogin* w = Open();
    Type(w->textbox_UserName(), "bergmann");
    Type(w->textbox_Password(), kPassword);
    QPointer<FormLogin> watch(w);
    // Deletes the window in the middle of its own login and then lets the service answer. The code
    // that continues after the wait runs without its window and must not reach into it. The lambda
    // holds the QPointer, so the deletion is seen outside as well.
    DuringNextCall gone([watch, gate] {
        delete watch.data();
        gate->Open();
    });
    QTest::mouseClick(w->button_login(), Qt::LeftButton);
    ASSERT_TRUE(gone.RanDuringCall());
    EXPECT_TRUE(watch.isNull());
    // The login belongs to the program and not to the window: the customers are loaded although
    // the window that asked for them is gone.
    EXPECT_NE(Globals::Customers()->BaseCustomer(), nullptr) << "the login itself went through";
    FormLogin* again = Open();
    // The running state must go with the deleted window; a leftover would keep the new one from
    // logging in.
    EXPECT_FALSE(again->LoginRunning());
}

TEST_F(FormLoginWindow, CloseMarkQuitsWhereverTheButtonIsReleased)
{
    QList<int> quits;
    // The handler takes the place of the program's end and records the exit code, so the test can
    // count the quits and go on.
    ProgramQuit::SetHandler([&](int code) { quits << code; });
    FormLogin* w = Open();
    // The mark is 25 by 25 at (275, 0), so (12, 12) is its middle. The release at (-200, 150)
    // falls on (75, 150) of the window, which is over the logo.
    QTest::mousePress(w->button_cancel(), Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(quits.isEmpty()) << "the press alone does not quit";
    // Released far outside the mark: the press was claimed, so the release comes back.
    QTest::mouseRelease(w->button_cancel(), Qt::LeftButton, {}, QPoint(-200, 150));
    // The handler refers to the local list, so it is taken out before that list ends.
    ProgramQuit::SetHandler({});
    EXPECT_EQ(quits, QList<int>({0}));
}

TEST_F(FormLoginWindow, SettingsIconOpensTheProxyWindowModally)
{
    FormLogin* w = Open();
    bool sawModal = false;
    // The press below blocks for as long as the settings window is open, so the look at it and its
    // closing have to be scheduled beforehand. Whatever modal window is found gets closed, even a
    // wrong one; the test then fails on sawModal instead of hanging.
    QTimer::singleShot(100, w, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        sawModal = qobject_cast<FormProxySettings*>(modal) != nullptr;
        if (modal)
            modal->close();
    });
    QTest::mousePress(w->cvsSettings(), Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(sawModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the press returned once the window closed";
}

// Runs the login window against the system's credential store. Where no such store answers, the
// tests are skipped, so a machine without a keyring reports no failure.
class FormLoginCredentials : public FormLoginWindow {
  protected:
    void SetUp() override
    {
        FormLoginWindow::SetUp();
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session, so no Secret Service";
        // Writing a probe entry is the test for a working store: a D-Bus session alone does not
        // mean that a keyring answers. The entry is removed again straight away.
        if (!keyring.Write(QStringLiteral("vantorel-probe"), "probe", "probe"))
            GTEST_SKIP() << "no credential store answers";
        keyring.Remove(QStringLiteral("vantorel-probe"), "probe");
        // The real store from here on: what the login keeps must land in the keyring.
        CredentialStore::SetInstance(&keyring);
        // Drops the preferences object made so far, so that the next use builds one that works
        // with the store just set.
        SetSharedPreferences(nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp, when the keyring was never made the current
        // store. The password is cleared only if it was, and before the store is detached, because
        // a keyring entry would outlive the test run.
        if (CredentialStore* current = &CredentialStore::Instance(); current == &keyring) {
            SharedPreferences().SetUserPassword(QString());
            CredentialStore::SetInstance(nullptr);
        }
        FormLoginWindow::TearDown();
    }

    // A second start of the program: a fresh preferences store read from the file.
    FormLogin* Restart()
    {
        // The old window has to go first, or Open could hand back the one that still shows the
        // previous contents.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FormLogin"))
                delete w;
        SetSharedPreferences(nullptr);
        return Open();
    }

    CredentialStoreKeychain keyring{4000};
};

// One test for the three paths: the keyring entry is shared by every process of this
// program, so the paths must not run side by side.
TEST_F(FormLoginCredentials, KeptOnlyWhileTheBoxIsOn)
{
    // Box off (the default): a successful login leaves nothing stored.
    SharedPreferences().SetUserName("someone");
    // Leftovers put there on purpose: a login with the box off must clear what an earlier one
    // kept, not merely add nothing of its own.
    SharedPreferences().SetUserPassword("old-secret");
    FormLogin* w = Restart();
    ASSERT_FALSE(w->checkbox_savepassword()->isChecked());
    EXPECT_TRUE(w->textbox_UserName()->text().isEmpty()) << "with the box off nothing is filled in";
    EXPECT_TRUE(w->textbox_Password()->text().isEmpty());
    LogIn(w, "harbor", kPassword);
    ASSERT_FALSE(NobodyLoggedIn());
    EXPECT_EQ(StoredPreferences().value("UserName").toString(), QString());
    // The preferences are loaded anew before the password is read, so the empty answer comes from
    // the store and not from a value held in memory.
    SetSharedPreferences(nullptr);
    EXPECT_EQ(SharedPreferences().UserPassword(), QString());

    // Box on: the login keeps both, the password in the keyring only, and the next start
    // fills them in and waits for the button.
    w = Restart();
    QTest::mouseClick(w->checkbox_savepassword(), Qt::LeftButton, {}, QPoint(6, 10));
    ASSERT_TRUE(w->checkbox_savepassword()->isChecked());
    EXPECT_EQ(StoredPreferences().value("SaveLoginCredentials").toString(), QStringLiteral("true"))
        << "the box writes itself at once";
    LogIn(w, "bergmann", kPassword);
    EXPECT_EQ(StoredPreferences().value("UserName").toString(), QStringLiteral("bergmann"));
    // The file may hold the name but never the password, which belongs in the keyring.
    EXPECT_FALSE(FileBytes().contains(kPassword.toUtf8())) << "no password in the file";
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "a kept password needs no word";
    w = Restart();
    EXPECT_TRUE(w->checkbox_savepassword()->isChecked());
    EXPECT_EQ(w->textbox_UserName()->text(), QStringLiteral("bergmann"));
    EXPECT_EQ(w->textbox_Password()->text(), kPassword) << "read back from the keyring";
    // Filled fields must not start a login by themselves; the window stays and waits for the user.
    EXPECT_TRUE(w->isVisible()) << "stored credentials only fill the fields";

    // Unticking deletes them at once; quitting then leaves the next start empty.
    QTest::mouseClick(w->checkbox_savepassword(), Qt::LeftButton, {}, QPoint(6, 10));
    EXPECT_FALSE(w->checkbox_savepassword()->isChecked());
    EXPECT_EQ(StoredPreferences().value("UserName").toString(), QString());
    // Again a fresh object, so that the check asks the keyring itself whether the entry is gone.
    SetSharedPreferences(nullptr);
    EXPECT_EQ(SharedPreferences().UserPassword(), QString()) << "gone from the keyring";
    w = Restart();
    EXPECT_FALSE(w->checkbox_savepassword()->isChecked());
    EXPECT_TRUE(w->textbox_UserName()->text().isEmpty());
    EXPECT_TRUE(w->textbox_Password()->text().isEmpty());
}

// The real store that cannot keep the password (it does not answer): said once, at the login,
// and the password is written nowhere else.
TEST_F(FormLoginCredentials, APasswordTheRealStoreCannotKeepIsSaidOnceAndWrittenNowhere)
{
    // Stopping the keyring would hit every program of the session that uses it, so this runs only
    // where the keyring is a throw-away one.
    if (!StoppedKeyring::Allowed())
        GTEST_SKIP() << "only in scripts/test's session, with its throw-away keyring";
    FormLogin* w = Restart();
    QTest::mouseClick(w->checkbox_savepassword(), Qt::LeftButton, {}, QPoint(6, 10));
    ASSERT_TRUE(w->checkbox_savepassword()->isChecked());
    // Stopped only now, since the restart and the tick on the box come before it and may need a
    // store that answers.
    StoppedKeyring stopped;
    ASSERT_TRUE(stopped.Stopped());
    LogIn(w, "bergmann", kPassword);
    // Resumed right after the login and before the first check that can end the test, so TearDown
    // finds a store that answers when it clears the password.
    stopped.Resume();
    ASSERT_FALSE(NobodyLoggedIn());
    // Makes sure the message below comes from a store that did not answer, and not from some other
    // failure to write.
    EXPECT_TRUE(keyring.Unavailable()) << "the store did not answer";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, FormSupport::DisplayText(QStringLiteral("MessageBox_PasswordNotKept")));
    EXPECT_EQ(StoredPreferences().value("UserName").toString(), QStringLiteral("bergmann"));
    for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(kPassword.toUtf8())) << file.fileName().toStdString();
    }
}

} // namespace
