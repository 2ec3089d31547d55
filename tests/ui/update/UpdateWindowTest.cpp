/*
 * Drives the update window from an offer through download, checks and launch against a local fake
 * service, with nothing really started or quit. A typical test offers a version, presses Install,
 * waits, and then reads what the fakes recorded: the messages in dialogs.shown, the path and bytes
 * in RecordingLauncher, the count in quits. An injection alters the answer to a coming request, so
 * it has to be placed before the action that sends that request. Tables run their rows through the
 * same fixture, so a row clears the messages first and relies on a fresh offer to reset the
 * window. Installer folders count as made by the test when they were not in the list taken at
 * SetUp.
 */
#include "support/UpdateFixture.h"

#include "fakeservice/FakeUpdateService.h"
#include "platform/InstallerLauncher.h"
#include "services/WebServices.h"
#include "settings/ProxySettings.h"
#include "support/FakeBrowserOpener.h"
#include "support/FakeSystemProxy.h"
#include "support/ProxyEntry.h"
#include "support/TinyProxy.h"
#include "ui/update/ReleaseNotesView.h"
#include "ui/update/UpdateQuit.h"
#include "ui/update/UpdateWindow.h"
#include "update/InstallerPackage.h"
#include "update/UpdateTransfer.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include "support/FileSizeLimit.h"

namespace {

// Records the installer that would be started, with its bytes as they were then.
class RecordingLauncher final : public InstallerLauncher {
  public:
    // The launcher instance is shared by the whole process, so registration is tied to this
    // object's life: it stands in from construction and is taken out again on destruction.
    RecordingLauncher() { SetInstance(this); }
    ~RecordingLauncher() override { SetInstance(nullptr); }
    // Reads the file at once, because the path alone would prove nothing about the content at that
    // moment. A file that cannot be opened leaves bytes empty, and the later comparison with the
    // installer fails.
    int Launch(const QString& path) override
    {
        started.append(path);
        QFile file(path);
        bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return answer;
    }
    QStringList started;
    QByteArray bytes;
    // What Launch returns to the window. With 0 the window goes on to quit; another value is told
    // as an error number, so 5 gives "Failed to launch the updater. Error 5".
    int answer = 0;
};

// Fixture for an offered update: the launcher starts nothing, quitting becomes a counter, and the
// folders made in the temporary directory can be told from those already there.
class UpdateWindowTest : public UpdateFixture {
  protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        // Taken before the test acts, so that folders left by another run are neither counted nor
        // removed as this test's own.
        before = InstallerFolders();
        // Connects the engine's offers to the window. The test of the automatic check depends on
        // it, as it does not call Offer itself.
        UpdaterEngine::SetOfferWindow(&UpdateWindow::Offer);
        // A real quit would end the test program. Counting it also gives the tests something to
        // wait for.
        UpdateQuit::SetForTests([this] { ++quits; });
        UpdaterEngine::State().regkeyname = "test-update-window";
    }
    void TearDown() override
    {
        // close() does not have to delete the window at once, so its end is waited for before the
        // quit handler and the base fixture are taken away from under it.
        if (UpdateWindow* w = UpdateWindow::Existing())
            w->close();
        WaitFor([] { return !UpdateWindow::Existing(); });
        // The handler captures this fixture, so it must not stay registered once the fixture is
        // gone.
        UpdateQuit::SetForTests({});
        // A launched installer stays on disc, so its folder is removed here. TempEntries gives
        // bare names, hence the temporary path in front.
        for (const QString& folder : TempEntries())
            QDir(QDir(QDir::tempPath()).filePath(folder)).removeRecursively();
        UpdateFixture::TearDown();
    }

    // BaseUrl ends in a slash, so the path is added without one. The same path is the page that
    // injections name, which lets them hit the installer and leave the release notes alone.
    QString InstallerUrl() const { return local->BaseUrl() + "downloads/Vantorel-2.4.0-setup.exe"; }

    // Offers 2.4.0 with the given installer values.
    UpdateWindow* OfferInstaller(const QString& url, qint64 length, const QString& md5)
    {
        // Offer is called here without the check that would have come before it, so the version is
        // remembered by hand. Tests then look at whether it was kept or emptied.
        UpdaterEngine::SetLastUpdateVersion("2.4.0");
        UpdateWindow::Offer(
            {{"2.4.0", local->BaseUrl() + "releasenotes/2.4.0.html", url, length, md5}, "Vantorel"});
        // An open window is reused by Offer, so this may be the same pointer that an earlier call
        // returned.
        UpdateWindow* w = UpdateWindow::Existing();
        return w;
    }
    // Length and checksum come from the fake's own installer bytes, so the download passes both
    // checks unless a test injects something else.
    UpdateWindow* OfferTheRealInstaller()
    {
        return OfferInstaller(InstallerUrl(), FakeUpdateService::Installer().size(),
                              FakeUpdateService::InstallerMd5());
    }

