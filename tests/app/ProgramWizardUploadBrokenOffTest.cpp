#include "app/RunningProgram.h"

#include "orders/OrderDoubtsFile.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <csignal>
#include <memory>

// A new job from the wizard is made, and its images go up one after the other. The program ends
// in the middle of that upload: killed (a crash, a power loss) or asked to end (SIGTERM: a logout,
// a shutdown). The service then holds a job that is not released with part of its images. The
// next start tells the user so once, by the job's number and name, with how many images arrived,
// and uploads, changes and mails nothing of it.
namespace {

struct UploadBreak {
    const char* name;
    bool kill; // SIGKILL; else SIGTERM
    friend void PrintTo(const UploadBreak& row, std::ostream* out) { *out << row.name; }
};

class WizardUploadBrokenOff : public RunningProgram, public ::testing::WithParamInterface<UploadBreak> {
  protected:
    static inline const QSize kWizard{448, 243};
    static inline const QSize kTransfer{550, 130};
    // The end that the program keeps after SIGTERM: a few seconds, with room for a busy machine.
    static constexpr int kEndMs = 10'000;
    static constexpr int kImages = 6;

    // The login of bergmann: typed and kept, or the kept one filled in by the program. Waits for
    // the list.
    void LogIn(bool remembered, const QString& picture)
    {
        const Window login = WaitForLogin(picture);
        ASSERT_FALSE(login.id.isEmpty()) << Describe();
        Settle();
        mark = LogSize();
        if (!remembered) {
            Click(login, 150, 211);
            Type("bergmann");
            Click(login, 150, 241);
            Type("run-password");
            Click(login, 72, 308); // "save login"
        } else {
            ASSERT_TRUE(PasswordShown(Grab(login, picture + "-password")))
                << "the stored password is not filled in";
            Click(login, 150, 241);
        }
        ASSERT_TRUE(WaitForFocus(login)) << "the login window lost the keyboard; " << Describe();
        Keys({"Return"});
        main = WaitForWindow(kMain, "Vantorel");
        ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
        ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    }

