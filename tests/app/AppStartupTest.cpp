#include "AppFixture.h"

#include "app/App.h"
#include "app/pictures/PictureResources.h"
#include "common/Pictures.h"
#include "fakeservice/FakeUpdateService.h"
#include "platform/SavingFile.h"
#include "settings/SharedPreferences.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/MenuBar1.h"
#include "ui/common/PictureCanvas.h"
#include "ui/joblist/FormJobList.h"
#include "ui/login/FormLogin.h"
#include "ui/settings/FormProxySettings.h"
#include "ui/update/UpdateOfferHold.h"
#include "ui/update/UpdateWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

using AppStartup = AppFixture;

QString Caption(const QStringList& path)
{
    QAction* a = MenuBar1::Instance()->Find(path);
    return a ? a->text() : QStringLiteral("<missing>");
}

// Stored averages: read once per process, so every close test stores the same ones.
const QJsonObject kAverages{{"AverageUpload", "2500"}, {"AverageDownload", "4100"}};

QJsonObject With(QJsonObject members)
{
    for (auto it = kAverages.begin(); it != kAverages.end(); ++it)
        members.insert(it.key(), it.value());
    return members;
}

TEST_F(AppStartup, OpenCaptionsFollowTheStoredLanguage)
{
    ASSERT_TRUE(NobodyLoggedIn());
    struct Case {
        const char* stored; // nullptr: first start, no preferences file
        const char* file;
        const char* quit;
        const char* selectAll;
        const char* settingsReset;
    };
    const Case cases[] = {
        {"de-DE", "Datei", "Beenden", "Alles auswählen", "Einstellungen zurücksetzen"},
        {"pt-PT", "Ficheiro", "Sair", "Selecionar tudo", "Repor definições"},
        {nullptr, "File", "Quit", "Select All", "Reset settings"},
    };
    for (const auto& c : cases) {
        // Each case is a new start after the run before has ended, as the program's end does,
        // with its saves done: the start's save of the case before (its proxy list) would
        // otherwise land over the file written for this one.
        SavingFile::Wait(file, 30000);
        SetSharedPreferences(nullptr);
        QFile::remove(file);
        if (c.stored)
            WritePreferences({{"LanguageID", c.stored}});
        App::Event_Open();

        const QString lang = c.stored ? QString::fromLatin1(c.stored) : QStringLiteral("en-US");
        EXPECT_EQ(Caption({"FileMenu"}), QString::fromUtf8(c.file)) << lang.toStdString();
        EXPECT_EQ(Caption({"FileMenu", "FileQuit"}), QString::fromUtf8(c.quit));
        EXPECT_EQ(Caption({"EditMenu", "EditSelectAll"}), QString::fromUtf8(c.selectAll));
        EXPECT_EQ(Caption({"FileMenu", "miSettings", "miSettingsReset"}), QString::fromUtf8(c.settingsReset));
        const TextDictionary& texts = Globals::TextItems();
        for (const auto& [path, key] : std::initializer_list<std::pair<QStringList, const char*>>{
                 {{"FileMenu", "miCheckForUpdates"}, "Label_CheckForUpdates"},
                 {{"FileMenu", "miSettings"}, "Label_MenuSettings"},
                 {{"FileMenu", "MenuAbout"}, "Label_MenuAbout"},
                 {{"EditMenu"}, "Label_EditMenu"},
                 {{"EditMenu", "EditCut"}, "Label_EditCut"},
                 {{"EditMenu", "EditCopy"}, "Label_EditCopy"},
                 {{"EditMenu", "EditPaste"}, "Label_EditPaste"},
                 {{"EditMenu", "EditClear"}, "Label_EditClear"}}) {
            EXPECT_EQ(Caption(path), texts.GetText(QString::fromLatin1(key), lang)) << key;
            EXPECT_NE(Caption(path), QString::fromLatin1(key)) << "a caption shows its bare key";
        }
        // The proxy item keeps its one caption in every language.
        EXPECT_EQ(Caption({"FileMenu", "miSettings", "miSettingsProxySettings"}), QStringLiteral("Proxy"));
    }

    FormLogin* login = FormLogin::Instance();
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(login->stVersion()->text(), QStringLiteral("2.3.6"));
    EXPECT_TRUE(login->findChildren<QMenuBar*>().isEmpty()) << "the login window shows no menus";
    EXPECT_EQ(FormLogin::Instance(), login);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "the start-up check passed against the local service";
}

