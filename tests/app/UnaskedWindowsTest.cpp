#include "AppFixture.h"

#include "app/App.h"
#include "fakeservice/FakeUpdateService.h"
#include "platform/InstallerLauncher.h"
#include "settings/SharedPreferences.h"
#include "support/DrivenClock.h"
#include "support/LoopbackPort.h"
#include "support/MessageOnScreen.h"
#include "support/QueuedInput.h"
#include "support/UnaskedWindowCheck.h"
#include "support/UserSteps.h"
#include "ui/common/PictureCanvas.h"
#include "ui/common/QtMessageDialog.h"
#include "ui/common/UnaskedWindow.h"
#include "ui/joblist/FormJobList.h"
#include "ui/joblist/JobListPanel.h"
#include "ui/login/FormLogin.h"
#include "ui/settings/FormProxySettings.h"
#include "ui/update/FormForceUpdate.h"
#include "ui/update/UpdateOfferHold.h"
#include "ui/update/UpdateWindow.h"
#include "update/UpdaterEngine.h"
#include "update/UpdaterEngineExtension.h"

#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest-spi.h>
#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// A window that the program opens by itself (an update offer from a check that the user did not
// start, the forced-update window, a message at the end of a background task) never takes the
// keys that the user types for another window: typed on, they reach the window the user types
// in, and Return never presses the new window's default button (Install Update).
namespace {

constexpr int kHangMs = 60000;

using vt::test::UserSteps;

void Key(Qt::Key key, char text = 0)
{
    vt::test::KeyboardKey(key, text);
}

void Type(const QString& text)
{
    vt::test::KeyboardType(text);
}

// Runs the step as the program runs its own work (its start, the end of a background task): from
// a queued call, not from the user's input; returns once the step has returned.
void ByTheProgram(const std::function<void()>& step)
{
    bool done = false;
    QTimer::singleShot(0, QCoreApplication::instance(), [&] {
        step();
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kHangMs)) << "the program's step hung";
}

// The window system activates the window now, as the window manager does for its switcher.
void WindowManagerActivates(QWidget* window)
{
    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle(), Qt::ActiveWindowFocusReason);
}

QMessageBox* AnyMessage()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

FormProxySettings* ProxyWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* proxy = qobject_cast<FormProxySettings*>(w); proxy && proxy->isVisible())
            return proxy;
    return nullptr;
}

QWidget* Offer()
{
    UpdateWindow* w = UpdateWindow::Existing();
    return w && w->isVisible() ? w : nullptr;
}

class UnaskedWindows : public AppFixture {
  protected:
    // The program offers version 2.4.0 by itself, as the start-up's checks do; the installer's
    // checksum is the one given, the right one by default.
    void OfferByItself(const QString& checksum = FakeUpdateService::InstallerMd5())
    {
        ByTheProgram([&] {
            UpdateWindow::OfferUnasked({{"2.4.0", local->BaseUrl() + "releasenotes/2.4.0.html",
                                         local->BaseUrl() + "downloads/Vantorel-2.4.0-setup.exe",
                                         FakeUpdateService::Installer().size(), checksum},
                                        "Vantorel"});
        });
    }
    void SetUp() override
    {
        AppFixture::SetUp();
        CloseAll();
        local->Service().ClearLog();
    }
    void TearDown() override
    {
        if (gate)
            gate->Open();
        MessageDialog::SetInstance(&dialogs);
        CloseAll();
        local->WithData([](FakeData& d) {
            d.currentVersion = FakeData().currentVersion;
            d.minVersion = FakeData().minVersion;
        });
        AppFixture::TearDown();
    }

    static void CloseAll()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<FormLogin*>(w) || qobject_cast<UpdateWindow*>(w) ||
                qobject_cast<FormForceUpdate*>(w) || qobject_cast<QMessageBox*>(w))
                windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
    }

    // The feed's answer waits at the gate until the test opens it.
    void HoldTheFeed(FakeInjection answer = {})
    {
        gate = std::make_shared<FakeGate>();
        answer.gate = gate;
        answer.page = QString::fromLatin1(FakeUpdateService::FeedPage);
        answer.times = 1;
        local->Service().Inject(answer);
    }

    // The start as the program makes it; then the login typed as soon as the window takes keys.
    FormJobList* StartAndLogIn()
    {
        ByTheProgram(&App::Event_Open);
        FormLogin* login = FormLogin::Instance();
        EXPECT_TRUE(QTest::qWaitForWindowActive(login)) << "the login window never took the keyboard";
        Type(QStringLiteral("bergmann"));
        Key(Qt::Key_Tab);
        Type(QStringLiteral("demo"));
        Key(Qt::Key_Return);
        FormJobList* main = FormJobList::Existing();
        if (!main) {
            ADD_FAILURE() << "the keys typed for the login did not log in";
            return nullptr;
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(main)) << "the main window never took the keyboard";
        return main;
    }

    QStringList Searches() const
    {
        QStringList sent;
        for (const FakeLogEntry& e : local->Service().Log())
            if (e.action == QLatin1String("GetOrdersBySearchStringCustomerID")) {
                const qsizetype start = e.body.indexOf('>', e.body.indexOf("<searchString")) + 1;
                sent << QString::fromUtf8(e.body.mid(start, e.body.indexOf("</searchString") - start));
            }
        return sent;
    }
    int InstallerRequests() const
    {
        int n = 0;
        for (const FakeLogEntry& e : local->Service().Log())
            n += e.path == QLatin1String(FakeUpdateService::InstallerPath);
        return n;
    }

    // The user clicks the gear on the login: the proxy window opens, and the steps run inside its
    // loop until the last has acted.
    static void FromTheProxyWindow(FormLogin* login, const UserSteps& user)
    {
        // The press opens the proxy window, whose loop reads the release.
        vt::test::QueueClick(login->cvsSettings());
        EXPECT_TRUE(QTest::qWaitFor([&] { return user.Missing().empty(); }, 2 * kHangMs));
        EXPECT_EQ(user.Missing(), "") << "that step never came";
    }
    // The last step: the offer and the proxy window close.
    static void CloseTheOfferAndTheProxyWindow(FormProxySettings* proxy)
    {
        if (QWidget* offer = Offer())
            offer->close();
        if (proxy)
            QTest::mouseClick(proxy->btnClose(), Qt::LeftButton);
    }

    std::shared_ptr<FakeGate> gate;
};

// Where the feed's answer, held until the user types a search in the main window after a quick
// login, opens a window by itself.
struct Site {
    const char* name;
    std::function<void(FakeLocalService*)> prepare;
    std::function<FakeInjection()> feed; // the feed's answer
    std::function<QWidget*()> opened;    // the window that the answer opens, once it shows
};

void PrintTo(const Site& site, std::ostream* os)
{
    *os << site.name;
}

QWidget* Message(const char* text)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().contains(text))
            return box;
    return nullptr;
}

void VersionServiceNamesANewerVersion(FakeLocalService* local)
{
    local->WithData([](FakeData& d) { d.currentVersion = QLatin1String(FakeUpdateService::NewVersion); });
}

const Site kSites[] = {
    {"VersionGateOffer", &VersionServiceNamesANewerVersion, [] { return FakeInjection(); }, &Offer},
    {"AutomaticCheckOfASecondStartOffer",
     [](FakeLocalService*) {
         UpdaterEngine::State().regkeyname =
             UpdaterEngine::MakeRegkeyname(UpdaterEngineExtension::UpdateURL());
         UpdaterEngine::SetSecondLaunchFlag(true);
     },
     [] { return FakeInjection(); }, &Offer},
    {"VersionGateCheckMessage",
     [](FakeLocalService* local) {
         VersionServiceNamesANewerVersion(local);
         // The program's own message boxes, as the user sees them.
         static QtMessageDialog real;
         MessageDialog::SetInstance(&real);
     },
     [] { return FakeInjection::Malformed(); },
     [] { return Message("An error occurred in retrieving update information."); }},
};

class WhileTheUserTypes : public UnaskedWindows, public ::testing::WithParamInterface<Site> {};

TEST_P(WhileTheUserTypes, TheKeysStayInTheSearchFieldAndReturnInstallsNothing)
{
    const Site& site = GetParam();
    site.prepare(local);
    HoldTheFeed(site.feed());

    FormJobList* main = StartAndLogIn();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Held() == 1; }, kHangMs))
        << "the feed was never asked (the start-up check hung)";
    QLineEdit* search = main->JobListPanel1()->tfSearchField();
    ASSERT_EQ(QApplication::focusWidget(), search) << "the keyboard is in the search field";
    ASSERT_EQ(site.opened(), nullptr) << "nothing opened before the feed answered";

    // The answer comes in the middle of the word.
    Type(QStringLiteral("Tas"));
    gate->Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.opened() != nullptr; }, kHangMs))
        << "the feed's answer never opened its window (hung)";
    // What the window system is told: show it without giving it the keyboard (this test's
    // platform activates every window all the same, a desktop's window manager does not).
    EXPECT_TRUE(site.opened()->windowHandle()->property("_q_showWithoutActivating").toBool())
        << "the window was shown to take the keyboard";
    // A window system that activates every window it shows (as this one does) has the
    // activation handed back at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kHangMs))
        << "the window that opened by itself kept the keyboard";
    Type(QStringLiteral("c"));
    // The window system activates it again (as some do when a window is raised), and the user
    // types on before the activation has been handed back: those keys reach the search too.
    WindowManagerActivates(site.opened());
    ASSERT_EQ(QGuiApplication::focusWindow(), site.opened()->windowHandle());
    for (const char c : {'h', 'e'})
        QTest::keyClick(QGuiApplication::focusWindow(), c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kHangMs))
        << "the window that opened by itself kept the keyboard";
    Key(Qt::Key_Return);

    EXPECT_EQ(Searches().join(QLatin1Char('|')).toStdString(), "%Tasche%") << "the whole search went out";
    EXPECT_EQ(search->text().toStdString(), "Tasche");
    QWidget* opened = site.opened();
    ASSERT_NE(opened, nullptr) << "the window it opened is on the screen";
    EXPECT_EQ(QApplication::activeWindow(), main) << "the main window kept the keyboard";
    EXPECT_EQ(InstallerRequests(), 0) << "no installer was fetched";
    if (auto* offer = qobject_cast<UpdateWindow*>(opened)) {
        EXPECT_FALSE(offer->Downloading()) << "Return did not press Install Update";
        EXPECT_TRUE(offer->InstallButton()->isVisible());
        // Its buttons take a click.
        QTest::mouseClick(offer->LaterButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([] { return !Offer(); }, kHangMs)) << "Remind Me Later closed it";
    }
}

INSTANTIATE_TEST_SUITE_P(EverySite, WhileTheUserTypes, ::testing::ValuesIn(kSites),
                         [](const ::testing::TestParamInfo<Site>& info) {
                             return std::string(info.param.name);
                         });

// Below the minimum version the start-up check ends by opening the forced-update window, as the
// user starts to type the password: the keys stay in the login's password field, and Return
// still logs in.
TEST_F(UnaskedWindows, TheForcedUpdateWindowLeavesTheKeysInTheLogin)
{
    local->WithData([](FakeData& d) { d.minVersion = QLatin1String(FakeUpdateService::NewVersion); });
    SharedPreferences().SetSaveLoginCredentials(true);
    SharedPreferences().SetUserName(QStringLiteral("bergmann"));
    ByTheProgram(&App::Event_Open);
    FormLogin* login = FormLogin::Instance();
    QWidget* forced = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<FormForceUpdate*>(w) && w->isVisible())
            forced = w;
    ASSERT_NE(forced, nullptr) << "the forced-update window opened";
    ASSERT_EQ(login->focusWidget(), login->textbox_Password());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == login; }, kHangMs))
        << "the forced-update window kept the keyboard";
    for (QWidget* field :
         {static_cast<QWidget*>(login->textbox_UserName()), static_cast<QWidget*>(login->textbox_Password())})
        EXPECT_FALSE(
            forced->frameGeometry().intersects(QRect(field->mapToGlobal(QPoint(0, 0)), field->size())))
            << "the forced-update window covers the login's " << field->objectName().toStdString();

    Type(QStringLiteral("demo"));
    EXPECT_EQ(login->textbox_Password()->text().toStdString(), "demo")
        << "the keys went into the password field";
    EXPECT_TRUE(forced->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), login) << "the login kept the keyboard";
    Key(Qt::Key_Return);
    EXPECT_NE(FormJobList::Existing(), nullptr) << "Return logged in";
    EXPECT_TRUE(forced->isVisible()) << "the window stays beside the program";
}

