/*
 * Drives the proxy settings window through its real widgets with key strokes and clicks, and
 * checks the outcome in the live entries, the saved preferences and the messages raised. A typical
 * test puts entries into the list of WebServices, works on the window in a callback that Open()
 * runs inside the modal loop, and reads the result back with Saved() once the window has closed.
 * Edits reach the shared entry objects at once, while the preferences follow only on close, so the
 * point at which a test looks matters. The live list, the preferences and the message dialog
 * instance are shared across tests, which is why the fixture starts from an empty saved list and
 * empties the live one at the end. Connection tests run against the fixture's local service, with
 * failures and delays injected into it.
 */
#include "ui/settings/FormProxySettings.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "services/wsVersionService.h"
#include "settings/SharedPreferences.h"
#include "support/CuttingRelay.h"
#include "support/DuringNextCall.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeMessageDialog.h"
#include "support/FocusKeys.h"
#include "support/MessageOnScreen.h"
#include "support/wsServiceFixture.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/FormSupport.h"
#include "ui/common/QtMessageDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The caller keeps the same shared object that it puts into the live list, so whatever the window
// writes can be read from the returned pointer without asking the window. Port 0 and a cleared
// Enable are the defaults; address and credentials are left for the test to fill in.
ProxySettingsPtr Entry(bool enable = false, qint64 port = 0)
{
    auto e = std::make_shared<ProxySettings>("Secure Web Proxy (HTTPS)",
                                             ProxySettings::enumProtocolType::SecureWebProxy);
    e->SetEnable(enable);
    e->SetPort(port);
    return e;
}

class FormProxySettingsTest : public wsServiceFixture {
  protected:
    void SetUp() override
    {
        wsServiceFixture::SetUp();
        WebServices::SetVersionService(std::make_shared<wsVersionService>());
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
        // The preferences file outlives a test in this process: start from no saved proxy.
        SharedPreferences().SetProxySettingsList({});
    }
    void TearDown() override
    {
        // The list belongs to WebServices, not to the fixture, so entries left in it would still
        // be there for the next test.
        WebServices::GetProxySettingsList().clear();
        wsServiceFixture::TearDown();
    }

    // Opens the window modally on the live list; `inside` runs once it shows and should close it.
    void Open(const std::function<void(FormProxySettings*)>& inside)
    {
        bool ran = false;
        // Init() comes back only after the window has closed, so the work inside has to be started
        // by a timer that the modal loop serves. The timer must be running before Init() is
        // called.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The cast gives null while there is no modal widget or another one is in front; that
            // tick does nothing and the next one looks again.
            auto* w = qobject_cast<FormProxySettings*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || ran)
                return;
            // Stopped before the callback, which may run an event loop of its own, for instance
            // during a connection test. A further tick there would otherwise enter this code a
            // second time.
            poll.stop();
            ran = true;
            inside(w);
            // A failed ASSERT in the callback leaves only the callback. Closing the window here
            // lets Init() return, so the test fails instead of hanging.
            if (w->isVisible())
                w->close();
        });
        poll.start();
        FormProxySettings::Init(WebServices::GetProxySettingsList());
        // Catches a window that never showed or closed too early; without this the checks in the
        // callback would be skipped and the test would still pass.
        EXPECT_TRUE(ran);
    }

    // Asks the preferences, not the live list, so a test can tell an edit that is in force from
    // one that has been kept.
    static ProxySettingsList Saved() { return SharedPreferences().GetProxySettingsList(); }

    // The next test's first ping answers late, so a test can act while it runs.
    void SlowVersionPing()
    {
        FakeInjection slow = FakeInjection::Delay(800);
        slow.page = "ORVENSoftwareService.asmx";
        // One delayed answer is enough: a later ping in the same test is answered without the
        // delay.
        slow.times = 1;
        Service().Inject(slow);
    }

    // Tests set `available` to make the store refuse, empty `entries` to forget kept passwords,
    // and read `writes` to see how often it was asked.
    FakeCredentialStore store;
    // Collects messages in `shown` in the order they are raised. Tests clear it between steps, so
    // that a count covers just the step that follows.
    FakeMessageDialog dialogs;
};

