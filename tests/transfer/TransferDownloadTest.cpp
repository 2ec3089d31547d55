#include "transfer/TransferFixture.h"

#include "fakeservice/FakeFileContents.h"
#include "support/FileSizeLimit.h"

#include <sys/stat.h>
#include <unistd.h>

using TransferModule::enumTransferStatus;
using TransferModule::enumTransferType;

namespace {

class TransferDownloadTest : public TransferFixture {
  protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        local->WithData([this](FakeData& d) {
            ASSERT_TRUE(d.AddFile(kCustomer, folder + "\\IMG 1+2.tif", 2 * 1024 * 1024 + 5));
            ASSERT_TRUE(d.AddFile(kCustomer, folder + "\\small.jpg", 700));
        });
    }

    QString Server(const QString& name) const { return folder + "\\" + name; }
};

TEST_F(TransferDownloadTest, FilesAreWrittenAsServedAndReplaceOldOnes)
{
    const QString big = LocalPath("IMG 1+2.tif");
    const QString small = LocalPath("small.jpg");
    Write(small, "an old version that is longer than nothing");
    const TransferStatusPtr run =
        Run(enumTransferType::Download,
            {DownloadEntry(Server("IMG 1+2.tif"), big), DownloadEntry(Server("small.jpg"), small)});
    EXPECT_EQ(Refused(), "");
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    EXPECT_EQ(Read(big), FakeFileContents::Pattern(0, 2 * 1024 * 1024 + 5));
    EXPECT_EQ(Read(small), FakeFileContents::Pattern(0, 700));
    EXPECT_EQ(Entries(), QStringList({"IMG 1+2.tif", "small.jpg"})); // nothing left beside them
    EXPECT_EQ(run->TotalByteToTransfer(), 2 * 1024 * 1024 + 5 + 700);
    EXPECT_EQ(run->TotalTransferByte(), run->TotalByteToTransfer());
    EXPECT_EQ(run->CurrentTransferFileName(), "small.jpg");
    EXPECT_EQ(run->CurrentByteToTransfer(), 700);
    EXPECT_EQ(display.Of("TransferFile").size(), 2);
    EXPECT_EQ(display.updates.last().status, enumTransferStatus::Completed);

    // The request named the file by the customer's root and the coded path.
    const FakeLogEntry first = Service().Log().first();
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.path, "/FileDownload.aspx");
}

TEST_F(TransferDownloadTest, AReplacedFileWithAnotherNameKeepsItsBytesThere)
{
    const QString target = LocalPath("small.jpg");
    const QByteArray old(3 * 1024 * 1024, 'o');
    Write(target, old);
    ASSERT_TRUE(QDir(dir.path()).mkdir("kept"));
    const QString other = LocalPath("kept/same.jpg");
    ASSERT_EQ(::link(target.toLocal8Bit().constData(), other.toLocal8Bit().constData()), 0);

    const TransferStatusPtr run =
        Run(enumTransferType::Download, {DownloadEntry(Server("small.jpg"), target)});
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    EXPECT_EQ(Read(target), FakeFileContents::Pattern(0, 700));
    EXPECT_EQ(Read(other), old);
}

// Another program that has the old file open (an image viewer showing it) keeps reading it
// whole after the download has replaced it, through a read and through a mapping alike.
TEST_F(TransferDownloadTest, AReaderOfTheReplacedFileKeepsReadingItWhole)
{
    const QString target = LocalPath("IMG 1+2.tif");
    QByteArray old(20 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < old.size(); ++i)
        old[i] = char('a' + i % 26);
    Write(target, old);
    QFile reader(target);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    QFile mapped(target);
    ASSERT_TRUE(mapped.open(QIODevice::ReadOnly));
    const uchar* view = mapped.map(0, old.size());
    ASSERT_NE(view, nullptr);

    const TransferStatusPtr run =
        Run(enumTransferType::Download, {DownloadEntry(Server("IMG 1+2.tif"), target)});
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    EXPECT_EQ(Read(target), FakeFileContents::Pattern(0, 2 * 1024 * 1024 + 5));
    struct stat st {};
    ASSERT_EQ(::fstat(reader.handle(), &st), 0);
    EXPECT_EQ(st.st_size, old.size()) << "the old file is not cut";
    EXPECT_EQ(reader.readAll(), old);
    // A cut file would end the program here (SIGBUS) instead of failing the test: the size
    // above says first whether the pages are still there.
    if (st.st_size == old.size()) {
        EXPECT_EQ(QByteArray::fromRawData(reinterpret_cast<const char*>(view), old.size()), old);
    }
}