// The start-up's version gate could not ask: a version question was answered with an error page,
// a fault or a page that is not SOAP, or its connection broke off. That is no answer: no
// forced-update window opens, the cause is told in the user's language by a message that the
// program opens by itself, and the login goes on: the keys stay in the password field and Return
// logs in, the message still on the screen.
struct GateFailure {
    const char* name;
    const char* action; // the version question that fails
    std::function<FakeInjection()> answer;
    const char* language;
    const char* words; // what the message says
};

void PrintTo(const GateFailure& failure, std::ostream* os)
{
    *os << failure.name;
}

FakeInjection PageThatIsNotSoap()
{
    FakeInjection page = FakeInjection::Raw("<html><body>Welcome to the network</body></html>");
    page.contentType = QStringLiteral("text/html");
    return page;
}

const GateFailure kGateFailures[] = {
    {"MinimumAnswers503", "GetMinVersion", [] { return FakeInjection::HttpError(503); }, "en-US",
     "Error: '127.0.0.1' answered with an error (HTTP status 503).\nWhether this version of the program can "
     "still be used could not be checked.\nYou can log in and work as usual. Please check for updates "
     "later."},
    {"MinimumConnectionDrops", "GetMinVersion", &FakeInjection::Drop, "de-DE",
     "Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam.\nOb diese Version des "
     "Programms noch verwendet werden kann, ließ sich nicht prüfen.\nSie können sich wie gewohnt anmelden "
     "und arbeiten. Bitte suchen Sie später nach Updates."},
    {"MinimumAnswersAFaultWith200", "GetMinVersion", [] { return FakeInjection::Fault("maintenance"); },
     "en-US",
     "Error: the service at '127.0.0.1' answered with an error: maintenance\nWhether this version of the "
     "program can still be used could not be checked.\nYou can log in and work as usual. Please check for "
     "updates later."},
    {"MinimumAnswersAPageThatIsNotSoap", "GetMinVersion", &PageThatIsNotSoap, "pt-PT",
     "Erro: não foi possível ler a resposta de '127.0.0.1'. Tente novamente mais tarde; se voltar a "
     "acontecer, contacte o seu administrador de rede.\nNão foi possível verificar se esta versão do "
     "programa ainda pode ser utilizada.\nPode iniciar sessão e trabalhar normalmente. Procure "
     "atualizações mais tarde."},
    {"CurrentAnswersAFaultWith500", "GetCurrentVersionOfApplication",
     [] { return FakeInjection::Fault("maintenance", "soap:Server", "soap", 500); }, "de-DE",
     "Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: maintenance\nOb eine neuere "
     "Version des Programms verfügbar ist, ließ sich nicht prüfen.\nBitte suchen Sie später nach Updates."},
};

class AVersionGateThatCouldNotAsk : public UnaskedWindows, public ::testing::WithParamInterface<GateFailure> {
  protected:
    void SetUp() override
    {
        UnaskedWindows::SetUp();
        local->Service().ClearInjections();
        language = SharedPreferences().LanguageID();
    }
    void TearDown() override
    {
        local->Service().ClearInjections();
        SharedPreferences().SetLanguageID(language);
        UnaskedWindows::TearDown();
    }
    QString language;
};

TEST_P(AVersionGateThatCouldNotAsk, TellsItsCauseForcesNothingAndTheLoginGoesOn)
{
    const GateFailure& c = GetParam();
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    SharedPreferences().SetLanguageID(QString::fromLatin1(c.language));
    SharedPreferences().SetSaveLoginCredentials(true);
    SharedPreferences().SetUserName(QStringLiteral("bergmann"));
    FakeInjection answer = c.answer();
    answer.page = QStringLiteral("ORVENSoftwareService.asmx");
    answer.action = QString::fromLatin1(c.action);
    local->Service().Inject(answer);

    ByTheProgram(&App::Event_Open);
    const QString words = QString::fromUtf8(c.words);
    const QPointer<QMessageBox> told = vt::test::MessageOnScreen(words.toHtmlEscaped());
    ASSERT_FALSE(told.isNull()) << "no message names the cause in the user's words";
    EXPECT_EQ(told->icon(), QMessageBox::Warning);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<FormForceUpdate*>(w) && w->isVisible())
            << "the forced-update window opened without the service's answer";
    FormLogin* login = FormLogin::Instance();
    ASSERT_EQ(login->focusWidget(), login->textbox_Password());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == login; }, kHangMs))
        << "the message kept the keyboard";

    Type(QStringLiteral("demo"));
    EXPECT_EQ(login->textbox_Password()->text().toStdString(), "demo")
        << "the keys went into the password field";
    Key(Qt::Key_Return);
    EXPECT_NE(FormJobList::Existing(), nullptr) << "Return logged in";
    ASSERT_FALSE(told.isNull()) << "the message went unread";
    EXPECT_TRUE(told->isVisible()) << "Return pressed the message's OK";
}

INSTANTIATE_TEST_SUITE_P(EachWay, AVersionGateThatCouldNotAsk, ::testing::ValuesIn(kGateFailures),
                         [](const ::testing::TestParamInfo<GateFailure>& info) {
                             return std::string(info.param.name);
                         });

// A check asked for from the proxy window's menu (a modal window) ends with a message: it belongs
// to that window, so it opens at once over it, without its keyboard, and takes the click on OK.
TEST_F(UnaskedWindows, AMessageOverTheModalWindowItBelongsToOpensAtOnce)
{
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    QDialog settings;
    settings.setWindowModality(Qt::ApplicationModal);
    auto* field = new QLineEdit(&settings);
    auto* done = new QPushButton(QStringLiteral("Close"), &settings);
    done->setDefault(true);
    QObject::connect(done, &QPushButton::clicked, &settings, &QDialog::accept);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    field->setFocus();
    ByTheProgram(
        [] { MessageDialog::InformUnasked(QStringLiteral("You have the current version of Vantorel.")); });
    const QPointer<QWidget> box = Message("You have the current version of Vantorel.");
    ASSERT_NE(box, nullptr) << "the message waited for the window it belongs to";
    Type(QStringLiteral("proxy"));
    EXPECT_EQ(field->text().toStdString(), "proxy") << "the keys went into the modal window's field";
    // Return and Escape typed in the window would close it, and the message with it, unread.
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(settings.isVisible()) << "Return or Escape closed the window under the unread message";
    ASSERT_TRUE(box && box->isVisible()) << "the message went with the window";
    QPushButton* ok = box->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, kHangMs))
        << "OK closed the message";
    EXPECT_TRUE(settings.isVisible());
    Key(Qt::Key_Return);
    EXPECT_FALSE(settings.isVisible()) << "once the message is read, Return is the window's again";
}

// The start-up check fails (the update host does not answer) just as the user types the password:
// its message and then the proxy settings window open by themselves, modal. Neither takes a key
// typed for the login: Return does not press the message's OK, and nothing typed reaches the
// proxy window's fields or the preferences file.
TEST_F(UnaskedWindows, TheStartupChecksWindowsTakeNoKeyTypedForTheLogin)
{
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    const QByteArray updateUrl = qgetenv("VANTOREL_UPDATE_URL");
    qputenv("VANTOREL_UPDATE_URL", "https://127.0.0.1:" + QByteArray::number(vt::test::FreeLoopbackPort()));
    bool messageStayed = false;
    QStringList proxyFields;
    const auto fieldsOf = [](FormProxySettings* w) {
        return QStringList{w->tfAdress()->text(), w->tfPort()->text(), w->tfUserName()->text(),
                           w->tfUserPassword()->text()};
    };
    UserSteps user({
        {"the check's message", [&] { return AnyMessage() != nullptr; },
         [&] {
             Type(QStringLiteral("na-2024"));
             Key(Qt::Key_Return);
             messageStayed = AnyMessage() != nullptr;
             // Read, the user clicks OK.
             if (QMessageBox* box = AnyMessage())
                 QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
         }},
        {"the proxy window", [&] { return ProxyWindow() != nullptr; },
         [&] {
             FormProxySettings* proxy = ProxyWindow();
             proxyFields = fieldsOf(proxy);
             Type(QStringLiteral("na-2024"));
             Key(Qt::Key_Tab);
             Type(QStringLiteral("8080"));
             Key(Qt::Key_Return);
             EXPECT_EQ(fieldsOf(proxy), proxyFields) << "keys typed for the login went into the proxy window";
             // The host answers again; the user clicks Close.
             qputenv("VANTOREL_UPDATE_URL", updateUrl);
             QTest::mouseClick(proxy->btnClose(), Qt::LeftButton);
         }},
    });
    ByTheProgram(&App::Event_Open);
    qputenv("VANTOREL_UPDATE_URL", updateUrl);

    EXPECT_EQ(user.Missing(), "") << "that step never came";
    EXPECT_TRUE(messageStayed) << "the Return typed for the login pressed the message's OK";
    QFile stored(file);
    const QByteArray saved = stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    EXPECT_FALSE(saved.contains("na-2024")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("8080")) << saved.toStdString();
}

// A check for updates that the user asked for and that found nothing leaves nothing behind that
// makes the version gate's later offer the user's: it waits while the login is typed, and the
// login's Return installs nothing.
TEST_F(UnaskedWindows, AUserCheckThatFoundNothingLeavesTheGatesOfferWaiting)
{
    App::miCheckForUpdates_Action(); // the user's, before the start: nothing to offer yet
    ASSERT_FALSE(dialogs.shown.isEmpty()) << "the user's check told its outcome";
    VersionServiceNamesANewerVersion(local);
    HoldTheFeed();
    ByTheProgram(&App::Event_Open);
    FormLogin* login = FormLogin::Instance();
    ASSERT_TRUE(QTest::qWaitForWindowActive(login)) << "the login window never took the keyboard";
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Held() == 1; }, kHangMs))
        << "the feed was never asked (the start-up check hung)";
    Type(QStringLiteral("bergmann"));
    Key(Qt::Key_Tab);
    Type(QStringLiteral("de"));
    gate->Open();
    ASSERT_TRUE(QTest::qWaitFor([] { return UpdateOfferHold::Waiting() || Offer(); }, kHangMs))
        << "the feed's answer never came (hung)";
    EXPECT_EQ(Offer(), nullptr) << "the gate's offer opened over the login";
    Type(QStringLiteral("mo"));
    EXPECT_EQ(login->textbox_Password()->text().toStdString(), "demo")
        << "the password's keys went elsewhere";
    Key(Qt::Key_Return);
    ASSERT_NE(FormJobList::Existing(), nullptr) << "Return logged in";
    EXPECT_EQ(InstallerRequests(), 0) << "no installer was fetched";
    ASSERT_TRUE(QTest::qWaitFor([] { return Offer() != nullptr; }, kHangMs))
        << "the offer never opened after the login";
    EXPECT_FALSE(static_cast<UpdateWindow*>(Offer())->Downloading());
}

// The user's moves to an offer that opened by itself while the user typed a search: from then
// on the offer has the keyboard, and Return installs.
struct Move {
    const char* name;
    std::function<void(QWidget* offer)> make;
};

void PrintTo(const Move& move, std::ostream* os)
{
    *os << move.name;
}