TEST_F(FormProxySettingsTest, OpensOnTheFirstEntry)
{
    WebServices::GetProxySettingsList() = {Entry(true, 0)};
    Open([](FormProxySettings* w) {
        EXPECT_EQ(w->windowTitle(), "Vantorel Settings");
        // Must hold before the next lines, because item(0) is null on an empty list.
        ASSERT_EQ(w->lbxProtocolSettings()->count(), 1);
        EXPECT_EQ(w->lbxProtocolSettings()->currentRow(), 0);
        EXPECT_EQ(w->lbxProtocolSettings()->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(w->lbTitleName()->text(), "Secure Web Proxy (HTTPS)");
        EXPECT_EQ(w->tfPort()->text(), "0");
        EXPECT_EQ(w->lbProtocolListBoxTitle()->text(), "Select a protocol to configure:");
        EXPECT_EQ(w->lbUserPassword()->text(), "Password:");
        EXPECT_EQ(w->btnTestConnection()->text(), "Connection test");
        EXPECT_EQ(w->tfUserPassword()->echoMode(), QLineEdit::Password);
        // The entry does not ask for credentials, so the fields for them start disabled although
        // the entry itself is enabled.
        EXPECT_FALSE(w->tfUserName()->isEnabled());
    });
}

// Every caption fits its fixed place whole, in each language of the text table.
TEST_F(FormProxySettingsTest, CaptionsFitTheirPlaceInEveryLanguage)
{
    WebServices::GetProxySettingsList() = {Entry()};
    // The language is a saved preference and would carry over into later tests, so it is put back
    // at the end.
    const QString before = SharedPreferences().LanguageID();
    for (const char* language : {"de-DE", "en-US", "pt-PT"}) {
        SharedPreferences().SetLanguageID(language);
        Open([&](FormProxySettings* w) {
            const QList<QWidget*> captions{
                w->lbProtocolListBoxTitle(), w->cbxNeedProxyCredentials(), w->lbUserName(),
                w->lbUserPassword(),         w->btnTestConnection(),       w->btnClose()};
            for (QWidget* c : captions) {
                // The size hint is the width the caption asks for, and width() is what it was
                // given; equal widths still fit.
                EXPECT_LE(c->sizeHint().width(), c->width())
                    << language << " " << c->metaObject()->className();
                EXPECT_TRUE(c->toolTip().isEmpty()) << language; // not shortened
            }
            EXPECT_EQ(w->lbUserName()->font(), w->lbUserPassword()->font());
        });
    }
    SharedPreferences().SetLanguageID(before);
    // Shows that the text table followed the language back. Other tests compare with English
    // captions such as "Password:", so English has to be the language they start with.
    EXPECT_EQ(Globals::TextItems().GetText("lbUserName"), "Username");
}

TEST_F(FormProxySettingsTest, EditsActOnTheLiveEntryAndAreSavedOnClose)
{
    const ProxySettingsPtr entry = Entry();
    WebServices::GetProxySettingsList() = {entry};
    Open([&](FormProxySettings* w) {
        w->tfAdress()->clear();
        QTest::keyClicks(w->tfAdress(), "proxy.example");
        // The field already shows "0"; with it selected, the first digit typed replaces it instead
        // of joining it.
        w->tfPort()->selectAll();
        QTest::keyClicks(w->tfPort(), "8080");
        EXPECT_EQ(entry->Adress(), "proxy.example");
        EXPECT_EQ(entry->Port(), 8080); // in force before anything is saved
        // Has to come before the typing below: a disabled field ignores key strokes, and the
        // credential fields are enabled by this box.
        w->cbxNeedProxyCredentials()->click();
        EXPECT_TRUE(entry->NeedCredentials());
        EXPECT_TRUE(w->tfUserName()->isEnabled());
        QTest::keyClicks(w->tfUserName(), "anna");
        QTest::keyClicks(w->tfUserPassword(), "s3cret");
        EXPECT_EQ(entry->UserPassword(), "s3cret");
        // Only the row's check box: the entry's Enable, nothing else.
        w->lbxProtocolSettings()->item(0)->setCheckState(Qt::Checked);
        EXPECT_TRUE(entry->Enable());
        EXPECT_EQ(w->tfAdress()->text(), "proxy.example");
        // The saved list may still be empty, as SetUp left it, or hold an entry without an
        // address. In both cases the address typed above has not been saved yet.
        EXPECT_TRUE(Saved().isEmpty() || Saved()[0]->Adress().isEmpty());
    });
    const ProxySettingsList saved = Saved();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0]->Adress(), "proxy.example");
    EXPECT_EQ(saved[0]->Port(), 8080);
    EXPECT_TRUE(saved[0]->Enable());
    EXPECT_EQ(saved[0]->UserName(), "anna");
    EXPECT_EQ(saved[0]->UserPassword(), "s3cret");
}

