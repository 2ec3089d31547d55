#include "app/RunningProgram.h"

#include "fakeservice/FakeFileContents.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <atomic>
#include <memory>

// The real program saving the files of a finished order and being ended from outside: a save
// whose sub-folder cannot be listed says which folder and leaves nothing behind; a save that
// is under way when the program is asked to end (SIGTERM) ends in order, with no part file
// left in the chosen folder and the window's place kept in the preferences; a download whose
// disk stopped answering is finished by the program's end once the disk answers again.
namespace {

class ProgramSaveAndQuit : public RunningProgram {
  protected:
    void TearDown() override
    {
        // A download the test held goes on, so that nothing waits for it.
        *released = true;
        RunningProgram::TearDown();
    }

    void StartHeldSave(const QString& saved);

    void LogIn()
    {
        StartProgram();
        const Window login = WaitForWindow(kLogin, "Vantorel");
        ASSERT_FALSE(login.id.isEmpty()) << "no login window; " << Describe();
        ASSERT_TRUE(WaitForRequest("Ping", 0, 20000, 2)) << "the start-up check";
        Settle(); // the version check follows the window; input made meanwhile is refused
        const int mark = LogSize();
        Click(login, 150, 211);
        Type("bergmann");
        Click(login, 150, 241);
        Type("run-password");
        Click(login, 72, 308); // "save login", as every running-program test keeps it
        Keys({"Return"});
        main = WaitForWindow(kMain, "Vantorel");
        ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
        ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
        ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
        Settle();
    }

