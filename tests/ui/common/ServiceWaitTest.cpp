#include "common/ServiceCalls.h"
#include "services/wsOrderService.h"
#include "support/DuringNextCall.h"
#include "support/HeldCalls.h"
#include "support/LocalClientFixture.h"
#include "support/QueuedInput.h"
#include "support/StoppedKeyring.h"

#include "platform/BusyPointer.h"
#include "platform/CredentialStoreKeychain.h"
#include "platform/EventPump.h"
#include "ui/common/OwnClose.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// How the program waits for a service call: windows stay alive, the user's input is refused.
class ServiceWait : public LocalClientFixture {
  protected:
    void SetUp() override
    {
        LocalClientFixture::SetUp();
        window.setGeometry(100, 100, 300, 120);
        window.setAcceptDrops(true);
        window.onDrop = [this] { ++drops; };
        field.setGeometry(10, 10, 200, 24);
        button.setGeometry(10, 50, 100, 24);
        spin.setGeometry(120, 50, 80, 24);
        window.show();
        QApplication::setActiveWindow(&window);
        field.setFocus();
        QObject::connect(&button, &QPushButton::clicked, [this] {
            ++clicks;
            clickedDuringCall = clickedDuringCall || ServiceCalls::Any();
        });
    }
    void TearDown() override
    {
        held.OpenAll();
        BusyPointer::SetClock(nullptr);
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        LocalClientFixture::TearDown();
    }
    // The next call is held until the test opens the gate; then it gets `reply`.
    std::shared_ptr<FakeGate> HoldNext(const FakeInjection& reply = {})
    {
        return held.Next(Service(), QStringLiteral("GetServerUTCTime"), reply);
    }
    void OpenAfterATurn(const std::shared_ptr<FakeGate>& gate, std::function<void()> then = {})
    {
        HeldCalls::OpenAfterATurn(&window, gate, std::move(then));
    }
    static Qt::CursorShape Pointer()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    }

    HeldCalls held;

  public: // the table of inputs reaches these
    vt::test::DropTarget window;
    QLineEdit field{&window};
    QPushButton button{QStringLiteral("&Go"), &window};
    QSpinBox spin{&window};
    int clicks = 0;
    int drops = 0;
    bool dropAccepted = false;
    bool clickedDuringCall = false;
};

TEST_F(ServiceWait, InputMadeDuringACallIsRefusedNotDeliveredLaterWhileTimersRunOn)
{
    // Every way a user acts on a window: each is refused during the call and has no effect
    // after it either.
    const struct {
        const char* name;
        std::function<void(ServiceWait&)> act;
    } inputs[] = {
        {"key", [](ServiceWait& t) { vt::test::QueueKey(&t.field, Qt::Key_A, QStringLiteral("a")); }},
        // The input method sends the letter it composed (a dead key, then the letter) to the focus
        // widget at once, while the platform handles the key.
        {"composed letter",
         [](ServiceWait& t) {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("é"));
             QCoreApplication::sendEvent(&t.field, &commit);
         }},
        {"click", [](ServiceWait& t) { vt::test::QueueClick(&t.button); }},
        {"key the button's shortcut",
         [](ServiceWait& t) { vt::test::QueueKey(&t.field, Qt::Key_G, {}, Qt::AltModifier); }},
        {"wheel", [](ServiceWait& t) { vt::test::QueueWheel(&t.spin, -120); }},
        {"close box", [](ServiceWait& t) { vt::test::QueueClose(&t.window); }},
        {"drop", [](ServiceWait& t) { t.dropAccepted = vt::test::SendDrop(&t.window); }},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        field.clear();
        spin.setValue(5);
        clicks = 0;
        drops = 0;
        dropAccepted = false;
        const auto gate = HoldNext();
        bool timerDuringCall = false;
        DuringNextCall user([&] {
            input.act(*this);
            OpenAfterATurn(gate, [&] { timerDuringCall = ServiceCalls::Any(); });
        });
        const CustomDateTimePtr time = WebServices::OrderService()->GetServerUTCTime();
        ASSERT_NE(time, nullptr) << "the call failed or hung (its gate never opened)";
        ASSERT_TRUE(user.RanDuringCall());
        EXPECT_TRUE(timerDuringCall) << "timers fire while the call waits";

        vt::test::DeliverQueuedInput();
        EXPECT_EQ(field.text(), QString()) << "no key arrives after the call";
        EXPECT_EQ(clicks, 0) << "no click arrives after the call";
        EXPECT_EQ(spin.value(), 5) << "the wheel turned nothing";
        EXPECT_TRUE(window.isVisible()) << "the close box closed nothing";
        EXPECT_EQ(drops, 0);
        EXPECT_FALSE(dropAccepted) << "the drop is refused, as the pointer shows";
        EXPECT_TRUE(field.hasFocus()) << "nothing took the focus";
    }

    // After the call the window takes input as ever.
    EXPECT_TRUE(field.hasFocus());
    vt::test::QueueKey(&field, Qt::Key_A, QStringLiteral("a"));
    vt::test::QueueClick(&button);
    vt::test::DeliverQueuedInput();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(field.text(), QStringLiteral("a"));
    EXPECT_FALSE(clickedDuringCall);
}

