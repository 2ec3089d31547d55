#include "transfer/TransferFixture.h"

#include "fakeservice/FakeFileContents.h"
#include "support/SlowDisk.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using TransferModule::enumTransferStatus;
using TransferModule::enumTransferType;

namespace {

constexpr qint64 kMB = 1024 * 1024;
constexpr qint64 kHuge = 64 * kMB;

// Counts the turns of the event loop (a 10 ms timer's ticks) while the disk stalls (and, when
// given, `counting` holds), and does what the test asks at a given turn: the windows go on
// exactly when the count grows.
class StallTicks {
  public:
    explicit StallTicks(const SlowDisk& disk, std::function<bool()> counting = {})
        : mDisk(disk), mCounting(std::move(counting))
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            if (!mDisk.Stalling() || (mCounting && !mCounting()))
                return;
            ++mCount;
            for (auto& [at, action] : mActions)
                if (mCount == at)
                    action();
        });
        mTimer.start(10);
    }
    // Runs action at the tick-th turn during the stall.
    void At(int tick, std::function<void()> action) { mActions.emplace_back(tick, std::move(action)); }
    int Count() const { return mCount; }

  private:
    const SlowDisk& mDisk;
    std::function<bool()> mCounting;
    QTimer mTimer;
    int mCount = 0;
    std::vector<std::pair<int, std::function<void()>>> mActions;
};

// Counts every time the event loop wakes (a turn, whether or not it found anything to do) while
// `counting` holds. A wait that sleeps until the file's thread or a timer wakes it turns a few
// times per tick of a timer; one that spins turns thousands of times.
class LoopTurns {
  public:
    explicit LoopTurns(std::function<bool()> counting) : mCounting(std::move(counting))
    {
        mConnection =
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [this] {
                if (mCounting())
                    ++mCount;
            });
    }
    ~LoopTurns() { QObject::disconnect(mConnection); }
    LoopTurns(const LoopTurns&) = delete;
    LoopTurns& operator=(const LoopTurns&) = delete;
    int Count() const { return mCount; }

  private:
    std::function<bool()> mCounting;
    QMetaObject::Connection mConnection;
    int mCount = 0;
};

// Knows where the engine is: inside the write callback, and how many bytes it has handed to the
// file.
class WatchedEngine : public TransferCURL {
  public:
    using TransferCURL::TransferCURL;
    qint64 Event_Write(const char* data, qint64 length) override
    {
        inWrite = true;
        const qint64 n = TransferCURL::Event_Write(data, length);
        inWrite = false;
        handed += n;
        return n;
    }
    bool inWrite = false;
    qint64 handed = 0;
};

// Downloads while the disk under the target is slow or refuses: the transfer window's loop never
// waits for it.
class TransferDiskTest : public TransferFixture {
  protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        local->WithData([this](FakeData& d) {
            ASSERT_TRUE(d.AddFile(kCustomer, Server("huge.tif"), kHuge));
            ASSERT_TRUE(d.AddFile(kCustomer, Server("small.tif"), 2 * kMB + 5));
        });
        Write(Target(), "old bytes");
    }

    QString Server(const QString& name) const { return folder + "\\" + name; }
    QString Target() const { return LocalPath("image.tif"); }

    TransferStatusPtr Download(const QString& serverName)
    {
        return MakeRun(enumTransferType::Download, {DownloadEntry(Server(serverName), Target())});
    }

    qint64 MostBytesSeen() const
    {
        qint64 most = 0;
        for (const SeenUpdate& u : display.updates)
            most = std::max(most, u.currentTransferByte);
        return most;
    }
};