const Move kMoves[] = {
    // A click: the window manager activates the window under the press.
    {"AClickIntoIt",
     [](QWidget* offer) {
         QWidget* text = static_cast<UpdateWindow*>(offer)->Info1();
         QTest::mousePress(text, Qt::LeftButton);
         WindowManagerActivates(offer);
         QTest::mouseRelease(text, Qt::LeftButton);
     }},
    // The window manager's switcher after a pause in typing: Alt goes to the program, Tab to the
    // window manager, which activates the offer. The Alt alone is no typing.
    {"AltTabAfterAPause",
     [](QWidget* offer) {
         QTest::qWait(vt::test::ReadingPauseMs()); // the user stops typing and reads the offer
         QTest::keyPress(QGuiApplication::focusWindow(), Qt::Key_Alt, Qt::AltModifier);
         WindowManagerActivates(offer);
         QTest::keyRelease(QGuiApplication::focusWindow(), Qt::Key_Alt);
         vt::test::UserMovesTo(offer);
     }},
};

class TheUsersMove : public UnaskedWindows, public ::testing::WithParamInterface<Move> {};

TEST_P(TheUsersMove, GivesTheOfferTheKeyboardAndReturnInstalls)
{
    VersionServiceNamesANewerVersion(local);
    HoldTheFeed();
    FormJobList* main = StartAndLogIn();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Held() == 1; }, kHangMs))
        << "the feed was never asked (the start-up check hung)";
    Type(QStringLiteral("Tas"));
    gate->Open();
    ASSERT_TRUE(QTest::qWaitFor([] { return Offer() != nullptr; }, kHangMs))
        << "the offer never opened (hung)";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kHangMs))
        << "the offer kept the keyboard";

    QWidget* offer = Offer();
    GetParam().make(offer);
    vt::test::DeliverQueuedInput();
    ASSERT_EQ(QApplication::activeWindow(), offer) << "the activation was taken back from the user's move";
    Key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return InstallerRequests() == 1; }, kHangMs))
        << "Return did not install";
    EXPECT_EQ(main->JobListPanel1()->tfSearchField()->text().toStdString(), "Tas");
}

INSTANTIATE_TEST_SUITE_P(EachMove, TheUsersMove, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<Move>& info) {
                             return std::string(info.param.name);
                         });

// A message that the program opens by itself over the offer the user is in: the keyboard goes
// back to the offer, not to the main window, and an Escape typed for the message cancels nothing
// in the offer.
TEST_F(UnaskedWindows, AnEscapeForAMessageOverTheOfferLeavesTheOfferOpen)
{
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    FormJobList* main = StartAndLogIn();
    ASSERT_NE(main, nullptr);
    OfferByItself();
    QPointer<QWidget> offer = Offer();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kHangMs));
    // The user clicks into the offer; the window manager activates it under the press.
    QTest::mousePress(static_cast<UpdateWindow*>(offer.data())->Info1(), Qt::LeftButton);
    WindowManagerActivates(offer);
    QTest::mouseRelease(static_cast<UpdateWindow*>(offer.data())->Info1(), Qt::LeftButton);
    vt::test::DeliverQueuedInput();
    ASSERT_EQ(QApplication::activeWindow(), offer);

    ByTheProgram(
        [] { MessageDialog::InformUnasked(QStringLiteral("Download failed with a network error.")); });
    QPointer<QWidget> box = Message("Download failed with a network error.");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == offer; }, kHangMs))
        << "the keyboard went to "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                         : "nothing");
    Key(Qt::Key_Escape);
    vt::test::DeliverQueuedInput();
    EXPECT_TRUE(offer && offer->isVisible()) << "the Escape meant for the message closed the offer";
    EXPECT_TRUE(box && box->isVisible());

    QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, kHangMs))
        << "OK closed the message";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == offer; }, kHangMs));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !offer || !offer->isVisible(); }, kHangMs))
        << "with the message read, Escape is the offer's Remind Me Later again";
}

// A window whose "Settings" button opens a modal window with a field and a default Close
// button; the modal window lives on the click's stack and is deleted as the click ends.
struct SettingsFromAClick {
    SettingsFromAClick()
    {
        QObject::connect(open, &QPushButton::clicked, [this] {
            QDialog dialog(&starter);
            settings = &dialog;
            field = new QLineEdit(&dialog);
            auto* done = new QPushButton(QStringLiteral("Close"), &dialog);
            done->setDefault(true);
            QObject::connect(done, &QPushButton::clicked, &dialog, &QDialog::accept);
            dialog.exec();
        });
        starter.show();
    }
    QWidget starter;
    QPushButton* open = new QPushButton(QStringLiteral("Settings"), &starter);
    QPointer<QDialog> settings;
    QPointer<QLineEdit> field;
};

// The user's click opens a modal window whose own loop runs inside that click. A message that a
// timer opens in that loop is the program's, not the click's: it takes no key typed in the window.
TEST_F(UnaskedWindows, AMessageATimerOpensInsideAModalLoopTheUserStartedIsNotTheUsers)
{
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    SettingsFromAClick click;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&click.starter));
    QPointer<QDialog>& settings = click.settings;
    QPointer<QLineEdit>& field = click.field;
    QPointer<QWidget> box;
    UserSteps user({
        {"the modal window", [&] { return settings && QApplication::activeWindow() == settings; },
         [&] {
             Type(QStringLiteral("pro"));
             // A timer in the window's loop ends a background task with a message.
             MessageDialog::InformUnasked(QStringLiteral("You have the current version of Vantorel."));
             box = Message("You have the current version of Vantorel.");
             EXPECT_NE(box, nullptr) << "the message waited";
         }},
        {"the message", [&] { return box && QApplication::activeWindow() == settings; },
         [&] {
             Type(QStringLiteral("xy"));
             Key(Qt::Key_Return);
             EXPECT_EQ(field->text().toStdString(), "proxy") << "the keys went into the modal window's field";
             EXPECT_TRUE(box && box->isVisible()) << "a key typed in the window reached the message";
             EXPECT_TRUE(settings->isVisible()) << "Return closed the window under the unread message";
             if (box)
                 QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
         }},
        {"the read message gone", [&] { return !box || !box->isVisible(); },
         [&] { QTest::mouseClick(settings->findChild<QPushButton*>(), Qt::LeftButton); }},
    });
    QTest::mouseClick(click.open, Qt::LeftButton);
    EXPECT_EQ(user.Missing(), "") << "that step never came";
}

// A message that opened by itself over a modal window belongs to it while it runs (its clicks
// would be refused otherwise), but it does not go with it: the user closes the window unread
// under it, and the message stays until its own OK.
TEST_F(UnaskedWindows, AMessageOverAModalWindowStaysWhenTheWindowGoes)
{
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    SettingsFromAClick click;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&click.starter));
    QPointer<QDialog>& settings = click.settings;
    QPointer<QMessageBox> box;
    UserSteps user({
        {"the modal window", [&] { return settings && QApplication::activeWindow() == settings; },
         [&] {
             MessageDialog::InformUnasked(QStringLiteral("No Internet connection available."));
             box = qobject_cast<QMessageBox*>(Message("No Internet connection available."));
             ASSERT_NE(box, nullptr) << "the message waited";
             QTest::mouseClick(settings->findChild<QPushButton*>(), Qt::LeftButton);
         }},
    });
    QTest::mouseClick(click.open, Qt::LeftButton);
    EXPECT_EQ(user.Missing(), "") << "that step never came";
    EXPECT_TRUE(settings.isNull()) << "the modal window was deleted";
    vt::test::ExpectShownUntilOk(box, QStringLiteral("No Internet connection available."));
}

// The user stops typing and reads the window in front for a moment.
void PauseToRead(int paceMs = 0)
{
    vt::test::ClockWait(vt::test::ReadingPauseMs(paceMs));
}

// The start-up check's ping fails as the user types in the login: its message opens in front. The
// keys typed on from the login do not answer it; after a pause the key the user presses does.
struct FailedPing {
    const char* name;
    FakeInjection answer;
    const char* words;
    Qt::Key key; // pressed after the pause
};

void PrintTo(const FailedPing& ping, std::ostream* os)
{
    *os << ping.name;
}

const FailedPing kFailedPings[] = {
    {"Answered503ThenReturn", FakeInjection::HttpError(503),
     "Error: '127.0.0.1' answered with an error (HTTP status 503).", Qt::Key_Return},
    {"Answered503ThenEscape", FakeInjection::HttpError(503),
     "Error: '127.0.0.1' answered with an error (HTTP status 503).", Qt::Key_Escape},
    {"DroppedThenSpace", FakeInjection::Drop(),
     "Error: the connection to '127.0.0.1' broke off before its answer came.", Qt::Key_Space},
};

class AFailedStartupCheck : public UnaskedWindows, public ::testing::WithParamInterface<FailedPing> {};

TEST_P(AFailedStartupCheck, ItsMessageTakesNoKeyTypedOnButTheKeyAfterAPause)
{
    const FailedPing& ping = GetParam();
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    FakeInjection answer = ping.answer;
    answer.page = QStringLiteral("FileServices.asmx");
    answer.action = QStringLiteral("Ping");
    local->Service().Inject(answer);

    QString words;
    bool stayedThroughTheTyping = false;
    bool closedAfterThePause = false;
    UserSteps user({
        {"the check's message", [] { return AnyMessage() != nullptr; },
         [&] {
             QPointer<QMessageBox> box = AnyMessage();
             words = box->text();
             // Typed on as the message opens, for the login.
             Type(QStringLiteral("demo"));
             Key(Qt::Key_Return);
             Key(Qt::Key_Space);
             Key(Qt::Key_Escape);
             QTest::qWait(50);
             stayedThroughTheTyping = box && box->isVisible();
             PauseToRead();
             Key(ping.key);
             closedAfterThePause = QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 2000);
         }},
    });
    const int exitCode = RunInLoop(&App::Event_Open);
    local->Service().ClearInjections();

    EXPECT_EQ(user.Missing(), "") << "that step never came";
    EXPECT_TRUE(words.contains(QString::fromUtf8(ping.words))) << words.toStdString();
    EXPECT_TRUE(stayedThroughTheTyping) << "a key typed for the login answered the message";
    EXPECT_TRUE(closedAfterThePause) << "the message in front ignored the key typed after a pause";
    EXPECT_EQ(exitCode, 0) << "the program ends once the message is read";
}

INSTANTIATE_TEST_SUITE_P(EachWay, AFailedStartupCheck, ::testing::ValuesIn(kFailedPings),
                         [](const ::testing::TestParamInfo<FailedPing>& info) {
                             return std::string(info.param.name);
                         });