    // Small real pictures among the user's files.
    QStringList MakePhotos()
    {
        QStringList paths;
        for (int i = 1; i <= kImages; ++i) {
            const QString path =
                files.filePath(QStringLiteral("Sommer_%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            QImage photo(160, 120, QImage::Format_RGB32);
            photo.fill(qRgb(40 * i % 256, 90, 200 - 20 * i));
            EXPECT_TRUE(photo.save(path, "JPG")) << path.toStdString();
            paths << path;
        }
        return paths;
    }

    // Whether the wizard shows a name in its name field, as its start fills it in: a light field
    // (not a window still unpainted) with more dark pixels than a text cursor has.
    static bool WizardReady(const QImage& wizard)
    {
        int dark = 0, light = 0;
        for (int y = 13; y < 28; ++y)
            for (int x = 92; x < 300; ++x) {
                const int grey = qGray(wizard.pixel(x, y));
                dark += grey < 96 ? 1 : 0;
                light += grey > 200 ? 1 : 0;
            }
        return dark > 30 && light > 15 * 208 / 2;
    }

    // The files the service holds in the new job's folder.
    int StoredImages(const FakeRecord& job)
    {
        const QString number = job.Get("Number");
        int stored = 0;
        local.WithData([&](FakeData& d) {
            for (const FakeFile& f : d.List(job.Get("CustomerID"), "NEW\\" + number + "\\" + number + "_BFG"))
                stored += f.directory ? 0 : 1;
        });
        return stored;
    }

    QList<OrderDoubts::Doubt> DoubtsInRecord()
    {
        const QString scope = serviceUrl.endsWith('/') ? serviceUrl : serviceUrl + '/';
        const QList<OrderDoubts::Doubt> doubts =
            OrderDoubtsFile::Open(scope, "bergmann", home.path() + "/.config/Vantorel/Vantorel.doubts.db")
                .doubts;
        OrderDoubtsFile::Close();
        return doubts;
    }

    Window main;
    int mark = 0;
};

TEST_P(WizardUploadBrokenOff, TheNextStartTellsTheJobWithItsImagesAndSendsNothing)
{
    const UploadBreak row = GetParam();
    const QString pictures = QStringLiteral("wizard-upload-") + QLatin1String(row.name);

    // 1. A new job of six pictures dropped onto the list, named "Sommer", and "Fertig". The
    //    service holds the third picture's upload.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(false, pictures + "-00-login"));
    Settle();
    const QStringList photos = MakePhotos();
    ASSERT_TRUE(DragFiles(photos, main, 350, 150)) << "the job list took no drop";
    const Window wizard = WaitForWindow(kWizard);
    ASSERT_FALSE(wizard.id.isEmpty()) << "the dropped pictures open no job wizard; " << Describe();
    WaitForPicture(wizard, pictures + "-01-wizard", &WizardReady, "its proposed name (the end of its start)");
    Settle();
    Click(wizard, 260, 20);
    Keys({"ctrl+a"});
    Type("Sommer");
    Settle();
    Grab(wizard, pictures + "-02-named");
    const auto upload = std::make_shared<FakeGate>();
    {
        FakeInjection held = FakeInjection::Hold(upload);
        held.page = "Upload.aspx";
        held.skip = 2;
        held.times = 1;
        local.Service().Inject(held);
    }
    const int made = LogSize();
    Click(wizard, 399, 225); // "Fertig"
    ASSERT_TRUE(WaitForRequest("CreateOrder", made)) << Describe();
    ASSERT_TRUE(WaitFor([&] { return upload->Held() == 1; }, kHangMs))
        << "the third picture's upload never came (hung); " << Describe();
    heldAtGates << upload; // held until the end: the service keeps two of the six
    const Window transfer = WaitForWindow(kTransfer);
    if (!transfer.id.isEmpty())
        Grab(transfer, pictures + "-03-uploading", false);
    FakeRecord job;
    local.WithData([&](FakeData& d) {
        for (const FakeRecord& o : d.orders)
            if (o.Get("Name") == "Sommer")
                job = o;
    });
    const QString number = job.Get("Number");
    ASSERT_FALSE(number.isEmpty()) << "the job was made";
    EXPECT_EQ(CountRequests("/Upload.aspx", made), 2) << "two pictures arrived before the held one";
    EXPECT_EQ(StoredImages(job), 2);

    // 2. The program ends during the upload.
    if (row.kill) {
        ASSERT_EQ(::kill(pid_t(driven->processId()), SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return driven->state() == QProcess::NotRunning; }, kHangMs))
            << "the killed program never ended (hung)";
    } else {
        ASSERT_EQ(::kill(pid_t(driven->processId()), SIGTERM), 0);
        const bool ended = WaitFor([&] { return driven->state() == QProcess::NotRunning; }, kEndMs);
        EXPECT_TRUE(ended) << "the program still ran " << kEndMs << " ms after SIGTERM; " << Describe();
        if (ended) {
            EXPECT_EQ(WaitForExit(0), 0) << "the program ends in order";
        } else {
            ::kill(pid_t(driven->processId()), SIGKILL);
            ASSERT_TRUE(WaitFor([&] { return driven->state() == QProcess::NotRunning; }, kHangMs));
        }
    }
    clicked.clear(); // a click the ended program never read is no one's
    local.Service().ClearInjections();
    const FakeRecord left = OrderNumbered(number.toInt());
    EXPECT_EQ(FakeData::StatusWord(left), "NEW") << "not released";
    EXPECT_EQ(CountRequests("SendMail", made), 0);
    bool kept = false;
    for (const OrderDoubts::Doubt& doubt : DoubtsInRecord())
        kept = kept || doubt.orderID.compare(job.Get("OrderID"), Qt::CaseInsensitive) == 0;
    EXPECT_TRUE(kept) << "the record keeps nothing of the job for the next start";

    // 3. The next start tells the job once, with the pictures that arrived, and sends nothing of
    //    it: no upload, no change, no mail.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(true, pictures + "-04-login-remembered"));
    const int started = mark;
    const QStringList said = TakeWhatOpensAfterTheLogin(pictures + "-05-opened");
    Grab(main, pictures + "-06-told");
    const QString words = said.join(" | ");
    const QStringList aboutJob = said.filter(number);
    ASSERT_EQ(aboutJob.size(), 1) << "the job " << number.toStdString()
                                  << " told once: " << words.toStdString();
    const QString told = aboutJob[0];
    EXPECT_TRUE(told.contains(QStringLiteral("Der Auftrag %1 „Sommer“").arg(number))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("2 von %1 Bildern").arg(kImages))) << told.toStdString();
    EXPECT_TRUE(told.contains("nicht freigegeben")) << told.toStdString();
    EXPECT_TRUE(told.contains("fehlenden Bilder")) << "what to do: " << told.toStdString();
    EXPECT_EQ(CountRequests("/Upload.aspx", started), 0) << "uploaded at the start";
    EXPECT_EQ(CountRequests("UpdateOrder", started), 0) << "changed at the start";
    EXPECT_EQ(CountRequests("SendMail", started), 0) << "mailed at the start";
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(number.toInt())), "NEW");
    EXPECT_EQ(StoredImages(job), 2) << "the service holds what the words say";

    // 4. "Aktualisieren" tells nothing more and sends nothing; nothing of the job is left in the
    //    record.
    const int refreshed = LogSize();
    Click(main, 294, 15);
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", refreshed)) << "the list was never read again (hung)";
    Settle();
    Grab(main, pictures + "-07-refreshed");
    ExpectOnly({kMain});
    for (const char* sent : {"/Upload.aspx", "UpdateOrder", "SendMail"})
        EXPECT_EQ(CountRequests(sent, started), 0) << sent;
    for (const OrderDoubts::Doubt& doubt : DoubtsInRecord())
        EXPECT_NE(doubt.orderID.toLower(), job.Get("OrderID").toLower()) << "the job is still in the record";
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
}

INSTANTIATE_TEST_SUITE_P(ProgramWizardUpload, WizardUploadBrokenOff,
                         ::testing::Values(UploadBreak{"KilledAtTheThirdImage", true},
                                           UploadBreak{"EndedAtTheThirdImage", false}),
                         [](const ::testing::TestParamInfo<UploadBreak>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
