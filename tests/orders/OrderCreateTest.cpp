/*
 * Checks how a new order is made from the template that the base customer names, and what an order
 * derives from its text fields: name rules, flags, work code, folder names, company code, file
 * access, dates and release text. The tests work on fake services, whose recorded calls show when
 * a lookup was made and when it was spared. Many results also depend on the current base customer,
 * so a test sets that customer before it asks the order. Most rules stand as tables of input and
 * expected result.
 */
#include "OrderFixtures.h"

#include "model/Companies.h"

#include <gtest/gtest.h>

using namespace orderstest;
using F = OrderField;

namespace {

const QString kTemplateID = QStringLiteral("7e000000-0000-4000-8000-0000000000f1");

class OrderCreateTest : public ::testing::Test {
  protected:
    FakeServices services;
};

// Counts the change notices an order raises.
class CountingOrder : public Order {
  public:
    int notices = 0;

  protected:
    // Takes the place of the base class's reaction, so a notice is counted and nothing else
    // happens.
    void RefreshPropertyEvent() override { ++notices; }
};

// Gives each field a text of its own ("t0", "t1" and so on), so a field that was missed or mixed
// up in copying shows. Some fields then get realistic values, and the records and the two plain
// flags are set because a new order must not take them over.
OrderPtr MakeTemplate()
{
    auto t = MakeOrder();
    for (int i = 0; i < OrderFieldCount; ++i)
        t->Field(static_cast<OrderField>(i))->SetValue(QStringLiteral("t%1").arg(i));
    t->OrderID()->SetValue(kTemplateID);
    t->Quantity()->SetValue(QStringLiteral("5"));
    t->TradeNameID()->SetValue(QStringLiteral("3"));
    t->SallerID()->SetValue(QStringLiteral("4a000000-0000-4000-8000-0000000000aa"));
    t->Number()->SetValue(QString()); // an empty number arrives as "0"
    AddRecords(*t, {{"20231211080000", "20231211090000", "3"}});
    t->IsPersistend(true);
    t->ProductionReleaseValide(true);
    return t;
}

TEST_F(OrderCreateTest, CreateCopiesTheTemplateButIdentityQuantityTradeNameAndSeller)
{
    const OrderPtr templ = MakeTemplate();
    services.order->orders[kTemplateID] = templ;
    // Trade name and seller differ from the template's (7 against 3, another ID), so the checks
    // can tell which source a value came from.
    CustomerSetup s;
    s.baseOrderID = kTemplateID;
    s.tradeNameID = QStringLiteral("7");
    s.seller = QStringLiteral("9c000000-0000-4000-8000-0000000000bb");
    UseBaseCustomer(s);

    const OrderPtr order = Order::Create();
    ASSERT_NE(order, nullptr);
    EXPECT_NE(order->OrderID()->Text(), kTemplateID);
    // The length of a GUID as text without braces.
    EXPECT_EQ(order->OrderID()->Text().size(), 36);
    EXPECT_EQ(order->Quantity()->Text(), QStringLiteral("0"));
    EXPECT_EQ(order->TradeNameID()->Text(), QStringLiteral("7"));
    EXPECT_EQ(order->SallerID()->Text(), s.seller);
    EXPECT_EQ(order->Number()->Text(), QStringLiteral("0"));
    // Walks the whole field table, so a field added later is checked as well: it must either be
    // copied from the template or be excepted here.
    for (int i = 0; i < OrderFieldCount; ++i) {
        const auto f = static_cast<OrderField>(i);
        if (f == F::OrderID || f == F::Quantity || f == F::TradeNameID || f == F::SellerID)
            continue;
        EXPECT_EQ(order->Field(f)->Text(), templ->Field(f)->Text()) << OrderFieldAt(f).name;
    }
    // Plain fields are not copied.
    EXPECT_FALSE(order->IsPersistend());
    EXPECT_FALSE(order->ProductionReleaseValide());
    EXPECT_TRUE(order->OperationResponseList().isEmpty());

    // Only values pass: the orders stay independent.
    templ->Name()->SetValue(QStringLiteral("changed"));
    EXPECT_NE(order->Name()->Text(), QStringLiteral("changed"));
    const OrderPtr second = Order::Create();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->OrderID()->Text(), order->OrderID()->Text());
    // Compares the field objects and not their texts: two orders with the same name must not share
    // one object.
    EXPECT_NE(second->Name(), order->Name());
}