    // Presses Install and waits until the download has ended.
    void Install(UpdateWindow* w)
    {
        QTest::mouseClick(w->InstallButton(), Qt::LeftButton);
        // A failed ASSERT leaves this helper but not the test that called it; the caller's own
        // expectations still run after a timeout.
        ASSERT_TRUE(WaitFor([w] { return !w->Downloading(); }));
        WaitIdle();
    }

    // The three offer buttons give way to the bar and Cancel. This also holds after a failed
    // download, until the next offer brings the buttons back.
    void ExpectDownloadLook(UpdateWindow* w)
    {
        EXPECT_FALSE(w->InstallButton()->isVisible());
        EXPECT_FALSE(w->LaterButton()->isVisible());
        EXPECT_FALSE(w->SkipButton()->isVisible());
        EXPECT_TRUE(w->Bar()->isVisible());
        EXPECT_TRUE(w->CancelButton()->isVisible());
    }

    // Returns names without their path. AllEntries is asked for, so a stray plain file with the
    // prefix would be noticed as well as a folder.
    static QStringList InstallerFolders()
    {
        return QDir(QDir::tempPath())
            .entryList({"vantorel-update-*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // Installer folders this test made.
    QStringList TempEntries() const
    {
        // Works on a copy and takes out what was there before: with X present at SetUp and X and Y
        // present now, the result is Y.
        QStringList made = InstallerFolders();
        made.removeIf([this](const QString& f) { return before.contains(f); });
        return made;
    }

    QStringList before;
    RecordingLauncher launcher;
    // Stays 0 as long as no installer was launched successfully, so it serves both as a signal to
    // wait for and as a proof that nothing happened.
    int quits = 0;
};

TEST_F(UpdateWindowTest, AutomaticCheckOffersTheNewerVersionWithItsTexts)
{
    // The first launch does not check for updates. Reset ends it, so that the next StartEngine
    // counts as a second launch, which does.
    StartEngine();
    UpdaterEngine::Reset();
    StartEngine(); // the second launch checks
    // The window can exist before it is shown, so existence and visibility are waited for
    // together.
    ASSERT_TRUE(WaitFor([] { return UpdateWindow::Existing() && UpdateWindow::Existing()->isVisible(); }));
    UpdateWindow* w = UpdateWindow::Existing();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Software Update"));
    EXPECT_EQ(w->Info1()->text(), QStringLiteral("A new version of Vantorel is available!"));
    EXPECT_EQ(w->Info2()->text(),
              QStringLiteral("Vantorel 2.4.0 is now available\u2014you have 2.3.6. Would you "
                             "like to download it now?"));
    EXPECT_EQ(w->ReleaseNotesLabel()->text(), QStringLiteral("Release notes:"));
    EXPECT_EQ(w->InstallButton()->text(), QStringLiteral("Install Update"));
    EXPECT_EQ(w->LaterButton()->text(), QStringLiteral("Remind Me Later"));
    EXPECT_EQ(w->SkipButton()->text(), QStringLiteral("Skip This Version"));
    EXPECT_EQ(w->CancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(w->Info1()->font().bold());
    EXPECT_TRUE(w->InstallButton()->isVisible() && w->InstallButton()->isEnabled());
    EXPECT_TRUE(w->InstallButton()->isDefault());
    EXPECT_FALSE(w->Bar()->isVisible());
    EXPECT_FALSE(w->CancelButton()->isVisible());
    // The numbers below follow from this size: Install ends at 402 + 178 = 580, 20 from the right
    // edge, Later ends at 390 and Skip at 228, which leaves gaps of 12. The notes end at 110 + 238
    // = 348, 12 above the button row.
    EXPECT_EQ(w->size(), QSize(600, 400));
    EXPECT_EQ(w->InstallButton()->geometry(), QRect(402, 360, 178, 20));
    EXPECT_EQ(w->LaterButton()->geometry(), QRect(240, 360, 150, 20));
    EXPECT_EQ(w->SkipButton()->geometry(), QRect(26, 360, 202, 20));
    EXPECT_EQ(w->Web()->geometry(), QRect(20, 110, 560, 238));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QStringLiteral("2.4.0"));
    // The notes come by a request of their own after the window has opened, so their text has to
    // be waited for.
    ASSERT_TRUE(WaitFor([w] { return w->Web()->toPlainText().contains("What is new in Vantorel 2.4.0"); }))
        << w->Web()->toPlainText().toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(UpdateWindowTest, ButtonsKeepTheirPlaceWhenResizedAndTheBarTakesTheirRow)
{
    UpdateWindow* w = OfferTheRealInstaller();
    // Growing by 200 by 100 moves the buttons by the same amount, Install from (402, 360) to (602,
    // 460), and keeps their sizes, while the notes take up the space and go from 560 by 238 to 760
    // by 338.
    w->resize(800, 500);
    EXPECT_EQ(w->InstallButton()->geometry(), QRect(602, 460, 178, 20));
    EXPECT_EQ(w->SkipButton()->geometry(), QRect(226, 460, 202, 20));
    EXPECT_EQ(w->Web()->geometry(), QRect(20, 110, 760, 338));
    EXPECT_EQ(w->Info1()->geometry(), QRect(20, 14, 760, 20));
    // Without the delay the download could be over before the look of the running window is
    // checked.
    FakeInjection slow = FakeInjection::Delay(400);
    slow.page = "downloads/Vantorel-2.4.0-setup.exe";
    slow.times = 1;
    Service().Inject(slow);
    QTest::mouseClick(w->InstallButton(), Qt::LeftButton);
    ExpectDownloadLook(w);
    // Bar and Cancel share the row: 20 + 598 = 618, a gap of 12, then 630 + 150 = 780, again 20
    // from the right edge.
    EXPECT_EQ(w->Bar()->geometry(), QRect(20, 460, 598, 20));
    EXPECT_EQ(w->CancelButton()->geometry(), QRect(630, 460, 150, 20));
    EXPECT_FALSE(w->CancelButton()->isEnabled()) << "Cancel waits two seconds";
    // Lets the transfer finish inside the test, so TearDown does not close the window in the
    // middle of it.
    ASSERT_TRUE(WaitFor([w] { return !w->Downloading(); }));
}

TEST_F(UpdateWindowTest, InstallWritesAPrivateCopyStartsItAndQuits)
{
    UpdateWindow* w = OfferTheRealInstaller();
    QTest::mouseClick(w->InstallButton(), Qt::LeftButton);
    ExpectDownloadLook(w);
    EXPECT_FALSE(w->CancelButton()->isEnabled());
    // The quit comes after the launch, so once it is counted the launcher's record is complete and
    // can be read without further waiting.
    ASSERT_TRUE(WaitFor([this] { return quits > 0; }));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << Shown().join('\n').toStdString();
    EXPECT_EQ(w->Bar()->value(), 100);
    ASSERT_EQ(launcher.started.size(), 1);
    const QFileInfo file(launcher.started[0]);
    EXPECT_EQ(file.fileName(), QStringLiteral("install.exe"));
    // The folder's name has a changing end, so just its first 15 characters, "vantorel-update",
    // are compared.
    EXPECT_EQ(file.dir().dirName().left(15), QStringLiteral("vantorel-update"));
    // Ties the started path to the one new folder; a second folder left behind would fail here.
    EXPECT_EQ(TempEntries(), QStringList{file.dir().dirName()});
    EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // The folder must be closed to reading by group and others and to writing by others. The file
    // inside is checked for reading on its own, so it does not depend on the folder alone.
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              0);
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(launcher.bytes, FakeUpdateService::Installer());
    // Cancel becomes usable two seconds after Install.
    EXPECT_TRUE(WaitFor([w] { return w->CancelButton()->isEnabled(); }, 60000))
        << "Cancel never became usable (the two seconds' timer hung)";
}

// Two kinds of failure are told apart. A transfer that fails empties the remembered version, while
// a file that arrived but fails the length or checksum test keeps it. In both kinds one message is
// shown, nothing is launched and no folder stays.
TEST_F(UpdateWindowTest, ChecksAndFailuresAreToldAndNothingStarts)
{
    const qint64 size = FakeUpdateService::Installer().size();
    const QString md5 = FakeUpdateService::InstallerMd5();
    // The common head of the transfer failures. What follows is libcurl's result code and the HTTP
    // status, so a refused connection gives 7 with status 0 and a missing file gives 0 with status
    // 404.
    const QString network = QStringLiteral("Download failed with a network error.\r\n\r\n");
    // The announced length is what varies in the first rows: size + 1 makes the real file one byte
    // short, size - 1 one byte long, and 0 is taken as a length like another, not as unknown. The
    // wrong checksum replaces the first digit by "a", or by "b" where it is "a" already, so it
    // differs in either case.
    const struct {
        const char* name;
        QString url;
        qint64 length;
        QString md5;
        int injected; // HTTP status forced on the installer page, 0 for none
        QString message;
        bool emptiesLastVersion;
    } cases[] = {
        {"one byte fewer than announced", InstallerUrl(), size + 1, md5, 0,
         "Failed to download file. We got less bytes than we should.", false},
        {"one byte more than announced", InstallerUrl(), size - 1, md5, 0, "The download has the wrong size.",
         false},
        {"announced length 0", InstallerUrl(), 0, md5, 0, "The download has the wrong size.", false},
        {"wrong checksum", InstallerUrl(), size, QString(md5).replace(0, 1, md5[0] == 'a' ? "b" : "a"), 0,
         "Failed to download file. The file does not match the checksum.", false},
        {"no checksum", InstallerUrl(), size, QString(), 0,
         "Failed to download file. The file does not match the checksum.", false},
        {"http address",
         "http://127.0.0.1:" + QString::number(local->Service().Port()) +
             "/downloads/Vantorel-2.4.0-setup.exe",
         size, md5, 0, network + "Result: 1 Response: 0\r\n", true},
        {"missing file", local->BaseUrl() + "downloads/none.exe", size, md5, 0,
         network + "Result: 0 Response: 404\r\nFile not found on server.", true},
        {"server error", InstallerUrl(), size, md5, 500,
         network + "Result: 0 Response: 500\r\nInternal Server Error.", true},
        {"unavailable", InstallerUrl(), size, md5, 503,
         network + "Result: 0 Response: 503\r\nService Unavailable.", true},
        {"other status", InstallerUrl(), size, md5, 410, network + "Result: 0 Response: 410\r\n", true},
        {"refused connection", "https://127.0.0.1:1/install.exe", size, md5, 0,
         network + "Result: 7 Response: 0\r\nFailed to connect to server.", true},
    };
    for (const auto& c : cases) {
        dialogs.shown.clear();
        // One use ties the injection to this row's request, so the next row meets the service as
        // it normally answers.
        if (c.injected) {
            FakeInjection inj = FakeInjection::HttpError(c.injected);
            inj.page = "downloads/Vantorel-2.4.0-setup.exe";
            inj.times = 1;
            Service().Inject(inj);
        }
        // The offer also sets the remembered version again, so a row that emptied it does not
        // decide the result of the next.
        UpdateWindow* w = OfferInstaller(c.url, c.length, c.md5);
        EXPECT_TRUE(w->InstallButton()->isVisible()) << c.name << ": a reused window offers afresh";
        Install(w);
        EXPECT_EQ(Shown(), QStringList{c.message}) << c.name;
        EXPECT_TRUE(launcher.started.isEmpty()) << c.name;
        EXPECT_EQ(quits, 0) << c.name;
        // Failures before the launch leave nothing on disc. A failed launch is different: there
        // the installer stays.
        EXPECT_TRUE(TempEntries().isEmpty()) << c.name << ": " << TempEntries().join(',').toStdString();
        EXPECT_EQ(UpdaterEngine::LastUpdateVersion().isEmpty(), c.emptiesLastVersion) << c.name;
        ExpectDownloadLook(w);
    }
}

TEST_F(UpdateWindowTest, RedirectToHttpAndStalledDownloadFail)
{
    FakeInjection toHttp = FakeInjection::Redirect("http://127.0.0.1:1/install.exe", 302);
    toHttp.page = "downloads/Vantorel-2.4.0-setup.exe";
    toHttp.times = 1;
    Service().Inject(toHttp);
    UpdateWindow* w = OfferTheRealInstaller();
    Install(w);
    // The redirect itself was answered, hence status 302, but the http address behind it was not
    // followed, hence the same result code 1 as for an http address offered directly.
    EXPECT_EQ(Shown(),
              QStringList{"Download failed with a network error.\r\n\r\nResult: 1 Response: 302\r\n"});

    dialogs.shown.clear();
    // The stall limit of one second lies below the three seconds' delay injected next, so the
    // transfer gives up before an answer comes: libcurl's timeout code 28 with status 0.
    UpdaterEngine::SetStallSeconds(1);
    FakeInjection stall = FakeInjection::Delay(3000);
    stall.page = "downloads/Vantorel-2.4.0-setup.exe";
    stall.times = 1;
    Service().Inject(stall);
    w = OfferTheRealInstaller();
    Install(w);
    EXPECT_EQ(Shown(),
              QStringList{"Download failed with a network error.\r\n\r\nResult: 28 Response: 0\r\n"});
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(UpdateWindowTest, ClosingDuringTheDownloadStopsItQuietly)
{
    FakeInjection slow = FakeInjection::Delay(300);
    slow.page = "downloads/Vantorel-2.4.0-setup.exe";
    slow.times = 1;
    Service().Inject(slow);
    // The window is deleted some time after it is closed. QPointer turns null then, where a plain
    // pointer would dangle.
    QPointer<UpdateWindow> w = OfferTheRealInstaller();
    QTest::mouseClick(w->InstallButton(), Qt::LeftButton);
    // Makes sure that the close meets a running download; otherwise the test would pass without
    // testing it.
    ASSERT_TRUE(w->Downloading());
    w->close();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(WaitFor([&] { return w.isNull(); })) << "the closed window goes";
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_TRUE(TempEntries().isEmpty());
    // Either word in the log is taken as proof that the transfer was broken off and did not run to
    // its end.
    EXPECT_TRUE(Log().contains("aborted") || Log().contains("Callback")) << Log().toStdString();
    // Breaking off by closing is not treated as a failed transfer, which would have emptied the
    // version.
    EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QStringLiteral("2.4.0"));
}

// Escape counts as "Remind Me Later" and empties the remembered version, whereas the close box
// leaves it as "Skip This Version" does.
TEST_F(UpdateWindowTest, LaterEmptiesTheOfferedVersionSkipAndCloseKeepIt)
{
    const struct {
        const char* name;
        std::function<void(UpdateWindow*)> act;
        const char* left;
    } cases[] = {
        {"Remind Me Later", [](UpdateWindow* w) { QTest::mouseClick(w->LaterButton(), Qt::LeftButton); }, ""},
        {"Escape", [](UpdateWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }, ""},
        {"Skip This Version", [](UpdateWindow* w) { QTest::mouseClick(w->SkipButton(), Qt::LeftButton); },
         "2.4.0"},
        {"close box", [](UpdateWindow* w) { w->close(); }, "2.4.0"},
    };
    for (const auto& c : cases) {
        // Waiting for the pointer to turn null also separates the rows, since the next offer then
        // has to make a new window.
        QPointer<UpdateWindow> w = OfferTheRealInstaller();
        c.act(w);
        EXPECT_TRUE(WaitFor([&] { return w.isNull(); })) << c.name;
        EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QString::fromLatin1(c.left)) << c.name;
    }
}

TEST_F(UpdateWindowTest, OfferedUnderAModalWindowItTakesTheClicks)
{
    // A check from the proxy window's menu offers the update while that window runs modally.
    QDialog settings;
    // Application modality keeps input from the program's other windows, so an offer opened as an
    // ordinary window would be visible but could not be answered.
    settings.setWindowModality(Qt::ApplicationModal);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    QPointer<UpdateWindow> w = OfferTheRealInstaller();
    ASSERT_TRUE(w);
    // The click below goes to the window's handle, which needs the window to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Through the window system, where a window blocked by a modal one takes no input.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                      w->LaterButton()->mapTo(w.data(), w->LaterButton()->rect().center()));
    EXPECT_TRUE(WaitFor([&] { return w.isNull(); })) << "Remind Me Later closed the window";
    // The click must end the offer alone and leave the modal window beneath it as it was.
    EXPECT_TRUE(settings.isVisible());
    settings.close();

    // Without a modal window it stays an ordinary window.
    w = OfferTheRealInstaller();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowModality(), Qt::NonModal);
}

// An offer from a check that the user did not start, made while a modal window runs (a setting
// being typed): shown now it would take that window's keys, or stand there blocked. It waits, and
// opens once the modal window has closed, as an ordinary window.
TEST_F(UpdateWindowTest, AnOfferNobodyAskedForWaitsForAModalWindowToClose)
{
    QDialog settings;
    settings.setWindowModality(Qt::ApplicationModal);
    auto* field = new QLineEdit(&settings);
    settings.show();
    // Active and not merely exposed, because the keys typed later are meant for this window's
    // field.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    field->setFocus();
    // As the feed's answer comes: from the program's own work, not from the user's input.
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        // OfferUnasked holds the window back while a modal one is open; Offer, in the same
        // situation, shows it on top.
        UpdateWindow::OfferUnasked(
            {{"2.4.0", local->BaseUrl() + "releasenotes/2.4.0.html", InstallerUrl(),
              FakeUpdateService::Installer().size(), FakeUpdateService::InstallerMd5()},
             "Vantorel"});
    });
    // The window is made at once but stays hidden. Its existence shows that the offer has arrived,
    // so the keys below are typed after it and not before.
    ASSERT_TRUE(WaitFor([] { return UpdateWindow::Existing() != nullptr; }));
    QPointer<UpdateWindow> w = UpdateWindow::Existing();
    // Gives a window that wrongly wants to open the chance to do so before the keys are sent.
    QCoreApplication::processEvents();
    QTest::keyClicks(field, QStringLiteral("proxy.example"));
    // Install is the window's default button, so Return would start the download if the offer had
    // taken the keys. Downloading() staying false shows that it did not.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(w->isVisible()) << "the offer opened over the modal window";
    EXPECT_EQ(field->text(), QStringLiteral("proxy.example"));
    EXPECT_FALSE(w->Downloading());
    settings.close();
    ASSERT_TRUE(WaitFor([&] { return w && w->isVisible(); }))
        << "the offer never opened after the window closed";
    EXPECT_EQ(w->windowModality(), Qt::NonModal);
    EXPECT_FALSE(w->Downloading());
}