// Cancel, and a download the service cuts, while the disk stalls (a frozen file system): the run
// ends while the disk is still stalled, no disk call runs on the GUI thread, the event loop
// keeps turning, the line is not read beyond what may wait for the disk, and once the disk is
// back the temporary file goes and the old file is as it was.
TEST_F(TransferDiskTest, CancelAndFailureNeverWaitForTheDisk)
{
    const struct {
        const char* name;
        bool cancel;
        SlowDisk::Stalls stalls;
    } cases[] = {{"cancel while a write stalls", true, {.write = true, .unlink = true}},
                 {"cut by the service while the removal stalls", false, {.unlink = true}}};
    for (const auto& c : cases) {
        display.updates.clear();
        Service().ClearInjections();
        if (!c.cancel) {
            FakeInjection cut;
            cut.page = "FileDownload.aspx";
            cut.cutAfter = 8 * kMB;
            Service().Inject(cut);
        }
        SlowDisk disk(c.stalls);
        const TransferStatusPtr run = Download("huge.tif");
        TransferCURL engine(&display);
        StallTicks ticks(disk);
        // Cancel once the loop has turned a few times while the disk held the line back.
        if (c.cancel)
            ticks.At(3, [&] { engine.Cancel(true); });
        engine.Transfer(run);

        EXPECT_FALSE(disk.Resumed()) << c.name
                                     << ": the run waited for the disk (hung until its safety limit)";
        EXPECT_FALSE(disk.CalledOnThisThread()) << c.name << ": a disk call ran on the GUI thread";
        if (c.cancel) {
            EXPECT_GE(ticks.Count(), 3) << c.name << ": the event loop stood still during the stall";
            EXPECT_EQ(run->Status(), enumTransferStatus::Canceled) << c.name;
            EXPECT_LE(MostBytesSeen(), ReplacingFile::kMaxQueued + kMB) << c.name;
        } else {
            EXPECT_EQ(run->Status(), enumTransferStatus::Failed) << c.name;
            EXPECT_EQ(run->ErrorMessage(), "Errorcode: 18") << c.name;
        }
        disk.Resume();
        EXPECT_EQ(Read(Target()), "old bytes") << c.name;
        EXPECT_EQ(Entries(), QStringList({"image.tif"})) << c.name;
    }
}

// The wait for room in the full queue (32 MB behind a stalled disk) ends with Cancel: the run
// ends while the disk still stalls, and the old file stays.
TEST_F(TransferDiskTest, CancelEndsTheWaitForRoom)
{
    // Knows when the engine is inside the write callback with a full queue behind it: every
    // byte handed over before still waits for the stalled disk.
    class Engine : public TransferCURL {
      public:
        using TransferCURL::TransferCURL;
        qint64 Event_Write(const char* data, qint64 length) override
        {
            inWrite = true;
            const qint64 n = TransferCURL::Event_Write(data, length);
            inWrite = false;
            handed += n;
            return n;
        }
        bool inWrite = false;
        qint64 handed = 0;
    };
    SlowDisk disk({.write = true, .unlink = true});
    const TransferStatusPtr run = Download("huge.tif");
    Engine engine(&display);
    bool cancelledInTheWait = false;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (engine.inWrite && engine.handed >= ReplacingFile::kMaxQueued && disk.Stalling() &&
            !engine.Cancel()) {
            cancelledInTheWait = true;
            engine.Cancel(true);
        }
    });
    canceller.start(10);
    engine.Transfer(run);

    EXPECT_TRUE(cancelledInTheWait) << "the queue never filled: the wait for room was not reached";
    EXPECT_FALSE(disk.Resumed()) << "the wait for room hung until the disk's safety limit";
    EXPECT_EQ(run->Status(), enumTransferStatus::Canceled);
    EXPECT_FALSE(disk.CalledOnThisThread());
    disk.Resume();
    EXPECT_EQ(Read(Target()), "old bytes");
    EXPECT_EQ(Entries(), QStringList({"image.tif"}));
}

