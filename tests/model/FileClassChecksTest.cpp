/*
 * Exercises the checks a FileClass makes before a rename, an upload or a download, with server
 * entries in a local service's store and real files in a temporary folder. Tests queue dialog
 * answers, run a check, then compare the dialogs shown, the requests logged and what exists on
 * both sides. An upload takes two steps: CheckToUpload passes the top entry, then CheckSubItems
 * walks below it and fills the list. A download pairs CheckToDownload with GetSubFileForDownload
 * in the same way. The dialog record runs on through both steps, so tests clear it where only the
 * later step counts.
 */
#include "model/FileClass.h"

#include "common/Globals.h"
#include "model/UploadTargets.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "support/DuringNextCall.h"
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

// The length of this path, 12 characters, enters the sums of the rename tests, so a longer or
// shorter job path would move their limits.
const QString kJob = QStringLiteral("NEW\\4701\\Job");

// Expected messages are looked up by key and their placeholders filled in by the test, so a change
// of wording in the dictionary does not break the comparisons that use this.
QString Text(const char* key)
{
    return Globals::TextItems().GetText(QLatin1String(key));
}

// The checks against the local service's file store of a logged-in customer, with real
// local files in a temporary folder and the message dialog answered by the test.
class FileChecks : public LocalServiceSuite<GlobalsFixture> {
  protected:
    // The base fixture goes first because the steps after it use its login and its local store.
    // The job folder is made under the same customer that logs in, so paths below kJob have a
    // parent on the server.
    void SetUp() override
    {
        LocalServiceSuite<GlobalsFixture>::SetUp();
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
        LogIn(QStringLiteral("en-US"), QString(), kCustomer);
        local->WithData([](FakeData& d) { d.MakeFolder(kCustomer, kJob); });
        // A fatal failure in SetUp keeps the test body from running, so no test works on local
        // paths without a valid temporary folder behind them.
        ASSERT_TRUE(dir.isValid());
    }
    // Undoes SetUp in reverse: the service set here is taken out before the base fixture is torn
    // down.
    void TearDown() override
    {
        WebServices::SetFileTransferService(nullptr);
        LocalServiceSuite<GlobalsFixture>::TearDown();
    }

