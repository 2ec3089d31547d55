#include "AppFixture.h"

#include "app/App.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/MenuBar1.h"
#include "ui/login/FormLogin.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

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