// With nothing listening at the update host, the start-up check's message, then the proxy window
// and the last message open one after the other, each in front. A keyboard user gets through all of
// them: keys typed on into a window that has just opened do nothing there, the keys after a pause
// act.
TEST_F(UnaskedWindows, AKeyboardUserGetsThroughTheFailedStartupChecksWindowsAfterPauses)
{
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    const QByteArray updateUrl = qgetenv("VANTOREL_UPDATE_URL");
    qputenv("VANTOREL_UPDATE_URL", "https://127.0.0.1:" + QByteArray::number(vt::test::FreeLoopbackPort()));
    QPointer<QMessageBox> first;
    QPointer<FormProxySettings> proxy;
    QString firstWords, lastWords, typedInAtOnce, typedAfterAPause;
    bool firstStayed = false, proxyClosed = false, lastStayed = false, lastClosed = false;
    UserSteps user({
        {"the check's message", [] { return AnyMessage() != nullptr; },
         [&] {
             first = AnyMessage();
             firstWords = first->text();
             Type(QStringLiteral("demo"));
             Key(Qt::Key_Return);
             firstStayed = first && first->isVisible();
             PauseToRead();
             Key(Qt::Key_Return); // its OK: the proxy settings open
         }},
        {"the proxy window", [&] { return (!first || !first->isVisible()) && ProxyWindow() != nullptr; },
         [&] {
             proxy = ProxyWindow();
             // Typed on from the message's Return.
             Type(QStringLiteral("na"));
             typedInAtOnce = proxy->tfAdress()->text();
             PauseToRead();
             Type(QStringLiteral("abc"));
             typedAfterAPause = proxy->tfAdress()->text();
             proxy->tfAdress()->clear(); // nothing of the test's typing is kept
             PauseToRead();
             Key(Qt::Key_Escape);
             proxyClosed = QTest::qWaitFor([&] { return !proxy || !proxy->isVisible(); }, 2000);
         }},
        {"the last message", [&] { return (!proxy || !proxy->isVisible()) && AnyMessage() != nullptr; },
         [&] {
             QPointer<QMessageBox> last = AnyMessage();
             lastWords = last->text();
             Key(Qt::Key_Return);
             lastStayed = last && last->isVisible();
             PauseToRead();
             Key(Qt::Key_Return);
             lastClosed = QTest::qWaitFor([&] { return !last || !last->isVisible(); }, 2000);
         }},
    });
    const int exitCode = RunInLoop(&App::Event_Open, kHangMs);
    qputenv("VANTOREL_UPDATE_URL", updateUrl);

    EXPECT_EQ(user.Missing(), "") << "that step never came";
    for (const QString& words : {firstWords, lastWords})
        EXPECT_TRUE(words.contains(QStringLiteral("Error: Could not connect host 'https://127.0.0.1:")))
            << words.toStdString();
    EXPECT_TRUE(firstStayed) << "the Return typed for the login pressed the message's OK";
    EXPECT_EQ(typedInAtOnce.toStdString(), "") << "keys typed on from the message reached the proxy window";
    EXPECT_EQ(typedAfterAPause.toStdString(), "abc")
        << "the proxy window in front ignored the keys after a pause";
    EXPECT_TRUE(proxyClosed) << "Escape after a pause did not close the proxy window";
    EXPECT_TRUE(lastStayed) << "a Return typed on at once answered the last message";
    EXPECT_TRUE(lastClosed) << "the last message ignored the Return after a pause";
    EXPECT_EQ(exitCode, 0) << "the program ends";
}

// The user's own Check for Updates, from the proxy window's menu: the offer opens in front while
// the user still types in the proxy window's address. The keys typed on do not install; Return
// after a pause does.
TEST_F(UnaskedWindows, TheOfferThatAnswersTheUsersOwnCheckTakesReturnAfterAPause)
{
    ByTheProgram(&App::Event_Open);
    FormLogin* login = FormLogin::Instance();
    ASSERT_TRUE(QTest::qWaitForWindowActive(login)) << "the login window never took the keyboard";
    HoldTheFeed();
    QPointer<FormProxySettings> proxy;
    bool installedByTheTyping = true;
    UserSteps user({
        {"the proxy window", [&] { return ProxyWindow() && QApplication::activeWindow() == ProxyWindow(); },
         [&] {
             proxy = ProxyWindow();
             proxy->tfAdress()->setFocus();
             App::miCheckForUpdates_Action(); // the menu entry's click
             ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Held() == 1; }, 5000))
                 << "the feed was never asked; "
                 << (dialogs.shown.isEmpty() ? std::string("nothing said")
                                             : dialogs.shown.last().text.toStdString());
             Type(QStringLiteral("pro"));
             gate->Open();
             ASSERT_TRUE(QTest::qWaitFor([] { return Offer() != nullptr; }, kHangMs))
                 << "nothing was offered";
             Type(QStringLiteral("xy"));
             Key(Qt::Key_Return);
             QTest::qWait(100);
             installedByTheTyping = InstallerRequests() != 0;
             PauseToRead();
             Key(Qt::Key_Return);
         }},
        {"the installer's request", [&] { return InstallerRequests() == 1; },
         [&] { CloseTheOfferAndTheProxyWindow(proxy); }},
    });
    FromTheProxyWindow(login, user);
    EXPECT_FALSE(installedByTheTyping) << "a Return typed on in the proxy window installed";
}

// The window manager activates an offer as the user clicks into it, but the program reads the press
// only after it has handed that activation back (a busy machine): the click is still the user's
// move, the offer keeps the keyboard, and the next Return installs.
TEST_F(UnaskedWindows, AClickWhosePressIsReadAfterTheActivationWasHandedBackKeepsTheOffer)
{
    FormJobList* main = StartAndLogIn();
    ASSERT_NE(main, nullptr);
    OfferByItself();
    QPointer<QWidget> offer = Offer();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kHangMs));

    WindowManagerActivates(offer);
    // The activation is decided before the press is read: it goes back to the main window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kHangMs));
    QWidget* text = static_cast<UpdateWindow*>(offer.data())->Info1();
    QTest::mousePress(text, Qt::LeftButton);
    QTest::mouseRelease(text, Qt::LeftButton);
    vt::test::DeliverQueuedInput();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == offer; }, 2000))
        << "the click into the offer left the keyboard in the main window";
    Key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return InstallerRequests() == 1; }, 5000)) << "Return did not install";
    EXPECT_EQ(Searches().size(), 0) << "the Return searched in the main window";
}

// The offer opens by itself over the main window, and the user clicks one of its buttons at once,
// while the rule decides what the window manager's activation of it is: the window system's
// activation, the press and the release come in every order the rule can meet. The click is the
// user's move to the offer and is never lost: the button acts.
struct ClickOnAButton {
    const char* name;
    bool install; // Install Update; else Remind Me Later
    // What the window system sends, in this order: 'a' the offer's activation, 'p' the press, 'r'
    // the release, 'h' the main window's activation (the window manager carrying out the rule's
    // hand-back late); '.' the program handles what came so far.
    const char* order;
};

void PrintTo(const ClickOnAButton& row, std::ostream* os)
{
    *os << row.name;
}

const ClickOnAButton kClicksOnAButton[] = {
    {"LaterWithItsActivationInOneTurn", false, "apr."},
    {"LaterBeforeItsActivation", false, "pra."},
    {"LaterAfterTheActivationWasHandedBack", false, "a.pr."},
    // The rule hands the activation back before the press is read; the window manager carries
    // that out only once the button is down, before its release.
    {"LaterPressedBeforeTheHandBackReleasedAfter", false, "a.p.h.r."},
    {"LaterPressedAsTheHandBackComes", false, "a.phr."},
    {"InstallWithItsActivationInOneTurn", true, "apr."},
    {"InstallAfterTheActivationWasHandedBack", true, "a.pr."},
    {"InstallPressedBeforeTheHandBackReleasedAfter", true, "a.p.h.r."},
};

class AClickOnTheOffersButtonWhileTheRuleDecides : public UnaskedWindows,
                                                   public ::testing::WithParamInterface<ClickOnAButton> {};

TEST_P(AClickOnTheOffersButtonWhileTheRuleDecides, IsTheUsersMoveAndTheButtonActs)
{
    const ClickOnAButton& row = GetParam();
    FormJobList* main = StartAndLogIn();
    ASSERT_NE(main, nullptr);
    OfferByItself();
    QPointer<UpdateWindow> offer = static_cast<UpdateWindow*>(Offer());
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kHangMs))
        << "the offer kept the keyboard";

    QPushButton* button = row.install ? offer->InstallButton() : offer->LaterButton();
    const QPoint at = button->rect().center();
    const QPointF local = button->mapTo(offer, QPointF(at));
    const QPointF global = button->mapToGlobal(QPointF(at));
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    for (const char step : std::string(row.order)) {
        switch (step) {
        case 'a':
        case 'h':
            QWindowSystemInterface::handleWindowActivated<Async>(
                (step == 'a' ? static_cast<QWidget*>(offer) : main)->windowHandle(),
                Qt::ActiveWindowFocusReason);
            break;
        case 'p':
        case 'r':
            QWindowSystemInterface::handleMouseEvent<Async>(
                offer->windowHandle(), local, global, step == 'p' ? Qt::LeftButton : Qt::NoButton,
                Qt::LeftButton, step == 'p' ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease);
            break;
        default:
            vt::test::DeliverQueuedInput();
        }
        if (!offer)
            break;
    }
    if (row.install)
        EXPECT_TRUE(QTest::qWaitFor([&] { return InstallerRequests() == 1; }, kHangMs))
            << "the click on Install Update was lost";
    else
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Offer(); }, kHangMs))
            << "the click on Remind Me Later was lost";
    EXPECT_EQ(Searches().size(), 0);
}

INSTANTIATE_TEST_SUITE_P(EachOrder, AClickOnTheOffersButtonWhileTheRuleDecides,
                         ::testing::ValuesIn(kClicksOnAButton),
                         [](const ::testing::TestParamInfo<ClickOnAButton>& info) {
                             return std::string(info.param.name);
                         });

// The start-up check's ping fails while the user types the login: a key already on its way as the
// message opens, keys typed at a steady pace, however slow (from a second to two and a half
// seconds apart), or a Return up to three seconds after a letter (and a margin past that) never
// press its OK, wherever the typing goes; the Return typed after a pause longer than twice the
// typing's gap and than three seconds does, and the program ends. A reader who keeps pressing
// Return is heard at the latest six seconds after the typing's last letter.
struct KeysAcrossTheOpening {
    const char* name;
    const char* typed; // by a hand at its own pace, from before the message opens
    int paceMs;
    // A Return this long after the message came on the screen, drawn (and at least a slow
    // typist's pace after the hand's last key); -1: none.
    int returnAfterTheDrawingMs;
    int paintHeldBackMs; // the message's first drawing comes this late (a busy machine)
    // A letter this long after the first drawing, well after a pause, and a Return one pace after
    // it; -1: none.
    int letterAfterTheDrawingMs = -1;
    // The window system shows the message on the screen this long after the program has drawn it.
    int exposureHeldBackMs = 0;
    // The user presses Return again this long after the one before (which may have come too soon),
    // until one comes six seconds after the hand's last letter: the message takes that one at the
    // latest. -1: none.
    int returnAgainEveryMs = -1;
    // The hand's gaps between its keys, where not each the pace.
    std::vector<int> gapsMs = {};
    // The hand's keys typed before the message opens (at most all); 0: the hand begins once the
    // message is on the screen, and its keys go into it.
    int keysBeforeTheOpening = 3;
    // The hand's one key, once the message is on the screen, as the window system delivers it
    // before it has moved the keyboard: its press to the login, which the message blocks (the
    // program never sees it), its release to the message.
    bool pressAtTheBlockedLogin = false;
    // The pause before the last Return; -1: a reading pause after the hand's pace.
    int lastPauseMs = -1;
    // The one key's release too goes to the login; the platform's own events of the key are
    // handed to the application as X11 hands them.
    bool releaseAtTheBlockedLogin = false;
    // The program is held up (the machine gives it no time) this long from 0.2 s before the first
    // Return: the window system keeps the Return, with the moment it was typed. 0: not held up.
    int heldUpAroundTheReturnMs = 0;
};

// The X server's code of the key A.
constexpr quint8 kCodeOfA = 38;

// The X11 platform's own event of a key at the window, handed to the application's native filters
// as that platform hands each event it reads, before the application delivers (or drops) the key
// (typed at typedAt on the test's clock, where given, else now).
void X11KeyEvent(QWindow* window, QEvent::Type type, quint8 code, qint64 typedAt = -1)
{
    xcb_key_press_event_t event{};
    event.response_type = type == QEvent::KeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = code;
    // The X server's time of the key: the test's clock.
    event.time = xcb_timestamp_t(typedAt >= 0 ? typedAt : vt::test::ClockNow());
    event.event = xcb_window_t(window->winId());
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &event,
                                                            &result);
}

void PrintTo(const KeysAcrossTheOpening& row, std::ostream* os)
{
    *os << row.name;
}

