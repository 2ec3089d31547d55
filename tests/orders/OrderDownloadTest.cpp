/*
 * Runs OrderDownload::Prepare against a local service with a prepared READY folder and a real
 * temporary folder on disk. The tests set the answers to coming dialogs first, call Prepare, and
 * then look at its effects from several sides: the run flag and item list it returns, the dialogs
 * shown, the trash, the folders on disk and the requests the service logged. Together they pin an
 * order of steps: check that the server folder exists, list all of it, ask about an existing local
 * folder, move that to the trash, and create the new one. A stop at one step must leave the later
 * ones undone.
 */
#include "orders/OrderDownload.h"

#include "model/FileClass.h"
#include "orders/Order.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "support/FakeTrash.h"
#include "support/GlobalsFixture.h"
#include "support/QStringPrinter.h"
#include "support/wsServiceFixture.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Expected texts come from the same dictionary as the shown ones, so the tests check which message
// appears and how its placeholder is filled, not its wording. The lookup follows the language in
// force, so call it after the login in SetUp.
QString MessageText(const char* key)
{
    return Globals::TextItems().GetText(QLatin1String(key));
}

// The whole-order download of order 4703 (READY) of Bergmann, whose READY folder holds
// JPG and TIFF folders, a delivery note and hidden entries, into real local folders.
class WholeOrderDownload : public LocalServiceSuite<GlobalsFixture> {
  protected:
    // The base class goes first, because the login and the fake data below need its service
    // running. Each test then starts with a logged-in customer, a named order and a filled server
    // folder, but no local order folder.
    void SetUp() override
    {
        LocalServiceSuite<GlobalsFixture>::SetUp();
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
        customer = LogIn(QStringLiteral("en-US"), QString(), kCustomer);
        // Prepare needs a file store path on the customer; one test empties it again to see the
        // download stop.
        customer->FTPLocalPath()->SetValue(QStringLiteral("BFG\\"));
        order = std::make_shared<Order>();
        order->Number()->SetValue(QStringLiteral("4703"));
        order->Name()->SetValue(QStringLiteral("Onlineshop Taschen"));
        // A fatal failure here keeps the test body from running, so no test works with an unusable
        // temporary folder.
        ASSERT_TRUE(dir.isValid());
        // Only the path is put together here, from number, separator and name; the folder itself
        // is created by OldFolder or by Prepare.
        target = dir.filePath(QStringLiteral("4703 - Onlineshop Taschen"));
        local->WithData([](FakeData& d) {
            // Numbers run from 2301 to 2305, giving five JPG and five TIFF files. With the
            // delivery note that makes 11 files to download; .DS_Store is on the server too but
            // must not be counted.
            for (int i = 1; i <= 5; ++i) {
                d.MakeFolder(kCustomer, kReady + "\\JPG");
                d.MakeFolder(kCustomer, kReady + "\\TIFF");
                d.AddFile(kCustomer, kReady + QStringLiteral("\\JPG\\IMG_%1.jpg").arg(2300 + i), 10);
                d.AddFile(kCustomer, kReady + QStringLiteral("\\TIFF\\IMG_%1.tif").arg(2300 + i), 10);
            }
            d.AddFile(kCustomer, kReady + "\\Lieferschein.pdf", 10);
            d.AddFile(kCustomer, kReady + "\\.DS_Store", 10);
        });
    }
    // The file transfer service is installed globally, so it is taken out again before the base
    // fixture goes down and does not reach into the next test.
    void TearDown() override
    {
        WebServices::SetFileTransferService(nullptr);
        LocalServiceSuite<GlobalsFixture>::TearDown();
    }

