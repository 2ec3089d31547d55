#include "common/ServiceCalls.h"
#include "services/wsOrderService.h"
#include "support/DuringNextCall.h"
#include "support/LocalClientFixture.h"
#include "support/QueuedInput.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// How the program waits for a service call: windows stay alive, the user's input waits.
class ServiceWait : public LocalClientFixture {
  protected:
    void SetUp() override
    {
        LocalClientFixture::SetUp();
        window.setGeometry(100, 100, 300, 120);
        field.setGeometry(10, 10, 200, 24);
        button.setGeometry(10, 50, 100, 24);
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
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        LocalClientFixture::TearDown();
    }
    void SlowNext(FakeInjection reply, int ms)
    {
        reply.delayMs = ms;
        reply.action = QStringLiteral("GetServerUTCTime");
        reply.times = 1;
        Service().Inject(reply);
    }
    static Qt::CursorShape Pointer()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    }

    QWidget window;
    QLineEdit field{&window};
    QPushButton button{QStringLiteral("Go"), &window};
    int clicks = 0;
    bool clickedDuringCall = false;
};

TEST_F(ServiceWait, KeysAndClicksMadeDuringACallArriveAfterItWhileTimersRunOn)
{
    SlowNext(FakeInjection::Delay(0), 600);
    bool timerDuringCall = false;
    QString textDuring = QStringLiteral("(not read)");
    int clicksDuring = -1;
    DuringNextCall user([&] {
        vt::test::QueueKey(&field, Qt::Key_A, QStringLiteral("a"));
        vt::test::QueueClick(&button);
        QTimer::singleShot(250, &window, [&] {
            timerDuringCall = ServiceCalls::Any();
            textDuring = field.text();
            clicksDuring = clicks;
        });
    });
    const CustomDateTimePtr time = WebServices::OrderService()->GetServerUTCTime();
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(user.RanDuringCall());
    EXPECT_TRUE(timerDuringCall) << "timers fire while the call waits";
    EXPECT_EQ(textDuring, QString()) << "the key waits for the call";
    EXPECT_EQ(clicksDuring, 0) << "the click waits for the call";

    vt::test::DeliverQueuedInput();
    EXPECT_EQ(field.text(), QStringLiteral("a"));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(clickedDuringCall);
}

TEST_F(ServiceWait, TheBusyPointerShowsAfterAMomentAndGoesWhenTheCallEndsHoweverItEnds)
{
    const struct {
        const char* name;
        FakeInjection reply;
        bool answered;
    } cases[] = {
        {"answer", FakeInjection::Delay(0), true},
        {"HTTP error", FakeInjection::HttpError(500), false},
        {"fault", FakeInjection::Fault(QStringLiteral("refused")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlowNext(c.reply, 900);
        Qt::CursorShape early = Qt::BlankCursor;
        Qt::CursorShape late = Qt::BlankCursor;
        DuringNextCall watch([&] {
            QTimer::singleShot(100, &window, [&] { early = Pointer(); });
            QTimer::singleShot(600, &window, [&] { late = Pointer(); });
        });
        const CustomDateTimePtr time = WebServices::OrderService()->GetServerUTCTime();
        EXPECT_EQ(time != nullptr, c.answered);
        EXPECT_EQ(early, Qt::ArrowCursor) << "a short wait keeps the pointer";
        EXPECT_EQ(late, Qt::WaitCursor) << "a long wait shows the busy pointer";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the pointer comes back";
    }
}

} // namespace