const KeysAcrossTheOpening kKeysAcrossTheOpening[] = {
    // A letter, then Return 1.2 s later in one motion, decided before anything appeared; the
    // message is drawn in between, so that the Return comes under a second after the drawing.
    {"ReturnUnderASecondAfterTheDrawingAndALetter", "d", 1200, 950, 0},
    // Name, Tab, password and Return, each 1.1 s after the one before.
    {"LoginTypedASecondApart", "bergmann\tdemo\n", 1100, -1, 0},
    // The same at a slow typist's steady pace: each key well over a second and a half after the
    // one before, the last ones long after the message came on the screen.
    {"LoginTypedOneAndSixTenthsSecondsApart", "anna\tdemo\n", 1600, -1, 0},
    {"LoginTypedOneAndEightTenthsSecondsApart", "anna\tdemo\n", 1800, -1, 0},
    {"LoginTypedTwoAndAHalfSecondsApart", "anna\tdemo\n", 2500, -1, 0},
    // About 1.8 s apart, with one quick key (d right after the Tab) and the next 2.1 s after it:
    // still the typing's rhythm, not a pause.
    {"LoginTypedWithAQuickKeyThenASlowerOne",
     "anna\tdemo\n",
     1800,
     -1,
     0,
     -1,
     0,
     -1,
     {1800, 1800, 1800, 1800, 300, 2100, 1800, 1800, 1800}},
    // The message is drawn long after it opened; the Return a second after the drawing, long
    // after the last key.
    {"ReturnASecondAfterALateDrawing", "d", 1200, 1000, 2500},
    // The same 1.3 s after the drawing, while the program is held up for half a second: it gets to
    // the Return 1.6 s after the drawing, but the user had seen the message for 1.3 s only.
    {.name = "ReturnUnderASecondAndAHalfAfterALateDrawingWhileTheProgramIsHeldUp",
     .typed = "d",
     .paceMs = 1200,
     .returnAfterTheDrawingMs = 1300,
     .paintHeldBackMs = 2500,
     .heldUpAroundTheReturnMs = 500},
    // The letter goes into the message in front, and presses nothing; nor does the Return typed
    // on at the same pace.
    {"ALetterAfterAPauseThenReturnASecondLater", "d", 1100, -1, 0, 2200},
    // The window system shows the message 1.5 s after the program drew it: a Return long after
    // the last key, 1.2 s after it came on the screen, is too soon.
    {"ReturnSoonAfterTheMessageCameOnTheScreenLongAfterItWasDrawn", "d", 1200, 1200, 0, -1, 1500},
    // Typed 1.8 s apart up to the message's opening; the user reads it and presses Return 2.5 s
    // after it came on the screen (too soon after the typing's last key), then again 2 s later.
    {"AReaderWhosePressCameTooSoonPressesAgain", "ann", 1800, 2500, 0, -1, 0, 2000},
    // Typed 2.5 s apart; the message is drawn half a second after the last letter, and the user
    // presses Return 2 s after that, then every 3 s: each press comes at the typing's pace, but
    // none later than six seconds after the last letter is held back.
    {"AReaderWhoKeepsPressingAtTheTypingsPaceIsHeard", "ann", 2500, 2000, 500, -1, 0, 3000},
    // The program's first key, a letter, and Return 2.2, 2.5 and 3 s later, the message on the
    // screen in between: a Return that soon after a letter ends that typing, whatever rhythm the
    // keys before it had (none here).
    {"ALetterAsTheFirstKeyThenReturnTwoAndTwoTenthsSecondsLater", "a", 2200, 0, 0},
    {"ALetterAsTheFirstKeyThenReturnTwoAndAHalfSecondsLater", "a", 2500, 0, 0},
    {"ALetterAsTheFirstKeyThenReturnThreeSecondsLater", "a", 3000, 0, 0},
    // A hand at the slowest pace is late by a few milliseconds: a Return 3.1 s after the letter is
    // still that typing.
    {"ALetterAsTheFirstKeyThenReturnThreeAndATenthSecondsLater", "a", 3100, 0, 0},
    // The Return typed 3 s after the letter while the program is held up for half a second: the
    // program gets to it 3.3 s after the letter, but the user paused for 3 s.
    {.name = "ALetterAsTheFirstKeyThenReturnThreeSecondsLaterWhileTheProgramIsHeldUp",
     .typed = "a",
     .paceMs = 3000,
     .returnAfterTheDrawingMs = 0,
     .paintHeldBackMs = 0,
     .heldUpAroundTheReturnMs = 500},
    // The same while the program is frozen for over half a minute: it gets to the Return long
    // after, all at once, but the user paused for 3 s.
    {.name = "ALetterAsTheFirstKeyThenReturnThreeSecondsLaterWhileTheProgramIsFrozenOverHalfAMinute",
     .typed = "a",
     .paceMs = 3000,
     .returnAfterTheDrawingMs = 0,
     .paintHeldBackMs = 0,
     .heldUpAroundTheReturnMs = 31000},
    // The same letter as the first key, typed into the message as it comes on the screen, where it
    // goes nowhere.
    {"ALetterIntoTheMessageThenReturnTwoAndTwoTenthsSecondsLater", "a", 2200, 0, 0, -1, 0, -1, {}, 0},
    {"ALetterIntoTheMessageThenReturnThreeSecondsLater", "a", 3000, 0, 0, -1, 0, -1, {}, 0},
    {"ALetterIntoTheMessageThenReturnThreeAndATenthSecondsLater", "a", 3100, 0, 0, -1, 0, -1, {}, 0},
    // The same letter where its press meets the login that the message blocks: the application
    // drops it unseen, and no platform event of it is handed over (a platform that shows none):
    // its release, which reaches the message, shows the key.
    {"ALetterAtTheBlockedLoginThenReturnTwoAndAHalfSecondsLater", "a", 2500, 0, 0, -1, 0, -1, {}, 0, true},
    // A quick burst that ends in Return: the Return 2.5 s after it is a pause (a button key after a
    // button key needs no more than 2 s).
    {"ABurstEndingInReturnThenReturnTwoAndAHalfSeconds", "anna\n", 100, -1, 0, -1, 0, -1, {}, 3, false, 2500},
    // The letter's press and release both meet the blocked login, where the application drops
    // them: only the platform's own events show the key, as X11 hands them to the application. On
    // a platform that hands none, such a key goes unseen, and the Return would act.
    {"ALetterLostAtTheBlockedLoginThenReturnTwoAndAHalfSeconds",
     "a",
     2500,
     0,
     0,
     -1,
     0,
     -1,
     {},
     0,
     true,
     -1,
     true},
    // One gap of the run over the slowest pace (4.5 s) counts as that pace: the letter 6.5 s after
    // the run's last key is a pause and goes into the message; the Return 1.1 s after it is still
    // typing, and the Return after a pause acts.
    {"AGapLongerThanTheSlowestPaceInTheRun", "ann", 1100, -1, 0, 6500, 0, -1, {1800, 4500}},
    // The letter that comes 1.9 s after keys typed a second apart goes nowhere, but it is typing:
    // the Return 1.4 s after it (3.3 s after the last key that reached a window) presses nothing.
    {"ALetterHeldBackSlowerThanTheRhythm", "ann", 1400, -1, 0, 1900, 0, -1, {1000, 1000}},
};

// A key as the keyboard sends it, through the window system's queue to the window that has the
// keyboard (typed at typedAt on the test's clock, where given, else now).
void KeyOnItsWay(Qt::Key key, const QString& text, qint64 typedAt = -1)
{
    if (QWindow* window = QGuiApplication::focusWindow()) {
        vt::test::KeyFromTheKeyboard(window, QEvent::KeyPress, key, text, typedAt);
        vt::test::KeyFromTheKeyboard(window, QEvent::KeyRelease, key, text, typedAt);
    }
}

QWidget* WidgetOfEvent(QObject* watched)
{
    if (auto* handle = qobject_cast<QWindow*>(watched)) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle)
                return w;
        return nullptr;
    }
    return qobject_cast<QWidget*>(watched);
}

// Watches when a message box comes on the screen, drawn (on the program's clock): its first
// drawing, which it holds back as long as asked (every paint of the box is dropped until then), and
// the window system's showing it on the screen, which it holds back as long as asked after the box
// has been drawn (as a window system that maps the window a moment after the program painted it).
class MessageDrawing : public QObject {
  public:
    explicit MessageDrawing(int holdBackMs, int exposureHeldBackMs = 0)
        : mHoldBackMs(holdBackMs), mExposureHeldBackMs(exposureHeldBackMs)
    {
        qApp->installEventFilter(this);
    }
    ~MessageDrawing() override { qApp->removeEventFilter(this); }
    // On the screen and drawn.
    bool Drawn() const { return mDrawnAt >= 0 && mExposedAt >= 0; }
    qint64 SinceDrawn() const { return vt::test::ClockNow() - std::max(mDrawnAt, mExposedAt); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose)
            return Exposed(watched);
        if (event->type() != QEvent::Paint || mDrawnAt >= 0)
            return false;
        // The window system's side too: a paint of the window's handle.
        QWidget* widget = WidgetOfEvent(watched);
        QPointer<QMessageBox> box = widget ? qobject_cast<QMessageBox*>(widget->window()) : nullptr;
        if (!box)
            return false;
        if (!mAsked) {
            mAsked = true;
            if (mHoldBackMs > 0) {
                mHeld = true;
                vt::test::ClockAfter(mHoldBackMs, box, [this, box] {
                    mHeld = false;
                    box->repaint();
                });
            }
        }
        if (mHeld)
            return true;
        mDrawnAt = vt::test::ClockNow();
        return false;
    }

  private:
    bool Exposed(QObject* watched)
    {
        auto* handle = qobject_cast<QWindow*>(watched);
        QWidget* widget = WidgetOfEvent(watched);
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(widget);
        if (!handle || !box || !handle->isExposed() || mExposedAt >= 0)
            return false;
        if (!mExposureAsked) {
            mExposureAsked = true;
            if (mExposureHeldBackMs > 0) {
                mExposureHeld = true;
                // The program draws the box before the window system shows it.
                box->grab();
                vt::test::ClockAfter(mExposureHeldBackMs, box, [this, box] {
                    mExposureHeld = false;
                    if (QWindow* window = box->windowHandle())
                        QWindowSystemInterface::handleExposeEvent<
                            QWindowSystemInterface::SynchronousDelivery>(window,
                                                                         QRect(QPoint(), box->size()));
                });
            }
        }
        if (mExposureHeld)
            return true;
        mExposedAt = vt::test::ClockNow();
        return false;
    }

    int mHoldBackMs;
    int mExposureHeldBackMs;
    bool mAsked = false; // the first paint was asked for
    bool mHeld = false;
    bool mExposureAsked = false;
    bool mExposureHeld = false;
    qint64 mDrawnAt = -1;
    qint64 mExposedAt = -1;
};

// A reader who keeps pressing a button key is heard at the latest this long after the typing's last
// letter, however many presses came before.
constexpr qint64 kReaderHeardWithinMs = 6000;

class AStartupCheckMessage : public UnaskedWindows,
                             public ::testing::WithParamInterface<KeysAcrossTheOpening> {};