    QString Local(const QString& relative) const { return dir.filePath(relative); }
    // Makes the parent folders too, so one call can build a nested tree. The default content is
    // not empty because the upload check refuses an empty file; tests of that refusal pass ""
    // themselves.
    QString MakeFile(const QString& relative, const QByteArray& bytes = "image")
    {
        const QString path = Local(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString MakeDir(const QString& relative)
    {
        QDir().mkpath(Local(relative));
        return Local(relative);
    }
    // Looks the entry up in the store's data instead of through a FileClass, so the answer does
    // not rest on the code being tested.
    bool OnServer(const QString& path)
    {
        bool found = false;
        local->WithData([&](FakeData& d) { found = d.Entry(kCustomer, path).has_value(); });
        return found;
    }
    // A file gets its parent folder first, taken as everything before the last backslash: for
    // NEW\4701\Job\photo.jpg that is NEW\4701\Job.
    void PutOnServer(const QString& path, bool folder)
    {
        local->WithData([&](FakeData& d) {
            if (folder) {
                d.MakeFolder(kCustomer, path);
            } else {
                d.MakeFolder(kCustomer, path.section('\\', 0, -2));
                d.AddFile(kCustomer, path, 10);
            }
        });
    }
    // Builds a new entry on each call, without a parent object. Calling it twice for one local
    // path therefore gives two checks that share no state through the entry.
    static FileClassPtr Upload(const QString& local, const QString& folder = kJob)
    {
        return std::make_shared<FileClass>(QFileInfo(local), folder, nullptr);
    }
    // Only builds the object and puts nothing into the store. A test that needs the entry on the
    // server as well must call PutOnServer with the same path.
    static FileClassPtr ServerItem(const QString& path, bool folder)
    {
        auto f = std::make_shared<FileClass>();
        f->StrPath(path);
        f->Name()->SetValue(path.section('\\', -1));
        f->Directory(folder);
        f->FindProperty("StrExists")->SetValue("t");
        return f;
    }
    // Returns the texts in the order shown. Comparing the whole list catches an extra dialog or a
    // wrong order as well as a missing message.
    QStringList Texts() const
    {
        QStringList out;
        for (const auto& r : dialogs.shown)
            out << r.text;
        return out;
    }
    QStringList UploadPaths(const QList<FileClassPtr>& list) const
    {
        QStringList out;
        for (const auto& f : list)
            out << f->Path();
        return out;
    }

    // Static so that the lambda in SetUp, which captures nothing, can still use it.
    static inline const QString kCustomer = QStringLiteral("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c");
    // A member of the fixture, so each test starts with its own empty folder, which is removed
    // when the fixture is destroyed.
    QTemporaryDir dir;
};

// --- rename ---

TEST_F(FileChecks, RenameKeepsToThePathLimits)
{
    struct Case {
        const char* what;
        int pathLength;
        int nameLength;
        bool folder;
        bool allowed;
    };
    // Each limit is met from both sides: a file passes with a path of 197 and a name of 149 and
    // fails with one more of either, while a folder passes at 190 and fails at 191.
    const Case cases[] = {
        {"file at the limits", 197, 149, false, true},
        {"file path one too long", 198, 149, false, false},
        {"file name one too long", 197, 150, false, false},
        {"folder below the limit", 190, 10, true, true},
        {"folder at the limit", 191, 10, true, false},
    };
    for (const Case& c : cases) {
        const auto item = ServerItem(kJob + "\\old", c.folder);
        const QString name(c.nameLength, QLatin1Char('n'));
        // Fills the front with p so that the whole path has exactly the wanted length: 197 with a
        // name of 149 gives 48 times p, then the name.
        const QString path = QString(c.pathLength - name.size(), QLatin1Char('p')) + name;
        EXPECT_EQ(item->CanRenameTo(name, path), c.allowed) << c.what;
    }
    // An empty name is refused although the path is short, so the length limits are not the only
    // rule.
    EXPECT_FALSE(ServerItem(kJob + "\\old", false)->CanRenameTo(QString(), kJob + "\\"));
}

TEST_F(FileChecks, RenameOfAnOpenedFolderIsJudgedByItsLongestPath)
{
    // Never opened: only its own new path counts, whatever the server holds below it.
    const QString deep = kJob + "\\F\\" + QString(150, QLatin1Char('d'));
    // Entered in the store only. The folder object made next has not read its contents, so the
    // first check cannot count this path.
    PutOnServer(deep, true);
    auto folder = ServerItem(kJob + "\\F", true);
    EXPECT_TRUE(folder->CanRenameTo("G", kJob + "\\G"));

    // Opened: the longest item below it (a file of 20 characters inside the deep folder).
    PutOnServer(deep + "\\" + QString(27, QLatin1Char('f')) + ".jpg", false);
    // Reading the contents is what opens the folder. From here on CanRenameTo measures the items
    // below it as they would be named after the rename.
    folder->SubFileClasses();
    // The sum is 12 for the job, 3 for \G\, 150 for the folder, 1 for the separator and 31 for the
    // file with its extension, which makes 197, the longest path a file may have.
    const int longest = (kJob + "\\G\\" + QString(150, 'd') + "\\" + QString(27, 'f') + ".jpg").size();
    ASSERT_EQ(longest, 197);
    EXPECT_TRUE(folder->CanRenameTo("G", kJob + "\\G"));
    // One more character makes the file's path 198 long.
    EXPECT_FALSE(folder->CanRenameTo("GH", kJob + "\\GH"));
}

// A service that nests one folder per level: the walk for the longest path stops at the
// bound that the other walks keep.
TEST_F(FileChecks, RenameOfADeepFolderListsNoDeeperThanTheBound)
{
    QString path = kJob + "\\F";
    // Builds 200 nested levels, far more than the walk may list, so that the bound ends it and not
    // the end of the tree.
    for (int level = 0; level < 200; ++level)
        path += "\\d";
    PutOnServer(path, true);
    auto folder = ServerItem(kJob + "\\F", true);
    // The folder must be opened before the rename check, or the check would look at its own path
    // alone and list nothing.
    ASSERT_EQ(folder->SubFileClasses().size(), 1);
    // Forgets the listing made just above, so the counts below cover the walk of the rename check
    // only.
    Service().ClearLog();
    // The result is not looked at, since only the number of listings the call causes matters here.
    folder->CanRenameTo("G", kJob + "\\G");
    EXPECT_LE(Requests("GetFilesList").size(), 65);
    // The lower bound proves that the walk really goes down. Without it, a check that listed
    // nothing at all would pass the upper bound.
    EXPECT_GE(Requests("GetFilesList").size(), 60);
}

// --- upload ---

// A name the file store cannot take is said, with messages on; the file stays off the list.
TEST_F(FileChecks, UploadNamesAFileWhoseNameTheServiceRefuses)
{
    // CON, nul and lpt1 are Windows device names, refused in either letter case and with an
    // extension too. The remaining name consists of dots only.
    const char* names[] = {"CON.jpg", "...", "nul", "lpt1.tif"};
    for (const char* name : names) {
        const QString local = MakeFile(QString::fromLatin1(name));
        // The message of the name before would otherwise still be in the record and fail the check
        // for silence.
        dialogs.shown.clear();
        EXPECT_FALSE(Upload(local)->CheckToUpload(false)) << name;
        EXPECT_TRUE(dialogs.shown.isEmpty()) << name;
        EXPECT_FALSE(Upload(local)->CheckToUpload(true)) << name;
        EXPECT_EQ(Texts(), QStringList{Text("message_FileNameRefused").replace("{filename}", name)}) << name;
    }
    // Inside a chosen folder too.
    MakeFile("Shoot/CON.jpg");
    const QString fine = MakeFile("Shoot/fine.jpg");
    auto shoot = Upload(Local("Shoot"));
    // Passing the folder itself comes first, and CheckSubItems then walks it. The record is
    // cleared in between so that only messages from the walk are compared.
    ASSERT_TRUE(shoot->CheckToUpload(true));
    dialogs.shown.clear();
    QList<FileClassPtr> list;
    FileClass::CheckSubItems(shoot, list, true);
    // The refused name does not end the walk: its neighbour in the same folder is still listed.
    EXPECT_EQ(UploadPaths(list), QStringList{kJob + "\\Shoot\\fine.jpg"});
    EXPECT_EQ(Texts(), QStringList{Text("message_FileNameRefused").replace("{filename}", "CON.jpg")});
}

TEST_F(FileChecks, UploadRefusesEmptyFilesAndLongPathsWithMessagesOnlyWhenAsked)
{
    const QString empty = MakeFile("empty.jpg", "");
    EXPECT_FALSE(Upload(empty)->CheckToUpload(false));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(Upload(empty)->CheckToUpload(true));
    EXPECT_EQ(Texts(), QStringList{Text("message_FileToSmall").replace("{filename}", "empty.jpg")});

    // A folder is refused from a path of 191 characters on, and says so.
    dialogs.shown.clear();
    // The path is the 186 filler characters, a backslash and the local name: sub makes 190, and
    // sub1 further down makes 191, the first refused length.
    const auto below = std::make_shared<FileClass>(QFileInfo(MakeDir("sub")), QString(186, 'p'), nullptr);
    ASSERT_EQ(below->Path().size(), 190);
    // The return value is not checked here; the point is that a path of 190 characters brings up
    // no message.
    below->CheckToUpload(true);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    dialogs.shown.clear();
    const auto atLimit = std::make_shared<FileClass>(QFileInfo(MakeDir("sub1")), QString(186, 'p'), nullptr);
    ASSERT_EQ(atLimit->Path().size(), 191);
    EXPECT_FALSE(atLimit->CheckToUpload(true));
    EXPECT_EQ(Texts(), QStringList{Text("message_FolderPathToLong").replace("{folderName}", "sub1")});
}

TEST_F(FileChecks, ReplacingOnUploadKeepsTheServerEntryUntilTheUploadOverwritesIt)
{
    const QString photo = MakeFile("photo.jpg");
    EXPECT_TRUE(Upload(photo)->CheckToUpload(true)) << "not on the server: no question";
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // The same local photo now meets an entry of its name on the server, which is what turns the
    // silent pass above into a question.
    PutOnServer(kJob + "\\photo.jpg", false);
    dialogs.answers = {1}; // Cancel
    EXPECT_FALSE(Upload(photo)->CheckToUpload(false)) << "the question is asked with messages off too";
    // Fatal on purpose, because the next lines read the first dialog and must not index an empty
    // list.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Upload");
    EXPECT_EQ(dialogs.shown[0].text, Text("message_FileExistsOnServer").replace("{filename}", "photo.jpg"));

    dialogs.answers = {0}; // Replace
    EXPECT_TRUE(Upload(photo)->CheckToUpload(true));
    EXPECT_TRUE(OnServer(kJob + "\\photo.jpg")) << "nothing is deleted before the upload";
    // The request log is not cleared in this test, so this covers the refused check as well as the
    // accepted one.
    EXPECT_TRUE(Requests("Delete").isEmpty());
}

TEST_F(FileChecks, FolderUploadCreatesTheServerFolderOrMergesIntoAnExistingOne)
{
    const QString folder = MakeDir("Shoes");
    // For a folder the check itself acts on the server: it makes the folder. The later checks of
    // the same folder therefore meet an existing one and ask.
    EXPECT_TRUE(Upload(folder)->CheckToUpload(false));
    EXPECT_TRUE(OnServer(kJob + "\\Shoes"));

    PutOnServer(kJob + "\\Shoes\\old.jpg", false);
    dialogs.answers = {1};
    EXPECT_FALSE(Upload(folder)->CheckToUpload(false));
    // Both questions come up with messages off. The answer alone decides whether the check passes,
    // and passing leaves the content already on the server in place.
    dialogs.answers = {0};
    EXPECT_TRUE(Upload(folder)->CheckToUpload(false));
    EXPECT_TRUE(OnServer(kJob + "\\Shoes\\old.jpg")) << "a replaced folder is merged, not emptied";
}

TEST_F(FileChecks, TheUploadWalkTakesVisibleFilesDepthFirstAndFollowsNoLinks)
{
    const QString root = MakeDir("Pick");
    MakeFile("Pick/a.jpg");
    MakeFile("Pick/B/b1.jpg");
    MakeFile("Pick/B/C/c1.jpg");
    MakeFile("Pick/d.jpg");
    MakeFile("Pick/.hidden.jpg");
    MakeFile("Pick/.HiddenFolder/x.jpg");
    MakeDir("Pick/Empty");
    MakeFile("Pick/zero.jpg", "");
    MakeFile("Outside/secret.jpg");
    // Links: to a folder (also one that leads back up), to a file inside, to a file outside.
    ASSERT_TRUE(QFile::link(Local("Outside"), Local("Pick/linkToFolder")));
    // Following this link would lead from Pick to B and back to Pick without end, so the walk must
    // leave it out to finish.
    ASSERT_TRUE(QFile::link(Local("Pick"), Local("Pick/B/loop")));
    ASSERT_TRUE(QFile::link(Local("Pick/a.jpg"), Local("Pick/linkInside.jpg")));
    ASSERT_TRUE(QFile::link(Local("Outside/secret.jpg"), Local("Pick/linkOutside.jpg")));

    const auto top = Upload(root);
    ASSERT_TRUE(top->CheckToUpload(false));
    QList<FileClassPtr> list;
    FileClass::CheckSubItems(top, list, false);

    // The order is by name regardless of letter case, with files and folders mixed: B stands
    // between a.jpg and d.jpg, so its whole content comes there. A link to a file inside the
    // picked folder is listed under the link's own name, while the one leading outside is missing.
    EXPECT_EQ(UploadPaths(list),
              QStringList({kJob + "\\Pick\\a.jpg", kJob + "\\Pick\\B\\b1.jpg", kJob + "\\Pick\\B\\C\\c1.jpg",
                           kJob + "\\Pick\\d.jpg", kJob + "\\Pick\\linkInside.jpg"}));
    EXPECT_TRUE(OnServer(kJob + "\\Pick\\B\\C")) << "folders are created on the way";
    EXPECT_TRUE(OnServer(kJob + "\\Pick\\Empty")) << "an empty folder is created, nothing uploaded";
    // x.jpg has a visible name, but its folder is hidden, so neither the file is listed nor the
    // folder made.
    EXPECT_FALSE(OnServer(kJob + "\\Pick\\.HiddenFolder"));
    EXPECT_FALSE(OnServer(kJob + "\\Pick\\linkToFolder"));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "messages off: the empty file is left out silently";
}

TEST_F(FileChecks, ARefusedSubFolderIsLeftOutWithEverythingInside)
{
    const QString root = MakeDir("Pick");
    MakeFile("Pick/Old/inside.jpg");
    MakeFile("Pick/new.jpg");
    PutOnServer(kJob + "\\Pick\\Old", true);
    const auto top = Upload(root);
    ASSERT_TRUE(top->CheckToUpload(false));
    // Queued only after the top folder has passed, so that the refusal falls on the question about
    // Old.
    dialogs.answers = {1};
    QList<FileClassPtr> list;
    FileClass::CheckSubItems(top, list, true);
    // Refusing Old keeps the walk out of it, so inside.jpg never reaches the list, while new.jpg
    // beside it does.
    EXPECT_EQ(UploadPaths(list), QStringList{kJob + "\\Pick\\new.jpg"});
}

// A check that fails in the middle of a walk (a new job's upload walks with its messages off) is
// no "not on the server": the whole upload stops, nothing stays listed, nothing more is asked,
// and the user reads why.
// The server folder of an uploaded folder made, and the answer lost on its way: the check after it
// finds the folder and the walk goes on into it. Where that check fails too, whether the folder is
// there is not known: the upload stops with the check's failure (told, or kept for a caller that
// tells it in its own words, as the job wizard does), and the folder is not made a second time.
TEST_F(FileChecks, AServerFolderWhoseAnswerWasLostIsFoundByTheCheckAfterIt)
{
    const QString folder = MakeDir("Shoes");
    for (const bool checkFails : {false, true}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(checkFails ? "the check failing too" : "the check finding it") +
                         (keep ? ", the failure kept" : ", told"));
            // The round before left the folder on the server, since only its answer was lost. Left
            // there, it would be found by the first check and CreateFolder would not be needed.
            local->WithData([](FakeData& d) { d.Remove(kCustomer, kJob + "\\Shoes"); });
            dialogs.shown.clear();
            FakeInjection lost = FakeInjection::AnswerLost();
            lost.action = "CreateFolder";
            Service().Inject(lost);
            if (checkFails) {
                FakeInjection unread = FakeInjection::HttpError(503);
                unread.action = "FileExists";
                // The first FileExists must get through and report no folder, otherwise
                // CreateFolder would not be reached. The failure then hits the second check, the
                // one made after the lost answer.
                unread.skip = 1; // the check before it is answered as the service answers it
                Service().Inject(unread);
            }
            Service().ClearLog();
            QList<FileClassPtr> list;
            UploadTargets targets(list);
            if (keep)
                targets.KeepFailure();
            const bool passed = Upload(folder)->CheckToUpload(false, &targets);
            // Injections are dropped at the end of each round, so one that was not used up cannot
            // disturb the next.
            Service().ClearInjections();
            EXPECT_TRUE(OnServer(kJob + "\\Shoes"));
            // Exactly one request in all four rounds: neither the lost answer nor the failed check
            // leads to a second attempt.
            EXPECT_EQ(Requests("CreateFolder").size(), 1);
            EXPECT_EQ(passed, !checkFails);
            EXPECT_EQ(targets.Stopped(), checkFails);
            if (!checkFails) {
                EXPECT_TRUE(Texts().isEmpty());
                EXPECT_FALSE(targets.Failed());
                continue;
            }
            // With KeepFailure the caller gets the step, the name and the outcome from the targets
            // and no dialog appears. Without it the same failure is shown as the text compared
            // below.
            if (keep) {
                EXPECT_TRUE(Texts().isEmpty());
                ASSERT_TRUE(targets.Failed());
                EXPECT_EQ(targets.Failed()->step, FailureMessage::Step::UploadCheck);
                EXPECT_EQ(targets.Failed()->name, "Shoes");
                EXPECT_EQ(targets.Failed()->outcome.httpStatus, 503);
                continue;
            }
            EXPECT_EQ(Texts(), QStringList{"Error: '127.0.0.1' answered with an error (HTTP status 503).\n"
                                           "Whether \"Shoes\" is already on the server could not be checked.\n"
                                           "Nothing was uploaded or replaced. Please try again later."});
        }
    }
}