TEST_F(ServiceWait, AModalDialogOpenedInsideTheWaitAndTheTransferRunTakeTheirInput)
{
    // A dialog's own loop inside a wait: the dialog takes its clicks.
    const auto dialogGate = HoldNext();
    bool dialogClicked = false;
    DuringNextCall modal([&] {
        QDialog dialog(&window);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
            dialogClicked = true;
            dialog.accept();
        });
        dialog.setModal(true);
        QTimer::singleShot(0, &dialog, [&dialog, ok] {
            vt::test::QueueClick(ok);
            QWindowSystemInterface::flushWindowSystemEvents();
            // A refused click ends the dialog now: the test fails at once instead of waiting.
            if (dialog.isVisible())
                dialog.reject();
        });
        dialog.exec();
        dialogGate->Open();
    });
    ASSERT_NE(WebServices::OrderService()->GetServerUTCTime(), nullptr) << "the call failed or hung";
    ASSERT_TRUE(modal.RanDuringCall());
    EXPECT_TRUE(dialogClicked);

    // The transfer window's run takes input, even inside another wait.
    const auto runGate = HoldNext();
    DuringNextCall run([&] {
        vt::test::QueueClick(&button);
        EventPump::TakingInput();
        runGate->Open();
    });
    ASSERT_NE(WebServices::OrderService()->GetServerUTCTime(), nullptr) << "the call failed or hung";
    ASSERT_TRUE(run.RanDuringCall());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(clickedDuringCall);
}

TEST_F(ServiceWait, WorkATimerStartsDuringAWaitBeginsAfterTheHandlerHasReturned)
{
    QStringList events;
    auto* gone = new QObject; // a window closed during the call
    // A handler with two calls in a row, as a release makes them; a timer asks for work
    // during the first.
    const auto handler = [&] {
        const auto gate = HoldNext();
        DuringNextCall timer([&] {
            OpenAfterATurn(gate, [&] {
                EventPump::OutsideWaits(&window, [&] { events << QStringLiteral("work"); });
                EventPump::OutsideWaits(gone, [&] { events << QStringLiteral("gone"); });
            });
        });
        events << QStringLiteral("call 1");
        WebServices::OrderService()->GetServerUTCTime();
        events << QStringLiteral("between");
        WebServices::OrderService()->GetServerUTCTime();
        events << QStringLiteral("call 2 ended");
        delete gone;
    };
    QTimer::singleShot(0, &window, handler);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains(QStringLiteral("work")); }, 60000))
        << "the handler or its deferred work hung: " << events.join(' ').toStdString();
    EXPECT_EQ(events, QStringList({"call 1", "between", "call 2 ended", "work"}));

    // Outside a wait the work runs at once.
    EventPump::OutsideWaits(&window, [&] { events << QStringLiteral("now"); });
    EXPECT_EQ(events.last(), QStringLiteral("now"));
}

