/*
 * Pins down what an Order reports about its own progress: the status word, the texts for the
 * customer and for production, the progress percentage and the sums over its operation records.
 * Several tests are tables whose rows set a few fields on a fresh order and compare the text it
 * gives back, with the row's label printed on failure. The base customer is shared state that the
 * order looks at when it is asked, so it must be set before the question and set again where an
 * earlier row changed it. The record sums feed the percentage, so the tests of records, huge
 * quantities and time zones guard the figures behind the progress table.
 */
#include "OrderFixtures.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orderstest;
using F = OrderField;

namespace {

// One row of the status word table. The values are applied in list order to a fresh order, and
// inHouse chooses the base customer that is in force while the status is read.
struct StatusCase {
    const char* what;
    bool inHouse;
    std::vector<std::pair<OrderField, QString>> values;
    const char* expected;
};

// Goes through Field() and SetValue() on top of the defaults of MakeOrder(), so a row with an
// empty text really sets that text. That is a different input from leaving the field out, and the
// tables check both.
OrderPtr MakeOrderFrom(const std::vector<std::pair<OrderField, QString>>& values)
{
    auto order = MakeOrder();
    for (const auto& [field, text] : values)
        order->Field(field)->SetValue(text);
    return order;
}

// gtest builds a new fixture object for each test, so services is constructed before the test body
// and destroyed after it.
class OrderStatusTest : public ::testing::Test {
  protected:
    FakeServices services;
};

// The rows fix a ranking: StornoByID beats ProductionFinishByID, which beats ApprovedByID, then
// PartialDeliverByID, then ProductionReleaseByID, then CreatedByID, and "n/a" is left when none is
// set. A row with two stages proves one step of that ranking, so a new stage needs a row against
// its neighbours.
TEST_F(OrderStatusTest, StatusWordTakesTheMostAdvancedSetStage)
{
    // Approved plus SellerCheckedByID is the one pair listed for both customers: it gives "READY"
    // for the default one and "PROOFED" in-house. An empty text counts as not set, so created with
    // an empty releaser stays "NEW" instead of moving on to "INPROCESS".
    const std::vector<StatusCase> cases = {
        {"fresh order", false, {}, "n/a"},
        {"created", false, {{F::CreatedByID, kUserA}}, "NEW"},
        {"empty creator text is not set", false, {{F::CreatedByID, ""}}, "n/a"},
        {"released", false, {{F::CreatedByID, kUserA}, {F::ProductionReleaseByID, kUserA}}, "INPROCESS"},
        {"empty releaser stays NEW",
         false,
         {{F::CreatedByID, kUserA}, {F::ProductionReleaseByID, ""}},
         "NEW"},
        {"partial", false, {{F::ProductionReleaseByID, kUserA}, {F::PartialDeliverByID, kUserB}}, "PARTIAL"},
        {"approved beats partial",
         false,
         {{F::PartialDeliverByID, kUserB}, {F::ApprovedByID, kUserB}},
         "READY"},
        {"proofed needs the in-house seller",
         false,
         {{F::ApprovedByID, kUserB}, {F::SellerCheckedByID, kUserA}},
         "READY"},
        {"proofed for in-house",
         true,
         {{F::ApprovedByID, kUserB}, {F::SellerCheckedByID, kUserA}},
         "PROOFED"},
        {"in-house, not checked", true, {{F::ApprovedByID, kUserB}}, "READY"},
        {"in-house, empty checker", true, {{F::ApprovedByID, kUserB}, {F::SellerCheckedByID, ""}}, "READY"},
        {"finished", false, {{F::ApprovedByID, kUserB}, {F::ProductionFinishByID, kUserA}}, "FINISH"},
        {"storno beats finish",
         false,
         {{F::ProductionFinishByID, kUserA}, {F::StornoByID, kUserA}},
         "STORNO"},
        {"empty GUID in capitals is not set",
         false,
         {{F::CreatedByID, kUserA}, {F::StornoByID, kEmptyGuid.toUpper()}},
         "NEW"},
    };
    for (const StatusCase& c : cases) {
        // Must come before Status(), since the customer decides between "READY" and "PROOFED". It
        // is set in each row, so an in-house row does not leak into the next one.
        UseBaseCustomer(c.inHouse ? InHouse() : CustomerSetup{});
        EXPECT_EQ(MakeOrderFrom(c.values)->Status(), QString::fromLatin1(c.expected)) << c.what;
    }
}

// Shared by two tests. ProductionStatusTexts compares customerView alone and leaves detailedView
// null, so code that reads detailedView belongs to StatusTextsOfBothViews.
struct TextCase {
    const char* what;
    std::vector<std::pair<OrderField, QString>> values;
    const char* customerView;
    const char* detailedView; // with the progress text where the row shows it
};

// Each row is read three times: the customer text and the detailed text under the default
// customer, then the customer text again in-house, where it must equal the detailed one.
TEST_F(OrderStatusTest, StatusTextsOfBothViews)
{
    // The download rows show how editing is judged. With clipping ordered ("t") and nothing
    // started the detail is "start editing"; a start makes it "editing..."; start and end make it
    // "check". Ordered clipping that has not ended still gives "editing..." when only masking was
    // started, and "T" counts like "t". Masking that was started but not ordered does not hold the
    // order open, so that row is already at "check".
    const std::vector<TextCase> cases = {
        {"nothing set", {}, "-", "-"},
        {"empty creator text", {{F::CreatedByID, ""}}, "-", "-"},
        {"created", {{F::CreatedByID, kUserA}}, "new", "new"},
        {"finished with everything",
         {{F::CreatedByID, kUserA},
          {F::ApprovedByID, kUserA},
          {F::DeliverByID, kUserA},
          {F::ProductionFinishByID, kUserA}},
         "log out",
         "log out"},
        {"approved", {{F::CreatedByID, kUserA}, {F::ApprovedByID, kUserA}}, "complete", "complete"},
        {"partial",
         {{F::CreatedByID, kUserA}, {F::PartialDeliverByID, kUserA}},
         "part. complete",
         "part. complete"},
        {"sighted",
         {{F::CreatedByID, kUserA}, {F::ProductionReleaseByID, kUserA}, {F::SightedByID, kUserA}},
         "in process",
         "ordered"},
        {"delivered",
         {{F::CreatedByID, kUserA}, {F::ProductionReleaseByID, kUserA}, {F::DeliverByID, kUserA}},
         "ordered",
         "quality check"},
        {"checked", {{F::CreatedByID, kUserA}, {F::CheckedByID, kUserA}}, "new", "in upload"},
        {"download started",
         {{F::CreatedByID, kUserA}, {F::ProductionReleaseByID, kUserA}, {F::DownloadStartByID, kUserA}},
         "ordered",
         "in download"},
        {"downloaded, ordered but not started",
         {{F::ProductionReleaseByID, kUserA}, {F::DownloadEndByID, kUserA}, {F::StrClipping, "t"}},
         "ordered",
         "start editing"},
        {"clipping running",
         {{F::ProductionReleaseByID, kUserA},
          {F::DownloadEndByID, kUserA},
          {F::StrClipping, "t"},
          {F::ClippingStartByID, kUserB}},
         "ordered",
         "editing..."},
        {"clipping ended",
         {{F::ProductionReleaseByID, kUserA},
          {F::DownloadEndByID, kUserA},
          {F::StrClipping, "t"},
          {F::ClippingStartByID, kUserB},
          {F::ClippingEndByID, kUserB}},
         "ordered",
         "check"},
        {"clipping open though only masking started",
         {{F::ProductionReleaseByID, kUserA},
          {F::DownloadEndByID, kUserA},
          {F::StrClipping, "T"},
          {F::MaskingStartByID, kUserB}},
         "ordered",
         "editing..."},
        {"unordered operation left open",
         {{F::ProductionReleaseByID, kUserA}, {F::DownloadEndByID, kUserA}, {F::MaskingStartByID, kUserB}},
         "ordered",
         "check"},
    };
    for (const TextCase& c : cases) {
        // Puts back the default customer, because the previous row ended in-house. Without it the
        // row "sighted" would give "ordered" where the customer view expects "in process".
        UseBaseCustomer();
        const OrderPtr order = MakeOrderFrom(c.values);
        EXPECT_EQ(order->CustomerStatus(), QString::fromUtf8(c.customerView)) << c.what;
        EXPECT_EQ(order->DetailedCustomerStatus(), QString::fromUtf8(c.detailedView)) << c.what;
        // The order is kept and only the customer changes, so this also proves that the text is
        // worked out at the call and not stored when the fields are set.
        UseBaseCustomer(InHouse());
        EXPECT_EQ(order->CustomerStatus(), QString::fromUtf8(c.detailedView)) << c.what << " (in-house)";
    }
}

TEST_F(OrderStatusTest, StatusTextsFollowTheCustomersLanguage)
{
    // The four orders are made once, before any language is chosen. The same objects must then
    // answer in each language of the loop, which fails if a text is fixed when the order is built.
    const OrderPtr created = MakeOrder({{F::CreatedByID, kUserA}});
    const OrderPtr finished = MakeOrder({{F::CreatedByID, kUserA}, {F::ProductionFinishByID, kUserA}});
    // Masking is ordered and started but has no end, which is the state that gives the
    // "editing..." text.
    const OrderPtr editing =
        MakeOrder({{F::DownloadEndByID, kUserA}, {F::StrMasking, "t"}, {F::MaskingStartByID, kUserB}});
    const OrderPtr none = MakeOrder();

    struct Row {
        const char* language;
        const char* created;
        const char* finished;
        const char* editing;
    };
    // The pt-PT row mixes languages on purpose of the table: the stage words are Portuguese while
    // the editing text is expected in English. A translation added for that text has to change
    // this row too.
    const Row rows[] = {
        {"en-US", "new", "log out", "editing..."},
        {"de-DE", "neu", "abgeschlossen", "Bearbeitung..."},
        {"pt-PT", "novo", "concluído", "editing..."},
    };
    for (const Row& r : rows) {
        // Starts from the in-house setup because there CustomerStatus() gives the detailed text,
        // which includes the editing progress. Only the language differs from row to row.
        CustomerSetup s = InHouse();
        s.language = QString::fromLatin1(r.language);
        UseBaseCustomer(s);
        // The expected texts are decoded as UTF-8 since "concluído" is not ASCII; reading its
        // bytes as Latin-1 would give two wrong characters for the í.
        EXPECT_EQ(created->CustomerStatus(), QString::fromUtf8(r.created)) << r.language;
        EXPECT_EQ(finished->CustomerStatus(), QString::fromUtf8(r.finished)) << r.language;
        EXPECT_EQ(editing->CustomerStatus(), QString::fromUtf8(r.editing)) << r.language;
        EXPECT_EQ(none->CustomerStatus(), QStringLiteral("-")) << r.language;
    }
}

TEST_F(OrderStatusTest, ProductionStatusTexts)
{
    // Set once before the loop, as no row of this table depends on another customer.
    UseBaseCustomer();
    // Follows the production side in order: waiting, preparation until a non-empty
    // DownloadEndByID, then the editing texts. CheckedByID replaces these with "Delivery:", and
    // DeliverByID after it leaves an empty text. In "masking running" clipping has ended but
    // ordered masking has not, so the order is still being edited; composing that was started
    // without being ordered does not prevent "check".
    const std::vector<TextCase> cases = {
        {"fresh", {}, "waiting...", nullptr},
        {"download started", {{F::DownloadStartByID, kUserA}}, "preparation", nullptr},
        {"empty download end",
         {{F::DownloadStartByID, kUserA}, {F::DownloadEndByID, ""}},
         "preparation",
         nullptr},
        {"checked",
         {{F::DownloadStartByID, kUserA}, {F::DownloadEndByID, kUserA}, {F::CheckedByID, kUserA}},
         "Delivery:",
         nullptr},
        {"checked and delivered",
         {{F::DownloadStartByID, kUserA},
          {F::DownloadEndByID, kUserA},
          {F::CheckedByID, kUserA},
          {F::DeliverByID, kUserA}},
         "",
         nullptr},
        {"nothing started",
         {{F::DownloadStartByID, kUserA}, {F::DownloadEndByID, kUserA}, {F::StrClipping, "t"}},
         "start editing",
         nullptr},
        {"masking running",
         {{F::DownloadStartByID, kUserA},
          {F::DownloadEndByID, kUserA},
          {F::StrClipping, "t"},
          {F::StrMasking, "t"},
          {F::ClippingStartByID, kUserB},
          {F::ClippingEndByID, kUserB},
          {F::MaskingStartByID, kUserB}},
         "editing...",
         nullptr},
        {"every ordered one ended, another started",
         {{F::DownloadStartByID, kUserA},
          {F::DownloadEndByID, kUserA},
          {F::StrClipping, "t"},
          {F::ClippingStartByID, kUserB},
          {F::ClippingEndByID, kUserB},
          {F::ComposingStartByID, kUserB}},
         "check",
         nullptr},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(MakeOrderFrom(c.values)->OrderProductionStatus(), QString::fromUtf8(c.customerView))
            << c.what;
}

// The numbers are texts because that is how the properties receive them, so a row can also send an
// empty factor. The expected text includes the leading ": " of a percentage, while "..." stands
// without it.
struct ProgressCase {
    const char* what;
    const char* quantity;
    const char* eaFactor;
    const char* timePerPicture;
    int orderedOperations;
    std::vector<Record> records;
    const char* expected;
};

TEST_F(OrderStatusTest, ProductionProgress)
{
    UseBaseCustomer();
    // Durations: 08:00-08:05 is 300 s.
    const Record fiveMinutesSix{"20231211080000", "20231211080500", "6"};
    // Worked example: 6 pieces against 10 x 2 operations are 30 %. With 60 s per picture, 300 s
    // against 10 x 60 s are 50 %, and the mean of both is 40 %. Each share is held between 0 and
    // 100 % before the mean is taken: 36000 s against 1 s count as 100 %, and with no pieces done
    // the result is 50 %. A target of zero counts as reached, which gives 100 %, and records that
    // add up to neither time nor pieces give "...".
    const std::vector<ProgressCase> cases = {
        {"no records", "10", "1", "0", 2, {}, "..."},
        {"records that sum to nothing",
         "10",
         "1",
         "0",
         2,
         {{"", "", "0"}, {"20231211080000", "20231211080000", ""}},
         "..."},
        {"quantity only", "10", "1.0", "0", 2, {fiveMinutesSix}, ": 30%"},
        {"time and quantity", "10", "1.0", "60", 2, {fiveMinutesSix}, ": 40%"},
        {"more done than ordered", "10", "1", "0", 2, {{"20231211080000", "20231211080500", "25"}}, ": 100%"},
        {"time far beyond", "1", "1", "1", 1, {{"20231211080000", "20231211180000", "0"}}, ": 50%"},
        {"no ordered operation", "10", "1", "0", 0, {fiveMinutesSix}, ": 100%"},
        {"no quantity", "0", "1", "60", 2, {fiveMinutesSix}, ": 100%"},
        {"no factor", "10", "", "60", 2, {fiveMinutesSix}, ": 100%"},
        {"only an end time counts nothing", "10", "1", "60", 2, {{"", "20231211080000", "0"}}, "..."},
        {"only a start time counts nothing", "10", "1", "60", 2, {{"20231211080000", "", "4"}}, ": 10%"},
        {"end before start stays at 0 %",
         "10",
         "1",
         "60",
         2,
         {{"20231211090000", "20231211080000", "0"}},
         ": 0%"},
        {"negative quantity stays at 0 %",
         "10",
         "1",
         "0",
         2,
         {{"20231211080000", "20231211080500", "-4"}},
         ": 0%"},
    };
    // A row orders the first orderedOperations entries of this array, so that count must stay
    // between 0 and 6.
    const OrderField flags[] = {F::StrClipping,        F::StrMasking,   F::StrAlphaMask,
                                F::StrColorCorrection, F::StrComposing, F::StrVectorization};
    for (const ProgressCase& c : cases) {
        auto order = MakeOrder(
            {{F::Quantity, c.quantity}, {F::EAFactor, c.eaFactor}, {F::TimePerPictureAvg, c.timePerPicture}});
        for (int i = 0; i < c.orderedOperations; ++i)
            order->Field(flags[i])->SetValue(QStringLiteral("t"));
        for (const Record& r : c.records)
            AddRecords(*order, {r});
        EXPECT_EQ(order->ProductionProgress(), QString::fromLatin1(c.expected)) << c.what;
    }
}

// Two of the four children are records, and their element names match in any case. 08:00 to 09:30
// gives 5400 s, the record without times adds none, and the quantities 12 and 3 give 15. Reading
// the same element again doubles the list and both sums.
TEST_F(OrderStatusTest, OperationRecordsAreSummedAndOnlyRecordsKept)
{
    auto order = MakeOrder();
    QDomDocument doc;
    doc.setContent(QStringLiteral(
        "<OperationResponses>"
        "<orderOperationResponse><StrOperationStart>20231211080000</StrOperationStart>"
        "<StrOperationEnd>20231211093000</StrOperationEnd><OperationQuantity>12</OperationQuantity></"
        "orderOperationResponse>"
        "<Company><Code>X</Code></Company>"
        "<ORDEROPERATIONRESPONSE><OperationQuantity>3</OperationQuantity></ORDEROPERATIONRESPONSE>"
        "<Unknown/>"
        "</OperationResponses>"));
    order->OperationResponses(doc.documentElement());
    EXPECT_EQ(order->OperationResponseList().size(), 2);
    EXPECT_EQ(order->OperationDuration(), 5400);
    EXPECT_EQ(order->OperationQuantity(), 15);

    order->OperationResponses(doc.documentElement()); // appends, never replaces
    EXPECT_EQ(order->OperationResponseList().size(), 4);
    EXPECT_EQ(order->OperationDuration(), 10800);
    EXPECT_EQ(order->OperationQuantity(), 30);
}

// Quantities come from the service as text of any size: the sum never wraps round.
TEST_F(OrderStatusTest, QuantitySumStaysInsideTheRange)
{
    // Two limits apply in turn. Each quantity is first held to the 64-bit range, so a huge
    // negative number and 5 give the minimum plus 5. The sum itself is held only at the end:
    // maximum, 1 and -5 give the maximum minus 4, whereas clamping after each addition would give
    // the maximum minus 5.
    const struct {
        const char* what;
        std::initializer_list<const char*> quantities;
        qint64 sum;
    } cases[] = {
        {"largest plus one", {"9223372036854775807", "1"}, std::numeric_limits<qint64>::max()},
        {"smallest minus one", {"-9223372036854775808", "-1"}, std::numeric_limits<qint64>::min()},
        {"beyond 64 bits", {"99999999999999999999"}, std::numeric_limits<qint64>::max()},
        {"below 64 bits", {"-99999999999999999999", "-5"}, std::numeric_limits<qint64>::min()},
        {"each quantity held first", {"-99999999999999999999", "5"}, std::numeric_limits<qint64>::min() + 5},
        {"over the top and back", {"9223372036854775807", "1", "-5"}, std::numeric_limits<qint64>::max() - 4},
        {"ordinary", {"12", "", "3"}, 15},
    };
    for (const auto& c : cases) {
        auto order = MakeOrder();
        for (const char* q : c.quantities)
            AddRecords(*order, {{"", "", QString::fromLatin1(q)}});
        EXPECT_EQ(order->OperationQuantity(), c.sum) << c.what;
        // The progress built on the sum stays a percentage.
        order->Clipping(true);
        order->Quantity()->SetValue(10);
        const QString progress = order->ProductionProgress();
        // The sum is not zero in any row, so a percentage is due here and not the "..." of records
        // that add up to nothing.
        EXPECT_TRUE(progress.endsWith('%')) << c.what << " " << progress.toStdString();
    }
}

TEST_F(OrderStatusTest, DurationsAreUtcAcrossADaylightSavingChange)
{
    // The value and whether it was set are both saved, because an unset variable and an empty one
    // read alike through qgetenv() but must be restored differently.
    const QByteArray oldTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take up the changed TZ; setting the variable alone need not affect a
    // zone it has already loaded.
    tzset();
    auto order = MakeOrder();
    // 00:30 to 03:30 UTC on the night the clocks go forward in Berlin: three hours.
    AddRecords(*order, {{"20240331003000", "20240331033000", "1"}});
    // Berlin skips the hour from 02:00 to 03:00 that night, so reading the two times as local time
    // would give 7200 s instead of 10800 s. The check is an EXPECT, so a failure still reaches the
    // code below that restores the zone; an ASSERT would return before it.
    EXPECT_EQ(order->OperationDuration(), 3 * 3600);
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    // Needed after the restore as well, since the zone belongs to the whole process and later
    // tests run in it.
    tzset();
}

TEST_F(OrderStatusTest, OrderStatusRecordComesFromTheCacheByNumber)
{
    // The number 9 has no entry in the cache, and the answer is then null, not an empty record.
    EXPECT_EQ(MakeOrder({{F::OrderStatusID, "9"}})->OrderStatus(), nullptr);
    services.user->states[4] = Read<OrderStatus>(
        QStringLiteral("<OrderStatus><OrderStatusID>4</OrderStatusID><TextEN>ready</TextEN></OrderStatus>"));
    const OrderStatusPtr status = MakeOrder({{F::OrderStatusID, "4"}})->OrderStatus();
    ASSERT_NE(status, nullptr);
    // Compares pointers, so the order must hand out the cached record itself and not an equal
    // copy.
    EXPECT_EQ(status, services.user->states[4]);
}

} // namespace