// Return in a field presses neither button, so typing never closes the window; Return on the
// focused "schliessen" (reached by Tab) closes it, and the entry is saved.
TEST_F(FormProxySettingsTest, ReturnPressesOnlyTheFocusedButton)
{
    const ProxySettingsPtr entry = Entry(true, 8080);
    WebServices::GetProxySettingsList() = {entry};
    bool closedByReturn = false;
    Open([&](FormProxySettings* w) {
        // Qt gives keyboard focus only inside the active window, and the Tab steps below depend on
        // the focus.
        QApplication::setActiveWindow(w);
        QTest::mouseClick(w->tfAdress(), Qt::LeftButton);
        QTest::keyClicks(w->tfAdress(), "proxy.example");
        QTest::keyClick(w->tfAdress(), Qt::Key_Return);
        // Return and the keypad's Enter are different key codes, and a QDialog takes either as a
        // press of its default button, so both are tried.
        QTest::keyClick(w->tfAdress(), Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_TRUE(w->isVisible()) << "Return in a field closed the window";
        ASSERT_TRUE(vt::test::TabTo(w->btnClose()));
        // The key goes to whatever widget holds the focus, not straight to the button, so the test
        // also fails if Tab stopped elsewhere.
        QTest::keyClick(vt::test::FocusIn(w), Qt::Key_Return);
        // Taken before the callback ends, because Open() closes a window that is still visible and
        // would hide a Return that had no effect.
        closedByReturn = !w->isVisible();
    });
    EXPECT_TRUE(closedByReturn);
    const ProxySettingsList saved = Saved();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0]->Adress(), "proxy.example");
}

// The address, user name and password are one line each: a tab or line end pasted with them
// (a password copied from a text file with its line end) never reaches the entry or the store.
TEST_F(FormProxySettingsTest, PastedTabsAndLineEndsStayOutOfTheOneLineFields)
{
    const ProxySettingsPtr entry = Entry(true, 8080);
    WebServices::GetProxySettingsList() = {entry};
    Open([&](FormProxySettings* w) {
        QApplication::setActiveWindow(w);
        // Enables the user name and password fields, which could not take the paste otherwise.
        w->cbxNeedProxyCredentials()->click();
        const struct {
            QLineEdit* field;
            QString pasted;
            QString kept;
        } cases[] = {
            {w->tfAdress(), QStringLiteral("proxy.\texample\r\n"), QStringLiteral("proxy.example")},
            {w->tfUserName(), QStringLiteral("\tanna\n"), QStringLiteral("anna")},
            {w->tfUserPassword(), QStringLiteral("s3\tcret\r\n"), QStringLiteral("s3cret")},
        };
        // The unwanted characters are dropped, not turned into blanks: "s3" + tab + "cret" + line
        // end has to arrive as the six characters "s3cret".
        for (const auto& c : cases) {
            c.field->clear();
            c.field->setFocus();
            QGuiApplication::clipboard()->setText(c.pasted);
            // Goes through the field's own paste handling as a user's Ctrl+V does; setting the
            // text from code would not test that path.
            QTest::keyClick(c.field, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(c.field->text(), c.kept) << c.pasted.toStdString();
        }
        EXPECT_EQ(entry->Adress(), "proxy.example");
        EXPECT_EQ(entry->UserName(), "anna");
        EXPECT_EQ(entry->UserPassword(), "s3cret");
    });
    SetSharedPreferences(nullptr); // the next start
    // With the preferences object dropped, the list has to be loaded again and cannot come from
    // the object that did the saving.
    const ProxySettingsList saved = Saved();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0]->Adress(), "proxy.example");
    EXPECT_EQ(saved[0]->UserName(), "anna");
    EXPECT_EQ(saved[0]->UserPassword(), "s3cret") << "as the store keeps it";
}