    // Searches for the finished order "Onlineshop Taschen" (4703) and opens it: its server
    // folder shows JPG, Lieferschein.pdf and TIFF.
    void OpenFinishedOrder()
    {
        int mark = LogSize();
        Click(main, 620, 15);
        Keys({"ctrl+a"});
        Type("Taschen");
        Keys({"Return"});
        ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark));
        Settle();
        const int row = FirstRow(Grab(main, "save-quit-01-found"), 372, 32, 270, 15);
        ASSERT_GT(row, 0) << "no rows in the list";
        ClickRow(main, 200, row);
        mark = LogSize();
        Click(main, 87, 15); // open
        ASSERT_TRUE(WaitForRequest("GetFilesList", mark)) << "the order's folder is listed";
        Settle();
        Grab(main, "save-quit-02-finished-order");
    }

    // Selects every row of the tree and saves them into the folder through the chooser, which
    // the program reads the Return for late: the chooser (and its list of completions) are still
    // on the screen at the next step's first look, and a message the save shows comes after them.
    void SaveAllInto(const QString& folder)
    {
        Click(main, 600, 240);
        Keys({"Home", "shift+End"});
        Click(main, 280, 188); // save in a folder
        const Window chooser = WaitForChooser({kMain});
        ASSERT_FALSE(chooser.id.isEmpty()) << "no folder chooser; " << Describe();
        Type(folder);
        ReadInputLate();
        Keys({"Return"});
        ASSERT_TRUE(WaitForGone(chooser)) << "the chooser never closed; " << Describe();
    }

    // Every download of the service stops after its first MB until the test sets `released`.
    void HoldDownloads()
    {
        FakeInjection held;
        held.page = "FileDownload.aspx";
        held.holdAfter = 1024 * 1024;
        // Once released, the rest follows only some thirty asks (of about 10 ms) later, as on a
        // busy machine: a step after the release waits for the rest itself, not for a quiet
        // moment that comes before it.
        held.release = [flag = released, asked = std::make_shared<std::atomic<int>>(0)] {
            return flag->load() && ++*asked > 30;
        };
        local.Service().Inject(held);
    }

    static QStringList PartFiles(const QString& folder)
    {
        QStringList parts;
        for (const QString& entry : Everything(folder))
            if (entry.contains(".part"))
                parts << entry;
        return parts;
    }

    static QStringList Everything(const QString& folder)
    {
        QStringList found;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(folder).relativeFilePath(it.next());
        found.sort();
        return found;
    }

    Window main;
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(ProgramSaveAndQuit, ASaveThatCannotListAFolderLeavesNothingAndSIGTERMEndsADownloadInOrder)
{
    const QString saved = files.filePath("Gespeichert");
    ASSERT_TRUE(QDir().mkpath(saved));
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_NO_FATAL_FAILURE(OpenFinishedOrder());

    // 1. The TIFF folder cannot be listed: a message names it, nothing is transferred and the
    //    chosen folder stays empty.
    FakeInjection failing = FakeInjection::HttpError(500);
    failing.page = "FileServices.asmx";
    failing.action = "GetFilesList";
    failing.paramName = "path";
    failing.paramValue = "READY\\4703\\TIFF";
    local.Service().Inject(failing);
    int mark = LogSize();
    ASSERT_NO_FATAL_FAILURE(SaveAllInto(saved));
    Window box;
    const QString message = WaitForMessage({kMain}, &box);
    EXPECT_TRUE(message.contains("Der Ordner \"TIFF\" konnte nicht vom Dienst gelesen werden"))
        << "the message names the folder: " << message.toStdString() << "; " << Describe();
    EXPECT_TRUE(message.contains("Es wurde nichts gespeichert")) << message.toStdString();
    if (!box.id.isEmpty()) {
        Grab(box, "save-quit-03-folder-not-read");
        Click(box, box.geometry.width() / 2, 4);
        Keys({"Return"});
    }
    EXPECT_TRUE(WaitForOnly({kMain}, 5000)) << "no transfer window; " << Describe();
    EXPECT_EQ(CountRequests("/FileDownload.aspx", mark), 0);
    EXPECT_EQ(Everything(saved).join(", "), QString()) << "nothing left behind";
    local.Service().ClearInjections();

    // 2. The save again, held by the service in the middle of the first large file; the
    //    program is asked to end (SIGTERM) while the part file grows.
    ASSERT_NO_FATAL_FAILURE(HoldDownloads());
    mark = LogSize();
    ASSERT_NO_FATAL_FAILURE(SaveAllInto(saved));
    ASSERT_TRUE(WaitForRequest("/FileDownload.aspx", mark)) << Describe();
    ASSERT_TRUE(WaitFor([&] { return !PartFiles(saved).isEmpty(); }, 20000))
        << "the download writes its part file: " << Everything(saved).join(", ").toStdString();
    Grab(WaitForWindow(QSize(550, 130)), "save-quit-04-download-held", false);
    const QString preferences = home.path() + "/.config/Vantorel/Vantorel.pref";
    QFile::remove(preferences);

    vantorel.terminate(); // SIGTERM
    EXPECT_EQ(WaitForExit(20000), 0) << "the program ended by itself, in order";
    EXPECT_EQ(PartFiles(saved).join(", "), QString()) << "no part file left";
    QFile pref(preferences);
    ASSERT_TRUE(pref.open(QIODevice::ReadOnly)) << "the preferences are written as the window closes";
    EXPECT_TRUE(pref.readAll().contains("FormJobListWidth")) << "with the window's place";
}

// Logs in and saves the finished order into `saved`, its download held by the service until
// the part file is on disk.
void ProgramSaveAndQuit::StartHeldSave(const QString& saved)
{
    ASSERT_TRUE(QDir().mkpath(saved));
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_NO_FATAL_FAILURE(OpenFinishedOrder());
    ASSERT_NO_FATAL_FAILURE(HoldDownloads());
    const int mark = LogSize();
    ASSERT_NO_FATAL_FAILURE(SaveAllInto(saved));
    ASSERT_TRUE(WaitForRequest("/FileDownload.aspx", mark)) << Describe();
    ASSERT_TRUE(WaitFor([&] { return !PartFiles(saved).isEmpty(); }, 20000))
        << "the download writes its part file: " << Everything(saved).join(", ").toStdString();
}