// Keys typed into the window, as the keyboard sends them: to whatever has the focus.
void TypeIntoWindow(QWidget* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

// The start-up check waits with the login window already shown, and a wait refuses input. Until
// the check ends the window shows that it is not ready (its fields, box and buttons disabled,
// and drawn so: a field that looks ready but takes no keys loses what the user types); then
// the keyboard is in the field the login needs next, so that typing works at once.
TEST_F(AppStartup, TheLoginWindowIsNotReadyUntilTheStartupCheckEnds)
{
    // The program's pictures, as the program has them from its start.
    RegisterPictureResources();
    ASSERT_NE(SettingsIcon(), nullptr);
    const struct {
        const char* what;
        const char* storedName;     // the name the window fills in; empty: none
        const char* storedPassword; // the password it fills in; empty: none
        const char* typed;
    } cases[] = {
        {"a first start: the keys go into the name field", "", "", "bergmann"},
        {"a stored name: the keys go into the password field", "bergmann", "", "demo"},
        {"a stored password: the keys typed replace it", "bergmann", "old-secret", "demo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FormLogin"))
                delete w;
        const QString storedName = QString::fromLatin1(c.storedName);
        SharedPreferences().SetSaveLoginCredentials(!storedName.isEmpty());
        SharedPreferences().SetUserName(storedName);
        SharedPreferences().SetUserPassword(QString::fromLatin1(c.storedPassword));
        // The file service's ping is held until the test opens the gate.
        auto gate = std::make_shared<FakeGate>();
        FakeInjection hold = FakeInjection::Hold(gate);
        hold.page = QStringLiteral("FileServices.asmx");
        hold.action = QStringLiteral("Ping");
        hold.times = 1;
        local->Service().Inject(hold);

        struct Seen {
            bool user, password, box, login, settings;
            QImage unfocusedField, gear;
        };
        // The field that does not get the focus after the check: its look then differs from
        // the one during the check only by its being enabled.
        const auto unfocusedField = [&](FormLogin* w) {
            return storedName.isEmpty() ? w->textbox_Password() : w->textbox_UserName();
        };
        std::optional<Seen> during;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (gate->Held() == 0 || during)
                return;
            FormLogin* w = FormLogin::Instance();
            during = Seen{w->textbox_UserName()->isEnabled(),      w->textbox_Password()->isEnabled(),
                          w->checkbox_savepassword()->isEnabled(), w->button_login()->isEnabled(),
                          w->cvsSettings()->isEnabled(),           unfocusedField(w)->grab().toImage(),
                          w->cvsSettings()->grab().toImage()};
            gate->Open();
        });
        poll.start();
        App::Event_Open();
        poll.stop();
        gate->Open();

        ASSERT_TRUE(during) << "the file service's ping was never held while the check ran";
        EXPECT_FALSE(during->user) << "the name field takes no keys while the check waits";
        EXPECT_FALSE(during->password);
        EXPECT_FALSE(during->box);
        EXPECT_FALSE(during->login);
        EXPECT_FALSE(during->settings);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << "the check passed once the ping was answered";

        FormLogin* login = FormLogin::Instance();
        for (QWidget* control :
             {static_cast<QWidget*>(login->textbox_UserName()),
              static_cast<QWidget*>(login->textbox_Password()),
              static_cast<QWidget*>(login->checkbox_savepassword()),
              static_cast<QWidget*>(login->button_login()), static_cast<QWidget*>(login->cvsSettings())})
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_TRUE(unfocusedField(login)->grab().toImage() != during->unfocusedField)
            << "the field looked the same while it took no keys";
        EXPECT_TRUE(login->cvsSettings()->grab().toImage() != during->gear)
            << "the settings picture looked the same while it took no clicks";

        QLineEdit* const next = storedName.isEmpty() ? login->textbox_UserName() : login->textbox_Password();
        EXPECT_EQ(login->focusWidget(), next) << "the keyboard waits where the login needs it";
        login->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(login)) << "the login window never became active";
        TypeIntoWindow(login, QString::fromLatin1(c.typed));
        EXPECT_EQ(next->text(), QString::fromLatin1(c.typed)) << "typed right after the check";
        delete login;
    }
}