TEST_F(UpdateWindowTest, InstallerThatCannotBeWrittenOrStarted)
{
#ifdef Q_OS_LINUX
    {
        // The limit makes the write fail part way through the installer. The inner block ends the
        // limit's life before the second half of the test, which has to write the whole file.
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Active());
        UpdateWindow* w = OfferTheRealInstaller();
        Install(w);
    }
    EXPECT_EQ(Shown(), QStringList{"Failed to write the updater to disc. No update was installed. "});
    EXPECT_TRUE(TempEntries().isEmpty()) << "the partial file and its folder are removed";
    // A failed write empties the remembered version, as a failed transfer does.
    EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QString());
    EXPECT_TRUE(launcher.started.isEmpty());
#endif

    dialogs.shown.clear();
    // From here download and write succeed and the launch alone fails, so the file must exist
    // afterwards and no quit may follow.
    launcher.answer = 5;
    UpdateWindow* w = OfferTheRealInstaller();
    Install(w);
    EXPECT_EQ(Shown(), QStringList{"Failed to launch the updater. Error 5"});
    EXPECT_EQ(quits, 0);
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(launcher.started[0])) << "the installer stays for the user";
}

TEST_F(UpdateWindowTest, ReleaseNotesLoadNothingElseAndOpenOnlyHttpsLinks)
{
    FakeBrowserOpener browser;
    ReleaseNotesView view;
    QTemporaryDir dir;
    // The file really exists, so an invalid resource means that loading was refused and not that
    // there was nothing to load.
    QFile local(dir.filePath("secret.png"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("not an image");
    local.close();
    EXPECT_FALSE(
        view.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(local.fileName())).isValid());
    EXPECT_FALSE(
        view.loadResource(QTextDocument::StyleSheetResource, QUrl("https://example.com/s.css")).isValid());

    // The signal is emitted in place of a click. Of the three addresses the https one reaches the
    // browser, which is why one opened address is expected.
    emit view.anchorClicked(QUrl("http://example.com/page"));
    emit view.anchorClicked(QUrl("file:///etc/passwd"));
    emit view.anchorClicked(QUrl("https://www.vantorel.com/releases"));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl("https://www.vantorel.com/releases"));
    // Without a browser the user is given the address to open by hand.
    dialogs.shown.clear();
    // The opener now reports failure, and the same link that worked before must lead to a message
    // instead.
    browser.answer = false;
    emit view.anchorClicked(QUrl("https://www.vantorel.com/releases"));
    ASSERT_EQ(dialogs.shown.size(), 1) << "the user is told";
    EXPECT_TRUE(dialogs.shown[0].text.contains("https://www.vantorel.com/releases"))
        << dialogs.shown[0].text.toStdString();

    // Cleared so that an entry found later can come from this Load and nothing earlier. WaitIdle
    // gives a fetch that should not happen the time to show up.
    Service().ClearLog();
    view.Load("http://127.0.0.1:" + QString::number(Service().Port()) + "/releasenotes/2.4.0.html");
    WaitIdle();
    EXPECT_TRUE(Service().Log().isEmpty()) << "an address that is not https is not fetched";
    EXPECT_TRUE(view.toPlainText().isEmpty());
}

} // namespace