// The display goes away (the X server ends) while a save is under way: the program ends,
// and its part file goes with it.
TEST_F(ProgramSaveAndQuit, WhenTheDisplayGoesAwayDuringADownloadNoPartFileStays)
{
    const QString saved = files.filePath("Gespeichert");
    ASSERT_NO_FATAL_FAILURE(StartHeldSave(saved));

    server.kill(); // the X server
    ASSERT_TRUE(WaitFor([&] { return vantorel.state() == QProcess::NotRunning; }, 20000))
        << "the program ends without its display";
    EXPECT_EQ(PartFiles(saved).join(", "), QString()) << "no part file left";
}

// The main window's close box while a save runs (the transfer window is modal over it): the
// transfer ends as its Cancel ends it, then the program ends, nothing asked, no part file left.
TEST_F(ProgramSaveAndQuit, TheMainWindowsCloseBoxDuringADownloadEndsItAndThenTheProgram)
{
    const QString saved = files.filePath("Gespeichert");
    ASSERT_NO_FATAL_FAILURE(StartHeldSave(saved));

    CloseBox(main);
    EXPECT_EQ(WaitForExit(20000), 0) << "the program ended by itself; " << Describe();
    EXPECT_EQ(PartFiles(saved).join(", "), QString()) << "no part file left";
}

// The disk under the chosen folder stops answering (a frozen file system) while a download's
// last bytes arrive, and the main window's close box ends the program. The windows go at once;
// the program's end then waits for the disk, and once the disk answers the file whose every
// byte had arrived is put in its place, whole, with no part file beside it.
TEST_F(ProgramSaveAndQuit, AtTheEndADownloadWhoseDiskStoppedAnsweringIsFinishedOnceItAnswers)
{
    const QString saved = files.filePath("Gespeichert");
    const QString frozen = files.filePath("disk-frozen"); // exists while the disk is frozen
    environment.insert("VANTOREL_TEST_DISK_FREEZE", frozen);
    ASSERT_NO_FATAL_FAILURE(StartHeldSave(saved));
    const QStringList parts = PartFiles(saved);
    ASSERT_EQ(parts.size(), 1) << parts.join(", ").toStdString();
    const QString folder = QFileInfo(parts[0]).path();
    const QStringList done = Everything(saved);

    // The disk freezes; then the service sends the rest and every byte arrives.
    {
        QFile freeze(frozen);
        ASSERT_TRUE(freeze.open(QIODevice::WriteOnly));
    }
    *released = true;
    Settle();
    Grab(WaitForWindow(QSize(550, 130)), "save-quit-05-disk-frozen", false);

    CloseBox(main);
    ASSERT_TRUE(WaitForOnly({})) << "the windows stayed; " << Describe();
    // The disk answers only once the program has come to rest in its end (a program that did
    // not wait would have given up on the file by then).
    Settle();
    EXPECT_EQ(vantorel.state(), QProcess::Running) << "the program ended without waiting for the disk";
    EXPECT_EQ(PartFiles(saved), parts) << "the file waits for the disk";

    ASSERT_TRUE(QFile::remove(frozen)); // the disk answers again
    EXPECT_EQ(WaitForExit(kHangMs), 0) << "the program ended by itself once the disk answered";
    EXPECT_EQ(PartFiles(saved).join(", "), QString()) << "no part file left";
    QStringList added = Everything(saved);
    for (const QString& entry : done)
        added.removeOne(entry);
    ASSERT_EQ(added.size(), 1) << "the download whose every byte had arrived: "
                               << added.join(", ").toStdString();
    ASSERT_EQ(QFileInfo(added[0]).path(), folder);
    const QString serverPath = "READY\\4703\\" + QString(added[0]).replace('/', '\\');
    const QString customer = OrderNumbered(4703).Get("CustomerID");
    qint64 size = -1;
    local.WithData([&](FakeData& d) {
        if (const auto entry = d.Entry(customer, serverPath))
            size = entry->size;
    });
    ASSERT_GT(size, 1024 * 1024) << serverPath.toStdString()
                                 << " is no file of the order held after its first MB";
    QFile file(QDir(saved).filePath(added[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == FakeFileContents::Pattern(0, size)) << "the file, whole";
}

} // namespace
