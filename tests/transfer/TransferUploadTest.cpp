/*
 * Sends files with TransferCURL to a fake service in the same process and compares three records
 * afterwards: the service's log and stored files, the statuses and messages of the run and its
 * items, and the updates the display received. Tests that cancel, or that send through another
 * port, set up the engine themselves instead of using the fixture's Run. The display's hook is
 * called while a transfer is under way, which lets a test cancel at a chosen moment or sample
 * memory. The second fixture leaves the engine out and posts hand-made forms, to pin down which
 * requests the fake upload page accepts.
 */
#include "support/CuttingRelay.h"
#include "transfer/TransferFixture.h"

#include <QRegularExpression>

using TransferModule::enumTransferStatus;
using TransferModule::enumTransferType;

namespace {

class TransferUploadTest : public TransferFixture {};

TEST_F(TransferUploadTest, FilesArriveWholeUnderTheirCodedPathsAndTheRunReportsEveryStep)
{
    // The size, 3145745, is odd, so no power-of-two buffer divides it and the last block of the
    // file is a short one.
    const QString a = MakeFile("a.tif", 3 * 1024 * 1024 + 17);
    const QString b = MakeFile("b.jpg", 10);
    // A server name that needs every rule of the query coding.
    const QString hard = QString::fromUtf8("Bild ä+1 %20&x=y.jpg");
    const TransferStatusPtr run = Run(enumTransferType::Upload, {UploadEntry(a), UploadEntry(b, hard)});

    EXPECT_EQ(Refused(), "");
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    for (const TransferFilePtr& item : run->GetTransferFiles())
        EXPECT_EQ(item->Status(), enumTransferStatus::Completed);
    EXPECT_EQ(Stored(folder + "\\a.tif"), Read(a));
    EXPECT_EQ(Stored(folder + "\\" + hard), Read(b));
    EXPECT_EQ(Requests("/Upload.aspx"), 2);
    EXPECT_EQ(Requests("/FileServices.asmx"), 2); // each upload confirmed

    // Progress in order, one item report per item, the end report last.
    const QList<SeenUpdate> items = display.Of("TransferFile");
    // ASSERT, because items[0] below would be out of range if no report came.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].item, run->GetTransferFiles()[0]);
    EXPECT_EQ(display.updates.last().kind, "TransferStatus");
    EXPECT_EQ(display.updates.last().status, enumTransferStatus::Completed);
    qint64 last = 0;
    for (const SeenUpdate& u : display.Of("TransferStatus")) {
        EXPECT_GE(u.totalTransferByte, last);
        last = u.totalTransferByte;
    }
    // The request bodies count whole, form framing included.
    EXPECT_GT(run->TotalTransferByte(), run->TotalByteToTransfer());
    // The files hold 3145745 + 10 = 3145755 bytes. The boundaries and part headers of both forms
    // must add something, but less than 2048 bytes; the large file counted twice would go far past
    // that.
    EXPECT_LT(run->TotalTransferByte(), run->TotalByteToTransfer() + 2048);
    EXPECT_EQ(run->TotalTranferFiles(), 2);
    // The name reported is the local one, although the service stores this file under the hard
    // name.
    EXPECT_EQ(run->CurrentTransferFileName(), "b.jpg");
}

TEST_F(TransferUploadTest, TheFormHasOnePartNamedMyfileWithTheLocalName)
{
    const QString a = MakeFile("local name.png", 100);
    Run(enumTransferType::Upload, {UploadEntry(a, "server.png")});
    const QList<FakeLogEntry> log = Service().Log();
    ASSERT_FALSE(log.isEmpty());
    // The upload is the first entry in the log, because the file service is asked to confirm it
    // only after the POST has ended.
    const FakeLogEntry& post = log.first();
    EXPECT_EQ(post.method, "POST");
    EXPECT_TRUE(post.headers.value("content-type").startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(post.status, 200);
    // The part's name is not read here but follows from the page accepting the request:
    // UploadPageStrictnessTest shows that another part name, a missing file name or a second part
    // is answered with 400 and noted as refused.
    EXPECT_EQ(Refused(), "");
    EXPECT_EQ(Stored(folder + "\\server.png"), Read(a));
}

// Filled in at the start of the test below. Its redirect case reads both when its inject function
// runs, so that function needs no captures.
QString emptyFileUser;
QString emptyFilePath;

// One way for an upload to fail. inject prepares the fake service before the run, message must
// match the first item's error text, and attempts is the number of requests Upload.aspx must have
// seen by the end.
struct RefusedUpload {
    const char* name;
    std::function<void(FakeService&)> inject;
    const char* message; // a regular expression
    int attempts;
};

TEST_F(TransferUploadTest, FailuresAfterFourAttemptsOrAtOnce)
{
    // An empty file at the upload's target: the file service knows the path before any upload.
    emptyFileUser = userID;
    emptyFilePath = root + folder + "\\x.tif";
    // Zero bytes, so that a GET of this file answers 200 with an empty body. If the engine took
    // that for a finished upload, the existence check would pass as well and the item would end as
    // Completed.
    local->WithData([this](FakeData& d) { ASSERT_TRUE(d.AddFile(kCustomer, folder + "\\x.tif", 0)); });
    const RefusedUpload cases[] = {
        {"server error", [](FakeService& s) { s.Inject(FakeInjection::HttpError(500)); },
         "^Errorcode: 0, 500$", 4},
        {"200 with a body",
         [](FakeService& s) {
             FakeInjection i = FakeInjection::Raw("<html>error</html>");
             // Limits the injected answer to the upload page. The cases that set action aim at the
             // FileExists call instead and let the upload go through.
             i.page = "Upload.aspx";
             s.Inject(i);
         },
         "^Errorcode: 0, 200$", 4},
        {"a redirect to plain http",
         [](FakeService& s) {
             // Result 1 is libcurl's CURLE_UNSUPPORTED_PROTOCOL: the jump to plain http is turned
             // down before a connection is opened, so the last status stays 302. A refused
             // connection would give 7 instead.
             FakeInjection i = FakeInjection::Redirect("http://127.0.0.1:1/Upload.aspx", 302);
             i.page = "Upload.aspx";
             s.Inject(i);
         },
         "^Errorcode: 1, 302$", 4},
        {"redirected to a page that answers a GET with nothing",
         [](FakeService& s) {
             // libcurl follows a 302 after a POST with a GET, so the exchange ends with result 0
             // and status 200 although the target page took no upload. Four attempts and a failure
             // show that a 200 reached this way is not a success.
             FakeInjection i =
                 FakeInjection::Redirect(s.BaseUrl() + "FileDownload.aspx?userID=" + emptyFileUser +
                                             "&filePath=" + TransferModule::URLEncoding(emptyFilePath),
                                         302);
             i.page = "Upload.aspx";
             s.Inject(i);
         },
         "^Errorcode: 0, 200$", 4},
        {"the file service does not know the file",
         [](FakeService& s) {
             // From here on the upload succeeds and only its confirmation fails. One request to
             // Upload.aspx is expected in these cases: a failed check must not send the file
             // again.
             FakeInjection i = FakeInjection::Raw(FakeService::ResultEnvelope("FileExists", "false"));
             i.action = "FileExists";
             s.Inject(i);
         },
         "^File not exists on Server\\.$", 1},
        // The check after the upload fails: its cause is told, not a missing file.
        {"the file check answers a gateway's 503",
         [](FakeService& s) {
             FakeInjection i = FakeInjection::HttpError(503);
             i.action = "FileExists";
             s.Inject(i);
         },
         "^Error: '127\\.0\\.0\\.1' answered with an error \\(HTTP status 503\\)\\.$", 1},
        {"the file check's connection drops",
         [](FakeService& s) {
             FakeInjection i = FakeInjection::Drop();
             i.action = "FileExists";
             s.Inject(i);
         },
         "^Error: the connection to '127\\.0\\.0\\.1' broke off before its answer came\\.$", 1},
        {"the file check's connection closes with no answer at all",
         [](FakeService& s) {
             FakeInjection i = FakeInjection::Nothing();
             i.action = "FileExists";
             s.Inject(i);
         },
         "^Error: the connection to '127\\.0\\.0\\.1' broke off before its answer came\\.$", 1},
        {"the file check answers a fault",
         [](FakeService& s) {
             // The fault's own text, "down", has to come back at the end of the expected message.
             FakeInjection i = FakeInjection::Fault("down", "soap:Server", "soap", 500);
             i.action = "FileExists";
             s.Inject(i);
         },
         "^Error: the service at '127\\.0\\.0\\.1' answered with an error: down$", 1},
    };
    for (const RefusedUpload& c : cases) {
        // An injection can answer four attempts in a row, so it outlives a single request and must
        // be removed before the next case. The log and the updates are emptied because the checks
        // below count them per case.
        Service().ClearInjections();
        Service().ClearLog();
        display.updates.clear();
        c.inject(Service());
        const QString file = MakeFile("x.tif", 5000);
        // Two entries, so that each case also shows whether a failed item stops the run or lets
        // the next one start.
        const TransferStatusPtr run =
            Run(enumTransferType::Upload, {UploadEntry(file), UploadEntry(file, "y.tif")});
        const TransferFilePtr first = run->GetTransferFiles()[0];
        EXPECT_EQ(first->Status(), enumTransferStatus::Failed) << c.name;
        EXPECT_TRUE(QRegularExpression(c.message).match(first->ErrorMessage()).hasMatch())
            << c.name << ": " << first->ErrorMessage().toStdString();
        EXPECT_EQ(run->Status(), enumTransferStatus::Failed) << c.name;
        EXPECT_EQ(run->ErrorMessage(), first->ErrorMessage()) << c.name;
        EXPECT_EQ(run->GetTransferFiles()[1]->Status(), enumTransferStatus::Waiting)
            << c.name; // never started
        EXPECT_EQ(Requests("/Upload.aspx"), c.attempts) << c.name;
        // Counts the items started, the failed one included: 1 here, 2 at the end of the complete
        // run in the first test.
        EXPECT_EQ(run->TotalTranferFiles(), 1) << c.name;
        EXPECT_EQ(display.Of("TransferFile").size(), 1) << c.name;
        EXPECT_EQ(display.updates.last().status, enumTransferStatus::Failed) << c.name;
    }
}

TEST_F(TransferUploadTest, ALocalFileThatCannotBeReadMakesNoRequest)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString unreadable = MakeFile("locked.tif", 10);
    // With only the write permission left, opening for reading fails for an ordinary user. The
    // trial open on the next line finds out whether that holds for this process; if not, the case
    // is left out.
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    const bool root = QFile(unreadable).open(QIODevice::ReadOnly); // root reads anything
    QStringList paths = {LocalPath("missing.tif"), LocalPath("folder")};
    if (!root)
        paths << unreadable;
    // A missing file, a folder and a file without read permission must end in the same message.
    // The request count is checked once after the loop and covers them together.
    for (const QString& path : paths) {
        const TransferStatusPtr run = Run(enumTransferType::Upload, {UploadEntry(path, "z.tif")});
        EXPECT_EQ(run->Status(), enumTransferStatus::Failed) << path.toStdString();
        EXPECT_EQ(run->ErrorMessage(), "File could not be read.") << path.toStdString();
    }
    EXPECT_EQ(Requests("/Upload.aspx"), 0);
}

TEST_F(TransferUploadTest, AConnectionCutMidUploadIsTriedAgainThenFailsWithItsCodes)
{
    const QString file = MakeFile("big.tif", 4 * 1024 * 1024);
    CuttingRelay relay(Service().Port());
    ASSERT_TRUE(relay.Start());
    // The uploads go through the relay; the file service is asked directly.
    const QString base = QStringLiteral("https://127.0.0.1:%1/").arg(relay.Port());
    // Builds the item and the run by hand, because the upload URL has to carry the relay's port.
    // Transfer returns when the run has ended, so the caller can read the result from the returned
    // status at once.
    auto through = [&](const FileClassPtr& entry) {
        auto item = std::make_shared<TransferFile>(
            entry, TransferModule::UploadUrl(base, kCustomer, entry->StrPath()), enumTransferType::Upload);
        auto run = std::make_shared<TransferStatus>(QList<TransferFilePtr>{item}, enumTransferType::Upload);
        TransferCURL(&display).Transfer(run);
        return run;
    };

    // Cut once, well into the file: the second attempt goes through, and the bytes of both
    // count.
    relay.CutAfter(5 * 1024 * 1024 / 2, 1);
    // The relay was set to cut after 2621440 bytes, well short of the file's 4194304, and the 1
    // allows a single cut; the -1 further down makes it cut each time.
    TransferStatusPtr run = through(UploadEntry(file));
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    EXPECT_EQ(relay.Cuts(), 1);
    EXPECT_EQ(Stored(folder + "\\big.tif"), Read(file));
    // The run's total is the sum of what each attempt's progress reported: the bytes of the
    // cut attempt went over the line and stay counted, and the new attempt adds its count
    // from 0 on. At every report the total is the sum of each attempt's latest count.
    QList<qint64> attempts{0};
    SeenUpdate before{};
    for (const SeenUpdate& u : display.Of("TransferStatus")) {
        // A new attempt shows in one of two ways. Its count falls below the previous one, as in
        // 2000000 followed by 16000. Or its first report is already higher, and then the total
        // grows by more than the count: from count 100, total 100 to count 150, total 250 the
        // steps are 50 and 150.
        const bool restarted = u.currentTransferByte < before.currentTransferByte ||
                               u.totalTransferByte - before.totalTransferByte !=
                                   u.currentTransferByte - before.currentTransferByte;
        // An attempt that reported 0 bytes adds nothing to the sum, so its entry is used again.
        // This also keeps the very first report from opening a second entry.
        if (restarted && before.currentTransferByte > 0)
            attempts.append(0);
        attempts.last() = u.currentTransferByte;
        qint64 sum = 0;
        for (const qint64 a : attempts)
            sum += a;
        EXPECT_EQ(u.totalTransferByte, sum);
        before = u;
    }
    ASSERT_EQ(attempts.size(), 2) << "the cut attempt and the whole one";
    EXPECT_GT(attempts[0], 0) << "the cut attempt sent bytes before the cut";
    EXPECT_EQ(run->TotalTransferByte(), attempts[0] + attempts[1]);
    EXPECT_GT(run->TotalTransferByte(), attempts[1]);

    // Cut every time: four attempts, then the codes of the last one.
    relay.CutAfter(512 * 1024, -1);
    run = through(UploadEntry(file, "again.tif"));
    EXPECT_EQ(run->Status(), enumTransferStatus::Failed);
    // The relay counts its cuts over both runs: one from the first, four from this one.
    EXPECT_EQ(relay.Cuts(), 1 + 4);
    // A transfer error of libcurl (a send or receive failure), and the last status seen (the
    // service's "100 Continue" before the body).
    const auto m = QRegularExpression("^Errorcode: ([1-9]\\d*), (\\d+)$").match(run->ErrorMessage());
    EXPECT_TRUE(m.hasMatch()) << run->ErrorMessage().toStdString();
    EXPECT_EQ(Stored(folder + "\\again.tif"), "(none)");
}

TEST_F(TransferUploadTest, CancelStopsTheItemInProgressAndStartsNoOther)
{
    const QString a = MakeFile("1.tif", 1000);
    const QString b = MakeFile("2.tif", 8 * 1024 * 1024);
    const QString c = MakeFile("3.tif", 1000);
    const TransferStatusPtr run =
        MakeRun(enumTransferType::Upload, {UploadEntry(a), UploadEntry(b), UploadEntry(c)});
    TransferCURL engine(&display);
    display.hook = [&](const Pair& pair) {
        const TransferStatusPtr status = pair.Status();
        // More than 64 KiB of the second item's 8 MiB are sent by then, so the cancel strikes
        // inside the body. The null check is for updates that carry an item and no run status.
        if (status && status->TotalTranferFiles() == 2 && status->CurrentTransferByte() > 64 * 1024)
            engine.Cancel(true);
    };
    engine.Transfer(run);

    const auto items = run->GetTransferFiles();
    EXPECT_EQ(items[0]->Status(), enumTransferStatus::Completed);
    EXPECT_EQ(items[1]->Status(), enumTransferStatus::Canceled);
    EXPECT_EQ(items[1]->ErrorMessage(), "");
    EXPECT_EQ(items[2]->Status(), enumTransferStatus::Waiting);
    EXPECT_EQ(run->Status(), enumTransferStatus::Canceled);
    // The canceled item is not tried again: its progress never starts over, and the service
    // saw one request of it (the service logs a request when it has ended on its side).
    qint64 last = 0;
    for (const SeenUpdate& u : display.Of("TransferStatus"))
        if (u.totalTranferFiles == 2) {
            EXPECT_GE(u.currentTransferByte, last);
            last = u.currentTransferByte;
        }
    // The aborted request is logged with a delay, so the test waits for two entries first and then
    // checks that there is no third.
    EXPECT_TRUE(WaitFor([&] { return Requests("/Upload.aspx") >= 2; }));
    EXPECT_EQ(Requests("/Upload.aspx"), 2);
    EXPECT_EQ(display.updates.last().status, enumTransferStatus::Canceled);
    // The cancel flag is still set after the run has ended.
    EXPECT_TRUE(engine.Cancel());
}

// A Cancel that arrives between two items (while the first one's end is shown): nothing of
// the next item is sent.
TEST_F(TransferUploadTest, CancelBetweenTwoItemsSendsNothingMore)
{
    const QString a = MakeFile("1.tif", 1000);
    const QString b = MakeFile("2.tif", 1000);
    const TransferStatusPtr run = MakeRun(enumTransferType::Upload, {UploadEntry(a), UploadEntry(b)});
    TransferCURL engine(&display);
    display.hook = [&](const Pair& pair) {
        if (pair.File() && pair.File()->Status() == enumTransferStatus::Completed)
            engine.Cancel(true);
    };
    engine.Transfer(run);
    const auto items = run->GetTransferFiles();
    EXPECT_EQ(items[0]->Status(), enumTransferStatus::Completed);
    // Whether the item ends as Canceled or stays Waiting is left open; it must only be neither
    // completed nor failed.
    EXPECT_NE(items[1]->Status(), enumTransferStatus::Completed);
    EXPECT_NE(items[1]->Status(), enumTransferStatus::Failed);
    EXPECT_EQ(run->Status(), enumTransferStatus::Canceled);
    EXPECT_EQ(display.updates.last().status, enumTransferStatus::Canceled);
    // A wait for a count cannot prove that no second request comes, so a fixed pause gives a stray
    // one time to reach the log.
    QThread::msleep(200); // the service logs a request when it has ended on its side
    EXPECT_EQ(Requests("/Upload.aspx"), 1);
    EXPECT_EQ(Stored(folder + "\\2.tif"), "(none)");
}

// With no items there is no item report: the display gets a single update about the run, and
// neither the upload page nor the file service is asked.
TEST_F(TransferUploadTest, ARunWithoutItemsEndsAtOnce)
{
    const TransferStatusPtr run = Run(enumTransferType::Upload, {});
    EXPECT_EQ(run->Status(), enumTransferStatus::Completed);
    ASSERT_EQ(display.updates.size(), 1);
    EXPECT_EQ(display.updates[0].kind, "TransferStatus");
    EXPECT_EQ(Service().Log().size(), 0);
}

// Resident memory of this process (the service runs in it too), in bytes.
qint64 ResidentBytes()
{
    // The kernel gives the figure as text in kB, such as "VmRSS: 123456 kB". Without the six
    // characters of the label, the first word is 123456, and times 1024 that makes 126418944
    // bytes. The result is 0 when the file cannot be opened or has no such line.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// AddressSanitizer keeps every freed block in its quarantine (up to 256 MB) to catch late
// writes, and counts it as memory in use: there the figure says nothing about our buffers, and
// the normal build checks it.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kMemoryFiguresMeanSomething = false;
#else
constexpr bool kMemoryFiguresMeanSomething = true;
#endif

TEST_F(TransferUploadTest, ALargeSparseFileGoesUpAndDownWithFlatMemory)
{
    constexpr qint64 kSize = 256LL * 1024 * 1024;
    const QString big = LocalPath("sparse.raw");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing the file without writing leaves a hole that reads as zeros. The marker goes to
        // byte 134217728, and the end of the block closes the file, so its content is flushed
        // before the upload reads it.
        ASSERT_TRUE(f.resize(kSize));
        f.seek(kSize / 2);
        f.write("middle");
    }
    // Taken before the first transfer, so that only the growth during the transfers counts. The
    // hook raises peak at each update, since a figure taken at the end could miss a buffer already
    // freed.
    const qint64 start = ResidentBytes();
    qint64 peak = start;
    display.hook = [&](const Pair&) { peak = qMax(peak, ResidentBytes()); };

    TransferStatusPtr run = Run(enumTransferType::Upload, {UploadEntry(big)});
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    if (kMemoryFiguresMeanSomething) {
        // A buffer for the whole 256 MiB file would be more than five times the 48 MiB allowed.
        EXPECT_LT(peak - start, 48LL * 1024 * 1024) << "grew by " << (peak - start) / 1024 << " KB";
    }

    const QString back = LocalPath("back.raw");
    run = Run(enumTransferType::Download, {DownloadEntry(folder + "\\sparse.raw", back)});
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    if (kMemoryFiguresMeanSomething) {
        // start and peak carry over from the upload, so one limit holds for both directions
        // together.
        EXPECT_LT(peak - start, 48LL * 1024 * 1024) << "grew by " << (peak - start) / 1024 << " KB";
    }
    QFile got(back);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    // Checks the size and the marker instead of all 256 MiB; bytes lost or added before the middle
    // would move the six letters from their place.
    EXPECT_EQ(got.size(), kSize);
    got.seek(kSize / 2);
    EXPECT_EQ(got.read(6), "middle");
}

} // namespace