namespace {

TEST_F(UpdateWindowTest, OfferDuringTheDownloadChangesTheWindowNotTheDownload)
{
    FakeInjection slow = FakeInjection::Delay(300);
    slow.page = "downloads/Vantorel-2.4.0-setup.exe";
    slow.times = 1;
    Service().Inject(slow);
    UpdateWindow* w = OfferTheRealInstaller();
    QTest::mouseClick(w->InstallButton(), Qt::LeftButton);
    ASSERT_TRUE(w->Downloading());
    // Length 12 and checksum "00" do not fit the installer being loaded. If the running download
    // took them over it would fail its checks, so the good ending below proves that it kept the
    // values it started with.
    UpdateWindow::Offer(
        {{"2.5.0", QString(), local->BaseUrl() + "downloads/other.exe", 12, "00"}, "Vantorel"});
    EXPECT_EQ(UpdateWindow::Existing(), w);
    EXPECT_EQ(w->DownloadURL(), local->BaseUrl() + "downloads/other.exe");
    EXPECT_EQ(w->DownloadLength(), 12);
    EXPECT_TRUE(w->Info2()->text().startsWith("Vantorel 2.5.0 is now available"));
    ExpectDownloadLook(w);
    ASSERT_TRUE(WaitFor([this] { return quits > 0; }));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << Shown().join('\n').toStdString();
    EXPECT_EQ(launcher.bytes, FakeUpdateService::Installer());
}

} // namespace