// No transfer takes a port above 65535: the field refuses the key that would make one.
TEST_F(FormProxySettingsTest, PortAbove65535IsRefusedWhereItIsTyped)
{
    const ProxySettingsPtr entry = Entry();
    WebServices::GetProxySettingsList() = {entry};
    Open([&](FormProxySettings* w) {
        const struct {
            const char* typed;
            const char* shown;
            qint64 port;
        } cases[] = {
            {"65535", "65535", 65535},  {"65536", "6553", 6553}, {"99999", "9999", 9999},
            {"655350", "65535", 65535}, {"1", "1", 1},
        };
        // The limit is applied key by key. For "65536" the field holds 6553 when the last 6
        // arrives; that would make 65536, so the key is refused and 6553 stays. For "655350" the
        // value 65535 is reached first and only the final 0 is refused.
        for (const auto& c : cases) {
            // Each case has to replace the text of the one before; added to "65535", every further
            // digit would be refused.
            w->tfPort()->selectAll();
            QTest::keyClicks(w->tfPort(), c.typed);
            EXPECT_EQ(w->tfPort()->text(), c.shown) << c.typed;
            EXPECT_EQ(entry->Port(), c.port) << c.typed;
        }
    });
    ASSERT_EQ(Saved().size(), 1);
    // The last case typed was "1", and closing saves the value the entry had then.
    EXPECT_EQ(Saved()[0]->Port(), 1);
}

TEST_F(FormProxySettingsTest, CredentialsGoWhenTheyAreNotNeeded)
{
    const ProxySettingsPtr entry = Entry();
    // Sets up credentials on an entry that does not ask for them, a state the window's own check
    // box does not leave behind.
    entry->SetUserName("old");
    entry->SetUserPassword("oldpw");
    WebServices::GetProxySettingsList() = {entry};
    Open([&](FormProxySettings* w) {
        // Shown without NeedCredentials: both go at once.
        EXPECT_EQ(entry->UserName(), "");
        EXPECT_EQ(entry->UserPassword(), "");
        w->cbxNeedProxyCredentials()->click();
        QTest::keyClicks(w->tfUserName(), "anna");
        QTest::keyClicks(w->tfUserPassword(), "pw");
        w->cbxNeedProxyCredentials()->click(); // unchecked: erased and disabled
        EXPECT_EQ(entry->UserName(), "");
        EXPECT_EQ(entry->UserPassword(), "");
        EXPECT_EQ(w->tfUserName()->text(), "");
        EXPECT_FALSE(w->tfUserName()->isEnabled());
        EXPECT_FALSE(w->lbUserPassword()->isEnabled());
        w->cbxNeedProxyCredentials()->click();
        EXPECT_TRUE(w->tfUserPassword()->isEnabled());
        // Ticking the box again enables the fields but does not bring back "pw": the erase is
        // final.
        EXPECT_EQ(w->tfUserPassword()->text(), "");
    });
    EXPECT_EQ(Saved()[0]->UserName(), "");
}

