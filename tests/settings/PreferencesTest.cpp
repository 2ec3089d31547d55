/*
 * Tests the preferences store from its first start to its reset: defaults, the reading of
 * hand-edited or damaged files, write-through setters, and passwords that go to a credential store
 * and not to the file. Building a Preferences reads the file, and setters change memory and hand a
 * save over to run in the background. The fixture's file helpers therefore wait for pending saves
 * before they look at the disk, while a test that needs the result of a save asks WaitForSaves().
 * A second Preferences on the same folder stands for the next program start. The last test covers
 * the one instance shared by the program.
 */
#include "PreferencesFixture.h"

#include "platform/ProgramEnd.h"
#include "settings/SharedPreferences.h"
#include "support/FileSizeLimit.h"
#include "support/LockedEntry.h"
#include "support/SlowDisk.h"

#include <QFileInfo>
#include <QJsonArray>
#include <chrono>
#include <functional>

namespace {

using PreferencesStore = PreferencesFixture;

// There is no file behind this store, so each value below is the getter's own default. The file is
// looked for before and after, because a getter that stored its default would create it.
TEST_F(PreferencesStore, NewStoreCreatesTheFolderNotTheFileAndGivesEveryDefault)
{
    Preferences p;
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(FileExists());
    EXPECT_EQ(p.FilePath(), file);

    EXPECT_EQ(p.AverageDownload(), -1);
    EXPECT_EQ(p.AverageUpload(), -1);
    EXPECT_EQ(p.CurrentCustomerID(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(p.DontShowFormAutoLoginAlert());
    EXPECT_EQ(p.FinishJobList(), 14);
    EXPECT_EQ(p.FormJobListHeight(), 500);
    EXPECT_EQ(p.FormJobListLeft(), 100);
    EXPECT_EQ(p.FormJobListSearchText(), "");
    EXPECT_EQ(p.FormJobListTop(), 100);
    EXPECT_EQ(p.FormJobListWidth(), 700);
    EXPECT_EQ(p.LanguageID(), "en-US");
    EXPECT_FALSE(p.OverrideIsOrvenwald());
    EXPECT_EQ(p.OverrideLanguageID(), "Auto");
    EXPECT_FALSE(p.SaveLoginCredentials());
    EXPECT_EQ(p.UserName(), "");
    EXPECT_EQ(p.UserPassword(), "");
    EXPECT_TRUE(p.GetProxySettingsList().isEmpty());
    EXPECT_FALSE(FileExists()); // reading never writes
}

TEST_F(PreferencesStore, EmptyMembersGiveDefaultsToo)
{
    // An empty text or null counts as a missing member and is not parsed: FinishJobList gives 14
    // here, where parsing "" as a number would give 0.
    WriteFile(R"({"FinishJobList":"","LanguageID":"","CurrentCustomerID":"","SaveLoginCredentials":"",
                  "OverrideLanguageID":null})");
    Preferences p;
    EXPECT_EQ(p.FinishJobList(), 14);
    EXPECT_EQ(p.LanguageID(), "en-US");
    EXPECT_EQ(p.CurrentCustomerID(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(p.SaveLoginCredentials());
    EXPECT_EQ(p.OverrideLanguageID(), "Auto");
}

TEST_F(PreferencesStore, IntegerTextsReadAsTheNumberTheyBeginWith)
{
    struct Case {
        const char* json; // the member's JSON value, or nullptr for a missing member
        qint64 expected;
    };
    // A missing or empty member gives the default 14; any other text gives the number it begins
    // with, or 0 if there is none. Fractions are cut towards zero, so "-3.5" gives -3 and ".5"
    // gives 0. Numbers without quotes follow the same rule: 7.9 gives 7.
    const Case cases[] = {
        {R"("7")", 7},     {R"("7.9")", 7},
        {R"("abc")", 0},   {R"("")", 14},
        {nullptr, 14},     {R"("-3.5")", -3},
        {R"("12px")", 12}, {R"(" 5")", 5},
        {R"("-")", 0},     {R"(".5")", 0},
        {"21", 21},        {"7.9", 7},
        {R"("1e2")", 100}, {R"("9223372036854775807")", 9223372036854775807LL},
    };
    for (const Case& c : cases) {
        const QByteArray json = c.json ? QByteArray("{\"FinishJobList\":") + c.json + "}" : QByteArray("{}");
        WriteFile(json);
        // A new store in each round, since the file is read while the store is being built.
        Preferences p;
        EXPECT_EQ(p.FinishJobList(), c.expected) << json.constData();
    }
}

TEST_F(PreferencesStore, BooleanTextsAreTrueOnlyForTrueTOrOne)
{
    struct Case {
        const char* json;
        bool expected;
    };
    // The whole text has to match, in any letter case. Blanks are not skipped as they are for
    // numbers: " 5" reads as 5, but " true" is false.
    const Case cases[] = {
        {R"("T")", true}, {R"("TRUE")", true},   {R"("1")", true},      {R"("true")", true},
        {R"("t")", true}, {"true", true},        {R"("yes")", false},   {R"("0")", false},
        {R"("")", false}, {R"(" true")", false}, {R"("false")", false}, {R"("truex")", false},
        {"false", false},
    };
    for (const Case& c : cases) {
        // Puts the same value into three members, so one table holds all three getters to the same
        // rule.
        WriteFile(QByteArray("{\"SaveLoginCredentials\":") + c.json + ",\"OverrideIsOrvenwald\":" + c.json +
                  ",\"DontShowFormAutoLoginAlert\":" + c.json + "}");
        Preferences p;
        EXPECT_EQ(p.SaveLoginCredentials(), c.expected) << c.json;
        EXPECT_EQ(p.OverrideIsOrvenwald(), c.expected) << c.json;
        EXPECT_EQ(p.DontShowFormAutoLoginAlert(), c.expected) << c.json;
    }
}

// Each setter writes its own key as text, at once, and touches no other member.
TEST_F(PreferencesStore, EverySetterWritesThroughOnlyItsOwnKey)
{
    struct Case {
        const char* key;
        std::function<void(Preferences&)> set;
        // The text the file must hold for the key, numbers and booleans included.
        const char* stored;
        std::function<bool(Preferences&)> readsBack;
    };
    // Some values are there for their edges: -12345678901 does not fit into 32 bits, -20 is a
    // position left of zero, the search text needs quotes escaped and an umlaut kept, and the
    // false for OverrideIsOrvenwald equals the default but must be written all the same.
    const Case cases[] = {
        {"AverageDownload", [](Preferences& p) { p.SetAverageDownload(-12345678901LL); }, "-12345678901",
         [](Preferences& p) { return p.AverageDownload() == -12345678901LL; }},
        {"AverageUpload", [](Preferences& p) { p.SetAverageUpload(4096); }, "4096",
         [](Preferences& p) { return p.AverageUpload() == 4096; }},
        {"CurrentCustomerID",
         [](Preferences& p) { p.SetCurrentCustomerID("8f0c1f1e-1111-2222-3333-444455556666"); },
         "8f0c1f1e-1111-2222-3333-444455556666",
         [](Preferences& p) { return p.CurrentCustomerID() == "8f0c1f1e-1111-2222-3333-444455556666"; }},
        {"DontShowFormAutoLoginAlert", [](Preferences& p) { p.SetDontShowFormAutoLoginAlert(true); }, "true",
         [](Preferences& p) { return p.DontShowFormAutoLoginAlert(); }},
        {"FinishJobList", [](Preferences& p) { p.SetFinishJobList(30); }, "30",
         [](Preferences& p) { return p.FinishJobList() == 30; }},
        {"FormJobListHeight", [](Preferences& p) { p.SetFormJobListHeight(611); }, "611",
         [](Preferences& p) { return p.FormJobListHeight() == 611; }},
        {"FormJobListLeft", [](Preferences& p) { p.SetFormJobListLeft(-20); }, "-20",
         [](Preferences& p) { return p.FormJobListLeft() == -20; }},
        {"FormJobListSearchText", [](Preferences& p) { p.SetFormJobListSearchText("Müller \"42\""); },
         "Müller \"42\"", [](Preferences& p) { return p.FormJobListSearchText() == "Müller \"42\""; }},
        {"FormJobListTop", [](Preferences& p) { p.SetFormJobListTop(0); }, "0",
         [](Preferences& p) { return p.FormJobListTop() == 0; }},
        {"FormJobListWidth", [](Preferences& p) { p.SetFormJobListWidth(1280); }, "1280",
         [](Preferences& p) { return p.FormJobListWidth() == 1280; }},
        {"LanguageID", [](Preferences& p) { p.SetLanguageID("pt-PT"); }, "pt-PT",
         [](Preferences& p) { return p.LanguageID() == "pt-PT"; }},
        {"OverrideIsOrvenwald", [](Preferences& p) { p.SetOverrideIsOrvenwald(false); }, "false",
         [](Preferences& p) { return !p.OverrideIsOrvenwald(); }},
        {"OverrideLanguageID", [](Preferences& p) { p.SetOverrideLanguageID("German"); }, "German",
         [](Preferences& p) { return p.OverrideLanguageID() == "German"; }},
        {"SaveLoginCredentials", [](Preferences& p) { p.SetSaveLoginCredentials(true); }, "true",
         [](Preferences& p) { return p.SaveLoginCredentials(); }},
        {"UserName", [](Preferences& p) { p.SetUserName("José"); }, "José",
         [](Preferences& p) { return p.UserName() == "José"; }},
    };
    Preferences p;
    // Grows by one member in each round. Comparing whole objects shows that the new key arrived
    // and also that no earlier one was lost or changed.
    QJsonObject expected;
    for (const Case& c : cases) {
        c.set(p);
        expected.insert(c.key, QString::fromUtf8(c.stored));
        // The file on disk holds exactly what was set so far, all as texts.
        EXPECT_EQ(FileObject(), expected) << c.key;
    }
    EXPECT_TRUE(FileBytes().contains("\n    \"")) << "expanded form";

    // A second store has only the file to read from, so the values cannot come from the memory of
    // the first.
    Preferences reread;
    for (const Case& c : cases)
        EXPECT_TRUE(c.readsBack(reread)) << c.key;
}

TEST_F(PreferencesStore, FalseIsStoredAndTheMemberStays)
{
    Preferences p;
    p.SetSaveLoginCredentials(true);
    // Removing the member would read back as false too, since that is the default. Only the file
    // shows that the text was really stored.
    p.SetSaveLoginCredentials(false);
    EXPECT_EQ(FileObject().value("SaveLoginCredentials").toString(), "false");
}

TEST_F(PreferencesStore, BlankFileLoadsAsAnEmptyObject)
{
    // Neither text is valid JSON, yet a blank file counts as empty settings and not as damage, so
    // nothing is moved aside.
    for (const QByteArray& text : {QByteArray(), QByteArray("  \n\t ")}) {
        WriteFile(text);
        Preferences p;
        EXPECT_TRUE(p.Load());
        EXPECT_EQ(p.FinishJobList(), 14);
        EXPECT_FALSE(QFile::exists(file + ".bad"));
    }
}

TEST_F(PreferencesStore, LoadIsTrueForAJsonObject)
{
    WriteFile(R"({"UserName":"anna"})");
    Preferences p;
    EXPECT_TRUE(p.Load());
    EXPECT_EQ(p.UserName(), "anna");
}

// A damaged file is kept for the user, never overwritten by the next save.
TEST_F(PreferencesStore, DamagedFileIsMovedAsideAndTheStoreStartsEmpty)
{
    // The first text is cut off in the middle; the others are complete values but not objects.
    // Both sorts count as damaged, because members can only be read from an object.
    const QByteArray damaged[] = {R"({"UserName": "anna", )", "[1, 2, 3]", "42", "\"text\""};
    for (const QByteArray& bytes : damaged) {
        // A copy left from the previous round would push this rescue to the next free name, and
        // the check below would read the old bytes.
        QFile::remove(file + ".bad");
        WriteFile(bytes);
        // Building the store is enough to move the damaged file away; no getter or setter is
        // needed.
        Preferences p;
        EXPECT_EQ(FileBytes(file + ".bad"), bytes);
        EXPECT_FALSE(FileExists());
        EXPECT_EQ(p.UserName(), "");
        EXPECT_EQ(p.FinishJobList(), 14);

        // The save creates a fresh file at the old path and holds only the new value. Nothing from
        // the damaged text is carried over.
        p.SetUserName("bert");
        EXPECT_EQ(FileObject(), QJsonObject({{"UserName", "bert"}}));
        EXPECT_EQ(FileBytes(file + ".bad"), bytes) << "the rescued copy stays as it was";
    }
}

TEST_F(PreferencesStore, ASecondDamagedFileDoesNotReplaceTheFirstRescue)
{
    // Each store lives just long enough to move its file aside. The first rescue takes .bad; the
    // second finds that name in use and takes .bad.1.
    WriteFile("first {");
    {
        Preferences p;
    }
    WriteFile("second {");
    {
        Preferences p;
    }
    EXPECT_EQ(FileBytes(file + ".bad"), "first {");
    EXPECT_EQ(FileBytes(file + ".bad.1"), "second {");
}

TEST_F(PreferencesStore, AFolderInPlaceOfTheFileIsMovedAside)
{
    // Creates a folder under the file's own name, which can neither be read as settings nor be
    // replaced by a save until it is moved.
    QDir().mkpath(file);
    Preferences p;
    EXPECT_TRUE(QFileInfo(file + ".bad").isDir());
    p.SetUserName("anna");
    EXPECT_EQ(FileObject().value("UserName").toString(), "anna");
}

TEST_F(PreferencesStore, ResetDeletesTheFileAndStopsEveryWrite)
{
    Preferences p;
    p.SetUserName("anna");
    p.SetUserPassword("secret");
    // Gives Reset() a proxy password to remove beside the user's, which is why the whole
    // credential store is checked for emptiness afterwards.
    auto proxy = std::make_shared<ProxySettings>("Secure Web Proxy (HTTPS)",
                                                 ProxySettings::enumProtocolType::SecureWebProxy);
    proxy->SetUserPassword("proxy-secret");
    p.SetProxySettingsList({proxy});
    ASSERT_TRUE(FileExists());
    ASSERT_TRUE(store.Has("UserPassword"));

    p.Reset();
    EXPECT_TRUE(p.IsReset());
    EXPECT_FALSE(FileExists());
    EXPECT_TRUE(store.entries.isEmpty()) << "the passwords went with the settings";

    // The count also catches an entry that is written and then removed again, which a look at the
    // entries alone would miss.
    const int storeWrites = store.writes;
    p.SetAverageUpload(10);
    p.SetCurrentCustomerID("8f0c1f1e-1111-2222-3333-444455556666");
    p.SetUserPassword("other");
    p.SetProxySettingsList({});
    // After a reset, Save() reports success although it writes nothing, so callers see no error.
    EXPECT_TRUE(p.Save());
    EXPECT_FALSE(FileExists());
    EXPECT_EQ(store.writes, storeWrites);
    EXPECT_TRUE(store.entries.isEmpty());

    // Memory keeps what the getters gave and what was set since.
    EXPECT_EQ(p.UserName(), "anna");
    EXPECT_EQ(p.AverageUpload(), 10);
    EXPECT_EQ(p.UserPassword(), "other");
}

TEST_F(PreferencesStore, ResetEmptiesAFileItCannotDelete)
{
    Preferences p;
    p.SetUserName("anna");
    p.SetUserPassword("secret");
    ASSERT_TRUE(FileExists());
    {
        // With the folder locked the file cannot be removed from it, but its content can still be
        // changed. Reset() then empties the file and counts that as success.
        LockedEntry locked(folder);
        if (!locked.Ready())
            GTEST_SKIP() << "cannot lock a folder here";
        EXPECT_TRUE(p.Reset());
        EXPECT_TRUE(p.IsReset());
        // Comes after a successful reset, so it must not reach the file; the empty object below
        // would otherwise hold "bert".
        p.SetUserName("bert");
    }
    // The next start finds no old value.
    EXPECT_TRUE(FileObject().isEmpty()) << FileBytes().constData();
    EXPECT_FALSE(store.Has("UserPassword"));
    Preferences next;
    EXPECT_EQ(next.UserName(), "");
}

TEST_F(PreferencesStore, ResetThatCannotTouchTheFileSaysSoAndChangesNothing)
{
    Preferences p;
    p.SetUserName("anna");
    p.SetUserPassword("secret");
    const QByteArray before = FileBytes();
    {
        // This time the file itself is locked, so neither deleting nor emptying it works.
        LockedEntry locked(file);
        if (!locked.Ready())
            GTEST_SKIP() << "cannot lock a file here";
        EXPECT_FALSE(p.Reset());
        // The store must not enter the reset state here, because that state would silently stop
        // the later saves.
        EXPECT_FALSE(p.IsReset());
    }
    EXPECT_EQ(FileBytes(), before);
    // A reset that removed the passwords before it had dealt with the file would lose them at this
    // point.
    EXPECT_TRUE(store.Has("UserPassword")) << "the passwords stay with the settings they belong to";
    p.SetUserName("bert");
    EXPECT_EQ(FileObject().value("UserName").toString(), "bert") << "saves go on as before";
}

TEST_F(PreferencesStore, ResetWithoutAFileChangesNothing)
{
    // Without a file there is nothing to delete: Reset() answers true but does not enter the reset
    // state, so the next setter writes as usual.
    Preferences p;
    EXPECT_TRUE(p.Reset());
    EXPECT_FALSE(p.IsReset());
    p.SetUserName("anna");
    EXPECT_TRUE(FileExists());
}

TEST_F(PreferencesStore, FailedSaveKeepsTheValueInMemory)
{
    Preferences p;
    // The folder was created along with the store; taking it away afterwards leaves the save
    // nowhere to write.
    QDir(folder).removeRecursively();
    p.SetUserName("anna");
    // True says only that the save was handed over. Whether it reached the disk is known from
    // WaitForSaves().
    EXPECT_TRUE(p.Save()) << "handed over";
    EXPECT_FALSE(p.WaitForSaves(kSavesMs)) << "no folder to write into";
    EXPECT_EQ(p.UserName(), "anna");
    QDir().mkpath(folder);
    // A save writes everything held in memory and not just the latest change, so the name that
    // failed before arrives together with this number.
    p.SetFinishJobList(3);
    EXPECT_EQ(FileObject(), QJsonObject({{"UserName", "anna"}, {"FinishJobList", "3"}}));
}

// The home folder lies on a disk that stops answering (a network or USB home) when the main
// window closes and saves its place: the setters return while the save waits for the disk, no
// disk call runs on this thread, and the program's end takes no longer than its limit, whether
// the disk answers within the end's wait or stays frozen past it. Once it answers, the file holds
// the last values, whole, and no temporary file stays behind.
TEST_F(PreferencesStore, ASaveOnAStalledDiskHoldsUpNeitherTheCloseNorTheEnd)
{
    const struct {
        const char* name;
        bool thawsWithinTheEnd;
    } cases[] = {{"the disk answers within the end's wait", true},
                 {"the disk stays frozen past the end's limit", false}};
    for (const auto& c : cases) {
        Preferences p;
        // Brings a first value onto the disk before the stall, so there is an old file whose
        // content can be checked while the next save hangs.
        p.SetFormJobListTop(1);
        ASSERT_TRUE(p.WaitForSaves(kSavesMs)) << c.name;
        {
            SlowDisk disk({.create = true});
            // In the first case the disk thaws after 1000 ms, well within the 30000 ms that
            // Finish() may wait. In the second it would stay frozen for 60000 ms against a wait of
            // 100 ms, so Finish() has to give up.
            disk.safetyLimit = std::chrono::milliseconds(c.thawsWithinTheEnd ? 1000 : 60000);
            // What the main window's close saves.
            p.SetFormJobListTop(10);
            p.SetFormJobListLeft(20);
            p.SetFormJobListWidth(700);
            p.SetFormJobListHeight(500);
            // Makes sure that a save is really stuck before anything is checked; without it the
            // checks below could pass on a disk that never stalled.
            ASSERT_TRUE(disk.WaitForStall()) << c.name << ": the disk never stalled (hung)";
            EXPECT_FALSE(disk.CalledOnThisThread()) << c.name << ": a disk call ran on this thread";
            QFile now(file); // as it is, not waiting for the saves
            ASSERT_TRUE(now.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_EQ(QJsonDocument::fromJson(now.readAll()).object().value("FormJobListTop").toString(), "1")
                << c.name << ": the old file until the disk answers";

            // Finish() answers the number it was given, 3, whether the saves got done or the wait
            // ran out.
            EXPECT_EQ(ProgramEnd::Finish(3, c.thawsWithinTheEnd ? 30000 : 100), 3) << c.name;

            if (c.thawsWithinTheEnd)
                EXPECT_TRUE(disk.SafetyLimitReached()) << c.name << ": the end did not wait for the disk";
            else
                EXPECT_FALSE(disk.Resumed()) << c.name << ": the end waited for the frozen disk (hung)";
            // Has to come before the waits below, which in the second case would otherwise run
            // into a disk that is still frozen.
            disk.Resume();
            EXPECT_TRUE(p.WaitForSaves(kSavesMs)) << c.name;
            EXPECT_TRUE(ReplacingFile::FinishPendingWork(kSavesMs)) << c.name << ": the files' threads hung";
        }
        const QJsonObject saved = FileObject();
        EXPECT_EQ(saved.value("FormJobListTop").toString(), "10") << c.name;
        EXPECT_EQ(saved.value("FormJobListLeft").toString(), "20") << c.name;
        EXPECT_EQ(saved.value("FormJobListWidth").toString(), "700") << c.name;
        EXPECT_EQ(saved.value("FormJobListHeight").toString(), "500") << c.name;
        // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()})
            << c.name << ": a temporary file stayed behind";
    }
}

#ifdef Q_OS_LINUX
// A save replaces the file only with a complete new one.
TEST_F(PreferencesStore, InterruptedSaveLeavesTheOldFile)
{
    Preferences p;
    p.SetUserName("anna");
    const QByteArray before = FileBytes();
    {
        // The search text alone has 4096 characters, so the new file hits the limit of 256 bytes
        // partway through. The limit ends with this block, before the file is compared.
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.Active());
        p.SetFormJobListSearchText(QString(4096, 's'));
        EXPECT_TRUE(p.Save()) << "handed over";
        EXPECT_FALSE(p.WaitForSaves(kSavesMs)) << "the file got only 256 bytes";
    }
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
    // As after any failed save, memory keeps the new text although the file still holds the old
    // one.
    EXPECT_EQ(p.FormJobListSearchText(), QString(4096, 's'));
}
#endif

TEST_F(PreferencesStore, LanguageIsWrittenOnlyWhenItReallyChanges)
{
    Preferences p;
    p.SetLanguageID("de-DE");
    ASSERT_TRUE(FileExists());
    // Deleting the file behind the store's back makes a write visible: if setting the same value
    // saved again, the file would be back.
    ASSERT_TRUE(QFile::remove(file));
    p.SetLanguageID("de-DE");
    EXPECT_FALSE(FileExists()) << "the same value wrote the file again";
    p.SetLanguageID("pt-PT");
    EXPECT_EQ(FileObject().value("LanguageID").toString(), "pt-PT");
}

TEST_F(PreferencesStore, HandEditedNumbersAndBooleansReadAsText)
{
    // Values typed without quotes read as their text, so 12 gives "12" and true counts as a true
    // boolean. An object has no such text and gives an empty one.
    WriteFile(R"({"UserName": 12, "FormJobListWidth": 800, "OverrideIsOrvenwald": true,
                  "FormJobListSearchText": {"a": 1}})");
    Preferences p;
    EXPECT_EQ(p.Read("UserName"), "12");
    EXPECT_EQ(p.FormJobListWidth(), 800);
    EXPECT_TRUE(p.OverrideIsOrvenwald());
    EXPECT_EQ(p.FormJobListSearchText(), "");
    // An empty or unknown key is answered with empty text and not treated as an error.
    EXPECT_EQ(p.Read(""), "");
    EXPECT_EQ(p.Read("NoSuchKey"), "");
}

// ---- passwords

TEST_F(PreferencesStore, PasswordGoesToTheCredentialStoreNeverToTheFile)
{
    // Each ü takes two bytes in UTF-8, so this is 70 * 2 + 1 = 141 bytes. A Base64 line of 76
    // characters holds 57 bytes, so an encoded form of this password would need several lines.
    const QString longPassword = QString(70, QChar(u'ü')) + "!"; // more than 57 bytes
    {
        Preferences p;
        p.SetUserName("anna");
        p.SetUserPassword(longPassword);
        EXPECT_EQ(store.Value("UserPassword"), longPassword);
        EXPECT_FALSE(FileObject().contains("UserPassword"));
        // The Base64 of a text that starts with "üü" begins with w7z, so this search would find
        // the encoded password in the file.
        EXPECT_FALSE(FileBytes().contains("w7z")); // no Base64 of it either
    }
    {
        // A new object has nothing in memory, so the password can only come from the credential
        // store.
        Preferences p;
        EXPECT_EQ(p.UserPassword(), longPassword);
        // Setting an empty password removes the entry; no empty one is kept in its place.
        p.SetUserPassword("");
        EXPECT_FALSE(store.Has("UserPassword"));
        EXPECT_EQ(p.UserPassword(), "");
    }
    Preferences p;
    EXPECT_EQ(p.UserPassword(), "");
}

TEST_F(PreferencesStore, OldBase64PasswordMovesIntoTheStore)
{
    // As an older version wrote it: Base64 in lines of 76 characters.
    const QString password = "correct horse battery staple, correct horse battery staple!";
    // The password has 59 bytes, which become 80 Base64 characters: one full line of 76 and a rest
    // of 4, so a single line break is enough.
    QByteArray encoded = password.toUtf8().toBase64();
    encoded.insert(76, "\r\n");
    // A raw line break is not allowed inside a JSON string, so CR and LF go in as escape
    // sequences.
    WriteFile(QByteArray("{\"UserName\":\"anna\",\"UserPassword\":\"") + encoded.replace("\r\n", "\\r\\n") +
              "\"}");

    Preferences p;
    // The move is complete once the store is built: the password is in the credential store and
    // the file has been rewritten without it, before any getter is called.
    EXPECT_EQ(store.Value("UserPassword"), password);
    EXPECT_EQ(FileObject(), QJsonObject({{"UserName", "anna"}}));
    EXPECT_EQ(p.UserPassword(), password);
    EXPECT_EQ(p.UserName(), "anna");
}

TEST_F(PreferencesStore, WithoutAnAnsweringStoreThePasswordIsSimplyNotRemembered)
{
    // Set before the store is built, because the old password is taken out of the file during
    // construction.
    store.available = false;
    WriteFile(R"({"UserName":"anna","UserPassword":"c2VjcmV0"})");
    {
        Preferences p;
        // The old clear value leaves the file even though no store took it.
        EXPECT_EQ(FileObject(), QJsonObject({{"UserName", "anna"}}));
        EXPECT_EQ(p.UserPassword(), "secret"); // for this session only
        p.SetUserPassword("new");
        p.SetSaveLoginCredentials(true);
        // The wish to save the credentials is an ordinary setting and is kept even when the
        // password itself finds no place.
        EXPECT_TRUE(p.SaveLoginCredentials());
        EXPECT_FALSE(FileObject().contains("UserPassword"));
    }
    // On the next start neither the file nor the credential store has the password, while the user
    // name is still there.
    Preferences p;
    EXPECT_EQ(p.UserPassword(), "");
    EXPECT_EQ(p.UserName(), "anna");
}

TEST_F(PreferencesStore, StoreIsAskedOnceForThePassword)
{
    Preferences p;
    p.UserPassword();
    p.UserPassword();
    // The first getter's result is kept in memory, and building the store did not ask for it
    // either; both would raise this count.
    EXPECT_EQ(store.reads, 1);
}

// ---- the shared store

TEST_F(PreferencesStore, SharedStoreIsCreatedOnceAndRetriedAfterAFailure)
{
    // Clears the shared instance so that the first access below has to build a new one.
    SetSharedPreferences(nullptr);
    // A file where the folder belongs: the folder cannot be created.
    QDir().mkpath(QFileInfo(folder).path());
    {
        // Only the handle goes with this block; the file itself stays in the folder's place until
        // it is removed below.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_THROW(SharedPreferences(), std::runtime_error);
    // The second call shows that a failure is not remembered: it tries again and fails for the
    // same reason, until the way is free.
    EXPECT_THROW(SharedPreferences(), std::runtime_error);

    ASSERT_TRUE(QFile::remove(folder));
    Preferences& first = SharedPreferences();
    first.SetUserName("anna");
    EXPECT_EQ(&SharedPreferences(), &first);
    EXPECT_EQ(SharedPreferences().UserName(), "anna");
    // The shared store outlives a test unless it is cleared, while the private home and the fake
    // credential store go away with the fixture.
    SetSharedPreferences(nullptr);
}

} // namespace