namespace {

// Requests the client never sends, made by hand: the upload page refuses each one.
class UploadPageStrictnessTest : public TransferFixture {
  protected:
    // One part of a hand-made form. The content is fixed in Post, as the cases vary the names and
    // the number of parts.
    struct Part {
        const char* name;
        const char* fileName; // nullptr: none
    };

    // Posts the parts (each holding "bytes") to the URL; the HTTP status.
    long Post(const QString& url, const QList<Part>& parts)
    {
        CurlEasy easy;
        curl_mime* form = curl_mime_init(easy.Handle());
        for (const Part& p : parts) {
            curl_mimepart* part = curl_mime_addpart(form);
            curl_mime_name(part, p.name);
            if (p.fileName)
                curl_mime_filename(part, p.fileName);
            curl_mime_data(part, "bytes", CURL_ZERO_TERMINATED);
        }
        easy.SetUrl(url);
        // An empty list stands for a POST without a form: plain text is sent and the form created
        // above stays unused.
        if (!parts.isEmpty())
            easy.SetMimePost(form);
        else
            easy.SetPostBody("plain");
        easy.Perform();
        // libcurl reads the form during Perform, so it must live until then; freeing it also frees
        // its parts.
        curl_mime_free(form);
        return easy.ResponseCode();
    }
};

TEST_F(UploadPageStrictnessTest, OnlyTheExchangeTheClientSpeaksIsAccepted)
{
    const QString path = TransferModule::URLEncoding(folder + "\\t.jpg");
    const QString good = local->BaseUrl() + "Upload.aspx?id=" + kCustomer + "&path=" + path;
    // The first row is the control, accepted with 200. Each later row departs from it in one point
    // of the form or the URL, so a 400 can be put down to that point.
    const struct {
        const char* name;
        QString url;
        QList<Part> parts;
        long status;
    } cases[] = {
        {"the client's form", good, {{"myfile", "t.jpg"}}, 200},
        {"another part name", good, {{"file", "t.jpg"}}, 400},
        {"no file name", good, {{"myfile", nullptr}}, 400},
        {"two parts", good, {{"myfile", "t.jpg"}, {"myfile", "u.jpg"}}, 400},
        {"no form", good, {}, 400},
        {"path not coded",
         local->BaseUrl() + "Upload.aspx?id=" + kCustomer + "&path=" + folder + "\\t.jpg",
         {{"myfile", "t.jpg"}},
         400},
        {"no path", local->BaseUrl() + "Upload.aspx?id=" + kCustomer, {{"myfile", "t.jpg"}}, 400},
        {"an extra value", good + "&x=1", {{"myfile", "t.jpg"}}, 400},
        {"unknown customer",
         local->BaseUrl() + "Upload.aspx?id=" + QString(kCustomer).replace(0, 1, 'a') + "&path=" + path,
         {{"myfile", "t.jpg"}},
         400},
        {"no such folder",
         local->BaseUrl() + "Upload.aspx?id=" + kCustomer +
             "&path=" + TransferModule::URLEncoding(folder + "\\x\\t.jpg"),
         {{"myfile", "t.jpg"}},
         400},
    };
    for (const auto& c : cases) {
        Service().ClearLog();
        EXPECT_EQ(Post(c.url, c.parts), c.status) << c.name;
        // A request is noted as refused exactly when its status is not 200. The upload tests rely
        // on this when they expect Refused to be empty.
        EXPECT_EQ(Refused().isEmpty(), c.status == 200) << c.name << ": " << Refused().toStdString();
    }
    // A GET is no upload.
    CurlEasy get;
    // This is the URL that was accepted as a POST, so the 404 comes from the method alone.
    get.SetUrl(good);
    get.Perform();
    EXPECT_EQ(get.ResponseCode(), 404);
}

} // namespace