// Without a credential store the proxy password is kept for this run only: closing the window
// says so once; the rest of the entry is saved, and the next start's window shows no password.
// With a store, or with no password to keep, nothing is said.
TEST_F(FormProxySettingsTest, APasswordTheStoreCannotKeepIsSaidOnClose)
{
    const struct {
        const char* what;
        bool storeAnswers;
        const char* password;
        bool said;
    } cases[] = {
        {"no store, a password", false, "s3cret", true},
        {"no store, no password", false, "", false},
        {"a store, a password", true, "s3cret", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.available = c.storeAnswers;
        // A password kept by an earlier case could otherwise be read back here and pass for this
        // one's.
        store.entries.clear();
        dialogs.shown.clear();
        // Starts each case as a new run, so a message already given in one case has no bearing on
        // the next.
        SetSharedPreferences(nullptr);
        const ProxySettingsPtr entry = Entry(true, 8080);
        WebServices::GetProxySettingsList() = {entry};
        Open([&](FormProxySettings* w) {
            w->cbxNeedProxyCredentials()->click();
            QTest::keyClicks(w->tfUserName(), "anna");
            QTest::keyClicks(w->tfUserPassword(), QString::fromLatin1(c.password));
            EXPECT_TRUE(dialogs.shown.isEmpty()) << "nothing is said before the window closes";
        });
        if (c.said) {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.shown[0].text,
                      FormSupport::DisplayText(QStringLiteral("MessageBox_ProxyPasswordNotKept")));
            // If the lookup answered with the key itself, the comparison above would hold on both
            // sides, so the key is ruled out separately.
            EXPECT_NE(dialogs.shown[0].text, QStringLiteral("MessageBox_ProxyPasswordNotKept"))
                << "the text table holds the text";
        } else {
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.value(0).text.toStdString();
        }
        // The refusal concerns keeping the password, not using it: in the first case the live
        // entry still has "s3cret" while the entry loaded below has an empty password.
        EXPECT_EQ(entry->UserPassword(), QString::fromLatin1(c.password)) << "in force for this run";
        SetSharedPreferences(nullptr); // the next start
        const ProxySettingsList saved = Saved();
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved[0]->UserName(), "anna");
        // The user name is saved in every case; only the password depends on the store having
        // answered.
        EXPECT_EQ(saved[0]->UserPassword(), c.storeAnswers ? QString::fromLatin1(c.password) : QString());
    }
}

// A store that refuses every time: the first close that could not keep the password says so;
// later closes in the same run do not say it again, whatever the password and whichever way the
// window closes.
TEST_F(FormProxySettingsTest, APasswordTheStoreCannotKeepIsSaidOnceARun)
{
    store.available = false;
    const ProxySettingsPtr entry = Entry(true, 8080);
    WebServices::GetProxySettingsList() = {entry};
    Open([&](FormProxySettings* w) {
        w->cbxNeedProxyCredentials()->click();
        QTest::keyClicks(w->tfUserName(), "anna");
        QTest::keyClicks(w->tfUserPassword(), "s3cret");
        // This round closes with the button and the next one with Escape, so the message is held
        // to once across both ways out.
        QTest::mouseClick(w->btnClose(), Qt::LeftButton);
    });
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text,
              FormSupport::DisplayText(QStringLiteral("MessageBox_ProxyPasswordNotKept")));

    Open([&](FormProxySettings* w) {
        EXPECT_EQ(w->tfUserPassword()->text(), "s3cret") << "in force for this run";
        // The typing goes on after the text already there, so "s3cret" becomes "s3cret-new" and
        // the second close has a changed password to keep.
        QTest::keyClicks(w->tfUserPassword(), "-new");
        QTest::keyClick(w->tfUserPassword(), Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.shown.size(), 1) << "said again: " << dialogs.shown.value(1).text.toStdString();
    EXPECT_EQ(entry->UserPassword(), "s3cret-new");
    // Only the message is held back the second time. The store is still asked on each close, so a
    // password can be kept as soon as the store answers.
    EXPECT_EQ(store.writes, 2) << "each close asked the store";
}

TEST_F(FormProxySettingsTest, WithoutSelectionNothingIsEdited)
{
    const ProxySettingsPtr entry = Entry(false, 3128);
    entry->SetAdress("proxy.example");
    WebServices::GetProxySettingsList() = {entry};
    Open([&](FormProxySettings* w) {
        // In Qt this leaves the current row where it was, so the window has to go by the selection
        // and not by currentRow() to know that no entry is shown.
        w->lbxProtocolSettings()->clearSelection();
        EXPECT_EQ(w->CurrentProxySettings(), nullptr);
        EXPECT_EQ(w->tfAdress()->text(), "");
        EXPECT_FALSE(w->cbxNeedProxyCredentials()->isChecked());
        EXPECT_FALSE(w->tfUserName()->isEnabled());
        QTest::keyClicks(w->tfAdress(), "other");
        QTest::keyClicks(w->tfPort(), "1");
        w->cbxNeedProxyCredentials()->click();
        // The typing and the click above had no entry to act on; the one shown earlier must not
        // pick them up.
        EXPECT_EQ(entry->Adress(), "proxy.example");
        EXPECT_EQ(entry->Port(), 3128);
        EXPECT_FALSE(entry->NeedCredentials());
    });
}

// A click on a row's check box toggles that entry's Enable and nothing else: the selection
// and the entry shown stay as they were.
TEST_F(FormProxySettingsTest, RowCheckBoxChangesOnlyItsEntry)
{
    // The ports 1 and 2 tell the entries apart, so the port field shows which of them the window
    // displays.
    const ProxySettingsPtr first = Entry(false, 1);
    const ProxySettingsPtr second = Entry(false, 2);
    WebServices::GetProxySettingsList() = {first, second};
    Open([&](FormProxySettings* w) {
        QListWidget* list = w->lbxProtocolSettings();
        const auto clickCheckBox = [list](int row) {
            // The rectangle is in viewport coordinates, and the viewport is also the widget that
            // receives the mouse. A point 10 pixels from the row's left edge falls on the check
            // box.
            const QRect r = list->visualItemRect(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
        };
        clickCheckBox(1);
        EXPECT_TRUE(second->Enable());
        // Row 1 was clicked while row 0 was current; a plain click on the row would have moved the
        // selection along with the tick.
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(w->CurrentProxySettings(), first);
        EXPECT_EQ(w->tfPort()->text(), "1");

        list->clearSelection();
        // The same click with nothing selected: the entry changes, but the row must not become
        // selected by it.
        clickCheckBox(0);
        EXPECT_TRUE(first->Enable());
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_EQ(w->CurrentProxySettings(), nullptr);
        EXPECT_EQ(w->tfPort()->text(), "");

        // A click beside the box still selects its row.
        const QRect r = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 80, r.center().y()));
        EXPECT_EQ(w->CurrentProxySettings(), second);
        // Selecting the row leaves the tick from the first click alone; a second toggle would have
        // cleared it.
        EXPECT_TRUE(second->Enable());
    });
}