struct BadDownload {
    const char* name;
    FakeInjection injection;
    const char* message;
};

FakeInjection Cut(qint64 bytes)
{
    FakeInjection i;
    i.page = "FileDownload.aspx";
    i.cutAfter = bytes;
    return i;
}

FakeInjection ForDownloads(FakeInjection i)
{
    i.page = "FileDownload.aspx";
    return i;
}

TEST_F(TransferDownloadTest, AFailedDownloadLeavesTheOldFileAndNoTemporaryFile)
{
    const BadDownload cases[] = {
        {"not found", ForDownloads(FakeInjection::HttpError(404)), "Errorcode: 0, 404"},
        {"server error", ForDownloads(FakeInjection::HttpError(500)), "Errorcode: 0, 500"},
        {"cut short", Cut(100 * 1024), "Errorcode: 18"},
        {"cut before the first byte", Cut(0), "Errorcode: 18"},
        {"redirected to plain http", ForDownloads(FakeInjection::Redirect("http://127.0.0.1:1/x", 302)),
         "Errorcode: 1"},
    };
    const QString target = LocalPath("IMG 1+2.tif");
    for (const BadDownload& c : cases) {
        Service().ClearInjections();
        Write(target, "old bytes");
        Service().Inject(c.injection);
        const TransferStatusPtr run =
            Run(enumTransferType::Download, {DownloadEntry(Server("IMG 1+2.tif"), target)});
        EXPECT_EQ(run->Status(), enumTransferStatus::Failed) << c.name;
        EXPECT_EQ(run->ErrorMessage(), c.message) << c.name;
        EXPECT_EQ(Read(target), "old bytes") << c.name;
        EXPECT_EQ(Entries(), QStringList({"IMG 1+2.tif"})) << c.name;
    }
}

TEST_F(TransferDownloadTest, AWriteTheDiskRefusesFailsTheItemAndKeepsTheOldFile)
{
    const QString target = LocalPath("IMG 1+2.tif");
    Write(target, "old bytes");
    TransferStatusPtr run;
    {
        const FileSizeLimit limit(100 * 1024);
        ASSERT_TRUE(limit.Active());
        run = Run(enumTransferType::Download, {DownloadEntry(Server("IMG 1+2.tif"), target)});
    }
    EXPECT_EQ(run->Status(), enumTransferStatus::Failed);
    EXPECT_EQ(run->ErrorMessage(), "Errorcode: 23");
    EXPECT_EQ(Read(target), "old bytes");
    EXPECT_EQ(Entries(), QStringList({"IMG 1+2.tif"}));
}

