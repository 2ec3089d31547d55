#include "transfer/TransferFixture.h"

#include "support/SlowDisk.h"

#include <QTimer>

#include <algorithm>

using TransferModule::enumTransferStatus;
using TransferModule::enumTransferType;

namespace {

constexpr qint64 kMB = 1024 * 1024;
constexpr qint64 kHuge = 64 * kMB;

// The longest time between two ticks of a 10 ms timer in the event loop: how long the windows
// would stand still.
class LoopGap {
  public:
    LoopGap()
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Tick(); });
        mClock.start();
        mTimer.start(10);
    }
    qint64 Longest()
    {
        Tick();
        return mLongest;
    }

  private:
    void Tick()
    {
        const qint64 now = mClock.elapsed();
        mLongest = std::max(mLongest, now - mLast);
        mLast = now;
    }
    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mLast = 0;
    qint64 mLongest = 0;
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
// ends at once, the windows never stand still, the line is not read beyond what may wait for the
// disk, and once the disk is back the temporary file goes and the old file is as it was.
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
        // Cancel once the disk has held the line back for a moment.
        QElapsedTimer stalled;
        QTimer canceller;
        QObject::connect(&canceller, &QTimer::timeout, [&] {
            if (!disk.Stalling())
                return;
            if (!stalled.isValid())
                stalled.start();
            else if (c.cancel && stalled.elapsed() > 300)
                engine.Cancel(true);
        });
        canceller.start(10);
        LoopGap gap;
        engine.Transfer(run);
        const qint64 longest = gap.Longest();

        EXPECT_FALSE(disk.Resumed()) << c.name << ": the run waited for the disk";
        if (c.cancel) {
            EXPECT_EQ(run->Status(), enumTransferStatus::Canceled) << c.name;
            EXPECT_LE(MostBytesSeen(), ReplacingFile::kMaxQueued + kMB) << c.name;
        } else {
            EXPECT_EQ(run->Status(), enumTransferStatus::Failed) << c.name;
            EXPECT_EQ(run->ErrorMessage(), "Errorcode: 18") << c.name;
        }
        EXPECT_LE(longest, 50) << c.name << ": the windows stood still";
        disk.Resume();
        EXPECT_EQ(Read(Target()), "old bytes") << c.name;
        EXPECT_EQ(Entries(), QStringList({"image.tif"})) << c.name;
    }
}

// A flush that takes long (a disk that writes its cache out) holds up the item, not the windows.
TEST_F(TransferDiskTest, ASlowFlushKeepsTheWindowsGoing)
{
    SlowDisk disk({.flush = true});
    QTimer resume;
    QObject::connect(&resume, &QTimer::timeout, [&] {
        if (disk.Stalling())
            QTimer::singleShot(300, [&] { disk.Resume(); });
        else
            return;
        resume.stop();
    });
    resume.start(10);
    LoopGap gap;
    const TransferStatusPtr run = Download("small.tif");
    TransferCURL(&display).Transfer(run);
    EXPECT_LE(gap.Longest(), 50);
    EXPECT_TRUE(disk.Resumed());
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