TEST_F(ServiceWait, TheBusyPointerShowsAfterAMomentAndGoesWhenTheCallEndsHoweverItEnds)
{
    const struct {
        const char* name;
        FakeInjection reply;
        bool answered;
    } cases[] = {
        {"answer", FakeInjection{}, true},
        {"HTTP error", FakeInjection::HttpError(500), false},
        {"fault", FakeInjection::Fault(QStringLiteral("refused")), false},
    };
    // The clock is the test's: the call lasts the pointer's delay when the test says so.
    qint64 now = 0;
    BusyPointer::SetClock([&now] { return now; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gate = HoldNext(c.reply);
        Qt::CursorShape early = Qt::BlankCursor;
        Qt::CursorShape late = Qt::BlankCursor;
        DuringNextCall watch([&] {
            early = Pointer();
            now += BusyPointer::kDelayMs;
            // The wait's next turn: it has now lasted the delay.
            OpenAfterATurn(gate, [&] { late = Pointer(); });
        });
        const CustomDateTimePtr time = WebServices::OrderService()->GetServerUTCTime();
        ASSERT_TRUE(watch.RanDuringCall());
        EXPECT_EQ(time != nullptr, c.answered);
        EXPECT_EQ(early, Qt::ArrowCursor) << "a short wait keeps the pointer";
        EXPECT_EQ(late, Qt::WaitCursor) << "a long wait shows the busy pointer";
        // The pointer comes back once the event loop has control again (the handler has returned).
        vt::test::DeliverQueuedInput();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the pointer comes back";
    }
}

TEST_F(ServiceWait, TheBusyPointerCountsFromTheStartOfAWalkOfShortCalls)
{
    // A walk over folders: one short call after another, the event loop turning between them.
    // Each call "takes" less than the pointer's delay on the test's clock; the walk more.
    constexpr int kCallMs = BusyPointer::kDelayMs / 3 + 1;
    qint64 now = 0;
    BusyPointer::SetClock([&now] { return now; });
    QObject calls;
    QObject::connect(ServiceCalls::Instance(), &ServiceCalls::RunningChanged, &calls, [&now](bool running) {
        if (running)
            now += kCallMs;
    });
    QList<Qt::CursorShape> shapes;
    bool walked = false;
    QTimer::singleShot(0, &window, [&] {
        for (int i = 0; i < 5; ++i) {
            ASSERT_NE(WebServices::OrderService()->GetServerUTCTime(), nullptr);
            EventPump::RefusingInput();
            shapes << Pointer();
        }
        walked = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return walked; }, 60000)) << "the walk hung";
    ASSERT_EQ(shapes.size(), 5);
    EXPECT_EQ(shapes.first(), Qt::ArrowCursor) << "the walk's first call keeps the pointer";
    EXPECT_EQ(shapes.last(), Qt::WaitCursor) << "the whole walk lasted longer than the delay";
    vt::test::DeliverQueuedInput();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the pointer comes back after the walk";
}

TEST_F(ServiceWait, TheProgramsOwnCloseOfAWindowDuringAWaitClosesIt)
{
    // The close box is refused; a window the program closes during the wait (through its one
    // way to close a window) closes.
    QWidget other;
    other.setGeometry(450, 100, 200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const auto gate = HoldNext();
    DuringNextCall act([&] {
        vt::test::QueueClose(&window);
        EXPECT_TRUE(OwnClose::Close(&other));
        OpenAfterATurn(gate);
    });
    ASSERT_NE(WebServices::OrderService()->GetServerUTCTime(), nullptr) << "the call failed or hung";
    ASSERT_TRUE(act.RanDuringCall());
    vt::test::DeliverQueuedInput();
    EXPECT_FALSE(other.isVisible()) << "the program's own close was refused";
    EXPECT_TRUE(window.isVisible()) << "the close box closed the window";
}

TEST_F(ServiceWait, InputStaysRefusedForTheRestOfAWaitAfterANestedWaitTookIt)
{
    // Inside a call, a wait that takes input (the transfer window's run) turns once; the
    // outer call goes on and still refuses a click, in the same turn and later ones.
    const auto gate = HoldNext();
    DuringNextCall nested([&] {
        EventPump::TakingInput();
        // In the outer wait's turn that ran the nested one, and in a later turn.
        vt::test::QueueClick<QWindowSystemInterface::SynchronousDelivery>(&button);
        vt::test::QueueClick(&button);
        OpenAfterATurn(gate);
    });
    ASSERT_NE(WebServices::OrderService()->GetServerUTCTime(), nullptr) << "the call failed or hung";
    ASSERT_TRUE(nested.RanDuringCall());
    vt::test::DeliverQueuedInput();
    EXPECT_EQ(clicks, 0) << "the click after the nested wait reached the button";
}

TEST_F(ServiceWait, DeferredWorkWaitsForAModalDialogOpenedAfterTheWait)
{
    // A handler's call, during which a timer asks for work; after the call the handler opens a
    // modal dialog. The work begins neither in the wait nor in the dialog's loop, but once the
    // handler has returned.
    QStringList events;
    bool done = false;
    QTimer::singleShot(0, &window, [&] {
        const auto gate = HoldNext();
        DuringNextCall timer([&] {
            EventPump::OutsideWaits(&window, [&] { events << QStringLiteral("work"); });
            gate->Open();
        });
        events << QStringLiteral("call");
        WebServices::OrderService()->GetServerUTCTime();
        EXPECT_TRUE(timer.RanDuringCall());
        QDialog dialog(&window);
        dialog.setModal(true);
        // Posted after the end of the wait, so the dialog's loop has met the deferred work first.
        QTimer::singleShot(0, &dialog, [&] {
            events << QStringLiteral("dialog");
            dialog.accept();
        });
        dialog.exec();
        events << QStringLiteral("handler returns");
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done && events.contains(QStringLiteral("work")); }, 60000))
        << "the handler or its deferred work hung: " << events.join(' ').toStdString();
    EXPECT_EQ(events.join(' ').toStdString(), "call dialog handler returns work");
}