TEST_F(FileChecks, AWalkWhoseCheckFailsListsNothingAsksNothingMoreAndSaysWhy)
{
    const QString root = MakeDir("Pick");
    MakeFile("Pick/a.jpg");
    MakeFile("Pick/b.jpg");
    MakeFile("Pick/c.jpg");
    // This also puts Pick itself on the server, which is why the check of the top folder needs an
    // answer before the walk can start.
    PutOnServer(kJob + "\\Pick\\b.jpg", false);
    const auto top = Upload(root);
    dialogs.answers = {0}; // merge into the server's folder
    ASSERT_TRUE(top->CheckToUpload(false));
    dialogs.shown.clear();
    FakeInjection failing = FakeInjection::Fault("down");
    failing.action = "FileExists";
    // Limits the fault to the check of b.jpg. The check of a.jpg passes first, so the empty list
    // below shows that a file already accepted is dropped again.
    failing.paramName = "path";
    failing.paramValue = kJob + "\\Pick\\b.jpg";
    Service().Inject(failing);
    // Cleared after the top folder's own check, so the two FileExists requests counted below
    // belong to the walk.
    Service().ClearLog();
    QList<FileClassPtr> list;
    FileClass::CheckSubItems(top, list, false);
    Service().ClearInjections();
    EXPECT_TRUE(list.isEmpty()) << UploadPaths(list).join(", ").toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1) << "told with messages off, and asked nothing";
    EXPECT_EQ(dialogs.shown[0].text, "Error: the service at '127.0.0.1' answered with an error: down\n"
                                     "Whether \"b.jpg\" is already on the server could not be checked.\n"
                                     "Nothing was uploaded or replaced. Please try again later.");
    EXPECT_EQ(dialogs.shown[0].icon, MessageBoxRequest::Icon::Warning);
    EXPECT_EQ(Requests("FileExists").size(), 2) << "a.jpg and b.jpg, not c.jpg";
}

