#include "orders/NewJobOrder.h"

#include "orders/Order.h"
#include "support/LocalTimeZone.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

CustomDateTime Local(int y, int mo, int d, int h, int mi)
{
    return *CustomDateTime::FromFields(y, mo, d, h, mi, 0);
}

// The chosen local delivery reaches the service converted to UTC once and moved by the
// upload's minutes; read back for the list and the mail it is the chosen time plus those
// minutes again. Checked in zones on both sides of UTC and across the clock changes.
TEST(NewJobOrder, TheDeliverySentIsTheChosenTimeInUtcPlusTheUpload)
{
    const struct {
        const char* zone;
        CustomDateTime chosen;
        qint64 minutes;
        const char* stored; // UTC, at the order's creation
        const char* sent;   // UTC, at the release
    } cases[] = {
        {"UTC-2", Local(2026, 6, 12, 18, 30), 0, "20260612163000", "20260612163000"},         // UTC+2
        {"UTC+5", Local(2026, 6, 12, 9, 0), 10, "20260612140000", "20260612141000"},          // UTC-5
        {"UTC+5", Local(2026, 12, 31, 22, 0), 150, "20270101030000", "20270101053000"},       // new year
        {"Europe/Berlin", Local(2026, 3, 28, 10, 0), 30, "20260328090000", "20260328093000"}, // winter
        {"Europe/Berlin", Local(2026, 3, 30, 10, 0), 30, "20260330080000", "20260330083000"}, // summer
        // Chosen before the spring change, the upload ends after it.
        {"Europe/Berlin", Local(2026, 3, 29, 1, 30), 60, "20260329003000", "20260329013000"},
        // Chosen in summer time, sent moved into the winter time of the autumn change.
        {"Europe/Berlin", Local(2026, 10, 25, 0, 30), 45, "20261024223000", "20261024231500"},
        {"America/New_York", Local(2026, 3, 8, 1, 0), 120, "20260308060000", "20260308080000"},
    };
    for (const auto& c : cases) {
        const LocalTimeZone zone(c.zone);
        const std::string row = std::string(c.zone) + " " + c.chosen.ToDBDateTimeString().toStdString();
        const QString stored = NewJobOrder::StoredDelivery(c.chosen);
        EXPECT_EQ(stored, QLatin1String(c.stored)) << row;
        const CustomDateTime sent = NewJobOrder::ReleasedDelivery(stored, c.minutes);
        EXPECT_EQ(sent.ToDBDateTimeString(), QLatin1String(c.sent)) << row;

        // What the list and the mail show of the sent value: the chosen instant plus the upload.
        Order order;
        order.StrRequestedDeliver()->SetValue(sent.ToDBDateTimeString());
        EXPECT_EQ(order.RequestedDeliver().ToMSecsSinceEpoch(),
                  c.chosen.ToMSecsSinceEpoch() + c.minutes * 60 * 1000)
            << row;
    }
    EXPECT_FALSE(NewJobOrder::ReleasedDelivery(QString(), 5).IsSet());
    EXPECT_FALSE(NewJobOrder::ReleasedDelivery("2026", 5).IsSet());
}

// The upload's duration comes from two readings of one clock, so the zone cannot turn it
// into hours or into -1: ten minutes are ten minutes at UTC+2 and at UTC-5.
TEST(NewJobOrder, TheUploadIsMeasuredOnOneClockInEveryZone)
{
    const QDateTime start(QDate(2026, 3, 29), QTime(0, 55), QTimeZone::utc());
    for (const char* name : {"UTC-2", "UTC+5", "Europe/Berlin"}) {
        const LocalTimeZone zone(name);
        QDateTime clock = start;
        CustomDateTime::SetClock([&clock] { return clock; });
        const CustomDateTime begin = CustomDateTime::UtcNow();
        clock = start.addSecs(10 * 60 + 59);
        const CustomDateTime end = CustomDateTime::UtcNow();
        EXPECT_EQ(
            NewJobOrder::UploadMinutes(begin.UTCSecsSinceEpoch() * 1000, end.UTCSecsSinceEpoch() * 1000), 10)
            << name;
        CustomDateTime::SetClock({});
    }
    EXPECT_EQ(NewJobOrder::UploadMinutes(60000, 0), 0) << "a clock set back moves nothing";
    EXPECT_EQ(NewJobOrder::UploadMinutes(0, 59999), 0);
}

TEST(NewJobOrder, TheWizardsFieldsGoIntoTheOrderAsTyped)
{
    const struct {
        const char* count;
        const char* quantity;
    } counts[] = {{"12", "12"}, {"2abc", "2"}, {"1.5", "1"}, {"3 Bilder", "3"}, {"abc", "0"}};
    for (const auto& c : counts) {
        Order order;
        NewJobOrder::Input input;
        input.name = "  Herbst ";
        input.info = "Zeile 1\nZeile 2";
        input.quantity = QLatin1String(c.count);
        input.masking = true;
        input.vectorization = true;
        NewJobOrder::FillIn(order, input);
        EXPECT_EQ(order.Quantity()->Text(), QLatin1String(c.quantity)) << c.count;
        EXPECT_EQ(order.Name()->Text(), "  Herbst ");
        EXPECT_EQ(order.Info()->Text(), "Zeile 1\nZeile 2");
        EXPECT_EQ(order.StrMasking()->Text(), "t");
        EXPECT_EQ(order.StrVectorization()->Text(), "t");
        EXPECT_EQ(order.StrClipping()->Text(), "f");
    }
    const LocalTimeZone zone("UTC-2");
    Order order;
    NewJobOrder::Created(order, 4711, Local(2026, 6, 12, 18, 30));
    EXPECT_TRUE(order.IsPersistend());
    EXPECT_EQ(order.Number()->Text(), "4711");
    EXPECT_EQ(order.StrRequestedDeliver()->Text(), "20260612163000");
}

} // namespace