// The start-up check meets a service that answered with an error page, or broke off the
// connection it had taken: the message names that cause in the user's language, no proxy
// settings window opens (it cannot mend a service that answered), and the program ends.
TEST_F(AppStartup, AServiceThatAnsweredIsNamedInTheUsersLanguageAndTheProxySettingsStayShut)
{
    const struct {
        const char* what;
        const char* page;
        FakeInjection answer;
        const char* language;
        QString text;
    } cases[] = {
        {"the file service answers 503", "FileServices.asmx", FakeInjection::HttpError(503), "de-DE",
         "Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\r\n"},
        {"the version service drops the connection", "ORVENSoftwareService.asmx", FakeInjection::Drop(),
         "en-US", "Error: the connection to '127.0.0.1' broke off before its answer came.\r\n"},
        {"the file service drops the connection", "FileServices.asmx", FakeInjection::Drop(), "pt-PT",
         "Erro: a ligação a '127.0.0.1' foi interrompida antes de chegar a resposta.\r\n"},
    };
    const QString language = SharedPreferences().LanguageID();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FormLogin"))
                delete w;
        dialogs.shown.clear();
        SharedPreferences().SetLanguageID(QString::fromLatin1(c.language));
        FakeInjection answer = c.answer;
        answer.page = QString::fromLatin1(c.page);
        answer.action = QStringLiteral("Ping");
        local->Service().ClearInjections();
        local->Service().Inject(answer);

        // A proxy settings window that opens is noted and closed, so that the check goes on.
        bool proxyWindowOpened = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<FormProxySettings*>(w); window && window->isVisible()) {
                    proxyWindowOpened = true;
                    window->close();
                }
        });
        poll.start();
        const int exitCode = RunInLoop([] { App::Event_Open(); });
        poll.stop();

        EXPECT_FALSE(proxyWindowOpened) << "the proxy settings cannot mend a service that answered";
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].text.toStdString(), c.text.toStdString());
        EXPECT_EQ(dialogs.shown[0].icon, MessageBoxRequest::Icon::Warning);
        EXPECT_EQ(exitCode, 0) << "the program ends";
    }
    local->Service().ClearInjections();
    SharedPreferences().SetLanguageID(language);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FormLogin"))
            delete w;
}

// The version service names a newer version, so the start-up check asks the feed, which offers
// it. Opened over the login window, the offer would cover its fields: it waits until the login has
// ended and then opens over the main window, without taking the keyboard from it. The keys typed
// as soon as the check has ended log in.
TEST_F(AppStartup, AnUpdateOfferedAtStartOpensOnceTheLoginHasEnded)
{
    struct NewerVersionNamed {
        NewerVersionNamed()
        {
            local->WithData(
                [](FakeData& d) { d.currentVersion = QLatin1String(FakeUpdateService::NewVersion); });
        }
        ~NewerVersionNamed()
        {
            local->WithData([](FakeData& d) { d.currentVersion = FakeData().currentVersion; });
        }
    } newer;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FormLogin"))
            delete w;
    local->Service().ClearLog();
    App::Event_Open();
    FormLogin* login = FormLogin::Instance();
    ASSERT_TRUE(QTest::qWaitFor([] { return UpdateOfferHold::Waiting() || UpdateWindow::Existing(); }, 60000))
        << "the offer of the start-up's check never came (the check hung)";
    ASSERT_EQ(UpdateWindow::Existing(), nullptr) << "the offer opened over the login window";

    login->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(login)) << "the login window never became active";
    TypeIntoWindow(login, QStringLiteral("bergmann"));
    QTest::keyClick(login->windowHandle(), Qt::Key_Tab);
    TypeIntoWindow(login, QStringLiteral("demo"));
    QTest::keyClick(login->windowHandle(), Qt::Key_Return);
    ASSERT_NE(FormJobList::Existing(), nullptr) << "the keys typed for the login logged in";
    EXPECT_TRUE(FormJobList::Existing()->isVisible());

    ASSERT_TRUE(QTest::qWaitFor(
        [] { return UpdateWindow::Existing() && UpdateWindow::Existing()->isVisible(); }, 60000))
        << "the offer never opened after the login";
    UpdateWindow* offer = UpdateWindow::Existing();
    EXPECT_TRUE(offer->Info2()->text().contains(QLatin1String(FakeUpdateService::NewVersion)));
    EXPECT_FALSE(offer->Downloading());
    // Opened by the program itself, it leaves the keyboard with the main window.
    EXPECT_TRUE(
        QTest::qWaitFor([] { return QApplication::activeWindow() == FormJobList::Existing(); }, 60000))
        << "the offer kept the keyboard";
    EXPECT_FALSE(offer->isActiveWindow());
    for (const FakeLogEntry& e : local->Service().Log())
        EXPECT_NE(e.path, QLatin1String(FakeUpdateService::InstallerPath)) << "no installer was fetched";
    delete offer;
}