TEST_F(FormProxySettingsTest, EmptyListShowsNothingAndSavesEmpty)
{
    // Puts one entry into the preferences first, so the empty list at the end proves that closing
    // wrote it and did not just skip an empty list.
    SharedPreferences().SetProxySettingsList({Entry(true, 1)});
    WebServices::GetProxySettingsList().clear();
    Open([](FormProxySettings* w) {
        EXPECT_EQ(w->lbxProtocolSettings()->count(), 0);
        EXPECT_EQ(w->lbTitleName()->text(), "");
        EXPECT_FALSE(w->tfUserName()->isEnabled());
    });
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(FormProxySettingsTest, PortTextBecomesANumberWithoutFailing)
{
    const struct {
        QString text;
        qint64 port;
    } cases[] = {
        {"8080", 8080},
        {"", 0},
        {"80ab", 80},
        {"abc", 0},
        {" 3128 ", 3128},
        {"-1", -1},
        {"99999999999999999999999", std::numeric_limits<qint64>::max()},
        {"٣", 0},
    };
    // Leading digits count and the rest is ignored, so "80ab" gives 80, and text without a leading
    // number gives 0. Blanks around the number do no harm, a value too large for qint64 is capped
    // at its maximum, and a digit outside ASCII is not read as one. The limit of 65535 is not
    // applied here, as -1 and the capped value show; it belongs to the field.
    for (const auto& c : cases)
        EXPECT_EQ(FormProxySettings::PortFromText(c.text), c.port) << c.text.toStdString();
}

TEST_F(FormProxySettingsTest, TestButtonReportsTheOutcome)
{
    WebServices::GetProxySettingsList() = {Entry()};
    Open([&](FormProxySettings* w) {
        w->btnTestConnection()->click();
        // The click returns after the test has ended, so its message is already there and no
        // waiting is needed.
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].text, "connected successfully");

        // A recognised failure: the check's own box, then "not connected".
        dialogs.shown.clear();
        // Points the update check at a local port where no service of the test listens, so
        // connecting fails; the file service keeps its address.
        qputenv("VANTOREL_UPDATE_URL", "https://127.0.0.1:1");
        w->btnTestConnection()->click();
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_TRUE(dialogs.shown[0].text.startsWith("Error: Could not connect host 'https://127.0.0.1:1'"));
        EXPECT_EQ(dialogs.shown[1].text, "not connected");

        // A service that answered with an error: its cause, then "not connected".
        dialogs.shown.clear();
        // Sends the update check back to the local service, so the error injected next is the only
        // failure. The last character of the base address is cut off, as the address set above has
        // no closing slash either.
        qputenv("VANTOREL_UPDATE_URL", local->BaseUrl().chopped(1).toUtf8());
        FakeInjection error = FakeInjection::HttpError(500);
        error.page = "FileServices.asmx";
        // Used up by the one request it fails, so it does not disturb the step after this one.
        error.times = 1;
        Service().Inject(error);
        w->btnTestConnection()->click();
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_EQ(dialogs.shown[0].text, "Error: '127.0.0.1' answered with an error (HTTP status 500).\r\n");
        EXPECT_EQ(dialogs.shown[1].text, "not connected");

        // A failure of no explained kind (the TLS handshake cut off): only "not connected", and
        // the window stays.
        dialogs.shown.clear();
        CuttingRelay relay(local->Service().Port());
        ASSERT_TRUE(relay.Start());
        relay.CutAfter(0, -1);
        // From here the file service is reached through the relay, which passes to the local
        // service until it cuts the connection.
        WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(relay.Port()));
        w->btnTestConnection()->click();
        // Put back before the checks: a failed ASSERT leaves the callback at once and would
        // otherwise keep the address of a relay that no longer exists.
        WebServices::SetWebServiceBaseURL(local->BaseUrl());
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].text, "not connected");
        EXPECT_TRUE(w->isVisible());
    });
}

