/*
 * Tests the menu bar from its fixed tree of items, through the binding of items to handlers, to
 * the effects of the actions. Menus and items belong to one shared instance, so a title, enabled
 * flag or handler changed by a test outlives it unless put back. Items are looked up by a path of
 * object names and fired with trigger(), without opening a menu. The Edit tests then look at the
 * focused field and the clipboard, while the MenuActions tests use scripted dialog answers, the
 * preferences file and the live proxy list.
 */
#include "AppFixture.h"

#include "app/App.h"
#include "support/FakeBrowserOpener.h"
#include "support/LockedEntry.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/MenuBar1.h"
#include "ui/settings/FormProxySettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

// Object names stay the same when the visible texts change, and they also give separators a place
// in the compared order.
QStringList Names(const QList<QAction*>& actions)
{
    QStringList names;
    for (QAction* a : actions)
        names << a->objectName();
    return names;
}

// A path that leads nowhere is printed as a recorded failure, but EXPECT does not stop the test:
// the null pointer still goes back to the caller.
QAction* Item(const QStringList& path)
{
    QAction* a = MenuBar1::Instance()->Find(path);
    EXPECT_NE(a, nullptr) << path.join('>').toStdString();
    return a;
}

TEST(MenuBar1Layout, ItemsInOrderWithTheirShortcuts)
{
    MenuBar1* bar = MenuBar1::Instance();
    EXPECT_EQ(bar, MenuBar1::Instance());
    ASSERT_EQ(bar->Menus().size(), 2);
    EXPECT_EQ(bar->Menus().at(0)->objectName(), QStringLiteral("FileMenu"));
    EXPECT_EQ(bar->Menus().at(1)->objectName(), QStringLiteral("EditMenu"));
    EXPECT_EQ(Names(bar->Menu("FileMenu")->actions()),
              (QStringList{"MenuAbout", "UntitledSeparator", "miCheckForUpdates", "miSettings", "FileQuit"}));
    EXPECT_TRUE(Item({"FileMenu", "UntitledSeparator"})->isSeparator());
    EXPECT_EQ(Names(Item({"FileMenu", "miSettings"})->menu()->actions()),
              (QStringList{"miSettingsProxySettings", "miSettingsReset"}));
    EXPECT_EQ(
        Names(bar->Menu("EditMenu")->actions()),
        (QStringList{"EditCut", "EditCopy", "EditPaste", "EditClear", "UntitledMenu0", "EditSelectAll"}));
    EXPECT_EQ(Item({"EditMenu", "EditCut"})->shortcut(), QKeySequence("Ctrl+X"));
    EXPECT_EQ(Item({"EditMenu", "EditCopy"})->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(Item({"EditMenu", "EditPaste"})->shortcut(), QKeySequence("Ctrl+V"));
    EXPECT_TRUE(Item({"EditMenu", "EditClear"})->shortcut().isEmpty());
    EXPECT_EQ(Item({"EditMenu", "EditSelectAll"})->shortcut(), QKeySequence("Ctrl+A"));
    // On macOS Qt uses the role to place the item in the application menu.
    EXPECT_EQ(Item({"FileMenu", "FileQuit"})->menuRole(), QAction::QuitRole);
    // Direct children only.
    EXPECT_EQ(bar->Find({"FileMenu", "miSettingsReset"}), nullptr);
    EXPECT_EQ(bar->Find({"Nowhere"}), nullptr);
}

TEST(MenuBar1Layout, EveryWindowGetsItsOwnBarOnTheSameMenus)
{
    QMainWindow first;
    QMainWindow second;
    MenuBar1::Instance()->Install(&first);
    MenuBar1::Instance()->Install(&second);
    ASSERT_NE(first.menuBar(), second.menuBar());
    ASSERT_EQ(second.menuBar()->actions().size(), 2);
    // A path of one name gives the title action of the menu itself. Both bars show that same
    // action, so one setText() must appear in both windows.
    QAction* fileTitle = Item({"FileMenu"});
    const QString before = fileTitle->text();
    fileTitle->setText(QStringLiteral("Datei"));
    EXPECT_EQ(first.menuBar()->actions().at(0)->text(), QStringLiteral("Datei"));
    EXPECT_EQ(second.menuBar()->actions().at(0)->text(), QStringLiteral("Datei"));
    // The menus outlive this test, so the old title is put back for the tests that follow.
    fileTitle->setText(before);
}

TEST(MenuBar1Enabling, TheFourApplicationItemsAreEnabled)
{
    const QList<QStringList> paths{{"FileMenu", "MenuAbout"},
                                   {"FileMenu", "miCheckForUpdates"},
                                   {"FileMenu", "miSettings"},
                                   {"FileMenu", "miSettings", "miSettingsReset"}};
    // The items are switched off first; otherwise they could pass merely because they were enabled
    // already.
    for (const QStringList& p : paths)
        Item(p)->setEnabled(false);
    App::Event_EnableMenuItems();
    for (const QStringList& p : paths)
        EXPECT_TRUE(Item(p)->isEnabled()) << p.join('>').toStdString();
}

TEST(MenuBar1Handlers, ChosenItemsReachTheHandlerBoundToTheirName)
{
    int proxy = 0;
    int updates = 0;
    App::AddMenuHandler("miSettingsProxySettings", [&proxy] {
        ++proxy;
        return false;
    });
    App::AddMenuHandler("miCheckForUpdates", [&updates] {
        ++updates;
        return false;
    });
    Item({"FileMenu", "miSettings", "miSettingsProxySettings"})->trigger();
    Item({"FileMenu", "miCheckForUpdates"})->trigger();
    Item({"FileMenu", "miCheckForUpdates"})->trigger();
    EXPECT_EQ(proxy, 1);
    EXPECT_EQ(updates, 2);
    // The two handlers above hold references to this test's locals, so they must not stay bound
    // once it returns.
    App::ApplicationAddMenuHandlers();
}

// Two fields in one window; the Edit items act on the one with the focus.
class MenuBar1Edit : public ::testing::Test {
  protected:
    void SetUp() override
    {
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        // This field never gets the focus in these tests; its text shows whether an Edit item
        // acted on the wrong widget.
        other = new QLineEdit(QStringLiteral("untouched"), central);
        field = new QLineEdit(central);
        area = new QPlainTextEdit(central);
        layout->addWidget(other);
        layout->addWidget(field);
        layout->addWidget(area);
        window.setCentralWidget(central);
        MenuBar1::Instance()->Install(&window);
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so Focus()
        // would fail without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Text left by an earlier test must not be what a later paste or check finds.
        QApplication::clipboard()->clear();
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void Focus(QWidget* w)
    {
        w->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }
    static void Choose(const char* name) { Item({"EditMenu", QString::fromLatin1(name)})->trigger(); }

    QMainWindow window;
    QLineEdit* other = nullptr;
    QLineEdit* field = nullptr;
    QPlainTextEdit* area = nullptr;
};

TEST_F(MenuBar1Edit, CutCopyPasteClearSelectAllOnTheFocusedLine)
{
    Focus(field);
    field->setText(QStringLiteral("hello world"));
    field->setSelection(0, 5);

    Choose("EditCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
    // Copy leaves the selection in place, so the cut takes the same five characters.
    Choose("EditCut");
    EXPECT_EQ(field->text(), QStringLiteral(" world"));
    // What is left, a space and "world", has six characters, so position 6 is the end and the
    // paste appends.
    field->setCursorPosition(6);
    Choose("EditPaste");
    EXPECT_EQ(field->text(), QStringLiteral(" worldhello"));
    Choose("EditSelectAll");
    EXPECT_EQ(field->selectedText(), QStringLiteral(" worldhello"));
    Choose("EditClear");
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(other->text(), QStringLiteral("untouched"));
}

TEST_F(MenuBar1Edit, ClearWithoutSelectionDeletesNothing)
{
    Focus(field);
    field->setText(QStringLiteral("abc"));
    // The cursor stands between a and b. An item that worked like the Delete key would leave "ac".
    field->setCursorPosition(1);
    Choose("EditClear");
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
}

TEST_F(MenuBar1Edit, TextAreaToo)
{
    Focus(area);
    area->setPlainText(QStringLiteral("line one\nline two"));
    Choose("EditSelectAll");
    Choose("EditCut");
    EXPECT_EQ(area->toPlainText(), QString());
    // A text cursor reports paragraph breaks in its selection as U+2029; the clipboard must hold a
    // plain newline instead.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line one\nline two"));
    Choose("EditPaste");
    EXPECT_EQ(area->toPlainText(), QStringLiteral("line one\nline two"));
}

TEST_F(MenuBar1Edit, ReadOnlyAndPasswordFieldsKeepTheirText)
{
    // With text on the clipboard the paste below has something to insert, so an unchanged field
    // proves that it was refused.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    Focus(field);
    field->setText(QStringLiteral("fixed"));
    field->setReadOnly(true);
    field->selectAll();
    Choose("EditCut");
    Choose("EditPaste");
    Choose("EditClear");
    EXPECT_EQ(field->text(), QStringLiteral("fixed"));
    // Copying changes nothing in the field, so it still works on read-only text; the selection
    // made above is still there.
    Choose("EditCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("fixed"));

    // Writable again, so that from here on the password mode alone protects the text.
    field->setReadOnly(false);
    field->setEchoMode(QLineEdit::Password);
    field->setText(QStringLiteral("secret"));
    field->selectAll();
    // A marker: if Copy or Cut put anything on the clipboard, "before" would be gone. Cut must
    // also leave the field alone, as its text would otherwise be lost.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    Choose("EditCopy");
    Choose("EditCut");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(field->text(), QStringLiteral("secret"));
}

TEST_F(MenuBar1Edit, KeyboardShortcutsActOnceInTheField)
{
    Focus(field);
    field->setText(QStringLiteral("abc"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    // Drops the selection and goes to the end; with "abc" still selected the paste would replace
    // it and the text would stay "abc". A key handled by both field and menu would give
    // "abcabcabc".
    field->end(false);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("abcabc"));
    EXPECT_EQ(other->text(), QStringLiteral("untouched"));
}

TEST_F(MenuBar1Edit, ItemsAreEnabledForWhatTheFieldAllows)
{
    Focus(field);
    field->setText(QStringLiteral("abc"));
    field->deselect();
    QApplication::clipboard()->clear();
    // The flags are worked out from the focused field and the clipboard, so both are set up before
    // the call. With no selection and an empty clipboard, Select All is still on.
    MenuBar1::UpdateEditItems();
    EXPECT_FALSE(Item({"EditMenu", "EditCut"})->isEnabled());
    EXPECT_FALSE(Item({"EditMenu", "EditCopy"})->isEnabled());
    EXPECT_FALSE(Item({"EditMenu", "EditPaste"})->isEnabled());
    EXPECT_TRUE(Item({"EditMenu", "EditSelectAll"})->isEnabled());

    field->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("x"));
    MenuBar1::UpdateEditItems();
    EXPECT_TRUE(Item({"EditMenu", "EditCut"})->isEnabled());
    EXPECT_TRUE(Item({"EditMenu", "EditCopy"})->isEnabled());
    EXPECT_TRUE(Item({"EditMenu", "EditPaste"})->isEnabled());
    EXPECT_TRUE(Item({"EditMenu", "EditClear"})->isEnabled());
}

using MenuActions = AppFixture;

TEST_F(MenuActions, ResetCancelledChangesNothing)
{
    WritePreferences({{"LanguageID", "en-US"}, {"UserName", "anna"}});
    // Answers are button indexes: 0 is "Ok", the first button, and 1 is the other one, which
    // cancels.
    dialogs.answers = {1};
    EXPECT_FALSE(App::miSettingsReset_Action());
    ASSERT_EQ(dialogs.shown.size(), 1);
    const MessageBoxRequest& box = dialogs.shown.first();
    EXPECT_EQ(box.icon, MessageBoxRequest::Icon::Warning);
    // The stored question has Windows line ends; the box shows two plain lines.
    const QString question = Globals::TextItems().GetText("miSettingsReset");
    // Without a Windows line end in the stored text the comparison below would not show that it is
    // converted.
    ASSERT_TRUE(question.contains(QStringLiteral("\r\n")));
    EXPECT_EQ(box.text, QString(question).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_FALSE(box.text.contains(QLatin1Char('\r')));
    EXPECT_EQ(box.buttons.first(), QStringLiteral("Ok"));
    EXPECT_EQ(box.buttons.size(), 2);
    EXPECT_TRUE(box.title.isEmpty());
    EXPECT_EQ(StoredPreferences().value("UserName").toString(), QStringLiteral("anna"));
    // A cancelled reset must leave the store writing: the new name has to reach the file.
    App::Preference().SetUserName(QStringLiteral("bert"));
    EXPECT_EQ(StoredPreferences().value("UserName").toString(), QStringLiteral("bert"));
}

TEST_F(MenuActions, ResetConfirmedDeletesThePreferencesAndQuits)
{
    WritePreferences({{"LanguageID", "en-US"}, {"UserName", "anna"}});
    dialogs.answers = {0};
    bool answered = true;
    // The confirmed reset quits the application, which takes effect only in a running event loop.
    // "answered" starts as true, so false shows that the action returned.
    EXPECT_EQ(RunInLoop([&answered] { answered = App::miSettingsReset_Action(); }), 0);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(FileExists());
    // What the shut-down writes is not stored any more.
    App::Preference().SetUserName(QStringLiteral("bert"));
    EXPECT_FALSE(FileExists());
}

TEST_F(MenuActions, ResetThatCannotDeleteTheFileSaysSoAndDoesNotQuit)
{
    WritePreferences({{"LanguageID", "en-US"}, {"UserName", "anna"}});
    App::Preference(); // the store reads the file before it is locked
    LockedEntry locked(file);
    // Where no lock can be made, the failed deletion cannot be brought about, so the test is
    // skipped.
    if (!locked.Ready())
        GTEST_SKIP() << "cannot lock a file here";
    // The first 0 confirms the reset, the second closes the warning that it failed.
    dialogs.answers = {0, 0};
    EXPECT_FALSE(App::miSettingsReset_Action());
    ASSERT_EQ(dialogs.shown.size(), 2) << "the user is told";
    EXPECT_EQ(dialogs.shown.at(1).icon, MessageBoxRequest::Icon::Warning);
    EXPECT_TRUE(dialogs.shown.at(1).text.contains(QDir::toNativeSeparators(file)));
    // After the failed deletion the store must not count as reset, and the old file keeps its
    // content.
    EXPECT_FALSE(App::Preference().IsReset());
    EXPECT_EQ(StoredPreferences().value("UserName").toString(), QStringLiteral("anna"));
}

TEST_F(MenuActions, AboutOpensTheHomePageInTheBrowser)
{
    FakeBrowserOpener browser;
    EXPECT_FALSE(App::MenuAbout_Action());
    ASSERT_EQ(browser.opened.size(), 1);
    const QUrl page = browser.opened.first();
    EXPECT_TRUE(page.isValid());
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(page.host().isEmpty());
    // No dialog so far, so the single one counted below belongs to the call without a browser.
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Without a browser the user is given the address to open by hand.
    browser.answer = false;
    EXPECT_FALSE(App::MenuAbout_Action());
    ASSERT_EQ(dialogs.shown.size(), 1) << "the user is told";
    EXPECT_TRUE(dialogs.shown.at(0).text.contains(page.toString())) << dialogs.shown.at(0).text.toStdString();
    EXPECT_EQ(dialogs.shown.at(0).icon, MessageBoxRequest::Icon::Warning);
}

TEST_F(MenuActions, ProxyEditsTheLiveListAndSavesIt)
{
    // A reference to the program's own list, not a copy; the checks after the action see what the
    // window did to it.
    ProxySettingsList& live = WebServices::GetProxySettingsList();
    live = {std::make_shared<ProxySettings>(QStringLiteral("Secure Web Proxy (HTTPS)"),
                                            ProxySettings::enumProtocolType::SecureWebProxy)};
    // Stays -1 if the window was never found, which tells that case from an empty list.
    int listed = -1;
    // The window may pump events before it shows; act once it is the modal one.
    QTimer poll;
    // The action blocks while its window is open, so the timer is started beforehand and does the
    // user's part from within the window's event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<FormProxySettings*>(QApplication::activeModalWidget());
        if (!window)
            return;
        // Stopped before anything else, so that a later tick cannot handle the window a second
        // time.
        poll.stop();
        listed = window->lbxProtocolSettings()->count();
        // Loads the current entry into the fields before the address is typed over.
        window->ShowProxySettings(window->CurrentProxySettings());
        window->tfAdress()->setText(QStringLiteral("proxy.example.net"));
        // Closing the window lets the action return; the new address must then be in the list and
        // in the stored preferences.
        window->close();
    });
    poll.start(10);
    EXPECT_FALSE(App::miSettingsProxySettings_Action());
    EXPECT_EQ(listed, 1);
    ASSERT_EQ(live.size(), 1);
    EXPECT_EQ(live.first()->Adress(), QStringLiteral("proxy.example.net"))
        << "the window edits the list in place";
    const QJsonArray saved = StoredPreferences().value("ProxySettingsList").toArray();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().toObject().value("Adress").toString(), QStringLiteral("proxy.example.net"));
    // The list is shared by the whole process, so the entry is removed for later tests.
    live.clear();
}

} // namespace