TEST_F(TransferDownloadTest, AFileTheServerDoesNotHaveIsNotFound)
{
    const QString target = LocalPath("gone.tif");
    const TransferStatusPtr run =
        Run(enumTransferType::Download, {DownloadEntry(Server("gone.tif"), target)});
    EXPECT_EQ(run->ErrorMessage(), "Errorcode: 0, 404");
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(TransferDownloadTest, HostileLocalTargetsAreRefusedBeforeAnyRequest)
{
    const QString outside = LocalPath("outside.txt");
    Write(outside, "keep me");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(outside, LocalPath("link.tif")));
    ASSERT_TRUE(QFile::link(LocalPath("nowhere.txt"), LocalPath("dangling.tif")));
    ASSERT_EQ(::mkfifo(LocalPath("pipe.tif").toLocal8Bit().constData(), 0600), 0);
    const QStringList before = Entries();

    const QString targets[] = {
        LocalPath("link.tif"),      // a link to another file
        LocalPath("dangling.tif"),  // a link to a file not there yet
        LocalPath("sub"),           // a folder
        LocalPath("pipe.tif"),      // not a regular file
        LocalPath("missing/x.tif"), // no such folder
        "relative.tif",             // not absolute
        dir.path() + "/sub/..",     // not a plain name
        "",                         // no target at all
    };
    for (const QString& target : targets) {
        const TransferStatusPtr run =
            Run(enumTransferType::Download, {DownloadEntry(Server("small.jpg"), target)});
        EXPECT_EQ(run->Status(), enumTransferStatus::Failed) << target.toStdString();
        EXPECT_EQ(run->ErrorMessage(), "The file could not be created.") << target.toStdString();
    }
    EXPECT_EQ(Requests("/FileDownload.aspx"), 0);
    EXPECT_EQ(Read(outside), "keep me");
    EXPECT_FALSE(QFileInfo::exists(LocalPath("nowhere.txt")));
    EXPECT_EQ(Entries(), before);
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("relative.tif")));
}

TEST_F(TransferDownloadTest, CancelKeepsTheOldFileAndStartsNoOtherItem)
{
    local->WithData(
        [this](FakeData& d) { ASSERT_TRUE(d.AddFile(kCustomer, Server("huge.tif"), 64 * 1024 * 1024)); });
    const QString target = LocalPath("huge.tif");
    Write(target, "old bytes");
    const TransferStatusPtr run =
        MakeRun(enumTransferType::Download, {DownloadEntry(Server("huge.tif"), target),
                                             DownloadEntry(Server("small.jpg"), LocalPath("s.jpg"))});
    TransferCURL engine(&display);
    display.hook = [&](const Pair& pair) {
        const TransferStatusPtr status = pair.Status();
        if (status && status->CurrentTransferByte() > 256 * 1024)
            engine.Cancel(true);
    };
    engine.Transfer(run);
    EXPECT_EQ(run->Status(), enumTransferStatus::Canceled);
    EXPECT_EQ(run->GetTransferFiles()[0]->Status(), enumTransferStatus::Canceled);
    EXPECT_EQ(run->GetTransferFiles()[1]->Status(), enumTransferStatus::Waiting);
    EXPECT_EQ(Read(target), "old bytes");
    EXPECT_EQ(Entries(), QStringList({"huge.tif"}));
    EXPECT_EQ(Requests("/FileDownload.aspx"), 1);
}

// A Cancel that arrives between two items: the next one is not asked for, and its old
// local file stays as it was.
TEST_F(TransferDownloadTest, CancelBetweenTwoItemsAsksForNothingMore)
{
    const QString second = LocalPath("small.jpg");
    Write(second, "old bytes");
    const TransferStatusPtr run =
        MakeRun(enumTransferType::Download, {DownloadEntry(Server("IMG 1+2.tif"), LocalPath("big.tif")),
                                             DownloadEntry(Server("small.jpg"), second)});
    TransferCURL engine(&display);
    display.hook = [&](const Pair& pair) {
        if (pair.File() && pair.File()->Status() == enumTransferStatus::Completed)
            engine.Cancel(true);
    };
    engine.Transfer(run);
    EXPECT_EQ(run->GetTransferFiles()[0]->Status(), enumTransferStatus::Completed);
    EXPECT_NE(run->GetTransferFiles()[1]->Status(), enumTransferStatus::Completed);
    EXPECT_EQ(run->Status(), enumTransferStatus::Canceled);
    EXPECT_EQ(Read(second), "old bytes");
    EXPECT_EQ(Entries(), QStringList({"big.tif", "small.jpg"}));
    QThread::msleep(200);
    EXPECT_EQ(Requests("/FileDownload.aspx"), 1);
}