TEST_F(FormProxySettingsTest, WindowStaysWhileItsTestRuns)
{
    WebServices::GetProxySettingsList() = {Entry()};
    SlowVersionPing();
    Open([&](FormProxySettings* w) {
        // Becomes null if the window is deleted during the test, so the checks after the click can
        // tell instead of touching a dead object.
        QPointer<FormProxySettings> window(w);
        // Both flags start at the opposite of what is expected, so a callback that never ran
        // cannot pass.
        bool running = false;
        bool buttonEnabled = true;
        DuringNextCall closeIt([&] {
            running = window->TestRunning();
            buttonEnabled = window->btnTestConnection()->isEnabled();
            window->close();
            // Both ways out are tried while the test runs: close() sends a close event, and
            // reject() is what Escape calls in a QDialog.
            window->reject();
        });
        w->btnTestConnection()->click(); // returns after the slow ping
        ASSERT_TRUE(closeIt.RanDuringCall());
        EXPECT_TRUE(running);
        EXPECT_FALSE(buttonEnabled);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        // Refusing to close must not leave the window locked: once the test is over, the button
        // works again.
        EXPECT_TRUE(window->btnTestConnection()->isEnabled());
        EXPECT_FALSE(window->TestRunning());
        EXPECT_EQ(dialogs.shown.last().text, "connected successfully");
    });
}

// Deleting the window under its running test waits for the test's end; nothing is written
// into a window that is gone.
TEST_F(FormProxySettingsTest, ADeleteDuringTheTestWaitsForItsEnd)
{
    WebServices::GetProxySettingsList() = {Entry()};
    SlowVersionPing();
    QPointer<FormProxySettings> window;
    bool aliveAfterDelete = false;
    Open([&](FormProxySettings* w) {
        window = w;
        DuringNextCall deleteIt([&] {
            window->deleteLater();
            // Asks for the pending delete right away, inside the running call, instead of leaving
            // it to a later turn of the event loop. This is the moment at which the window has to
            // hold out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveAfterDelete = !window.isNull();
        });
        w->btnTestConnection()->click();
        ASSERT_TRUE(deleteIt.RanDuringCall());
        EXPECT_TRUE(aliveAfterDelete) << "deleted while its test ran";
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.last().text, "connected successfully");
    });
    // Gives the postponed delete its turn now that the test and the modal loop have ended.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull()) << "the delete comes once the test is over";
}