namespace {

using vt::test::TinyProxy;

// An error page is told by its status, whatever its length against the announced one.
TEST_F(UpdateWindowTest, ErrorPagesAreToldByTheirStatusNotTheirLength)
{
    const qint64 size = FakeUpdateService::Installer().size();
    const QString network =
        QStringLiteral("Download failed with a network error.\r\n\r\nResult: 0 Response: ");
    // The announced lengths are chosen to tempt a length check: with 100 announced and 102 sent,
    // testing the size first would report a wrong size, but the 404 has to be told.
    const struct {
        const char* name;
        int status;
        qint64 announced;
        qint64 pageBytes;
        QString message;
    } cases[] = {
        {"404 page two bytes longer than announced", 404, 100, 102,
         network + "404\r\nFile not found on server."},
        {"500 page, no length announced", 500, 0, 60, network + "500\r\nInternal Server Error."},
        {"503 page longer than the installer", 503, size, size + 5000,
         network + "503\r\nService Unavailable."},
        {"410 page of one megabyte", 410, size, 1024 * 1024, network + "410\r\n"},
    };
    for (const auto& c : cases) {
        dialogs.shown.clear();
        // The body is pageBytes letters sent with the row's status, so its length can be set
        // freely against the announced one.
        FakeInjection page = FakeInjection::Raw(QByteArray(c.pageBytes, 'e'), c.status);
        page.page = "downloads/Vantorel-2.4.0-setup.exe";
        page.times = 1;
        Service().Inject(page);
        UpdateWindow* w = OfferInstaller(InstallerUrl(), c.announced, FakeUpdateService::InstallerMd5());
        Install(w);
        EXPECT_EQ(Shown(), QStringList{c.message}) << c.name;
        EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QString()) << c.name;
        EXPECT_TRUE(Log().contains(QByteArray::number(c.status))) << c.name << ": the trace is logged";
        EXPECT_TRUE(launcher.started.isEmpty()) << c.name;
    }
}