TEST_F(OrderCreateTest, WithoutTemplateNothingIsMade)
{
    UseBaseCustomer(); // names no template
    EXPECT_EQ(Order::Create(), nullptr);
    // The second way to have no template: the customer names one, but the service does not know
    // it.
    CustomerSetup s;
    s.baseOrderID = QStringLiteral("7e000000-0000-4000-8000-00000000dead"); // the service has none
    UseBaseCustomer(s);
    EXPECT_EQ(Order::Create(), nullptr);
}

TEST_F(OrderCreateTest, CloningRaisesNoChangeNotice)
{
    const OrderPtr templ = MakeTemplate();
    CountingOrder order;
    order.CloneFrom(*templ);
    EXPECT_EQ(order.notices, 0);
    EXPECT_EQ(order.Name()->Text(), templ->Name()->Text());
    // The cloned field holds "t" and its index, so the first call changes it to a plain "t" and
    // raises the one notice.
    order.Clipping(true);
    order.Clipping(true); // same value again: no second notice
    EXPECT_EQ(order.notices, 1);
    EXPECT_EQ(order.StrClipping()->Text(), QStringLiteral("t"));
}

TEST_F(OrderCreateTest, NameRules)
{
    // The same name is judged twice: for the in-house seller and for another one.
    struct Case {
        const char* name;
        bool inHouse;
        bool otherSeller;
    };
    // In-house names need "#", six characters and "#" at the start; more text may follow, as in
    // "#ABCDEF#Spring". Five characters, or a missing "#" on either side, fail. For another seller
    // it is enough that the name is not empty, so even a single space passes.
    const Case cases[] = {
        {"#ABCDEF#", true, true},  {"#ABCDEF#Spring", true, true},
        {"#ABCDE#", false, true},  {"#ABCDEFG", false, true},
        {"ABCDEFG#", false, true}, {"#ÄÖÜäöü#", true, true},
        {"#😀😀😀😀😀😀#", true, true}, // characters, not UTF-16 units
        {"#😀😀😀😀😀#x", false, true}, {"", false, false},
        {" ", false, true},
    };
    const Order order;
    for (const Case& c : cases) {
        UseBaseCustomer(InHouse());
        EXPECT_EQ(order.CheckOrderName(QString::fromUtf8(c.name)), c.inHouse) << c.name;
        UseBaseCustomer();
        EXPECT_EQ(order.CheckOrderName(QString::fromUtf8(c.name)), c.otherSeller) << c.name;
    }
}