// A download whose last byte has arrived while the disk is behind (its last writes or only its
// flush and rename wait): Cancel comes too late and the item completes once the disk is back;
// Leave (a window that closes, a program that ends) ends the run while the disk still stalls,
// also when it comes as the last byte shows, and the writing thread finishes the file on its
// own: the old file stays until the rename, then the target is the whole new file.
TEST_F(TransferDiskTest, AWholeDownloadIgnoresCancelAndIsFinishedWhenLeft)
{
    enum class Step { Cancel, Leave, LeaveAsTheLastByteShows };
    const struct {
        const char* name;
        SlowDisk::Stalls stalls;
        Step step;
        enumTransferStatus status;
    } cases[] = {
        {"cancel during the flush", {.flush = true}, Step::Cancel, enumTransferStatus::Completed},
        {"leave during the flush", {.flush = true}, Step::Leave, enumTransferStatus::Canceled},
        {"cancel while the last writes stall", {.write = true}, Step::Cancel, enumTransferStatus::Completed},
        {"leave while the last writes stall", {.write = true}, Step::Leave, enumTransferStatus::Canceled},
        {"leave as the last byte shows",
         {.write = true},
         Step::LeaveAsTheLastByteShows,
         enumTransferStatus::Canceled}};
    constexpr qint64 kSize = 2 * kMB + 5;
    for (const auto& c : cases) {
        Write(Target(), "old bytes");
        display.updates.clear();
        SlowDisk disk(c.stalls);
        const TransferStatusPtr run = Download("small.tif");
        TransferCURL engine(&display);
        bool everyByteShown = false;
        display.hook = [&](const Pair& pair) {
            const TransferStatusPtr status = pair.Status();
            if (everyByteShown || !status || status->CurrentTransferByte() != kSize)
                return;
            everyByteShown = true;
            if (c.step == Step::LeaveAsTheLastByteShows)
                engine.Leave();
        };
        StallTicks ticks(disk, [&] { return everyByteShown; });
        ticks.At(3, [&] {
            if (c.step == Step::Leave)
                engine.Leave();
            else if (c.step == Step::Cancel)
                engine.Cancel(true);
        });
        ticks.At(6, [&] { disk.Resume(); }); // reached only while the run still waits
        engine.Transfer(run);
        display.hook = {};

        EXPECT_TRUE(everyByteShown) << c.name;
        EXPECT_FALSE(disk.SafetyLimitReached()) << c.name << ": the run hung on the stalled disk";
        EXPECT_FALSE(disk.CalledOnThisThread()) << c.name;
        EXPECT_EQ(run->Status(), c.status) << c.name;
        const bool left = c.step != Step::Cancel;
        EXPECT_EQ(disk.Resumed(), !left) << c.name << ": the run did not end while the disk stalled";
        if (left) {
            EXPECT_EQ(Read(Target()), "old bytes") << c.name << ": the target changed before the rename";
        }
        disk.Resume();
        EXPECT_TRUE(ReplacingFile::FinishPendingWork(60000)) << c.name << ": the writing thread hung";
        EXPECT_TRUE(Read(Target()) == FakeFileContents::Pattern(0, kSize))
            << c.name << ": the whole new file";
        EXPECT_EQ(Entries(), QStringList({"image.tif"})) << c.name;
    }
}

// The run's waits for the disk (the temporary file's creation, room in the full queue, the last
// writes of a whole download) sleep until the writing thread or a timer wakes them: counted
// against a 10 ms timer's ticks during the stall, the event loop turns about once per tick.
TEST_F(TransferDiskTest, TheWaitsForTheDiskSleepUntilTheyAreWoken)
{
    enum class Wait { Creation, Room, LastWrites };
    const struct {
        const char* name;
        Wait wait;
        SlowDisk::Stalls stalls;
        const char* serverName;
        enumTransferStatus status;
    } cases[] = {
        {"the creation", Wait::Creation, {.create = true}, "small.tif", enumTransferStatus::Canceled},
        {"room in the full queue", Wait::Room, {.write = true}, "huge.tif", enumTransferStatus::Canceled},
        {"the last writes", Wait::LastWrites, {.write = true}, "small.tif", enumTransferStatus::Completed}};
    constexpr int kTicks = 50;
    for (const auto& c : cases) {
        display.updates.clear();
        SlowDisk disk(c.stalls);
        const TransferStatusPtr run = Download(c.serverName);
        WatchedEngine engine(&display);
        // Counting begins where the run waits for nothing but the disk.
        const auto inTheWait = [&] {
            switch (c.wait) {
            case Wait::Creation:
                return disk.Stalling();
            case Wait::Room:
                return disk.Stalling() && engine.inWrite && engine.handed >= ReplacingFile::kMaxQueued;
            case Wait::LastWrites:
                return disk.Stalling() && engine.handed == 2 * kMB + 5;
            }
            return false;
        };
        StallTicks ticks(disk, inTheWait);
        ticks.At(kTicks, [&] {
            if (c.wait == Wait::LastWrites)
                disk.Resume();
            else
                engine.Cancel(true);
        });
        int turns = 0;
        {
            const LoopTurns counted(inTheWait);
            engine.Transfer(run);
            turns = counted.Count();
        }

        EXPECT_FALSE(disk.SafetyLimitReached()) << c.name << ": the wait was never reached or hung";
        EXPECT_GE(ticks.Count(), kTicks) << c.name;
        EXPECT_EQ(run->Status(), c.status) << c.name;
        // Sleeping, it turns about once per tick; spinning, dozens of times or more.
        EXPECT_LT(turns, 5 * ticks.Count() + 50)
            << c.name << ": the wait spun: " << turns << " turns in " << ticks.Count() << " ticks";
        disk.Resume();
        EXPECT_TRUE(ReplacingFile::FinishPendingWork(60000)) << c.name << ": the writing thread hung";
    }
}

