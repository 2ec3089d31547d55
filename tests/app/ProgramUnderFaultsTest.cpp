#include "app/RunningProgram.h"
#include "support/CuttingRelay.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

// The real program when the service misbehaves: a refused login, a list
// answered with HTTP 500, a slow release, a connection cut in the middle of an
// upload and a service that stops while the program runs. Each ends in a
// message that names what failed (or, for the slow answer, in the done
// release), the program answers the next action, no wait outlasts the call's
// time limit, and the user's own files stay as they were. All traffic goes
// through a relay that can cut connections.
namespace {

const QSize kLogin(300, 331);
const QSize kMain(700, 500);
constexpr qint64 kCallLimitMs = 60'000;

class ProgramUnderFaults : public RunningProgram {
  protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        relay = std::make_unique<CuttingRelay>(local.Service().Port());
        ASSERT_TRUE(relay->Start());
        serviceUrl = QStringLiteral("https://127.0.0.1:%1/").arg(relay->Port());
    }

    void TearDown() override
    {
        RunningProgram::TearDown();
        relay.reset();
    }

    static QByteArray Digest(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&f);
        return hash.result();
    }

    // Dismisses a message box with Return and waits until only `left` shows.
    void Dismiss(const Window& box, const QList<QSize>& left)
    {
        Click(box, box.geometry.width() / 2, 4);
        Keys({"Return"});
        EXPECT_TRUE(WaitForOnly(left, 5000)) << Describe();
    }

    std::unique_ptr<CuttingRelay> relay;
};