// --- download ---

TEST_F(FileChecks, HostileServerNamesNeverBecomeAPathOutsideTheChosenFolder)
{
    const QString target = MakeDir("Target");
    MakeFile("victim.txt", "keep");
    // The names cover steps to the parent or the same folder, an empty name, both kinds of
    // separator, an absolute path, a drive letter, a control character and dots with spaces around
    // them.
    const char* names[] = {"..",  ".",           "",       "../victim.txt", "..\\victim.txt",
                           "a/b", "/etc/passwd", "C:evil", "tab\there",     " .. "};
    for (const char* name : names) {
        for (bool folder : {false, true}) {
            auto item = ServerItem(kJob + "\\x", folder);
            // Only the name is replaced and the server path stays harmless, so the refusal has to
            // come from looking at the name.
            item->Name()->SetValue(QString::fromUtf8(name));
            EXPECT_FALSE(item->CheckToDownload(target)) << name;
            EXPECT_TRUE(item->LocalFileRef().isEmpty()) << name;
            QList<FileClassPtr> list;
            // Asked although the check has refused, because a walk after a refusal must list
            // nothing either.
            item->GetSubFileForDownload(list);
            EXPECT_TRUE(list.isEmpty()) << name;
        }
    }
    // Hidden entries are included in the listing, so a file whose name starts with a dot would be
    // noticed too.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QFile victim(Local("victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    // From Target the name ../victim.txt leads to exactly this file, so its unchanged content
    // shows that no write went through that name.
    EXPECT_EQ(victim.readAll(), "keep");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(FileChecks, ALinkInTheTargetsPlaceIsReplacedAsTheLinkNeverFollowed)
{
    const QString target = MakeDir("Target");
    const QString outsideFile = MakeFile("Outside/photo.jpg", "mine");
    const QString outsideFolder = MakeDir("OutsideFolder");
    MakeFile("OutsideFolder/keep.jpg", "mine");
    ASSERT_TRUE(QFile::link(outsideFile, Local("Target/photo.jpg")));
    ASSERT_TRUE(QFile::link(outsideFolder, Local("Target/Folder")));

    // Kept: a folder link is no folder to write into.
    dialogs.answers = {1, 1};
    auto folder = ServerItem(kJob + "\\Folder", true);
    // Keeping a real folder means its contents are checked one by one inside it. Keeping a link
    // gives an empty LocalFileRef instead, so nothing is written through it.
    EXPECT_FALSE(folder->CheckToDownload(target));
    EXPECT_TRUE(folder->LocalFileRef().isEmpty());
    auto file = ServerItem(kJob + "\\photo.jpg", false);
    EXPECT_FALSE(file->CheckToDownload(target));

    // Replaced: the links go, what they lead to stays.
    FakeTrash trash;
    dialogs.answers = {0, 0};
    EXPECT_TRUE(file->CheckToDownload(target));
    EXPECT_EQ(file->LocalFileRef(), Local("Target/photo.jpg"));
    EXPECT_FALSE(QFileInfo(Local("Target/photo.jpg")).isSymLink());
    // False does not mean failure here: a folder is prepared and not transferred itself. Success
    // shows in LocalFileRef being set and in a real folder standing where the link was.
    EXPECT_FALSE(folder->CheckToDownload(target));
    EXPECT_EQ(folder->LocalFileRef(), Local("Target/Folder"));
    EXPECT_TRUE(QFileInfo(Local("Target/Folder")).isDir());
    EXPECT_FALSE(QFileInfo(Local("Target/Folder")).isSymLink());

    QFile mine(outsideFile);
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    // Checks the content and not only that the file exists, since writing through the link would
    // have left the file in place with other bytes.
    EXPECT_EQ(mine.readAll(), "mine");
    EXPECT_TRUE(QFile::exists(outsideFolder + "/keep.jpg"));
}

TEST_F(FileChecks, AReplacedLocalFolderGoesToTheTrashAndAFreshOneIsMade)
{
    FakeTrash trash;
    const QString target = MakeDir("Target");
    MakeFile("Target/TIFF/old.tif", "old");
    dialogs.answers = {0};
    auto folder = ServerItem("READY\\4799\\TIFF", true);
    EXPECT_FALSE(folder->CheckToDownload(target)) << "folders are prepared, never transferred";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Download");
    EXPECT_EQ(dialogs.shown[0].text, Text("message_FileExists").replace("{filename}", "TIFF"));
    ASSERT_EQ(trash.moved.size(), 1);
    // The old folder is renamed before it goes to the trash, so it arrives there under a name
    // other than TIFF.
    const QString aside = QFileInfo(trash.moved[0]).fileName();
    EXPECT_TRUE(aside.startsWith("TIFF_"));
    // The prefix TIFF_ has 5 characters and 36 more follow it, 41 in all.
    EXPECT_EQ(aside.size(), 5 + 36);
    EXPECT_TRUE(QFile::exists(trash.InBin(aside) + "/old.tif")) << "the old folder is whole in the trash";
    // The new folder must be empty: old.tif went away with the old folder and was not carried
    // over.
    EXPECT_EQ(QDir(Local("Target/TIFF")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(folder->LocalFileRef(), Local("Target/TIFF"));
}

TEST_F(FileChecks, WhenTheTrashFailsTheOldFolderStaysAndIsSkipped)
{
    FakeTrash trash;
    trash.fail = true;
    const QString target = MakeDir("Target");
    MakeFile("Target/TIFF/old.tif", "old");
    // Gives the walk something it could download, so that the empty list below comes from skipping
    // the folder and not from an empty server folder.
    PutOnServer("READY\\4799\\TIFF\\new.tif", false);
    dialogs.answers = {0};
    auto folder = ServerItem("READY\\4799\\TIFF", true);
    EXPECT_FALSE(folder->CheckToDownload(target));
    // The empty reference tells the later walk to skip this folder and everything below it.
    EXPECT_TRUE(folder->LocalFileRef().isEmpty());
    QList<FileClassPtr> list;
    folder->GetSubFileForDownload(list);
    EXPECT_TRUE(list.isEmpty()) << "nothing is downloaded into the kept folder";
    // One entry only: the temporary name given before the move is gone again, and no fresh TIFF
    // was made beside it.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"TIFF"})
        << "renamed back, and no second folder";
    EXPECT_TRUE(QFile::exists(Local("Target/TIFF/old.tif")));
    // The first dialog is the question whether to replace, the second tells that the move to the
    // trash failed.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].text, Text("message_CanNotMoveToTrash").replace("{folderName}", "TIFF"));
}

TEST_F(FileChecks, AKeptFolderHasItsContentsCheckedOneByOne)
{
    const QString target = MakeDir("Target");
    MakeFile("Target/JPG/1.jpg", "old");
    PutOnServer("READY\\4799\\JPG\\1.jpg", false);
    PutOnServer("READY\\4799\\JPG\\2.jpg", false);
    dialogs.answers = {1, 1}; // keep the folder, keep 1.jpg
    auto folder = ServerItem("READY\\4799\\JPG", true);
    EXPECT_FALSE(folder->CheckToDownload(target));
    // Kept and skipped folders both return false. The reference tells them apart: it is set here,
    // so the walk goes into the folder.
    EXPECT_EQ(folder->LocalFileRef(), Local("Target/JPG"));
    QList<FileClassPtr> list;
    folder->GetSubFileForDownload(list);
    // The second queued answer kept the local 1.jpg, so only 2.jpg, which has no local
    // counterpart, is left to fetch.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->LocalFileRef(), Local("Target/JPG/2.jpg"));
}

TEST_F(FileChecks, TheDownloadWalkListsFilesDepthFirstInKeptOrder)
{
    PutOnServer("READY\\4799\\1.jpg", false);
    PutOnServer("READY\\4799\\B\\2.jpg", false);
    PutOnServer("READY\\4799\\3.jpg", false);
    const QString target = MakeDir("Target");
    auto folder = ServerItem("READY\\4799", true);
    // Kept order is the order of adding: 1, B, 3.
    auto one = ServerItem("READY\\4799\\1.jpg", false);
    auto b = ServerItem("READY\\4799\\B", true);
    auto three = ServerItem("READY\\4799\\3.jpg", false);
    // Handing the children over fixes their order for the walk, which goes by this list and not by
    // a sorted one.
    folder->SubFileClasses({one, b, three});
    EXPECT_FALSE(folder->CheckToDownload(target));
    QList<FileClassPtr> list;
    folder->GetSubFileForDownload(list);
    QStringList names;
    // The references are made relative to the target, so the expected names do not depend on where
    // the temporary folder lies.
    for (const auto& f : list)
        names << QDir(target).relativeFilePath(f->LocalFileRef());
    EXPECT_EQ(names, QStringList({"4799/1.jpg", "4799/B/2.jpg", "4799/3.jpg"}));
    // The walk made this subfolder on its way, so the reference to 2.jpg points into a folder that
    // exists.
    EXPECT_TRUE(QFileInfo(Local("Target/4799/B")).isDir());
}

TEST_F(FileChecks, TheDesktopTrashMovesALinkAsTheLink)
{
    // The real trash of the private home (same volume as the temporary folder here).
    qputenv("XDG_DATA_HOME", (home.path() + "/share").toUtf8());
    QTemporaryDir inHome(home.path() + "/work-XXXXXX");
    ASSERT_TRUE(inHome.isValid());
    const QString folder = inHome.filePath("Old");
    QDir().mkpath(folder);
    QFile(folder + "/a.jpg").open(QIODevice::WriteOnly);
    const QString link = inHome.filePath("Link");
    ASSERT_TRUE(QFile::link(folder, link));

    // The link is moved while its folder still stands, so that the next lines can tell whether the
    // link or its target was taken.
    EXPECT_TRUE(Trash::Instance().MoveToTrash(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(folder + "/a.jpg")) << "what the link led to stays";
    EXPECT_TRUE(Trash::Instance().MoveToTrash(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/share/Trash/files/Old/a.jpg"));
    EXPECT_FALSE(Trash::Instance().MoveToTrash(folder)) << "nothing there any more";
    // The environment belongs to the whole process, so the setting is taken back for the tests
    // that run after this one.
    qunsetenv("XDG_DATA_HOME");
}

} // namespace

namespace {

// Local names that become one server name in one upload ("a.jpg", "a.jpg ", "a.jpg.", "A.JPG";
// "Ł.jpg" and "Ś.jpg" through the store's code page): a later file meets the earlier one as a
// file on the server would, so the question is asked (with messages off too) and nothing is
// overwritten unasked. Cancel keeps the earlier file; Replace takes the later one instead.
TEST_F(FileChecks, NamesThatBecomeOneServerPathInOneUploadAreAskedAbout)
{
    const QString root = MakeDir("Pick");
    // Six local files come down to two server names: the first four to a.jpg in either letter
    // case, the last two to _.jpg.
    for (const char* name : {"a.jpg", "a.jpg ", "a.jpg.", "A.JPG", "Ł.jpg", "Ś.jpg"})
        MakeFile(QStringLiteral("Pick/") + QString::fromUtf8(name));
    const struct {
        const char* name;
        int answer;
        const char* keptOfTheTwo;
    } cases[] = {{"cancel", 1, "Ł.jpg"}, {"replace", 0, "Ś.jpg"}};
    for (const auto& c : cases) {
        dialogs.shown.clear();
        // One answer for each expected question: three for the files that meet an earlier a.jpg
        // and one for the second file that becomes _.jpg.
        dialogs.answers = QList<int>(4, c.answer);
        const auto top = Upload(root);
        ASSERT_TRUE(top->CheckToUpload(false)) << c.name;
        dialogs.shown.clear();
        QList<FileClassPtr> list;
        FileClass::CheckSubItems(top, list, false);

        QStringList paths = UploadPaths(list);
        // Which spelling of a.jpg stays depends on the answers and on the order of the walk, so
        // the paths are compared in lower case and sorted.
        for (QString& p : paths)
            p = p.toLower();
        paths.sort();
        EXPECT_EQ(paths,
                  QStringList({(kJob + "\\Pick\\_.jpg").toLower(), (kJob + "\\Pick\\a.jpg").toLower()}))
            << c.name;
        ASSERT_EQ(dialogs.shown.size(), 4) << c.name;
        // Each question names both local files and the one server name they would share; none
        // speaks of a file on the server.
        const auto sameName = [](const char* earlier, const char* later, const char* server) {
            return Text("message_SameNameInUpload")
                .replace("{file1}", QString::fromUtf8(earlier))
                .replace("{file2}", QString::fromUtf8(later))
                .replace("{filename}", QString::fromUtf8(server));
        };
        EXPECT_EQ(dialogs.shown.last().title, "Upload");
        // Either file may be named as the earlier one; what counts is that both appear together
        // with the server name they share.
        EXPECT_TRUE(dialogs.shown.last().text == sameName("Ł.jpg", "Ś.jpg", "_.jpg") ||
                    dialogs.shown.last().text == sameName("Ś.jpg", "Ł.jpg", "_.jpg"))
            << dialogs.shown.last().text.toStdString();
        QStringList named;
        for (const auto& shown : dialogs.shown) {
            EXPECT_NE(shown.text, Text("message_FileExistsOnServer").replace("{filename}", "_.jpg"));
            EXPECT_NE(shown.text, Text("message_FileExistsOnServer").replace("{filename}", "a.jpg"));
            // The quotation marks are part of the search, otherwise the plain a.jpg would also be
            // found in the names with a trailing space or dot.
            for (const char* name : {"a.jpg", "a.jpg ", "a.jpg.", "A.JPG"})
                if (shown.text.contains("\"" + QString::fromUtf8(name) + "\""))
                    named << QString::fromUtf8(name);
        }
        // A file that stays on the list can be named again in a later question, so repeats are
        // removed before comparing.
        named.removeDuplicates();
        named.sort();
        EXPECT_EQ(named, QStringList({"A.JPG", "a.jpg", "a.jpg ", "a.jpg."}))
            << c.name << ": each local name is named";
        for (const FileClassPtr& f : list) {
            // Only one entry has this name in either round. Its local file shows the effect of the
            // answer: Cancel leaves Ł.jpg and Replace puts Ś.jpg in its place.
            if (f->Name()->Text() == "_.jpg") {
                EXPECT_EQ(QFileInfo(f->LocalFileRef()).fileName(), QString::fromUtf8(c.keptOfTheTwo))
                    << c.name;
            }
        }
    }
}

} // namespace

namespace {

// A walk that reads a folder while the folder's own listing waits for the service (a download
// walk, a rename's longest path) gets the list as it stands: the folder is listed once and keeps
// each entry once.
TEST_F(FileChecks, AFolderIsListedOnceWhileAWalkReadsItDuringItsListing)
{
    PutOnServer(kJob + "\\F\\x.jpg", false);
    PutOnServer(kJob + "\\F\\y.jpg", false);
    FakeInjection slow = FakeInjection::Delay(300);
    slow.action = "GetFilesList";
    // Slows the first listing only. A second listing, if there were one, would be answered at once
    // and show up in the count below.
    slow.times = 1;
    Service().Inject(slow);
    Service().ClearLog();
    const FileClassPtr folder = ServerItem(kJob + "\\F", true);

    // Starts at -1 so that a walk that never ran cannot be mistaken for one that saw an empty
    // folder.
    qint64 seenByTheWalk = -1;
    // The count is read from within the waiting call of the listing below, so this object must
    // exist before SubFileClasses is called.
    DuringNextCall walk([&] { seenByTheWalk = folder->SubFileClassesCount(); });
    const QList<FileClassPtr> children = folder->SubFileClasses();
    ASSERT_TRUE(walk.RanDuringCall());
    // The walk gets the empty list as it stands and does not wait for the listing or start its
    // own.
    EXPECT_EQ(seenByTheWalk, 0);
    EXPECT_EQ(Requests("GetFilesList").size(), 1);
    QStringList names;
    for (const FileClassPtr& child : folder->KeptChildren())
        names << child->StrName();
    // Had the nested read added entries as well, each name would stand here twice.
    EXPECT_EQ(names, QStringList({"x.jpg", "y.jpg"}));
    EXPECT_EQ(children.size(), 2);
}

} // namespace