TEST_F(OrderCreateTest, CleanedStrings)
{
    struct Case {
        const char* text;
        qint64 max;
        const char* expected;
    };
    // The text is cut to the given length, and what is not allowed becomes "_", as does a "-" at
    // the very end. "Spring-Sale 2024!" cut to 7 is "Spring-" and so gives "Spring_"; with "a--"
    // only the last dash changes. "+" stays, umlauts do not, and an emoji becomes one "_" although
    // it takes two UTF-16 units. A length of 0 or less gives an empty text.
    const Case cases[] = {
        {"Spring-Sale 2024!", 20, "Spring-Sale_2024_"},
        {"Spring-Sale 2024!", 12, "Spring-Sale_"},
        {"Spring-Sale 2024!", 7, "Spring_"},
        {"", 10, ""},
        {"a b", 10, "a_b"},
        {"a--", 10, "a-_"},
        {"x-y", 2, "x_"},
        {"abc", 0, ""},
        {"abc", -3, ""},
        {"Ä+ö_", 10, "_+__"},
        {"😀a", 10, "_a"},
        {"..\\x/", 10, "___x_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Order::GetCleanedString(QString::fromUtf8(c.text), c.max), QString::fromUtf8(c.expected))
            << c.text << " / " << c.max;
}

TEST_F(OrderCreateTest, FlagsAndWorkCode)
{
    struct Case {
        const char* text;
        bool set;
    };
    // Only a single "t" in either case counts as set; "true" and "1" do not.
    const Case reads[] = {{"t", true}, {"T", true}, {"f", false}, {"", false}, {"true", false}, {"1", false}};
    for (const Case& c : reads) {
        auto order = MakeOrder(
            {{F::StrClipping, c.text}, {F::StrAutoSighted, c.text}, {F::StrDeliverOnSunday, c.text}});
        EXPECT_EQ(order->Clipping(), c.set) << c.text;
        EXPECT_EQ(order->AutoSighted(), c.set) << c.text;
        EXPECT_EQ(order->DeliverOnSunday(), c.set) << c.text;
    }

    auto order = MakeOrder();
    // The work code has four places, "-" for off and "x" for on.
    EXPECT_EQ(order->GetStringOrderWork(), QStringLiteral("----"));
    order->Clipping(true);
    order->ColorCorrection(true);
    order->AlphaMask(true);
    order->Vectorization(false);
    order->Express(true);
    // Four flags are on but only two places are marked, so not each flag has a place of its own.
    // Masking and Composing fill the other two below.
    EXPECT_EQ(order->GetStringOrderWork(), QStringLiteral("x-x-"));
    // Switching a flag off writes "f"; the field is not emptied.
    EXPECT_EQ(order->StrVectorization()->Text(), QStringLiteral("f"));
    EXPECT_EQ(order->StrExpress()->Text(), QStringLiteral("t"));
    order->StrMasking()->SetValue(QStringLiteral("T"));
    order->Composing(true);
    EXPECT_EQ(order->GetStringOrderWork(), QStringLiteral("xxxx"));
    order->Express(false);
    EXPECT_FALSE(order->Express());
}

TEST_F(OrderCreateTest, FolderNames)
{
    struct Case {
        const char* number;
        const char* companyCode;
        const char* folder;
        const char* newFolder;
        const char* readyFolder;
    };
    // SubfolderNew is NEW, the number and the folder name; SubfolderReady is READY and the number.
    // Backslashes, ":" and "?" inside a value become "_", so the only separators are those the
    // order adds itself. A dot or space at the very start of a part is dropped: "..." with ABC
    // gives ".._ABC". A number of dots or blanks alone becomes "_", and an empty number counts as
    // "0".
    const Case cases[] = {
        {"4711", "ABC", "4711_ABC", "NEW\\4711\\4711_ABC", "READY\\4711"},
        {"", "ABC", "0_ABC", "NEW\\0\\0_ABC", "READY\\0"},
        // Service values never step out of the order's folder.
        // Each folder name is one path part by the one rule of path parts.
        {"4711", "..", "4711_..", "NEW\\4711\\4711_..", "READY\\4711"},
        {"4711", "A\\..\\B", "4711_A_.._B", "NEW\\4711\\4711_A_.._B", "READY\\4711"},
        {"4711", "A:B?", "4711_A_B_", "NEW\\4711\\4711_A_B_", "READY\\4711"},
        {"..\\1", "ABC", "._1_ABC", "NEW\\._1\\._1_ABC", "READY\\._1"},
        // No empty part and no part of dots alone.
        {"...", "ABC", ".._ABC", "NEW\\_\\.._ABC", "READY\\_"},
        {" ", "", "_", "NEW\\_\\_", "READY\\_"},
    };
    for (const Case& c : cases) {
        CustomerSetup s;
        s.companyCode = QString::fromLatin1(c.companyCode);
        UseBaseCustomer(s);
        auto order =
            MakeOrder({{F::Number, c.number}, {F::Name, "Spring-Sale 2024!"}, {F::StrClipping, "t"}});
        EXPECT_EQ(order->OrderFolderName(), QString::fromLatin1(c.folder)) << c.number << c.companyCode;
        EXPECT_EQ(order->SubfolderNew(), QString::fromLatin1(c.newFolder)) << c.number << c.companyCode;
        EXPECT_EQ(order->SubfolderReady(), QString::fromLatin1(c.readyFolder)) << c.number << c.companyCode;
        // The older form adds the work code and the cleaned name. Only clipping is set, which
        // gives "x---", and the first 12 characters of the name, "Spring-Sale ", become
        // "Spring-Sale_".
        EXPECT_EQ(order->OrderFolderNameOLD(12),
                  QString::fromLatin1(c.folder) + QStringLiteral("_x---_Spring-Sale_"));
    }
}

TEST_F(OrderCreateTest, CompanyCodeAsksTheCacheOnlyForASetCompany)
{
    UseBaseCustomer();
    const QString known = QStringLiteral("c0c0c0c0-0000-4000-8000-000000000001");
    const QString unknown = QStringLiteral("c0c0c0c0-0000-4000-8000-000000000002");
    services.user->companies[known] = Read<Company>(
        QStringLiteral("<Company><CompanyID>%1</CompanyID><Code>PX</Code></Company>").arg(known));

    // An empty GUID, an empty text and a field without a value all mean that no company is set:
    // the code is "-", and the call list checked below stays empty.
    EXPECT_EQ(MakeOrder({{F::ProductionCompanyID, kEmptyGuid}})->CompanyCode(), QStringLiteral("-"));
    EXPECT_EQ(MakeOrder({{F::ProductionCompanyID, ""}})->CompanyCode(), QStringLiteral("-"));
    EXPECT_EQ(MakeOrder()->CompanyCode(), QStringLiteral("-")); // no value at all
    EXPECT_TRUE(services.user->calls.isEmpty());
    // An unknown company also gives "-", but only after the service was asked.
    EXPECT_EQ(MakeOrder({{F::ProductionCompanyID, unknown}})->CompanyCode(), QStringLiteral("-"));
    EXPECT_EQ(MakeOrder({{F::ProductionCompanyID, known}})->CompanyCode(), QStringLiteral("PX"));
    EXPECT_EQ(services.user->calls, QStringList({"GetCompanyByID:" + unknown, "GetCompanyByID:" + known}));
}

TEST_F(OrderCreateTest, FileAccess)
{
    // Access belongs to the user who created the order or delivers it. Empty user fields match
    // nobody.
    EXPECT_FALSE(MakeOrder()->FileAccess());
    EXPECT_TRUE(MakeOrder({{F::CreatedByID, kUserA}})->FileAccess());
    EXPECT_TRUE(MakeOrder({{F::DeliverByID, kUserA}})->FileAccess());
    EXPECT_FALSE(MakeOrder({{F::DeliverByID, ""}, {F::CreatedByID, ""}})->FileAccess());
}

TEST_F(OrderCreateTest, DatesInLocalTime)
{
    UseBaseCustomer();
    const QString approved = QStringLiteral("20231201093000");
    const QString requested = QStringLiteral("20231130120000");
    // The expected times go through the same offset call as the order's own, so the test does not
    // depend on the time zone of the machine.
    const CustomDateTime approvedLocal = CustomDateTime(approved).AddGMTOffset();
    const CustomDateTime requestedLocal = CustomDateTime(requested).AddGMTOffset();

    auto ready = MakeOrder(
        {{F::ApprovedByID, kUserA}, {F::StrApproved, approved}, {F::StrRequestedDeliver, requested}});
    // An approved order shows its approval time as the delivery date, though another date was
    // requested. The order below, which has a releasing user, shows the requested one.
    EXPECT_EQ(ready->RequestedDeliver(), approvedLocal);
    EXPECT_EQ(ready->RequestedDeliver().ToDBDateTimeString(), approvedLocal.ToDBDateTimeString());
    auto inProcess = MakeOrder({{F::ProductionReleaseByID, kUserA},
                                {F::StrApproved, approved},
                                {F::StrRequestedDeliver, requested}});
    EXPECT_EQ(inProcess->RequestedDeliver(), requestedLocal);

    // An empty text and one of thirteen digits both read as the minimum value, which counts as not
    // set.
    auto unset = MakeOrder({{F::StrProductionRelease, ""}, {F::StrCreated, "2023120109300"}});
    EXPECT_FALSE(unset->ProductionRelease().IsSet());
    EXPECT_EQ(unset->ProductionRelease(), CustomDateTime::MinValue());
    EXPECT_EQ(unset->Created(), CustomDateTime::MinValue());
    EXPECT_EQ(MakeOrder({{F::StrCreated, approved}})->Created(), approvedLocal);
}

TEST_F(OrderCreateTest, ReleaseTextNamesTheReleasingUser)
{
    UseBaseCustomer();
    services.user->users[kUserB] = Read<User>(
        QStringLiteral("<User><UserID>%1</UserID><FirstName>Ann</FirstName><LastName>Lee</LastName></User>")
            .arg(kUserB));
    const QString release = QStringLiteral("20231201093000");

    // A release time without a releasing user gives no text, and neither a missing nor an empty
    // user ID leads to a lookup.
    auto nobody = MakeOrder({{F::StrProductionRelease, release}});
    EXPECT_EQ(nobody->ProductionReleaseBy(), nullptr);
    EXPECT_EQ(nobody->ProductionReleaseText(), QString());
    auto emptyText = MakeOrder({{F::ProductionReleaseByID, ""}});
    EXPECT_EQ(emptyText->ProductionReleaseBy(), nullptr);
    EXPECT_TRUE(services.user->calls.isEmpty());

    auto released = MakeOrder({{F::ProductionReleaseByID, kUserB},
                               {F::StrProductionRelease, release},
                               {F::ApprovedByID, kUserA},
                               {F::StrApproved, "20231205100000"}});
    // The parts are separated by carriage returns, and the release time is shown in local time.
    // The delivery date is "-" because none was requested; the approval time set above must not
    // appear in its place.
    const QString expected = QStringLiteral("Ann Lee\rOrderdate: ") +
                             CustomDateTime(release).AddGMTOffset().DateTimeDisplayString() +
                             QStringLiteral("\rDeliverdate: -");
    EXPECT_EQ(released->ProductionReleaseText(), expected);
    EXPECT_EQ(released->ProductionReleaseBy(), services.user->users[kUserB]);
}

TEST_F(OrderCreateTest, ReleasingUserIsKeptOnceFound)
{
    UseBaseCustomer();
    const QString releaser = QStringLiteral("d4d4d4d4-0000-4000-8000-000000000004");
    auto order = MakeOrder({{F::ProductionReleaseByID, releaser}});
    EXPECT_EQ(order->ProductionReleaseBy(), nullptr); // the service has no such user yet

    const UserPtr user = Read<User>(
        QStringLiteral("<User><UserID>%1</UserID><FirstName>Eva</FirstName></User>").arg(releaser));
    services.user->users[releaser] = user;
    EXPECT_EQ(order->ProductionReleaseBy(), user); // a miss was not kept: asked again
    // The found user is kept even when the ID changes afterwards, so the order no longer follows
    // this field. The call list therefore holds two entries, the miss and the hit, and none for
    // the third question.
    order->ProductionReleaseByID()->SetValue(kUserA);
    EXPECT_EQ(order->ProductionReleaseBy(), user); // once found, kept
    EXPECT_EQ(services.user->calls, QStringList({"GetUserByID:" + releaser, "GetUserByID:" + releaser}));
}

} // namespace