    // Cuts off the temporary folder's path, which differs on every run, and keeps the order of the
    // items, so a list can be compared with fixed text.
    QStringList Relative(const QList<FileClassPtr>& items) const
    {
        QStringList out;
        for (const auto& f : items)
            out << QDir(dir.path()).relativeFilePath(f->LocalFileRef());
        return out;
    }
    // Puts a marker file into the local order folder, to tell the user's old folder from a newly
    // made one of the same name. The file is closed on return, so nothing holds it open when
    // Prepare moves the folder. A failed assertion leaves only this helper, not the calling test.
    void OldFolder()
    {
        QDir().mkpath(target);
        QFile f(target + "/mine.tif");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    bool OldFolderIntact() const { return QFile::exists(target + "/mine.tif"); }

    static inline const QString kReady = QStringLiteral("READY\\4703");
    static inline const QString kCustomer = QStringLiteral("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c");
    CustomerPtr customer;
    OrderPtr order;
    QTemporaryDir dir;
    QString target;
};

TEST_F(WholeOrderDownload, FilesOfTheReadyFolderGoIntoANewFolderNamedAfterTheOrder)
{
    const OrderDownload::Prepared prepared = OrderDownload::Prepare(order, dir.path());
    ASSERT_TRUE(prepared.run);
    const QString t = QStringLiteral("4703 - Onlineshop Taschen/");
    // The order of the entries counts as well: the delivery note stands between the JPG and the
    // TIFF files, sorted by name among the folders rather than before or after them.
    QStringList expected;
    for (int i = 1; i <= 5; ++i)
        expected << t + QStringLiteral("JPG/IMG_%1.jpg").arg(2300 + i);
    expected << t + "Lieferschein.pdf";
    for (int i = 1; i <= 5; ++i)
        expected << t + QStringLiteral("TIFF/IMG_%1.tif").arg(2300 + i);
    EXPECT_EQ(Relative(prepared.items), expected) << "hidden and dotted entries stay out";
    // The sub-folders must exist as soon as Prepare returns, before any file has been transferred.
    EXPECT_TRUE(QFileInfo(target + "/TIFF").isDir());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(WholeOrderDownload, AnExistingFolderIsReplacedOnlyWhenTheUserSaysSoAndGoesToTheTrash)
{
    FakeTrash trash;
    OldFolder();
    // Answer 1 declines the replacement, answer 0 further down accepts it.
    dialogs.answers = {1};
    EXPECT_FALSE(OrderDownload::Prepare(order, dir.path()).run);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Download");
    EXPECT_EQ(dialogs.shown[0].text,
              MessageText("message_FileExists").replace("{filename}", "4703 - Onlineshop Taschen"));
    EXPECT_TRUE(OldFolderIntact());
    EXPECT_TRUE(trash.moved.isEmpty());

    dialogs.answers = {0};
    const OrderDownload::Prepared prepared = OrderDownload::Prepare(order, dir.path());
    EXPECT_TRUE(prepared.run);
    EXPECT_EQ(prepared.items.size(), 11);
    EXPECT_EQ(trash.moved, QStringList{target});
    EXPECT_TRUE(QFile::exists(trash.InBin("4703 - Onlineshop Taschen") + "/mine.tif"))
        << "in the trash, not deleted";
    // The order folder exists again by now, but it is the new one, without the marker file.
    EXPECT_FALSE(OldFolderIntact());
}

TEST_F(WholeOrderDownload, AMissingServerFolderLeavesTheOldFolderUntouched)
{
    FakeTrash trash;
    OldFolder();
    local->WithData([](FakeData& d) { d.Remove(kCustomer, kReady); });
    // This answer would allow the replacement, so the old folder survives because no question
    // came, not because the user declined.
    dialogs.answers = {0};
    EXPECT_FALSE(OrderDownload::Prepare(order, dir.path()).run);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "not even asked";
    EXPECT_TRUE(OldFolderIntact());
    EXPECT_TRUE(trash.moved.isEmpty());
    // The existence check alone ends the download; the folder's content is never requested.
    EXPECT_TRUE(Requests("GetFilesList").isEmpty());
}

TEST_F(WholeOrderDownload, WhenTheTrashFailsTheOldFolderStaysAndNothingIsDownloaded)
{
    FakeTrash trash;
    trash.fail = true;
    OldFolder();
    dialogs.answers = {0};
    EXPECT_FALSE(OrderDownload::Prepare(order, dir.path()).run);
    EXPECT_TRUE(OldFolderIntact());
    // First comes the question whether to replace, then the message that the trash did not take
    // the folder.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].text,
              MessageText("message_CanNotMoveToTrash").replace("{folderName}", "4703 - Onlineshop Taschen"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"4703 - Onlineshop Taschen"});
}

TEST_F(WholeOrderDownload, TheOrdersNameBecomesOneFolderInsideTheGivenOne)
{
    const QString given = dir.filePath("Given");
    QDir().mkpath(given);
    struct Case {
        const char* name;
        const char* folder;
    };
    // Separators turn into underscores and line breaks vanish, while dots stay: "../../evil"
    // becomes ".._.._evil", and behind the "4703 - " prefix that is one plain folder name, no
    // longer a step upwards.
    const Case cases[] = {
        {"../../evil", "4703 - .._.._evil"},
        {"a/b\\c", "4703 - a_b_c"},
        {"x\r\ny", "4703 - xy"},
    };
    for (const Case& c : cases) {
        order->Name()->SetValue(QString::fromUtf8(c.name));
        const OrderDownload::Prepared prepared = OrderDownload::Prepare(order, given);
        ASSERT_TRUE(prepared.run) << c.name;
        EXPECT_TRUE(QFileInfo(given + "/" + c.folder).isDir()) << c.name;
        // The closing slash matters: without it, a neighbouring folder whose name merely begins
        // the same way would pass.
        for (const auto& item : prepared.items)
            EXPECT_TRUE(item->LocalFileRef().startsWith(given + "/" + c.folder + "/")) << c.name;
    }
    // The given folder lies one level below the temporary one, so that anything written beside it
    // would show up in this list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Given"});
}

TEST_F(WholeOrderDownload, StopsQuietlyWithoutAFileStorePathOrAUsableFolder)
{
    QFile file(dir.filePath("a-file"));
    // Opening for writing creates the file, which gives the loop a path that exists but is not a
    // folder.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDir().mkpath(dir.filePath(".hidden"));
    for (const QString& folder :
         {QString(), dir.filePath("missing"), dir.filePath("a-file"), dir.filePath(".hidden")})
        EXPECT_FALSE(OrderDownload::Prepare(order, folder).run) << folder.toStdString();
    customer->FTPLocalPath()->SetValue(QString());
    EXPECT_FALSE(OrderDownload::Prepare(order, dir.path()).run);
    EXPECT_FALSE(OrderDownload::Prepare(nullptr, dir.path()).run);
    // Covers all six calls above: each of these conditions is decided locally, before the first
    // request.
    EXPECT_TRUE(Service().Log().isEmpty()) << "nothing asked of the service";
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

} // namespace

namespace {

// The whole folder is listed before anything on the disk changes: a folder whose listing
// fails (the order's folder itself, or a sub-folder) stops the save with a message that
// names it, asks nothing, moves nothing to the trash and leaves no folder behind.
// The check that the finished folder is on the server fails: that is no missing folder. The
// save stops before anything is asked or changed on the disk, and the user reads why.
TEST_F(WholeOrderDownload, AFailedCheckOfTheFinishedFolderStopsTheSaveAndSaysWhy)
{
    const struct {
        const char* name;
        FakeInjection answer;
        QString cause;
    } cases[] = {
        {"a gateway's 503", FakeInjection::HttpError(503),
         "Error: '127.0.0.1' answered with an error (HTTP status 503)."},
        {"a fault with HTTP 200", FakeInjection::Fault("busy"),
         "Error: the service at '127.0.0.1' answered with an error: busy"},
        {"a connection closed with no answer", FakeInjection::Nothing(),
         "Error: the connection to '127.0.0.1' broke off before its answer came."},
    };
    // Made once for all cases, since none of them may change it; each case checks that the marker
    // is still the only entry.
    OldFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTrash trash;
        // The dialogs belong to the fixture and would pile up over the cases, whereas the trash is
        // new in each pass.
        dialogs.shown.clear();
        dialogs.answers = {0}; // Replace, were it asked
        FakeInjection failing = c.answer;
        // Only the existence check fails. The listing would still be answered, so a Prepare that
        // carried on regardless would be noticed by the checks below.
        failing.action = "FileExists";
        Service().Inject(failing);
        const OrderDownload::Prepared prepared = OrderDownload::Prepare(order, dir.path());
        Service().ClearInjections();
        EXPECT_FALSE(prepared.run);
        EXPECT_TRUE(prepared.items.isEmpty());
        ASSERT_EQ(dialogs.shown.size(), 1) << "one message, no question";
        EXPECT_EQ(dialogs.shown[0].text, c.cause +
                                             "\nWhether the finished images of the job are on the server "
                                             "could not be checked.\nNothing was saved. Please try again "
                                             "later.");
        EXPECT_EQ(dialogs.shown[0].icon, MessageBoxRequest::Icon::Warning);
        EXPECT_TRUE(trash.moved.isEmpty());
        EXPECT_TRUE(Requests("GetFilesList").isEmpty()) << "nothing read on a guess";
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"mine.tif"});
        // The next case must find no requests of this one when it looks for a listing.
        Service().ClearLog();
    }
}