TEST_F(TransferDownloadTest, TheStrictPageRefusesUncodedAndMisnamedQueries)
{
    const QString base = local->BaseUrl() + "FileDownload.aspx?";
    const QString target = LocalPath("q.jpg");
    const QString good =
        "userID=" + userID + "&filePath=" + TransferModule::URLEncoding(root + Server("small.jpg"));
    const struct {
        const char* name;
        QString url;
        bool accepted;
    } cases[] = {
        {"as the client codes it", base + good, true},
        {"backslashes not coded", base + "userID=" + userID + "&filePath=" + root + Server("small.jpg"),
         false},
        {"unknown parameter", base + good + "&x=1", false},
        {"parameter twice", base + good + "&userID=" + userID, false},
        {"parameter missing", base + "userID=" + userID, false},
        {"another user",
         base + "userID=" + QString(userID).replace(0, 1, 'f') +
             "&filePath=" + TransferModule::URLEncoding(root + Server("small.jpg")),
         false},
    };
    for (const auto& c : cases) {
        Service().ClearLog();
        QFile::remove(target);
        auto entry = DownloadEntry(Server("small.jpg"), target);
        auto item = std::make_shared<TransferFile>(entry, c.url, enumTransferType::Download);
        auto run = std::make_shared<TransferStatus>(QList<TransferFilePtr>{item}, enumTransferType::Download);
        TransferCURL(&display).Transfer(run);
        EXPECT_EQ(run->Status() == enumTransferStatus::Completed, c.accepted) << c.name;
        EXPECT_EQ(QFileInfo::exists(target), c.accepted) << c.name;
    }
}

} // namespace

namespace {

// A body must be as long as the file in the folder's listing (and as its length header, when
// there is one): a server that answers 200 without a length and closes early, or a body of
// another size than listed, fails, and the old file stays as it was.
TEST_F(TransferDownloadTest, ABodyOfAnotherSizeThanListedFails)
{
    constexpr qint64 kSize = 2 * 1024 * 1024 + 5;
    const struct {
        const char* name;
        bool withoutLength;
        qint64 cutAfter;
        qint64 listed;       // the size the listing gave
        const char* message; // empty: completed
    } cases[] = {
        {"200 without a length, whole", true, -1, kSize, ""},
        {"200 without a length, cut early", true, 1000, kSize, "Errorcode: 18"},
        {"listed longer than the body", false, -1, kSize + 1, "Errorcode: 18"},
        {"listed shorter than the body", false, -1, kSize - 1, "Errorcode: 63"},
        {"listed shorter, without a length", true, -1, kSize - 1, "Errorcode: 63"},
    };
    const QString target = LocalPath("IMG 1+2.tif");
    for (const auto& c : cases) {
        Write(target, "old bytes");
        Service().ClearInjections();
        FakeInjection shape;
        shape.page = "FileDownload.aspx";
        shape.withoutLength = c.withoutLength;
        shape.cutAfter = c.cutAfter;
        Service().Inject(shape);
        const FileClassPtr entry = DownloadEntry(Server("IMG 1+2.tif"), target);
        entry->Size()->SetValue(c.listed);
        const TransferStatusPtr run = Run(enumTransferType::Download, {entry});
        if (*c.message == 0) {
            EXPECT_EQ(run->Status(), enumTransferStatus::Completed)
                << c.name << run->ErrorMessage().toStdString();
            EXPECT_EQ(Read(target), FakeFileContents::Pattern(0, kSize)) << c.name;
        } else {
            EXPECT_EQ(run->Status(), enumTransferStatus::Failed) << c.name;
            EXPECT_EQ(run->ErrorMessage(), c.message) << c.name;
            EXPECT_EQ(Read(target), "old bytes") << c.name;
        }
        EXPECT_EQ(Entries(), QStringList({"IMG 1+2.tif"})) << c.name;
    }
}

} // namespace
