#include "ui/common/ProgramApplication.h"
#include "platform/FileThreads.h"

#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

// Qt delivers events on other threads through the application object too: the record's first
// database connection, made on a file thread, moves the driver it loads to the GUI thread with
// an event delivered there. What the application keeps of its deliveries (whether the user's
// input is behind what runs) is the GUI thread's own: a file thread's delivery, held while the
// user's click is delivered and after it has ended, changes nothing of it and never leaves
// behind an event that is gone.
namespace {

constexpr int kHeldDeliveryHangMs = 30000;

// What the file thread and the test share: the thread is inside its delivery until let go.
struct HeldDelivery {
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool letGo = false;

    bool WaitInside()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kHeldDeliveryHangMs),
                                [this] { return inside; });
    }
    void LetGo()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
        changed.notify_all();
    }
};

// Lives on the file thread; its event is held there until the test lets it go.
class HeldReceiver : public QObject {
  public:
    explicit HeldReceiver(std::shared_ptr<HeldDelivery> held) : mHeld(std::move(held)) {}

  protected:
    bool event(QEvent* event) override
    {
        std::unique_lock<std::mutex> lock(mHeld->mutex);
        mHeld->inside = true;
        mHeld->changed.notify_all();
        mHeld->changed.wait_for(lock, std::chrono::milliseconds(kHeldDeliveryHangMs),
                                [this] { return mHeld->letGo; });
        return QObject::event(event);
    }

  private:
    std::shared_ptr<HeldDelivery> mHeld;
};

struct OtherThreadCase {
    const char* name;
    QEvent::Type type;
};

TEST(ProgramApplication, ADeliveryOnAFileThreadLeavesTheUsersInputAsItIs)
{
    const OtherThreadCase cases[] = {
        // what the database driver's first load sends on the thread that loads it
        {"driver moved to the GUI thread", QEvent::ThreadChange},
        // an event of the program's own, delivered on that thread
        {"the file thread's own event", QEvent::User},
    };
    for (const OtherThreadCase& c : cases) {
        QPushButton button(QStringLiteral("Senden"));
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button)) << c.name;
        auto held = std::make_shared<HeldDelivery>();
        bool started = false;
        bool insideAtThePress = false;
        bool usersAtThePress = false;
        // The user's click, and the file thread's delivery begun while it is delivered.
        QObject::connect(&button, &QPushButton::pressed, [&] {
            const QEvent::Type type = c.type;
            started = FileThreads::Start([held, type] {
                HeldReceiver receiver(held);
                // On the heap, gone once delivered: nothing may read it afterwards.
                auto* event = new QEvent(type);
                QCoreApplication::sendEvent(&receiver, event);
                delete event;
            });
            insideAtThePress = started && held->WaitInside();
            usersAtThePress = ProgramApplication::UserInputBeingDelivered();
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        ASSERT_TRUE(started) << c.name << ": no file thread";
        ASSERT_TRUE(insideAtThePress) << c.name << ": the file thread's delivery never began (hung)";
        EXPECT_TRUE(usersAtThePress) << c.name << ": the user's click counts as the program's";
        // The click has ended, the file thread's delivery has not: nothing is delivered here.
        EXPECT_TRUE(ProgramApplication::UserInputBeingDelivered()) << c.name;
        held->LetGo();
        ASSERT_TRUE(FileThreads::FinishPendingWork(kHeldDeliveryHangMs))
            << c.name << ": the file thread hung";
        // A click after it is the user's again, and timers the program's own.
        bool usersNext = false;
        QObject::disconnect(&button, &QPushButton::pressed, nullptr, nullptr);
        QObject::connect(&button, &QPushButton::pressed,
                         [&] { usersNext = ProgramApplication::UserInputBeingDelivered(); });
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_TRUE(usersNext) << c.name;
        bool fired = false;
        bool usersInATimer = true;
        QTimer::singleShot(0, &button, [&] {
            usersInATimer = ProgramApplication::UserInputBeingDelivered();
            fired = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, kHeldDeliveryHangMs))
            << c.name << ": the timer hung";
        EXPECT_FALSE(usersInATimer) << c.name;
    }
}

} // namespace