TEST_F(WholeOrderDownload, AFolderThatCannotBeListedStopsTheSaveBeforeTheDiskChanges)
{
    // The failing path is the server's, with backslashes; the named one is what the user reads, so
    // READY\4703\TIFF appears as "4703 - Onlineshop Taschen/TIFF". The case with an old folder
    // comes last because all cases share one temporary folder and the first two expect it to be
    // empty.
    const struct {
        const char* name;
        QString failing;
        QString named;
        bool oldFolder;
    } cases[] = {
        {"order folder", kReady, "4703 - Onlineshop Taschen", false},
        {"sub-folder", kReady + "\\TIFF", "4703 - Onlineshop Taschen/TIFF", false},
        {"sub-folder, old folder there", kReady + "\\TIFF", "4703 - Onlineshop Taschen/TIFF", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTrash trash;
        if (c.oldFolder)
            OldFolder();
        dialogs.shown.clear();
        dialogs.answers = {0}; // Replace, were it asked
        FakeInjection failing = FakeInjection::HttpError(500);
        failing.page = "FileServices.asmx";
        failing.action = "GetFilesList";
        // The failure is tied to one path. In the TIFF cases the order's own folder is therefore
        // listed successfully and the error comes only deeper in, when part of the result is
        // already known.
        failing.paramName = "path";
        failing.paramValue = c.failing;
        Service().Inject(failing);

        const OrderDownload::Prepared prepared = OrderDownload::Prepare(order, dir.path());
        Service().ClearInjections();
        EXPECT_FALSE(prepared.run);
        EXPECT_TRUE(prepared.items.isEmpty());
        ASSERT_EQ(dialogs.shown.size(), 1) << "one message, no question";
        // The cause, then what it means here.
        EXPECT_EQ(dialogs.shown[0].text,
                  QStringLiteral("Error: '127.0.0.1' answered with an error (HTTP status 500).\n") +
                      TextDictionary::ForDisplay(
                          MessageText("MessageBox_SaveFolderNotRead").replace("{folderName}", c.named)));
        EXPECT_TRUE(trash.moved.isEmpty());
        // With an old folder the marker must be its only content; without one, not even an empty
        // order folder may remain.
        if (c.oldFolder) {
            EXPECT_TRUE(OldFolderIntact());
            EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList{"mine.tif"});
        } else {
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{})
                << "no folder left behind";
        }
    }
}

} // namespace