TEST_F(ServiceWait, TheCredentialStoresWaitRefusesInputAndShowsTheBusyPointer)
{
    // It stops the keyring for a moment: only the test session's own (scripts/test).
    if (!StoppedKeyring::Allowed())
        GTEST_SKIP() << "only in scripts/test's session, with its throw-away keyring";
    CredentialStoreKeychain store(5000);
    const QString service = QStringLiteral("vantorel-wait-test-%1").arg(QCoreApplication::applicationPid());
    if (!store.Write(service, "probe", "probe"))
        GTEST_SKIP() << "no credential store answers";

    // The store stops answering for a while, as when the system asks for the keyring's password.
    StoppedKeyring stopped;
    ASSERT_TRUE(stopped.Stopped());
    QTimer::singleShot(900, &window, [&stopped] { stopped.Resume(); });
    Qt::CursorShape during = Qt::BlankCursor;
    QTimer::singleShot(100, &window, [&] { vt::test::QueueClick(&button); });
    QTimer::singleShot(600, &window, [&] { during = Pointer(); });
    EXPECT_TRUE(store.Write(service, "probe", "second"));

    vt::test::DeliverQueuedInput();
    EXPECT_EQ(clicks, 0) << "the click made during the wait had no effect";
    EXPECT_EQ(during, Qt::WaitCursor) << "the busy pointer showed";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    store.Remove(service, "probe");
}

// Events delivered to the application, whatever their kind: one per turn at least.
class EventCount : public QObject {
  public:
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        ++count;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(ServiceWait, TheCredentialStoresWaitSleepsWhileDeferredWorkIsPending)
{
    if (!StoppedKeyring::Allowed())
        GTEST_SKIP() << "only in scripts/test's session, with its throw-away keyring";
    CredentialStoreKeychain store(60000);
    const QString service = QStringLiteral("vantorel-sleep-test-%1").arg(QCoreApplication::applicationPid());
    if (!store.Write(service, "probe", "probe"))
        GTEST_SKIP() << "no credential store answers";
    // Work a timer deferred past an earlier wait, not yet begun when the store is asked.
    bool workRan = false;
    {
        const EventPump::Waiting earlier;
        EventPump::OutsideWaits(&window, [&workRan] { workRan = true; });
    }
    ASSERT_FALSE(workRan);

    // The store stops answering for a number of turns of a test timer.
    StoppedKeyring stopped;
    ASSERT_TRUE(stopped.Stopped());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &window, [&] {
        if (++ticks == 30)
            stopped.Resume();
    });
    ticker.start(10);
    EventCount turns;
    qApp->installEventFilter(&turns);
    EXPECT_TRUE(store.Write(service, "probe", "second"));
    qApp->removeEventFilter(&turns);
    ticker.stop();

    // A wait that sleeps turns a few times per tick (its own slice, the ticker, the store's
    // answer); one that spins turns hundreds of times.
    EXPECT_GE(ticks, 30);
    EXPECT_LT(turns.count, 10 * ticks + 100)
        << "the wait spun: " << turns.count << " events in " << ticks << " ticks";
    EXPECT_FALSE(workRan) << "the deferred work began inside the store's wait";
    vt::test::DeliverQueuedInput();
    EXPECT_TRUE(workRan) << "the deferred work began after the wait";
    store.Remove(service, "probe");
}

} // namespace