// An upload whose source stalls (a network share or USB stick that stopped answering), while
// it is opened and sized or while it is read: Cancel ends the run while the source still stalls,
// the event loop keeps turning, and no call to that disk runs on the GUI thread.
TEST_F(TransferDiskTest, CancelEndsAnUploadFromAStalledSource)
{
    const QString source = MakeFile("source.tif", 2 * kMB + 5);
    const struct {
        const char* name;
        SlowDisk::Stalls stalls;
    } cases[] = {{"the opening stalls", {.open = true}}, {"a read stalls", {.read = true}}};
    for (const auto& c : cases) {
        Service().ClearLog();
        SlowDisk disk(c.stalls);
        const TransferStatusPtr run = MakeRun(enumTransferType::Upload, {UploadEntry(source)});
        TransferCURL engine(&display);
        StallTicks ticks(disk);
        ticks.At(3, [&] { engine.Cancel(true); });
        engine.Transfer(run);

        EXPECT_FALSE(disk.Resumed()) << c.name
                                     << ": the run waited for the disk (hung until its safety limit)";
        EXPECT_GE(ticks.Count(), 3) << c.name << ": the event loop stood still during the stall";
        EXPECT_FALSE(disk.CalledOnThisThread()) << c.name << ": a disk call ran on the GUI thread";
        EXPECT_EQ(run->Status(), enumTransferStatus::Canceled) << c.name;
        disk.Resume();
        EXPECT_TRUE(ReplacingFile::FinishPendingWork(60000)) << c.name << ": the reading thread hung";
    }
    // Not a byte of it arrived as a file.
    EXPECT_EQ(Stored(Server("source.tif")), "(none)");
}

// A flush that takes long (a disk that writes its cache out) holds up the item, not the windows.
TEST_F(TransferDiskTest, ASlowFlushKeepsTheWindowsGoing)
{
    SlowDisk disk({.flush = true});
    StallTicks ticks(disk);
    ticks.At(5, [&] { disk.Resume(); });
    const TransferStatusPtr run = Download("small.tif");
    TransferCURL(&display).Transfer(run);
    EXPECT_FALSE(disk.SafetyLimitReached()) << "the event loop stood still during the flush";
    EXPECT_GE(ticks.Count(), 5);
    EXPECT_FALSE(disk.CalledOnThisThread());
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    EXPECT_EQ(Read(Target()).size(), 2 * kMB + 5);
    EXPECT_EQ(Entries(), QStringList({"image.tif"}));
}

// What the disk refuses decides the item's text: a file that cannot be made is said so before
// anything is asked of the service; a write or flush refused after the line has delivered every
// byte is a write error, like one refused on the way.
TEST_F(TransferDiskTest, TheDisksRefusalNamesWhatFailed)
{
    const struct {
        const char* name;
        std::function<void(SlowDisk&)> refuse;
        const char* message;
        int requests;
    } cases[] = {
        {"creation refused", [](SlowDisk& d) { d.refuseCreate = true; }, "The file could not be created.", 0},
        {"last write refused", [](SlowDisk& d) { d.refuseWritesAfter = kMB; }, "Errorcode: 23", 1},
        {"flush refused", [](SlowDisk& d) { d.refuseFlush = true; }, "Errorcode: 23", 1},
    };
    for (const auto& c : cases) {
        Service().ClearLog();
        display.updates.clear();
        SlowDisk disk({.write = true});
        c.refuse(disk);
        // The disk takes the bytes only once the line has delivered all of them.
        display.hook = [&](const Pair& pair) {
            const TransferStatusPtr status = pair.Status();
            if (status && status->CurrentTransferByte() == 2 * kMB + 5)
                disk.Resume();
        };
        const TransferStatusPtr run = Download("small.tif");
        TransferCURL(&display).Transfer(run);
        display.hook = {};
        EXPECT_EQ(run->Status(), enumTransferStatus::Failed) << c.name;
        EXPECT_EQ(run->ErrorMessage(), c.message) << c.name;
        EXPECT_EQ(Requests("/FileDownload.aspx"), c.requests) << c.name;
        EXPECT_EQ(Read(Target()), "old bytes") << c.name;
        EXPECT_EQ(Entries(), QStringList({"image.tif"})) << c.name;
    }
}

} // namespace