TEST_P(AStartupCheckMessage, TakesNoKeyOnItsWayNorAtATypistsSteadyPaceButReturnAfterAPause)
{
    const KeysAcrossTheOpening& row = GetParam();
    // The user's keys and pauses, the drawing and the showing come at their times on the clock
    // that the rule measures with, however busy the machine is.
    vt::test::DrivenClock clock;
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    gate = std::make_shared<FakeGate>();
    FakeInjection answer = FakeInjection::HttpError(503);
    answer.page = QStringLiteral("FileServices.asmx");
    answer.action = QStringLiteral("Ping");
    answer.gate = gate;
    local->Service().Inject(answer);

    const QString typed = QString::fromLatin1(row.typed);
    vt::test::TypingHand hand(typed, row.gapsMs.empty() ? QList<int>(typed.size() - 1, row.paceMs)
                                                        : QList<int>(row.gapsMs.begin(), row.gapsMs.end()));
    MessageDrawing drawing(row.paintHeldBackMs, row.exposureHeldBackMs);
    QPointer<QMessageBox> box;
    bool returnTyped = row.returnAfterTheDrawingMs < 0 && row.letterAfterTheDrawingMs < 0;
    bool stayedThroughTheTyping = false;
    bool closedAfterThePause = false;
    qint64 firstReturnAt = -1;
    QObject typing; // the keys still to come go with the test
    UserSteps user({
        {"the login during the check",
         [&] {
             return gate->Held() == 1 && FormLogin::Instance() && FormLogin::Instance()->isActiveWindow();
         },
         [&] {
             if (row.keysBeforeTheOpening > 0)
                 hand.Start();
         }},
        // The first keys go out before the message opens.
        {"the keys before the opening",
         [&] { return hand.Typed() >= std::min<int>(row.keysBeforeTheOpening, int(typed.size())); },
         [&] { gate->Open(); }},
        {"the message on the screen", [&] { return AnyMessage() && drawing.Drawn(); },
         [&] {
             box = AnyMessage();
             if (row.pressAtTheBlockedLogin) {
                 QWindow* login = FormLogin::Instance()->windowHandle();
                 QWindow* release = row.releaseAtTheBlockedLogin ? login : box->windowHandle();
                 for (const auto& [type, at] :
                      {std::pair{QEvent::KeyPress, login}, {QEvent::KeyRelease, release}}) {
                     if (row.releaseAtTheBlockedLogin)
                         X11KeyEvent(at, type, kCodeOfA);
                     QWindowSystemInterface::handleExtendedKeyEvent(
                         at, ulong(vt::test::ClockNow()), type, Qt::Key_A, Qt::NoModifier,
                         row.releaseAtTheBlockedLogin ? kCodeOfA : 0, 0, 0, QStringLiteral("a"));
                 }
                 if (row.releaseAtTheBlockedLogin)
                     vt::test::KeyDroppedAtABlockedWindow(Qt::Key_A);
             } else if (row.keysBeforeTheOpening == 0) {
                 hand.Start();
             }
             const auto typeReturn = [&] {
                 KeyOnItsWay(Qt::Key_Return, QStringLiteral("\r"));
                 firstReturnAt = vt::test::ClockNow();
                 returnTyped = true;
             };
             if (row.letterAfterTheDrawingMs >= 0) {
                 vt::test::ClockAfter(row.letterAfterTheDrawingMs - drawing.SinceDrawn(), &typing,
                                      [typeReturn, &row, &typing] {
                                          KeyOnItsWay(Qt::Key_X, QStringLiteral("x"));
                                          vt::test::ClockAfter(row.paceMs, &typing, typeReturn);
                                      });
             } else if (!returnTyped) {
                 const qint64 sinceTheLastKey = row.pressAtTheBlockedLogin ? 0 : hand.SinceLastKey();
                 const qint64 wait = std::max<qint64>(row.returnAfterTheDrawingMs - drawing.SinceDrawn(),
                                                      row.paceMs - sinceTheLastKey);
                 if (row.heldUpAroundTheReturnMs == 0) {
                     vt::test::ClockAfter(wait, &typing, typeReturn);
                 } else {
                     vt::test::ClockAfter(wait - 200, &typing, [&] {
                         const qint64 typedAt = vt::test::ClockNow() + 200;
                         clock.HoldUp(row.heldUpAroundTheReturnMs);
                         KeyOnItsWay(Qt::Key_Return, QStringLiteral("\r"), typedAt);
                         firstReturnAt = typedAt;
                         returnTyped = true;
                     });
                 }
             }
         }},
        {"the keys typed", [&] { return (hand.Done() || row.pressAtTheBlockedLogin) && returnTyped; },
         [&] {
             vt::test::DeliverQueuedInput();
             if (row.returnAgainEveryMs >= 0) {
                 // A press may have come too soon; the reader presses again.
                 stayedThroughTheTyping = true;
                 const qint64 lastLetterAt = vt::test::ClockNow() - hand.SinceLastKey();
                 for (qint64 pressedAt = firstReturnAt;
                      box && box->isVisible() && pressedAt - lastLetterAt < kReaderHeardWithinMs;
                      pressedAt = vt::test::ClockNow()) {
                     vt::test::ClockWait(pressedAt + row.returnAgainEveryMs - vt::test::ClockNow());
                     KeyOnItsWay(Qt::Key_Return, QStringLiteral("\r"));
                     vt::test::DeliverQueuedInput();
                 }
                 closedAfterThePause = QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 2000);
                 return;
             }
             stayedThroughTheTyping = box && box->isVisible();
             if (row.lastPauseMs >= 0)
                 vt::test::ClockWait(row.lastPauseMs);
             else
                 PauseToRead(row.paceMs);
             Key(Qt::Key_Return);
             closedAfterThePause = QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 2000);
         }},
    });
    const int exitCode = RunInLoop(&App::Event_Open, kHangMs);
    local->Service().ClearInjections();

    EXPECT_EQ(user.Missing(), "") << "that step never came";
    EXPECT_TRUE(stayedThroughTheTyping) << "a key typed for the login pressed the message's OK";
    EXPECT_TRUE(closedAfterThePause) << "the message ignored the Return typed after a pause";
    EXPECT_EQ(exitCode, 0) << "the program ends once the message is read";
    int logins = 0;
    for (const FakeLogEntry& e : local->Service().Log())
        logins += e.action == QLatin1String("Login");
    EXPECT_EQ(logins, 0) << "a Return typed for the login logged in";
}

INSTANTIATE_TEST_SUITE_P(EachWay, AStartupCheckMessage, ::testing::ValuesIn(kKeysAcrossTheOpening),
                         [](const ::testing::TestParamInfo<KeysAcrossTheOpening>& info) {
                             return std::string(info.param.name);
                         });

// A key as X11 hands it to the program: the X server's event to the application's native filters,
// then the key itself, delivered in the same turn, before what the filters left for later. Where
// the input method takes the press to compose a letter, only the native filters see it.
void X11Key(QWindow* window, QEvent::Type type, Qt::Key key, quint8 code, const QString& text = {},
            bool takenByTheInputMethod = false, qint64 typedAt = -1)
{
    X11KeyEvent(window, type, code, typedAt);
    if (takenByTheInputMethod)
        return;
    QWindowSystemInterface::handleExtendedKeyEvent(window,
                                                   ulong(typedAt >= 0 ? typedAt : vt::test::ClockNow()), type,
                                                   key, Qt::NoModifier, code, 0, 0, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// A modal window the user types in, and a message that the program opened by itself over it. The
// keys typed into that window, which no modal one blocks, count in the typing's rhythm once each,
// also where the input method takes their presses to compose a letter (X11 then shows the press to
// the native filters only). A slow typist's composed letters, each key 2.5 s after the one before,
// and Return 4 s after the last key: still the typing's rhythm, so the Return reaches neither
// window. After a pause the message takes it, and the window stays.
TEST_F(UnaskedWindows, ComposedLettersTypedUnderAMessageCountOnceInTheTypingsRhythm)
{
    vt::test::DrivenClock clock;
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    QDialog settings;
    settings.setWindowModality(Qt::ApplicationModal);
    auto* field = new QLineEdit(&settings);
    auto* done = new QPushButton(QStringLiteral("Close"), &settings);
    done->setDefault(true);
    QObject::connect(done, &QPushButton::clicked, &settings, &QDialog::accept);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    field->setFocus();
    ByTheProgram(
        [] { MessageDialog::InformUnasked(QStringLiteral("You have the current version of Vantorel.")); });
    const QPointer<QWidget> box = Message("You have the current version of Vantorel.");
    ASSERT_NE(box, nullptr) << "the message waited for the window it belongs to";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &settings; }, kHangMs))
        << "the message took the keyboard";

    // A dead key, then the letter that the input method composes with it (the X server's codes).
    struct ComposingKey {
        Qt::Key key;
        quint8 code;
        const char* composes;
    };
    const ComposingKey keys[] = {{Qt::Key_Dead_Tilde, 51, ""},
                                 {Qt::Key_A, 38, "ã"},
                                 {Qt::Key_Dead_Acute, 35, ""},
                                 {Qt::Key_E, 26, "é"}};
    constexpr int kPaceMs = 2500;
    constexpr int kStrokeMs = 80;
    QWindow* window = settings.windowHandle();
    for (const ComposingKey& k : keys) {
        if (&k != keys)
            vt::test::ClockWait(kPaceMs - kStrokeMs);
        X11Key(window, QEvent::KeyPress, k.key, k.code, {}, true);
        if (*k.composes) {
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUtf8(k.composes));
            QCoreApplication::sendEvent(field, &commit);
        }
        vt::test::ClockWait(kStrokeMs);
        X11Key(window, QEvent::KeyRelease, k.key, k.code);
    }
    EXPECT_EQ(field->text().toStdString(), "ãé") << "the composed letters went into the field";
    vt::test::ClockWait(4000 - kStrokeMs);
    X11Key(window, QEvent::KeyPress, Qt::Key_Return, 36, QStringLiteral("\r"));
    X11Key(window, QEvent::KeyRelease, Qt::Key_Return, 36, QStringLiteral("\r"));
    vt::test::DeliverQueuedInput();
    EXPECT_TRUE(box && box->isVisible()) << "a Return at the typing's pace reached the message";
    EXPECT_TRUE(settings.isVisible()) << "Return closed the window under the unread message";

    PauseToRead(kPaceMs);
    X11Key(window, QEvent::KeyPress, Qt::Key_Return, 36, QStringLiteral("\r"));
    X11Key(window, QEvent::KeyRelease, Qt::Key_Return, 36, QStringLiteral("\r"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 2000))
        << "the message in front ignored the Return after a pause";
    vt::test::DeliverQueuedInput();
    EXPECT_TRUE(settings.isVisible()) << "the Return after the pause closed the window under the message";
}

// A letter that the input method composes from a dead key and the letter after it, as X11 and the
// compose input context deliver it: both presses reach the native filters only, the input method
// commits the letter to the focus widget of the window that holds the keyboard, and the releases
// reach that window. Typed from typedAt on the test's clock (where given, else now), each key
// 80 ms after the one before.
void ComposedLetter(Qt::Key dead, quint8 deadCode, Qt::Key letter, quint8 letterCode, const char* composed,
                    qint64 typedAt = -1)
{
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    const auto at = [typedAt](int key) { return typedAt >= 0 ? typedAt + 80 * key : -1; };
    X11Key(window, QEvent::KeyPress, dead, deadCode, {}, true, at(0));
    X11Key(window, QEvent::KeyRelease, dead, deadCode, {}, false, at(1));
    X11Key(window, QEvent::KeyPress, letter, letterCode, {}, true, at(2));
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(composed));
    if (QObject* focus = QGuiApplication::focusObject())
        QCoreApplication::sendEvent(focus, &commit);
    X11Key(window, QEvent::KeyRelease, letter, letterCode, QString(QChar(letter)).toLower(), false, at(3));
}

// The X server's codes of the keys (a US keyboard with dead keys: the apostrophe is the dead
// acute, Shift and the grave the dead tilde).
constexpr quint8 kCodeOfDeadAcute = 48;
constexpr quint8 kCodeOfDeadTilde = 49;