// The installer is held in memory whole: an announced length beyond what an installer may
// have is refused before anything is fetched, and the largest length the feed reads is no
// special case.
TEST_F(UpdateWindowTest, AnnouncedLengthBeyondTheInstallerLimitIsRefusedUnfetched)
{
    // At the limit the request goes out and ends as too short, since the fake's installer is
    // smaller than announced. One byte more is refused as a wrong size without a request.
    const struct {
        const char* name;
        qint64 announced;
        bool fetched;
        QString message;
    } cases[] = {
        {"at the limit", InstallerPackage::kMaxInstallerBytes, true,
         "Failed to download file. We got less bytes than we should."},
        {"one byte beyond", InstallerPackage::kMaxInstallerBytes + 1, false,
         "The download has the wrong size."},
        {"largest 64-bit length", std::numeric_limits<qint64>::max(), false,
         "The download has the wrong size."},
    };
    for (const auto& c : cases) {
        dialogs.shown.clear();
        Service().ClearLog();
        UpdateWindow* w = OfferInstaller(InstallerUrl(), c.announced, FakeUpdateService::InstallerMd5());
        Install(w);
        EXPECT_EQ(Shown(), QStringList{c.message}) << c.name;
        bool fetched = false;
        // The release notes are fetched as well, so the log is searched for the installer's path;
        // testing it for emptiness would say nothing.
        for (const FakeLogEntry& e : Service().Log())
            fetched |= e.path == QLatin1String("/downloads/Vantorel-2.4.0-setup.exe");
        EXPECT_EQ(fetched, c.fetched) << c.name;
        EXPECT_FALSE(w->Downloading()) << c.name;
        ExpectDownloadLook(w);
        EXPECT_TRUE(launcher.started.isEmpty()) << c.name;
    }
}

