#include "transfer/TransferDisplayText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace TransferDisplayText;

TEST(TransferDisplayText, TotalsLineCountsItemsStartedInEveryLanguage)
{
    EXPECT_EQ(TotalsLine(QStringLiteral("Upload"), 2, 5, QStringLiteral(" of ")), "Upload 2 of 5");
    EXPECT_EQ(TotalsLine(QStringLiteral("Upload"), 2, 5, QStringLiteral(" von ")), "Upload 2 von 5");
    EXPECT_EQ(TotalsLine(QStringLiteral("Download"), 1, 3, QStringLiteral(" de ")), "Download 1 de 3");
    EXPECT_EQ(TotalsLine(QStringLiteral("Download"), 12345, 123456, QStringLiteral(" of ")),
              "Download 12345 of 123456")
        << "no digit grouping";
}

TEST(TransferDisplayText, BytesLine)
{
    const struct Case {
        const char* name;
        qint64 moved;
        qint64 size;
        double speed;
        const char* expected;
    } cases[] = {
        {"nothing yet", 0, 0, 0.0, "0 Bytes of 0 Bytes - 0 Bytes/s"},
        {"kilobytes", 2048, 1024 * 1024, 1536.0, "2 KB of 1.0 MB - 2 KB/s"},
        {"speed cut, not rounded", 1, 1000, 1023.9, "1 Bytes of 1000 Bytes - 1023 Bytes/s"},
        {"gigabytes", 1024LL * 1024 * 1024, 2LL * 1024 * 1024 * 1024, 10.0 * 1024 * 1024,
         "1.000 GB of 2.000 GB - 10.0 MB/s"},
        {"unknown length", 5000, 0, 100.0, "5 KB of 0 Bytes - 100 Bytes/s"},
        {"speed not a number", 1, 2, std::nan(""), "1 Bytes of 2 Bytes - 0 Bytes/s"},
        {"speed infinite", 1, 2, std::numeric_limits<double>::infinity(), "1 Bytes of 2 Bytes - 0 Bytes/s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BytesLine(c.moved, c.size, c.speed, QStringLiteral(" of ")), c.expected) << c.name;
}

TEST(TransferDisplayText, BarValues)
{
    const struct Case {
        const char* name;
        qint64 moved;
        qint64 total;
        int whole;   // the run's bar: ceiling
        int current; // the item's bar: whole percents reached
    } cases[] = {
        {"one byte of a thousand", 1, 1000, 1, 0},
        {"nothing moved", 0, 1000, 0, 0},
        {"half", 500, 1000, 50, 50},
        {"just under", 999, 1000, 100, 99},
        {"all", 1000, 1000, 100, 100},
        {"more than all (form framing, retries)", 1500, 1000, 100, 100},
        {"size zero", 10, 0, 0, 0},
        {"size unknown, nothing moved", 0, 0, 0, 0},
        {"negative size", 10, -1, 0, 0},
        {"huge", std::numeric_limits<qint64>::max() / 2, std::numeric_limits<qint64>::max(), 50, 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TotalPercent(c.moved, c.total), c.whole) << c.name;
        EXPECT_EQ(CurrentPercent(c.moved, c.total), c.current) << c.name;
    }
}