// With nothing listening at the update host, the start-up check's message, and after its OK the
// proxy window, open by themselves. A user who types the login with dead keys goes on typing as
// the proxy window opens: the letters that the input method composes reach its address field no
// more than the plain ones do, and nothing of them is kept in the preferences. After a pause the
// composed letter goes in.
TEST_F(UnaskedWindows, LettersComposedByTheInputMethodReachAWindowThatOpenedByItselfOnlyAfterAPause)
{
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    const QByteArray updateUrl = qgetenv("VANTOREL_UPDATE_URL");
    qputenv("VANTOREL_UPDATE_URL", "https://127.0.0.1:" + QByteArray::number(vt::test::FreeLoopbackPort()));
    QPointer<QMessageBox> first;
    QPointer<FormProxySettings> proxy;
    QString typedOn, typedAfterAPause;
    bool proxyClosed = false, lastClosed = false;
    UserSteps user({
        {"the check's message", [] { return AnyMessage() != nullptr; },
         [&] {
             first = AnyMessage();
             PauseToRead();
             Key(Qt::Key_Return); // its OK: the proxy settings open
         }},
        {"the proxy window", [&] { return (!first || !first->isVisible()) && ProxyWindow() != nullptr; },
         [&] {
             proxy = ProxyWindow();
             // Typed on from the message's Return, as for the login.
             Type(QStringLiteral("x"));
             ComposedLetter(Qt::Key_Dead_Acute, kCodeOfDeadAcute, Qt::Key_E, 26, "é");
             Type(QStringLiteral("y"));
             ComposedLetter(Qt::Key_Dead_Acute, kCodeOfDeadAcute, Qt::Key_A, 38, "á");
             ComposedLetter(Qt::Key_Dead_Acute, kCodeOfDeadAcute, Qt::Key_O, 32, "ó");
             Type(QStringLiteral("z"));
             ComposedLetter(Qt::Key_Dead_Acute, kCodeOfDeadAcute, Qt::Key_U, 30, "ú");
             Type(QStringLiteral("w"));
             vt::test::DeliverQueuedInput();
             typedOn = proxy->tfAdress()->text();
             PauseToRead();
             ComposedLetter(Qt::Key_Dead_Tilde, kCodeOfDeadTilde, Qt::Key_A, 38, "ã");
             vt::test::DeliverQueuedInput();
             typedAfterAPause = proxy->tfAdress()->text();
             proxy->tfAdress()->clear(); // nothing of the test's typing is kept
             PauseToRead();
             Key(Qt::Key_Escape);
             proxyClosed = QTest::qWaitFor([&] { return !proxy || !proxy->isVisible(); }, 2000);
         }},
        {"the last message", [&] { return (!proxy || !proxy->isVisible()) && AnyMessage() != nullptr; },
         [&] {
             QPointer<QMessageBox> last = AnyMessage();
             PauseToRead();
             Key(Qt::Key_Return);
             lastClosed = QTest::qWaitFor([&] { return !last || !last->isVisible(); }, 2000);
         }},
    });
    const int exitCode = RunInLoop(&App::Event_Open, kHangMs);
    qputenv("VANTOREL_UPDATE_URL", updateUrl);

    EXPECT_EQ(user.Missing(), "") << "that step never came";
    EXPECT_EQ(typedOn.toStdString(), "") << "letters typed on from the message reached the proxy window";
    EXPECT_EQ(typedAfterAPause.toStdString(), "ã")
        << "the proxy window in front ignored the composed letter after a pause";
    EXPECT_TRUE(proxyClosed) << "Escape after a pause did not close the proxy window";
    EXPECT_TRUE(lastClosed) << "the last message ignored the Return after a pause";
    EXPECT_EQ(exitCode, 0) << "the program ends";
    QFile stored(file);
    const QString saved =
        QString::fromUtf8(stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray());
    for (const char* letter : {"é", "á", "ó", "ú"})
        EXPECT_FALSE(saved.contains(QString::fromUtf8(letter))) << saved.toStdString();
}

// A window that the program opens by itself, modal, over the window the user types in, so that it
// keeps the keyboard, with a field in front. The user types on at a steady pace, half a second a
// key, long after it came on the screen; the program is held up for two and a half seconds just
// before a composed letter and gets to its keys all at once: the letter was typed on at the
// typing's pace and stays out of the field, however late the input method hands it over. After a
// pause the next composed letter goes in.
TEST_F(UnaskedWindows, ALetterComposedWhileTheProgramIsHeldUpIsTimedByItsKeys)
{
    vt::test::DrivenClock clock;
    QWidget typing;
    auto* field = new QLineEdit(&typing);
    typing.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&typing));
    field->setFocus();
    QDialog unasked;
    unasked.setWindowTitle(QStringLiteral("Opened by itself"));
    unasked.setWindowModality(Qt::ApplicationModal);
    auto* address = new QLineEdit(&unasked);
    ByTheProgram([&] { unasked.show(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &unasked; }, kHangMs))
        << "the window that opened by itself never held the keyboard (its modality blocks the other)";
    address->setFocus();

    constexpr int kPaceMs = 500;
    for (int i = 0; i < 6; ++i) {
        vt::test::ClockWait(kPaceMs);
        KeyOnItsWay(Qt::Key_X, QStringLiteral("x"));
        vt::test::DeliverQueuedInput();
    }
    ASSERT_EQ(address->text().toStdString(), "") << "letters typed on went into the field";
    const qint64 typedAt = vt::test::ClockNow() + kPaceMs;
    clock.HoldUp(kPaceMs + 2500);
    ComposedLetter(Qt::Key_Dead_Acute, kCodeOfDeadAcute, Qt::Key_E, 26, "é", typedAt);
    vt::test::DeliverQueuedInput();
    EXPECT_EQ(address->text().toStdString(), "") << "the composed letter typed on went into the field";

    PauseToRead(kPaceMs);
    ComposedLetter(Qt::Key_Dead_Acute, kCodeOfDeadAcute, Qt::Key_A, 38, "á");
    vt::test::DeliverQueuedInput();
    EXPECT_EQ(address->text().toStdString(), "á") << "the composed letter after a pause stayed out";
}

// A window that the program opens by itself, modal, over the window the user types in, with a field
// that has the focus and a default button after it. Nothing typed on as it opens reaches it; once
// the typing has moved into it after a pause, a blank typed into the field is text, as a letter
// is, and Return typed on after it presses nothing. A blank on the button (Tab moved there) stays a
// button key: typed on at the letters' pace it presses nothing, after a pause of its own it presses
// the button.
struct TypedIntoAWindowThatOpenedByItself {
    const char* name;
    const char* typed;             // a burst after the pause; '\t' is Tab, '\n' Return
    const char* afterAnotherPause; // typed after a pause of its own; "" none
    const char* field;             // what the field holds then
    int pressed;                   // how often the button was pressed
};

void PrintTo(const TypedIntoAWindowThatOpenedByItself& row, std::ostream* os)
{
    *os << row.name;
}

const TypedIntoAWindowThatOpenedByItself kTypedIntoAWindowThatOpenedByItself[] = {
    {"ABlankBetweenWordsInTheField", "Cafe Arger cao", "", "Cafe Arger cao", 0},
    {"ABlankFirstInTheFieldThenReturn", " ab\n", "", " ab", 0},
    {"ABlankOnTheButtonTypedOn", "ab\t ", "", "ab", 0},
    {"ABlankOnTheButtonAfterAPauseOfItsOwn", "ab\t", " ", "ab", 1},
};

class TypedAfterAPause : public UnaskedWindows,
                         public ::testing::WithParamInterface<TypedIntoAWindowThatOpenedByItself> {};

TEST_P(TypedAfterAPause, ABlankIsTextInAFieldAndAButtonKeyOnAButton)
{
    const TypedIntoAWindowThatOpenedByItself& row = GetParam();
    vt::test::DrivenClock clock;
    QWidget typing;
    auto* login = new QLineEdit(&typing);
    typing.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&typing));
    login->setFocus();
    QDialog unasked;
    unasked.setWindowTitle(QStringLiteral("Opened by itself"));
    unasked.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&unasked);
    auto* address = new QLineEdit;
    auto* button = new QPushButton(QStringLiteral("Apply"));
    layout->addWidget(address);
    layout->addWidget(button);
    // The default button: Return in the field presses it, unless the rule holds the Return back.
    button->setDefault(true);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    ByTheProgram([&] { unasked.show(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &unasked; }, kHangMs))
        << "the window that opened by itself never held the keyboard (its modality blocks the other)";
    address->setFocus();
    ASSERT_TRUE(button->isDefault()) << "a Return that reached the window would press nothing";

    const auto typeKeys = [](const char* keys) {
        for (const char* c = keys; *c; ++c) {
            if (*c == '\n')
                Key(Qt::Key_Return);
            else if (*c == '\t')
                Key(Qt::Key_Tab);
            else
                Type(QString(QLatin1Char(*c)));
        }
    };
    typeKeys("x y\n");
    ASSERT_EQ(address->text().toStdString(), "") << "keys typed on went into the field";
    ASSERT_EQ(pressed, 0) << "a key typed on pressed the button";
    PauseToRead();
    typeKeys(row.typed);
    if (*row.afterAnotherPause) {
        PauseToRead();
        typeKeys(row.afterAnotherPause);
    }
    EXPECT_EQ(address->text().toStdString(), row.field);
    EXPECT_EQ(pressed, row.pressed);
}

INSTANTIATE_TEST_SUITE_P(EachPlace, TypedAfterAPause,
                         ::testing::ValuesIn(kTypedIntoAWindowThatOpenedByItself),
                         [](const ::testing::TestParamInfo<TypedIntoAWindowThatOpenedByItself>& info) {
                             return std::string(info.param.name);
                         });

// The user's own Check for Updates, from the proxy window's menu, answers while the user types
// for the proxy window: a name, Tab, a password and Return at a slow typist's steady pace, or a
// letter and Return up to three seconds after it. The offer opens in front, and no key of that
// typing installs, however long the offer has been on the screen. The Return after a pause longer
// than twice the typing's gap and than three seconds does.
struct TypingForTheProxyWindow {
    const char* name;
    const char* typed;
    int paceMs;
    bool lastKeyOnceOpen =
        false; // the last key goes out once the offer is open, its pace after the one before
};

void PrintTo(const TypingForTheProxyWindow& row, std::ostream* os)
{
    *os << row.name;
}

const TypingForTheProxyWindow kTypingsForTheProxyWindow[] = {
    {"ASteadySlowTyping", "anna\tpw\n", 1800},
    {"ALetterThenReturnTwoAndTwoTenthsSecondsLater", "a\n", 2200, true},
    {"ALetterThenReturnTwoAndAHalfSecondsLater", "a\n", 2500, true},
    {"ALetterThenReturnThreeSecondsLater", "a\n", 3000, true},
    {"ALetterThenReturnThreeAndATenthSecondsLater", "a\n", 3100, true},
};

class TheUsersOwnChecksOffer : public UnaskedWindows,
                               public ::testing::WithParamInterface<TypingForTheProxyWindow> {};

TEST_P(TheUsersOwnChecksOffer, TakesNoKeyTypedForTheProxyWindowAcrossItsOpeningButReturnAfterAPause)
{
    const TypingForTheProxyWindow& row = GetParam();
    // The user's keys and pauses come at their times on the clock that the rule measures with.
    vt::test::DrivenClock clock;
    ByTheProgram(&App::Event_Open);
    FormLogin* login = FormLogin::Instance();
    ASSERT_TRUE(QTest::qWaitForWindowActive(login)) << "the login window never took the keyboard";
    HoldTheFeed();
    const QString typed = QString::fromLatin1(row.typed);
    vt::test::TypingHand hand(row.lastKeyOnceOpen ? typed.chopped(1) : typed, row.paceMs);
    vt::test::TypingHand lastKey(row.lastKeyOnceOpen ? typed.right(1) : QString(), 0);
    QObject keysToCome; // the keys still to come go with the test
    QPointer<FormProxySettings> proxy;
    int typedBeforeTheOffer = -1;
    bool installedByTheTyping = true;
    UserSteps user({
        {"the proxy window", [&] { return ProxyWindow() && QApplication::activeWindow() == ProxyWindow(); },
         [&] {
             proxy = ProxyWindow();
             proxy->tfAdress()->setFocus();
             App::miCheckForUpdates_Action(); // the menu entry's click
             ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Held() == 1; }, 5000))
                 << "the feed was never asked";
             hand.Start();
         }},
        {"the keys before the offer", [&] { return hand.Typed() >= std::min(2, int(typed.size()) - 1); },
         [&] { gate->Open(); }},
        {"the offer", [&] { return Offer() != nullptr; },
         [&] {
             typedBeforeTheOffer = hand.Typed();
             if (row.lastKeyOnceOpen)
                 vt::test::ClockAfter(row.paceMs - hand.SinceLastKey(), &keysToCome,
                                      [&] { lastKey.Start(); });
         }},
        {"the typing's end", [&] { return hand.Done() && lastKey.Done(); },
         [&] {
             vt::test::DeliverQueuedInput();
             installedByTheTyping =
                 InstallerRequests() != 0 || !Offer() || static_cast<UpdateWindow*>(Offer())->Downloading();
             PauseToRead(row.paceMs);
             Key(Qt::Key_Return);
         }},
        {"the installer's request", [&] { return InstallerRequests() == 1; },
         [&] { CloseTheOfferAndTheProxyWindow(proxy); }},
    });
    FromTheProxyWindow(login, user);
    EXPECT_TRUE(typedBeforeTheOffer > 0 && typedBeforeTheOffer < typed.size())
        << typedBeforeTheOffer << " keys typed before the offer opened: not typed across its opening";
    EXPECT_FALSE(installedByTheTyping) << "a key typed on in the proxy window installed or closed the offer";
}

