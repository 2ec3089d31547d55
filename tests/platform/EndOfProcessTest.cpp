#include "platform/ReplacingFile.h"
#include "platform/TemporaryFileList.h"
#include "platform/TerminationSignals.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// SIGTERM, SIGINT and SIGHUP become a call in the event loop, one per signal, with its number;
// after Uninstall the default handling is back.
TEST(TerminationSignals, EachRequestToEndBecomesACallInTheEventLoop)
{
    QObject owner;
    QList<int> received;
    TerminationSignals::Install(&owner, [&](int signal) { received << signal; });
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ASSERT_EQ(::raise(signal), 0);
    EXPECT_TRUE(received.isEmpty()) << "nothing runs inside the signal handler";
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 3; }, 10000)) << "the calls hung";
    EXPECT_EQ(received, QList<int>({SIGTERM, SIGINT, SIGHUP}));
    TerminationSignals::Uninstall();
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A download's part file is on the list while it exists, and RemoveAll takes it away: what
// the end of a process without its windows' clean-up (a display that went away) relies on.
TEST(TemporaryFileList, APartFileIsListedWhileItExistsAndRemoveAllTakesItAway)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("big.tif");
    const auto hidden = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(file.OpenDone(10000)) << "the creation hung";
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(file.Write("abc", 3));
        const QString part = file.TemporaryPath();
        ASSERT_TRUE(QFile::exists(part));
        TemporaryFileList::RemoveAll();
        EXPECT_FALSE(QFile::exists(part));
        file.Discard();
    }
    EXPECT_TRUE(ReplacingFile::FinishPendingWork(10000));
    EXPECT_EQ(hidden(), QStringList());

    // A committed file is off the list: RemoveAll leaves it.
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(file.OpenDone(10000));
        ASSERT_TRUE(file.Write("abc", 3));
        file.StartCommit();
        ASSERT_TRUE(file.CommitDone(10000)) << "the commit hung";
        ASSERT_TRUE(file.Committed());
    }
    EXPECT_TRUE(ReplacingFile::FinishPendingWork(10000));
    TemporaryFileList::RemoveAll();
    EXPECT_EQ(hidden(), QStringList({"big.tif"}));
}

} // namespace