// The start-up check meets the window the user already has open: its last test waits until
// the window is closed, and then runs on what was saved.
TEST_F(FormProxySettingsTest, TheStartupCheckWaitsForAnOpenWindow)
{
    WebServices::GetProxySettingsList() = {Entry()};
    qputenv("VANTOREL_UPDATE_URL", "https://127.0.0.1:1"); // every check fails, with a box
    // Counts the Ping requests the local service has received so far; it is called once with the
    // window open and again after it has closed.
    const auto filePings = [this] { return Requests("Ping").size(); };
    // -1 means not sampled, so the checks below fail if the watch timer never saw a box.
    qsizetype pingsWhileOpen = -1;
    qsizetype boxesWhileOpen = -1;
    bool connected = true;
    Open([&](FormProxySettings* w) {
        QPointer<FormProxySettings> window(w);
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (dialogs.shown.isEmpty() || !window || !window->isVisible())
                return;
            watch.stop();
            // Both counts are taken before close(), since closing is what releases the waiting
            // last test.
            pingsWhileOpen = filePings();
            boxesWhileOpen = dialogs.shown.size();
            window->close();
        });
        watch.start();
        // Called from inside the open window and returns only after the watch timer has closed it,
        // so the timer must be started first.
        connected = WebServices::IsConnected(true);
    });
    EXPECT_FALSE(connected);
    EXPECT_EQ(pingsWhileOpen, 1) << "the last test ran while the window was open";
    EXPECT_EQ(boxesWhileOpen, 1);
    // One ping and one box came while the window was open, and the last test adds one of each
    // after the close, which makes two.
    EXPECT_EQ(filePings(), 2);
    EXPECT_EQ(dialogs.shown.size(), 2);
}

// A message that opened by itself over the window (the answer of an update check) is the
// user's until the user has closed it: the window that closes and goes meanwhile leaves it on
// the screen.
TEST_F(FormProxySettingsTest, AMessageThatOpenedOverTheWindowStaysWhenTheWindowGoes)
{
    const QString text = QStringLiteral("You have the current version of Vantorel.");
    // A recorded message would not do here: the test needs a real box on the screen that can
    // outlast the window.
    QtMessageDialog real;
    MessageDialog::SetInstance(&real);
    WebServices::GetProxySettingsList() = {Entry()};
    QPointer<FormProxySettings> window;
    QPointer<QMessageBox> box;
    Open([&](FormProxySettings* w) {
        window = w;
        MessageDialog::InformUnasked(text);
        // The message opens by itself some time after the call above, so the test waits for it,
        // for at most 60000 ms.
        ASSERT_TRUE(QTest::qWaitFor([&] { return vt::test::MessageOnScreen(text) != nullptr; }, 60000))
            << "the message never opened over the window";
        box = vt::test::MessageOnScreen(text);
        QTest::mouseClick(w->btnClose(), Qt::LeftButton);
    });
    // The closed window is removed by a deferred delete; running it here makes sure the box is
    // checked after the window has really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull()) << "the window is gone";
    // A fatal failure inside the helper ends only the helper; the macro passes it on and ends this
    // test too.
    ASSERT_NO_FATAL_FAILURE(vt::test::ExpectShownUntilOk(box, text));
    MessageDialog::SetInstance(&dialogs);
}

TEST_F(FormProxySettingsTest, CloseBoxSavesAndReopeningBuildsANewWindow)
{
    const ProxySettingsPtr entry = Entry();
    WebServices::GetProxySettingsList() = {entry};
    QPointer<FormProxySettings> first;
    Open([&](FormProxySettings* w) {
        first = w;
        // Set from code and not typed, and still expected in the saved entry: the window has to
        // follow each change of the text, not just key strokes.
        w->tfPort()->setText("3128");
        QCloseEvent closeBox;
        // Delivers the event that the title bar's close box causes, so saving is tested without
        // the close button or Escape.
        QApplication::sendEvent(w, &closeBox);
    });
    EXPECT_EQ(Saved()[0]->Port(), 3128);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    Open([&](FormProxySettings* w) {
        EXPECT_NE(w, first.data());
        EXPECT_EQ(w->lbxProtocolSettings()->currentRow(), 0);
        // The new window fills its fields from the live entry, which still holds the port set in
        // the first one.
        EXPECT_EQ(w->tfPort()->text(), "3128");
    });
}

} // namespace