// A check the user asks for while the login window is open (from the proxy window's menu or the
// forced-update window) offers at once.
TEST_F(AppStartup, AnUpdateTheUserAsksForOpensAtOnceAlsoBeforeTheLogin)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FormLogin"))
            delete w;
    App::Event_Open();
    ASSERT_TRUE(FormLogin::Instance()->isVisible());
    App::miCheckForUpdates_Action();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return UpdateWindow::Existing() && UpdateWindow::Existing()->isVisible(); }, 60000))
        << "the offer the user asked for never opened (the check hung)";
    EXPECT_FALSE(UpdateOfferHold::Waiting());
    delete UpdateWindow::Existing();
    delete FormLogin::Instance();
}

TEST_F(AppStartup, CloseWithoutBaseCustomerKeepsTheStoredCustomer)
{
    ASSERT_TRUE(NobodyLoggedIn());
    WritePreferences(
        With({{"CurrentCustomerID", "1b4e28ba-2fa1-11d2-883f-0016d3cca427"}, {"UserName", "anna"}}));
    App::Event_Close();
    const QJsonObject stored = StoredPreferences();
    EXPECT_EQ(stored.value("CurrentCustomerID").toString(),
              QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    EXPECT_EQ(stored.value("AverageUpload").toString(), QStringLiteral("2500"));
    EXPECT_EQ(stored.value("AverageDownload").toString(), QStringLiteral("4100"));
    EXPECT_EQ(stored.value("UserName").toString(), QStringLiteral("anna"));
}

TEST_F(AppStartup, CloseRemembersTheBaseCustomer)
{
    WritePreferences(With({{"CurrentCustomerID", "1b4e28ba-2fa1-11d2-883f-0016d3cca427"}}));
    const CustomerPtr customer = LogIn(QStringLiteral("de-DE"));
    App::Event_Close();
    const QJsonObject stored = StoredPreferences();
    EXPECT_EQ(stored.value("CurrentCustomerID").toString(), customer->CustomerID()->Text());
    EXPECT_EQ(stored.value("AverageUpload").toString(), QStringLiteral("2500"));
    EXPECT_EQ(stored.value("AverageDownload").toString(), QStringLiteral("4100"));
}

TEST_F(AppStartup, CloseAfterResetLeavesNoFile)
{
    WritePreferences(With({}));
    App::Preference().Reset();
    ASSERT_FALSE(FileExists());
    App::Event_Close();
    EXPECT_FALSE(FileExists());
}

TEST_F(AppStartup, VersionAndBuildDate)
{
    EXPECT_EQ(App::ShortVersion(), QStringLiteral("2.3.6"));
    // One version for the program and the build (the version service checks the latter).
    EXPECT_EQ(App::ShortVersion(), vt::BuildVersionString());
    EXPECT_EQ(App::LongVersion(), QStringLiteral("Version 2.3.6"));
    EXPECT_EQ(App::BuildDate().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2023-12-11 07:56:29"));
    EXPECT_EQ(App::BuildDate().timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(App::CheckforCancel(nullptr));
}

} // namespace
