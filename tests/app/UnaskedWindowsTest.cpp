#include "AppFixture.h"

#include "app/App.h"
#include "fakeservice/FakeUpdateService.h"
#include "settings/SharedPreferences.h"
#include "ui/common/QtMessageDialog.h"
#include "ui/joblist/FormJobList.h"
#include "ui/joblist/JobListPanel.h"
#include "ui/login/FormLogin.h"
#include "ui/update/FormForceUpdate.h"
#include "ui/update/UpdateWindow.h"
#include "update/UpdaterEngine.h"
#include "update/UpdaterEngineExtension.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>
#include <ostream>

// A window that the program opens by itself (an update offer from a check that the user did not
// start, the forced-update window, a message at the end of a background task) never takes the
// keys that the user types for another window: typed on, they reach the window the user types
// in, and Return never presses the new window's default button (Install Update).
namespace {

constexpr int kHangMs = 60000;

// A key as the keyboard sends it: to the window that has the keyboard, once the program has
// handled what came before it (a real key comes tens of milliseconds after the one before).
void Key(Qt::Key key, char text = 0)
{
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
    QWindowSystemInterface::flushWindowSystemEvents();
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    if (text)
        QTest::keyClick(window, text);
    else
        QTest::keyClick(window, key);
}

void Type(const QString& text)
{
    for (const QChar c : text)
        ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_unknown, c.toLatin1()));
}

class UnaskedWindows : public AppFixture {
  protected:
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
        App::Event_Open();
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

QWidget* Offer()
{
    UpdateWindow* w = UpdateWindow::Existing();
    return w && w->isVisible() ? w : nullptr;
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
    // A window system that activates every window it shows (as this one does) has the
    // activation handed back at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main; }, kHangMs))
        << "the window that opened by itself kept the keyboard";
    Type(QStringLiteral("che"));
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
    App::Event_Open();
    FormLogin* login = FormLogin::Instance();
    QWidget* forced = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<FormForceUpdate*>(w) && w->isVisible())
            forced = w;
    ASSERT_NE(forced, nullptr) << "the forced-update window opened";
    ASSERT_EQ(login->focusWidget(), login->textbox_Password());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == login; }, kHangMs))
        << "the forced-update window kept the keyboard";

    Type(QStringLiteral("demo"));
    EXPECT_EQ(login->textbox_Password()->text().toStdString(), "demo")
        << "the keys went into the password field";
    EXPECT_TRUE(forced->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), login) << "the login kept the keyboard";
    Key(Qt::Key_Return);
    EXPECT_NE(FormJobList::Existing(), nullptr) << "Return logged in";
    EXPECT_TRUE(forced->isVisible()) << "the window stays beside the program";
}

// A check asked for from the proxy window's menu (a modal window) ends with a message: it belongs
// to that window, so it opens at once over it, without its keyboard, and takes the click on OK.
TEST_F(UnaskedWindows, AMessageOverTheModalWindowItBelongsToOpensAtOnce)
{
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    QDialog settings;
    settings.setWindowModality(Qt::ApplicationModal);
    auto* field = new QLineEdit(&settings);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    field->setFocus();
    MessageDialog::InformUnasked(QStringLiteral("You have the current version of Vantorel."));
    const QPointer<QWidget> box = Message("You have the current version of Vantorel.");
    ASSERT_NE(box, nullptr) << "the message waited for the window it belongs to";
    Type(QStringLiteral("proxy"));
    EXPECT_EQ(field->text().toStdString(), "proxy") << "the keys went into the modal window's field";
    QPushButton* ok = box->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, kHangMs))
        << "OK closed the message";
    EXPECT_TRUE(settings.isVisible());
}

} // namespace
