#include "AppFixture.h"

#include "app/App.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/MenuBar1.h"
#include "ui/common/PictureCanvas.h"
#include "ui/login/FormLogin.h"

#include <QAction>
#include <QCheckBox>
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

// The start-up check waits with the login window already shown, and a wait refuses input. Until
// the check ends the window shows that it is not ready (its fields, box and buttons disabled),
// so no key goes unseen; then they take input, with the focus where the window put it.
TEST_F(AppStartup, TheLoginWindowIsNotReadyUntilTheStartupCheckEnds)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FormLogin"))
            delete w;
    // The file service's ping is held until the test opens the gate.
    auto gate = std::make_shared<FakeGate>();
    FakeInjection hold = FakeInjection::Hold(gate);
    hold.page = QStringLiteral("FileServices.asmx");
    hold.action = QStringLiteral("Ping");
    hold.times = 1;
    local->Service().Inject(hold);
    auto openGate = [&] { gate->Open(); };

    struct Seen {
        bool user, password, box, login, settings;
    };
    std::optional<Seen> during;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (gate->Held() == 0 || during)
            return;
        FormLogin* w = FormLogin::Instance();
        during = Seen{w->textbox_UserName()->isEnabled(), w->textbox_Password()->isEnabled(),
                      w->checkbox_savepassword()->isEnabled(), w->button_login()->isEnabled(),
                      w->cvsSettings()->isEnabled()};
        openGate();
    });
    poll.start();
    App::Event_Open();
    poll.stop();
    openGate();

    ASSERT_TRUE(during) << "the file service's ping was never held while the check ran";
    EXPECT_FALSE(during->user) << "the name field takes no keys while the check waits";
    EXPECT_FALSE(during->password);
    EXPECT_FALSE(during->box);
    EXPECT_FALSE(during->login);
    EXPECT_FALSE(during->settings);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "the check passed once the ping was answered";

    FormLogin* login = FormLogin::Instance();
    for (QWidget* control :
         {static_cast<QWidget*>(login->textbox_UserName()), static_cast<QWidget*>(login->textbox_Password()),
          static_cast<QWidget*>(login->checkbox_savepassword()), static_cast<QWidget*>(login->button_login()),
          static_cast<QWidget*>(login->cvsSettings())})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(login->focusWidget(), login->button_login()) << "the keyboard starts where it did";
    QTest::keyClicks(login->textbox_UserName(), "bergmann");
    EXPECT_EQ(login->textbox_UserName()->text(), QStringLiteral("bergmann"));
    delete login;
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
    ASSERT_FALSE(QFile::exists(file));
    App::Event_Close();
    EXPECT_FALSE(QFile::exists(file));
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