TEST_F(ProgramUnderFaults, EveryFailureIsToldAndTheProgramGoesOn)
{
    const QString big = files.filePath("Gross.tif");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray chunk(64 * 1024, 'v');
        for (int i = 0; i < 48; ++i) // 3 MB
            f.write(chunk);
    }
    const QByteArray bigBefore = Digest(big);

    StartProgram();
    const Window login = WaitForWindow(kLogin, "Vantorel");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    ASSERT_TRUE(WaitForRequest("Ping", 0, 20000, 2));

    // 1. The service refuses the login once: the fields turn red, no window
    // opens; the next
    //    try goes in.
    local.Service().Inject([] {
        FakeInjection refused = FakeInjection::Fault("Server was unable to process request.");
        refused.page = "UserServices.asmx";
        refused.action = "Login";
        refused.times = 1;
        return refused;
    }());
    int mark = LogSize();
    Click(login, 150, 211);
    Type("bergmann");
    Click(login, 150, 241);
    Type("run-password");
    QElapsedTimer clock;
    clock.start();
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("Login", mark));
    QTest::qWait(500);
    EXPECT_LT(clock.elapsed(), kCallLimitMs);
    ExpectOnly({kLogin});
    EXPECT_TRUE(LoginFieldsRed(Grab(login, "faults-01-login-refused"))) << "the fields say the login failed";
    mark = LogSize();
    Click(login, 150, 241);
    Keys({"Return"});
    const Window main = WaitForWindow(kMain, "Vantorel");
    ASSERT_FALSE(main.id.isEmpty()) << "the second try logs in; " << Describe();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    QTest::qWait(300);
    const QImage listed = Grab(main, "faults-02-list");

    // 2. The list answered with HTTP 500: a message, and the rows stay.
    local.Service().Inject([] {
        FakeInjection error = FakeInjection::HttpError(500);
        error.page = "OrderServices.asmx";
        error.action = "GetOrdersByCustomerID";
        error.times = 1;
        return error;
    }());
    mark = LogSize();
    clock.restart();
    Click(main, 294, 15); // refresh
    Window box;
    QString message = WaitForMessage({kMain}, &box);
    EXPECT_LT(clock.elapsed(), kCallLimitMs);
    EXPECT_TRUE(message.contains("Die Aufträge konnten nicht vom Dienst geladen werden"))
        << "a message says the list could not be loaded: " << message.toStdString() << "; " << Describe();
    if (!box.id.isEmpty()) {
        Grab(box, "faults-03-list-failed");
        Dismiss(box, {kMain});
    }
    QTest::qWait(300);
    EXPECT_EQ(Grab(main, "faults-04-list-kept").copy(0, 50, 700, 220), listed.copy(0, 50, 700, 220))
        << "the rows it showed stay";
    // The next action is answered.
    mark = LogSize();
    Click(main, 294, 15);
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    QTest::qWait(300);
    ExpectOnly({kMain});

    // 3. A connection cut in the middle of an upload into a new order's folder:
    // the transfer
    //    window says so, the local file stays as it was, nothing half-made stays
    //    on the server.
    mark = LogSize();
    Click(main, 620, 15);
    Type("Schuhe");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark));
    QTest::qWait(300);
    Click(main, 200, FirstRow(Grab(main, "faults-04-one-order"), 372, 32, 270, 15));
    mark = LogSize();
    Click(main, 87, 15); // open
    ASSERT_TRUE(WaitForRequest("GetFilesList", mark));
    QTest::qWait(500);
    relay->CutAfter(1024 * 1024, -1);
    mark = LogSize();
    Click(main, 352, 188); // add
    QTest::qWait(300);
    Keys({"Up", "Up", "Return"}); // "Bilder..."
    const Window chooser = WaitForChooser({kMain});
    ASSERT_FALSE(chooser.id.isEmpty()) << "no file chooser; " << Describe();
    Type(big);
    clock.restart();
    Keys({"Return"});
    // The transfer window grows to show the error.
    Window transfer;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const Window& w : Windows())
                if (w.geometry.width() == 550 && w.geometry.height() > 130)
                    transfer = w;
            return !transfer.id.isEmpty();
        },
        int(kCallLimitMs)))
        << "no error in the transfer window; " << Describe();
    EXPECT_LT(clock.elapsed(), kCallLimitMs);
    EXPECT_GE(relay->Cuts(), 1);
    QTest::qWait(300);
    Grab(transfer, "faults-05-upload-cut");
    relay->CutAfter(-1, 0);
    // The error text, copied from its field as a user can: the transfer library's
    // code for the broken connection (the window's file line names the file).
    Helper({"--clear"});
    Click(transfer, 275, 180);
    Keys({"ctrl+a", "ctrl+c"});
    const QString uploadError = Helper({"--clipboard"});
    EXPECT_TRUE(QRegularExpression("^Errorcode: (55|56), \\d+$").match(uploadError).hasMatch())
        << uploadError.toStdString();
    EXPECT_EQ(Digest(big), bigBefore) << "the local file is unchanged";
    Click(transfer, 500, 115); // close
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    std::optional<FakeFile> stored;
    local.WithData([&](FakeData& d) {
        stored = d.Entry(OrderNumbered(4701).Get("CustomerID"), "NEW\\4701\\4701_BFG\\Gross.tif");
    });
    EXPECT_TRUE(!stored || stored->size == 0 || stored->size == 3 * 1024 * 1024)
        << "no half file on the server";

    // 4. A slow answer on the release (several seconds): the release is done, no
    // message.
    local.Service().Inject([] {
        FakeInjection slow = FakeInjection::Delay(4000);
        slow.page = "OrderServices.asmx";
        slow.action = "UpdateOrder";
        slow.times = 1;
        return slow;
    }());
    Click(main, 225, 14); // release
    const QSize calendarSize(238, 322);
    const Window calendar = WaitForWindow(calendarSize);
    ASSERT_FALSE(calendar.id.isEmpty()) << "no delivery date window; " << Describe();
    const QDate today = QDate::currentDate();
    const QDate delivery = DeliveryDay(today);
    ClickCalendarDay(calendar, {44, 110}, today, delivery);
    QTest::qWait(300);
    Grab(calendar, "faults-06-release-date");
    mark = LogSize();
    clock.restart();
    Click(calendar, 185, 299);
    ASSERT_TRUE(WaitForRequest("SendMail", mark, 30000)) << Describe();
    EXPECT_GE(clock.elapsed(), 4000);
    EXPECT_LT(clock.elapsed(), kCallLimitMs);
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4701)), "INPROCESS") << "released after the slow answer";
    QTest::qWait(300);
    const QImage released = Grab(main, "faults-07-released-slowly");

    // 5. The service stops while the program runs: a refresh says the list could
    // not be
    //    loaded, the rows stay, and the program still quits cleanly.
    local.Stop();
    clock.restart();
    Click(main, 294, 15); // refresh
    message = WaitForMessage({kMain}, &box);
    EXPECT_LT(clock.elapsed(), kCallLimitMs);
    EXPECT_TRUE(message.contains("Die Aufträge konnten nicht vom Dienst geladen werden"))
        << "a message says the list could not be loaded: " << message.toStdString() << "; " << Describe();
    if (!box.id.isEmpty()) {
        Grab(box, "faults-08-service-gone");
        Dismiss(box, {kMain});
    }
    QTest::qWait(300);
    EXPECT_EQ(Grab(main, "faults-09-rows-kept").copy(0, 50, 700, 220), released.copy(0, 50, 700, 220));
    EXPECT_EQ(Digest(big), bigBefore);
    CloseBox(main);
    EXPECT_EQ(WaitForExit(10000), 0) << "the program ends cleanly";
}

} // namespace