// Without a multi handle (libcurl out of memory) the download ends at once as failed: the
// window tells it instead of showing "Downloading" for ever.
TEST_F(UpdateWindowTest, DownloadThatCannotStartEndsAsFailed)
{
    // The driver's state is static and may come from an earlier download, so it is reset before
    // the maker is replaced by one that yields no handle.
    UpdateTransferDriver::Reset();
    UpdateTransferDriver::SetMultiMaker([]() -> CURLM* { return nullptr; });
    UpdateWindow* w = OfferTheRealInstaller();
    QTest::mouseClick(w->InstallButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([w] { return !w->Downloading(); }, 60000))
        << "the download that could not start never ended (hung)";
    // The maker is static too, so it is put back for the tests that follow.
    UpdateTransferDriver::SetMultiMaker(nullptr);
    EXPECT_EQ(Shown(), QStringList{"Download failed with a network error.\r\n\r\nResult: 2 Response: 0\r\n"});
    EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QString());
    EXPECT_FALSE(UpdateTransferDriver::Ticking());
    ExpectDownloadLook(w);
}

// https_proxy=http://<host>/ names the proxy without a port: the download goes through it on
// the port libcurl takes for such a proxy.
TEST_F(UpdateWindowTest, SystemProxyWithoutAPortCarriesTheDownload)
{
    if (!TinyProxy::Installed())
        GTEST_SKIP() << "tinyproxy is not installed";
    // A loopback address of this test's own, so the fixed port is free for it.
    QRandomGenerator* random = QRandomGenerator::global();
    const QString address = QStringLiteral("127.%1.%2.%3")
                                .arg(random->bounded(1, 255))
                                .arg(random->bounded(1, 255))
                                .arg(random->bounded(2, 255));
    TinyProxy proxy;
    ASSERT_TRUE(proxy.StartAt(address, UpdaterEngine::kProxyPortWhenNoneGiven)) << address.toStdString();
    FakeSystemProxy system;
    system.setting = SystemProxy::FromEnvironmentValue("http://" + address + "/");
    // Guards the premise of the test: the parsed setting is the bare host, with neither scheme nor
    // slash nor port.
    ASSERT_EQ(system.setting.proxyText, address);

    UpdateWindow* w = OfferTheRealInstaller();
    QTest::mouseClick(w->InstallButton(), Qt::LeftButton);
    // Waits for either ending, so that a failure shows its message here instead of running into
    // the timeout.
    ASSERT_TRUE(WaitFor([&] { return quits > 0 || !dialogs.shown.isEmpty(); }));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << Shown().join('\n').toStdString();
    EXPECT_EQ(w->Sock().HTTPProxyAddress, address);
    // 0 stays in the settings as "no port given", although the connection reaches the proxy at the
    // default port.
    EXPECT_EQ(w->Sock().HTTPProxyPort, 0);
    EXPECT_EQ(launcher.bytes, FakeUpdateService::Installer());
    // The service listens on loopback and could be reached directly as well, so the proxy's own
    // CONNECT entry is what proves the way taken.
    EXPECT_TRUE(proxy.Log().contains(QStringLiteral("CONNECT 127.0.0.1:%1").arg(Service().Port())))
        << proxy.Log().toStdString();
}

// Behind a proxy the feed arrives through it, and so do the notes of the version it offers.
TEST_F(UpdateWindowTest, ReleaseNotesComeThroughTheFeedsProxy)
{
    if (!TinyProxy::Installed())
        GTEST_SKIP() << "tinyproxy is not installed";
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start());
    // Set before the offer, because the notes are requested when the window opens.
    vt::test::UseProxy(proxy.Port());

    UpdateWindow* w = OfferTheRealInstaller();
    ASSERT_TRUE(WaitFor([w] { return w->Web()->toPlainText().contains("What is new in Vantorel 2.4.0"); }))
        << w->Web()->toPlainText().toStdString();
    // Install is not pressed, so the single CONNECT expected belongs to the notes.
    EXPECT_EQ(proxy.Log().count(QStringLiteral("CONNECT 127.0.0.1:%1").arg(Service().Port())), 1)
        << proxy.Log().toStdString();
}

} // namespace