INSTANTIATE_TEST_SUITE_P(EachTyping, TheUsersOwnChecksOffer, ::testing::ValuesIn(kTypingsForTheProxyWindow),
                         [](const ::testing::TestParamInfo<TypingForTheProxyWindow>& info) {
                             return std::string(info.param.name);
                         });

// The user clicks Install Update in the offer that opened after the login and stops typing for a
// long while; the download fails, and its message opens over the offer, which holds the keyboard.
// A Return typed a few tenths of a second after the message came on the screen, however long the
// pause before it, reaches neither window: the user cannot have read the message yet. Once the
// message has been on the screen a moment, the Return after a pause is its own, and the offer
// stays.
TEST_F(UnaskedWindows, AReturnAfterALongPauseUnderAMessageJustOpenedOverTheOfferIsHeld)
{
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    FormJobList* main = StartAndLogIn();
    ASSERT_NE(main, nullptr);
    const QString md5 = FakeUpdateService::InstallerMd5();
    OfferByItself(QString(md5).replace(0, 1, md5[0] == 'a' ? "b" : "a"));
    QPointer<UpdateWindow> offer = static_cast<UpdateWindow*>(Offer());
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kHangMs));
    QTest::mousePress(offer->Info1(), Qt::LeftButton);
    WindowManagerActivates(offer);
    QTest::mouseRelease(offer->Info1(), Qt::LeftButton);
    vt::test::DeliverQueuedInput();
    ASSERT_EQ(QApplication::activeWindow(), offer);

    const char* words = "Failed to download file. The file does not match the checksum.";
    MessageDrawing drawing(0);
    PauseToRead();
    QTest::mouseClick(offer->InstallButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Message(words) && drawing.Drawn(); }, kHangMs))
        << "the download's end was never told (hung)";
    QPointer<QWidget> box = Message(words);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == offer; }, kHangMs))
        << "the offer under the message lost the keyboard";
    QTest::qWait(300);
    Key(Qt::Key_Return);
    vt::test::DeliverQueuedInput();
    EXPECT_TRUE(box && box->isVisible()) << "the Return reached the message before it could be read";
    EXPECT_TRUE(offer && offer->isVisible()) << "the Return reached the offer under the message";

    PauseToRead();
    Key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 2000))
        << "the message in front ignored the Return after a pause";
    vt::test::DeliverQueuedInput();
    EXPECT_TRUE(offer && offer->isVisible())
        << "the Return after the pause closed the offer under the message";
    EXPECT_EQ(InstallerRequests(), 1);
}

// The window check that every window test runs under judges a key with its own knowledge of the
// user's typing: a key typed at a slow typist's steady pace is still typing, and so is Return up to
// 3.2 s after a letter, not the user's move. A window that opened by itself and takes such a key
// (here one of a program without the rule) fails the test, naming the window.
struct TypingTheCheckKnows {
    const char* name;
    const char* typed;
    int paceMs;
    int typedBeforeTheWindow;
    const char* inTheField; // the keys typed before the window opened
};

void PrintTo(const TypingTheCheckKnows& row, std::ostream* os)
{
    *os << row.name;
}

const TypingTheCheckKnows kTypingsTheCheckKnows[] = {
    {"ASteadySlowTyping", "abc\n", 1800, 2, "ab"},
    // Between the slowest steady pace and what the user is told (3.2 s).
    {"AReturnThreeAndATenthSecondsAfterALetter", "a\n", 3100, 1, "a"},
};

class TheWindowCheck : public UnaskedWindows, public ::testing::WithParamInterface<TypingTheCheckKnows> {};

TEST_P(TheWindowCheck, FailsAWindowThatTakesAKeyOfTheTyping)
{
    const TypingTheCheckKnows& row = GetParam();
    // The keys come at their times on the clock that the check measures with.
    vt::test::DrivenClock clock;
    QWidget typedIn;
    auto* field = new QLineEdit(&typedIn);
    typedIn.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&typedIn));
    field->setFocus();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Vantorel update check"),
                    QStringLiteral("You have the current version of Vantorel."));
    box.setWindowModality(Qt::NonModal);
    vt::test::TypingHand hand(QString::fromLatin1(row.typed), row.paceMs);
    hand.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hand.Typed() >= row.typedBeforeTheWindow; }, kHangMs));
    ByTheProgram([&] { box.show(); });
    // The program forgets the window: it takes the keys that reach it.
    UnaskedWindow::Reset();
    WindowManagerActivates(&box);
    ASSERT_EQ(QApplication::activeWindow(), &box);
    const auto typeOn = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return hand.Done(); }, kHangMs));
        vt::test::DeliverQueuedInput();
    };
    EXPECT_NONFATAL_FAILURE(typeOn(), "the window \"Vantorel update check\" opened by itself and took a key "
                                      "typed for another window, before the user moved to it");
    EXPECT_FALSE(box.isVisible()) << "the Return typed on did not press its OK";
    EXPECT_EQ(field->text().toStdString(), row.inTheField);
}

INSTANTIATE_TEST_SUITE_P(EachTyping, TheWindowCheck, ::testing::ValuesIn(kTypingsTheCheckKnows),
                         [](const ::testing::TestParamInfo<TypingTheCheckKnows>& info) {
                             return std::string(info.param.name);
                         });

// The installer's start fails, as with no handler for it on the desktop.
class FailingLauncher final : public InstallerLauncher {
  public:
    FailingLauncher() { SetInstance(this); }
    ~FailingLauncher() override { SetInstance(nullptr); }
    int Launch(const QString&) override { return 1; }
};

// The download that the user started in an offer ends with a message, while the offer holds the
// activation: the message belongs to the offer and stands over it, whichever offer it is. Keys
// typed on as it opens leave it open and reach nothing; Return or Escape after a pause act on the
// message, and the offer stays.
struct OwnDownloadEnd {
    const char* name;
    bool usersOwnCheck; // the offer that answers the user's own check; else the gate's after the login
    bool wrongChecksum; // else the installer comes whole and its start fails
    Qt::Key key;        // after the pause
    const char* words;
};

void PrintTo(const OwnDownloadEnd& row, std::ostream* os)
{
    *os << row.name;
}

const OwnDownloadEnd kOwnDownloadEnds[] = {
    {"GatesOfferChecksumThenReturn", false, true, Qt::Key_Return,
     "Failed to download file. The file does not match the checksum."},
    {"GatesOfferChecksumThenEscape", false, true, Qt::Key_Escape,
     "Failed to download file. The file does not match the checksum."},
    {"GatesOfferLaunchFailsThenReturn", false, false, Qt::Key_Return,
     "Failed to launch the updater. Error 1"},
    {"UsersOwnCheckLaunchFailsThenReturn", true, false, Qt::Key_Return,
     "Failed to launch the updater. Error 1"},
    {"UsersOwnCheckLaunchFailsThenEscape", true, false, Qt::Key_Escape,
     "Failed to launch the updater. Error 1"},
};

class AMessageOverTheOfferHoldingTheActivation : public UnaskedWindows,
                                                 public ::testing::WithParamInterface<OwnDownloadEnd> {
  protected:
    struct Seen {
        bool heldTheActivation = false;
        bool stayedThroughTheTyping = false;
        bool closedAfterThePause = false;
        bool offerStayed = false;
    };

    // The keys typed on as the message opens, then the key after a pause.
    Seen Answer(QWidget* offer, const char* words, Qt::Key key)
    {
        Seen seen;
        QPointer<QWidget> box = Message(words);
        QPointer<QWidget> under = offer;
        seen.heldTheActivation =
            QTest::qWaitFor([&] { return QApplication::activeWindow() == under; }, kHangMs);
        if (!box || !seen.heldTheActivation)
            return seen;
        Key(Qt::Key_Return);
        Key(Qt::Key_Escape);
        Type(QStringLiteral("x"));
        vt::test::DeliverQueuedInput();
        seen.stayedThroughTheTyping = box && box->isVisible() && under && under->isVisible();
        PauseToRead();
        Key(key);
        seen.closedAfterThePause = QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 2000);
        vt::test::DeliverQueuedInput();
        seen.offerStayed = under && under->isVisible();
        return seen;
    }
};

TEST_P(AMessageOverTheOfferHoldingTheActivation, TakesReturnOrEscapeAfterAPauseAndTheOfferStays)
{
    const OwnDownloadEnd& row = GetParam();
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    FailingLauncher launcher;
    Seen seen;
    if (!row.usersOwnCheck) {
        FormJobList* main = StartAndLogIn();
        ASSERT_NE(main, nullptr);
        const QString md5 = FakeUpdateService::InstallerMd5();
        const QString checksum =
            row.wrongChecksum ? QString(md5).replace(0, 1, md5[0] == 'a' ? "b" : "a") : md5;
        OfferByItself(checksum);
        auto* offer = static_cast<UpdateWindow*>(Offer());
        ASSERT_NE(offer, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kHangMs));
        // The user clicks into the offer, then on Install Update.
        QTest::mousePress(offer->Info1(), Qt::LeftButton);
        WindowManagerActivates(offer);
        QTest::mouseRelease(offer->Info1(), Qt::LeftButton);
        vt::test::DeliverQueuedInput();
        ASSERT_EQ(QApplication::activeWindow(), offer);
        QTest::mouseClick(offer->InstallButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Message(row.words) != nullptr; }, kHangMs))
            << "the download's end was never told (hung)";
        seen = Answer(offer, row.words, row.key);
    } else {
        ByTheProgram(&App::Event_Open);
        FormLogin* login = FormLogin::Instance();
        ASSERT_TRUE(QTest::qWaitForWindowActive(login)) << "the login window never took the keyboard";
        QPointer<FormProxySettings> proxy;
        UserSteps user({
            {"the proxy window",
             [&] { return ProxyWindow() && QApplication::activeWindow() == ProxyWindow(); },
             [&] {
                 proxy = ProxyWindow();
                 App::miCheckForUpdates_Action(); // the menu entry's click
                 ASSERT_TRUE(QTest::qWaitFor([] { return Offer() != nullptr; }, kHangMs))
                     << "nothing was offered";
                 PauseToRead();
                 Key(Qt::Key_Return); // Install Update
             }},
            {"the message over the offer", [&] { return Message(row.words) != nullptr; },
             [&] {
                 seen = Answer(Offer(), row.words, row.key);
                 CloseTheOfferAndTheProxyWindow(proxy);
             }},
        });
        FromTheProxyWindow(login, user);
    }
    EXPECT_EQ(InstallerRequests(), 1);
    EXPECT_TRUE(seen.heldTheActivation) << "the offer under the message lost the keyboard";
    EXPECT_TRUE(seen.stayedThroughTheTyping) << "a key typed on as the message opened closed a window";
    EXPECT_TRUE(seen.closedAfterThePause) << "the message in front ignored the key typed after a pause";
    EXPECT_TRUE(seen.offerStayed) << "the key after the pause closed the offer under the message";
}

INSTANTIATE_TEST_SUITE_P(EachOffer, AMessageOverTheOfferHoldingTheActivation,
                         ::testing::ValuesIn(kOwnDownloadEnds),
                         [](const ::testing::TestParamInfo<OwnDownloadEnd>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
