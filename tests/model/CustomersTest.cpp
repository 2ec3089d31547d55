/*
 * Checks how the customer list is loaded for a user, which customer becomes the base one and how
 * the popup menu switches it, then how single entities and the user, company and order state
 * caches fetch and keep what they need. FakeServices stands in for the web services: a test fills
 * its maps with replies and reads its calls to see whether a request was sent, spared or repeated.
 * Loading asks first for the user's own customer, then for the customers of that one, and picks
 * the base customer with the help of the saved choice.
 */
#include "ModelFakes.h"

#include "common/ExtendedMenuItem.h"
#include "model/Companies.h"
#include "model/Customers.h"
#include "model/ModelConstants.h"
#include "model/OrderStatusse.h"
#include "model/Users.h"
#include "settings/SharedPreferences.h"
#include "support/FakePopupMenu.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

const QString kUser = QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001");
// The customer identifiers contain letters, so toUpper() gives a different text for the same
// customer; several tests rely on this to check that case is ignored.
const QString kOwn = QStringLiteral("c0000000-0000-0000-0000-00000000000a");
const QString kOther = QStringLiteral("c0000000-0000-0000-0000-00000000000b");
const QString kThird = QStringLiteral("c0000000-0000-0000-0000-00000000000c");

class CustomersTest : public ::testing::Test {
  protected:
    // The saved choice is kept behind the temporary SharedPreferences object and outlives a test.
    // Resetting it before and after keeps a leftover identifier from deciding the base customer
    // here or elsewhere.
    void SetUp() override { SharedPreferences().SetCurrentCustomerID(ModelConstants::EmptyGuid()); }
    void TearDown() override { SharedPreferences().SetCurrentCustomerID(ModelConstants::EmptyGuid()); }

    // Gives the identifiers in the list's own order, so that comparing them checks order and
    // duplicates as well as content.
    QStringList Ids(const Customers& list)
    {
        QStringList ids;
        for (const auto& c : list.ArrayList())
            ids << c->CustomerID()->Text();
        return ids;
    }

    // googletest builds a new fixture for each test, so replies and recorded calls start afresh.
    FakeServices services;
};

TEST_F(CustomersTest, AUserIdThatIsNoGuidFailsWithoutAnyRequest)
{
    // Near misses of the accepted form: braces, a leading blank, a final g that is no hex digit,
    // and a text with the right length and number of dashes but one dash in the wrong place. The
    // empty GUID is well formed but names no user, so it is refused too.
    for (const char* id :
         {"00000000-0000-0000-0000-000000000000", "", "anna", "{a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8f9}",
          " a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8f9", "a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8fg",
          "a1b2c3d4e5f6-4071-8293-a4b5c6d7e8f9-", "<x/>"}) {
        Customers list;
        EXPECT_FALSE(list.LoadCustomersByUserID(QString::fromLatin1(id))) << id;
        EXPECT_TRUE(services.user->calls.isEmpty()) << id;
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.BaseCustomer(), nullptr);
    }
}

TEST_F(CustomersTest, NoOwnCustomerOrADisabledOneFails)
{
    Customers list;
    EXPECT_FALSE(list.LoadCustomersByUserID(kUser)); // the service knows no customer
    // The "f" marks the own customer as disabled. Its list has an enabled entry, which shows that
    // a usable customer in the list does not make up for a disabled own one.
    services.user->customerOfUser[kUser] = MakeCustomer(kOwn, "Own", "f");
    services.user->customersOfCustomer[kOwn] = {MakeCustomer(kOther, "Other")};
    EXPECT_FALSE(list.LoadCustomersByUserID(kUser));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.BaseCustomer(), nullptr);
    // The own customer is judged before its list is requested, so the second request must not
    // appear.
    EXPECT_FALSE(services.user->calls.contains("GetCustomersByCustomerID:" + kOwn));
}

TEST_F(CustomersTest, FailedListKeepsTheOwnCustomerAlone)
{
    const CustomerPtr own = MakeCustomer(kOwn, "Own");
    services.user->customerOfUser[kUser] = own;
    Customers list;
    QSignalSpy changed(&list, &Customers::BaseCustomerChanged);
    // No reply is prepared for the list request. Loading still succeeds, because the own customer
    // is enough to work with.
    EXPECT_TRUE(list.LoadCustomersByUserID(kUser));
    EXPECT_EQ(Ids(list), QStringList{kOwn});
    EXPECT_EQ(list.BaseCustomer(), own);
    // The base customer is announced once for the whole load.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CustomersTest, ListedCustomersInReplyOrderDisabledAndDuplicatesLeftOut)
{
    const CustomerPtr own = MakeCustomer(kOwn, "Own");
    const CustomerPtr other = MakeCustomer(kOther, "Other");
    services.user->customerOfUser[kUser] = own;
    // The null entry is skipped, the capital F disables just as the small one does, and the last
    // entry repeats kOther in upper case. Of two entries with the same identifier the first is
    // kept.
    services.user->customersOfCustomer[kOwn] = {nullptr, other, MakeCustomer(kThird, "Off", "F"),
                                                MakeCustomer(kOther.toUpper(), "Second copy")};
    Customers list;
    ASSERT_TRUE(list.LoadCustomersByUserID(kUser));
    EXPECT_EQ(Ids(list), (QStringList{kOther, kOwn})); // the own customer appended last
    EXPECT_EQ(list.Value(kOther.toUpper()), other);
    EXPECT_EQ(list.BaseCustomer(), own);
}

TEST_F(CustomersTest, OwnCustomerListedIsHeldOnceInItsPlace)
{
    const CustomerPtr own = MakeCustomer(kOwn, "Own");
    const CustomerPtr ownCopy = MakeCustomer(kOwn, "Own copy");
    services.user->customerOfUser[kUser] = own;
    services.user->customersOfCustomer[kOwn] = {ownCopy, MakeCustomer(kOther, "Other")};
    Customers list;
    ASSERT_TRUE(list.LoadCustomersByUserID(kUser));
    // An own customer that is already listed keeps its place at the front and is not appended a
    // second time.
    EXPECT_EQ(Ids(list), (QStringList{kOwn, kOther}));
    // The list holds the copy from the reply, while the base customer is a different object with
    // the same identifier. Comparing the two by pointer would therefore fail; the identifier has
    // to be compared.
    EXPECT_EQ(list.Value(kOwn), ownCopy);
    EXPECT_EQ(list.BaseCustomer(), own); // the very object the service gave for the user
}

TEST_F(CustomersTest, SavedCustomerIsPickedInAnyCaseElseTheOwnOne)
{
    struct Row {
        QString saved;
        QString expected;
    };
    // The saved identifier counts only if it names a customer in the loaded list. A disabled,
    // unknown or empty one falls back to the own customer, and loading succeeds in each case.
    const Row rows[] = {
        {kOther.toUpper(), kOther},
        {kThird, kOwn}, // disabled now
        {QStringLiteral("dddddddd-0000-0000-0000-000000000000"), kOwn},
        {ModelConstants::EmptyGuid(), kOwn},
    };
    for (const Row& row : rows) {
        services.user->customerOfUser[kUser] = MakeCustomer(kOwn, "Own");
        services.user->customersOfCustomer[kOwn] = {MakeCustomer(kOther, "Other"),
                                                    MakeCustomer(kThird, "Off", "f")};
        // The choice must be saved before loading, since the load reads it to pick the base
        // customer.
        SharedPreferences().SetCurrentCustomerID(row.saved);
        Customers list;
        ASSERT_TRUE(list.LoadCustomersByUserID(kUser));
        EXPECT_EQ(list.BaseCustomer()->CustomerID()->Text(), row.expected) << row.saved.toStdString();
    }
}

TEST_F(CustomersTest, SetterAnnouncesOnlyAnotherCustomer)
{
    Customers list;
    QSignalSpy changed(&list, &Customers::BaseCustomerChanged);
    const CustomerPtr a = MakeCustomer(kOwn, "A");
    // There is no base customer yet, so setting null changes nothing and gives no signal.
    list.SetBaseCustomer(nullptr);
    EXPECT_EQ(changed.count(), 0);
    list.SetBaseCustomer(a);
    EXPECT_EQ(changed.count(), 1);
    // The setter compares identifiers without regard to case. This other object for the same
    // customer is not announced and not taken over either: the first object stays.
    list.SetBaseCustomer(MakeCustomer(kOwn.toUpper(), "A again"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list.BaseCustomer(), a);
    list.SetBaseCustomer(MakeCustomer(kOther, "B"));
    EXPECT_EQ(changed.count(), 2);
    // The signal carries the new base customer as its first argument.
    EXPECT_EQ(changed.last().first().value<CustomerPtr>()->CustomerID()->Text(), kOther);
}

TEST_F(CustomersTest, MenuListsDisplayNamesChecksTheBaseAndSwitches)
{
    const CustomerPtr own = MakeCustomer(kOwn, "Own Ltd");
    // This customer has both names, so the caption "Other" below shows that the display name goes
    // before the company name.
    const CustomerPtr other = Read<Customer>(
        QStringLiteral("<Customer><CustomerID>%1</CustomerID><CompanyName>Other GmbH</CompanyName>"
                       "<CompanyDisplayName>Other</CompanyDisplayName><StrEnable>T</StrEnable></Customer>")
            .arg(kOther));
    services.user->customerOfUser[kUser] = own;
    services.user->customersOfCustomer[kOwn] = {other};
    Customers list;
    ASSERT_TRUE(list.LoadCustomersByUserID(kUser));
    // Created after loading, so the signal sent by the load itself is not counted.
    QSignalSpy changed(&list, &Customers::BaseCustomerChanged);

    FakePopupMenu menu;
    // Queues a dismissal for the next menu. The menu is still recorded with captions and position,
    // but the base customer stays.
    menu.Dismiss();
    list.CustomerMenu(100, 225);
    ASSERT_EQ(menu.calls.size(), 1);
    EXPECT_EQ(menu.calls[0].captions, (QStringList{"Other", "Own Ltd"}));
    EXPECT_EQ(menu.calls[0].x, 100);
    EXPECT_EQ(menu.calls[0].y, 225);
    EXPECT_EQ(list.BaseCustomer(), own);

    // This answer runs while the menu is open, so it can look at the check marks. The entries
    // follow the list: item 0 is the other customer, item 1 the own one, which is the base and so
    // the one checked.
    menu.answers.append([](const ExtendedMenuItem& root) {
        EXPECT_FALSE(root.Items(0)->Checked());
        EXPECT_TRUE(root.Items(1)->Checked());
        return root.Items(1); // the checked one: nothing changes
    });
    list.CustomerMenu(0, 0);
    EXPECT_EQ(changed.count(), 0);

    menu.ChooseCaption(QStringLiteral("Other"));
    list.CustomerMenu(0, 0);
    EXPECT_EQ(list.BaseCustomer(), other);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CustomersTest, CustomerNamedDashIsAnEntryNotASeparator)
{
    const CustomerPtr own = MakeCustomer(kOwn, "Own");
    const CustomerPtr dash = MakeCustomer(kOther, "-");
    services.user->customerOfUser[kUser] = own;
    services.user->customersOfCustomer[kOwn] = {dash};
    Customers list;
    ASSERT_TRUE(list.LoadCustomersByUserID(kUser));

    FakePopupMenu menu;
    // A dash as caption must not turn the entry into a separating line, or this customer could not
    // be chosen from the menu.
    menu.answers.append([](const ExtendedMenuItem& root) {
        EXPECT_EQ(root.Items(0)->Text(), QStringLiteral("-"));
        EXPECT_FALSE(root.Items(0)->IsSeparator());
        return root.Items(0);
    });
    list.CustomerMenu(0, 0);
    EXPECT_EQ(list.BaseCustomer(), dash);
}

TEST(CustomerEntity, FlagsNamesAndLanguage)
{
    struct Row {
        const char* enable;
        bool expected;
    };
    // Only the single letter t, in either case, enables a customer; the word "true" does not.
    for (const Row& row :
         {Row{"t", true}, Row{"T", true}, Row{"true", false}, Row{"f", false}, Row{"", false}})
        EXPECT_EQ(MakeCustomer(kOwn, "x", QString::fromLatin1(row.enable))->Enable(), row.expected)
            << row.enable;

    const auto named = Read<Customer>(QStringLiteral("<Customer><CompanyName>Name</CompanyName></Customer>"));
    // Without a display name the company name is used; with neither the result is empty.
    EXPECT_EQ(named->CompanyDisplayName(), QStringLiteral("Name"));
    EXPECT_EQ(Customer().CompanyDisplayName(), QString());
    EXPECT_EQ(Customer().TradeNameID()->Text(), QStringLiteral("0"));

    struct Lang {
        const char* given;
        const char* used;
    };
    // A supported language is found in any case and returned in its usual spelling, so "en-us"
    // becomes "en-US". An unsupported one gives an empty text, not a replacement language.
    for (const Lang& l :
         {Lang{"de-DE", "de-DE"}, Lang{"en-us", "en-US"}, Lang{"pt-PT", "pt-PT"}, Lang{"fr-FR", ""},
          Lang{"", ""}, Lang{"00000000-0000-0000-0000-000000000000", ""}}) {
        Customer c;
        c.LanguageID()->SetValue(QString::fromLatin1(l.given));
        EXPECT_EQ(c.SupportedLanguageID(), QLatin1StringView(l.used)) << l.given;
    }
}

TEST(CustomerEntity, BaseOrderAndLocationAreFetchedOnceWhenFound)
{
    FakeServices services;
    const QString orderID = QStringLiteral("0a000000-0000-0000-0000-000000000001");
    const QString locationID = QStringLiteral("10000000-0000-0000-0000-000000000001");
    const auto customer = Read<Customer>(QStringLiteral("<Customer><BaseOrderID>%1</BaseOrderID>"
                                                        "<LocationID>%2</LocationID></Customer>")
                                             .arg(orderID, locationID));
    // An answer of null is not kept, so the same getters ask again further down once the service
    // has the entities.
    EXPECT_EQ(customer->BaseOrder(), nullptr); // the service has none yet
    EXPECT_EQ(customer->Location(), nullptr);
    EXPECT_EQ(services.order->calls.size(), 1);
    EXPECT_EQ(services.user->calls.size(), 1);

    services.order->orders[orderID] = std::make_shared<Order>();
    services.user->locations[locationID] = std::make_shared<Location>();
    const OrderPtr order = customer->BaseOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(customer->BaseOrder(), order);
    EXPECT_NE(customer->Location(), nullptr);
    EXPECT_EQ(customer->Location(), services.user->locations[locationID]);
    // One request for the miss and one for the hit; the later reads are served from the entity
    // itself.
    EXPECT_EQ(services.order->calls.size(), 2);
    EXPECT_EQ(services.user->calls.size(), 2);

    // An empty text and the empty GUID mean that there is nothing to fetch. The comparison is
    // exact: the third text differs by its trailing blank and is sent to the service.
    for (const char* id :
         {"", "00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000 "}) {
        Customer none;
        none.FindProperty(QStringLiteral("BaseOrderID"))->SetValue(QString::fromLatin1(id));
        none.LocationID()->SetValue(QString::fromLatin1(id));
        none.BaseOrder();
        none.Location();
    }
    EXPECT_EQ(services.order->calls.size(), 3); // only the one with a trailing blank asked
    EXPECT_EQ(services.user->calls.size(), 3);
}

TEST(UserEntity, LocationIsKeptOnceFoundAndMailReadsAsText)
{
    FakeServices services;
    const QString locationID = QStringLiteral("10000000-0000-0000-0000-000000000002");
    const auto user = Read<User>(QStringLiteral("<User><LocationID>%1</LocationID></User>").arg(locationID));
    EXPECT_EQ(user->GetMail(), QString());
    EXPECT_EQ(user->Location(), nullptr);
    EXPECT_EQ(user->Location(), nullptr);
    EXPECT_EQ(services.user->calls.size(), 2);
    services.user->locations[locationID] = std::make_shared<Location>();
    const LocationPtr found = user->Location();
    ASSERT_NE(found, nullptr);
    // The location already found is kept even though the identifier now names another one, so the
    // number of calls stays at 3.
    user->LocationID()->SetValue(QStringLiteral("10000000-0000-0000-0000-000000000099"));
    EXPECT_EQ(user->Location(), found);
    EXPECT_EQ(services.user->calls.size(), 3);

    User none;
    // The empty GUID consists of zeros and dashes, which upper case leaves unchanged; no request
    // is made for it.
    none.LocationID()->SetValue(ModelConstants::EmptyGuid().toUpper());
    EXPECT_EQ(none.Location(), nullptr);
    EXPECT_EQ(services.user->calls.size(), 3);
}

TEST(Caches, UsersAndCompaniesAskOnceAndKeepOwnIdentifiers)
{
    FakeServices services;
    const QString id = QStringLiteral("ab000000-0000-0000-0000-0000000000ff");
    // The fake knows the user under the upper-case key only, so a lookup in lower case that went
    // to the service would find nothing.
    services.user->users[id.toUpper()] =
        Read<User>(QStringLiteral("<User><UserID>%1</UserID></User>").arg(id.toUpper()));
    Users users;
    const UserPtr first = users.User(id.toUpper());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(users.User(id), first); // held in upper case, asked in lower case
    EXPECT_EQ(services.user->calls.size(), 1);
    EXPECT_TRUE(users.ContainsValue(first));
    EXPECT_FALSE(users.ContainsValue(std::make_shared<User>()));

    EXPECT_EQ(users.User(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(users.User(QStringLiteral("missing")), nullptr);
    // A miss is not remembered: both lookups reached the service, which makes 1 + 2 calls.
    EXPECT_EQ(services.user->calls.size(), 3);

    // The service answers with another identifier: kept under its own, the lookup gives none.
    services.user->users[QStringLiteral("asked")] =
        Read<User>(QStringLiteral("<User><UserID>given</UserID></User>"));
    EXPECT_EQ(users.User(QStringLiteral("asked")), nullptr);
    EXPECT_TRUE(users.HasKey(QStringLiteral("GIVEN")));

    Companies companies;
    services.user->companies[QStringLiteral("c1")] =
        Read<Company>(QStringLiteral("<Company><CompanyID>C1</CompanyID><Code>NRD</Code></Company>"));
    const CompanyPtr company = companies.Company(QStringLiteral("c1"));
    ASSERT_NE(company, nullptr);
    // The company was asked for as c1 but calls itself C1; the cache finds it in either spelling.
    EXPECT_EQ(companies.Company(QStringLiteral("C1")), company);
    EXPECT_EQ(company->Code()->Text(), QStringLiteral("NRD"));
}

TEST(Caches, OrderStatesKeepTheFirstUnderItsNumber)
{
    FakeServices services;
    services.user->states[3] = Read<OrderStatus>(QStringLiteral(
        "<OrderStatus><OrderStatusID>3</OrderStatusID><StrVisibleForCustomer>T</StrVisibleForCustomer>"
        "</OrderStatus>"));
    // The reply for state 4 carries the number 3 on purpose, so it collides with the state already
    // held.
    services.user->states[4] =
        Read<OrderStatus>(QStringLiteral("<OrderStatus><OrderStatusID>3</OrderStatusID></OrderStatus>"));
    OrderStatusse states;
    const OrderStatusPtr three = states.OrderStatus(3);
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->VisibleForCustomer());
    EXPECT_EQ(states.OrderStatus(3), three);
    EXPECT_EQ(services.user->calls.size(), 1);

    const OrderStatusPtr misnumbered = states.OrderStatus(4);
    EXPECT_NE(misnumbered, nullptr); // returned as it came
    // The state held first stays under 3; the misnumbered one neither replaces it nor is found
    // under 4.
    EXPECT_EQ(states.OrderStatus(3), three);
    states.OrderStatus(4);
    EXPECT_EQ(services.user->calls.size(), 3); // 4 is asked again
    EXPECT_EQ(states.OrderStatus(9), nullptr);
    EXPECT_EQ(states.OrderStatus(9), nullptr);
    // Call 1 was for state 3, calls 2 and 3 for state 4, calls 4 and 5 for the unknown state 9.
    EXPECT_EQ(services.user->calls.size(), 5);
}

TEST(OrderStatusEntity, VisibilityAndInHouseCustomers)
{
    for (const char* flag : {"t", "T"})
        EXPECT_TRUE(
            Read<OrderStatus>(QStringLiteral("<OrderStatus><StrVisibleForCustomer>%1</StrVisibleForCustomer>"
                                             "</OrderStatus>")
                                  .arg(QString::fromLatin1(flag)))
                ->VisibleForCustomer());
    // As with the customer's flag, only the letter t counts; "true" and "1" leave the state
    // hidden.
    for (const char* flag : {"f", "", "true", "1"})
        EXPECT_FALSE(
            Read<OrderStatus>(QStringLiteral("<OrderStatus><StrVisibleForCustomer>%1</StrVisibleForCustomer>"
                                             "</OrderStatus>")
                                  .arg(QString::fromLatin1(flag)))
                ->VisibleForCustomer());
    EXPECT_FALSE(OrderStatus().VisibleForCustomer());

    struct Row {
        QString customerID;
        bool helpJobs;
    };
    const Row rows[] = {
        {OrderStatus::kInHouseCustomerID1, true},
        {OrderStatus::kInHouseCustomerID2.toUpper(), true},
        {ModelConstants::EmptyGuid(), false},
        {kOther, false},
    };
    // Both objects live through all rows. Their answer must follow the shared base customer each
    // time it is switched, so a result stored at the first call would fail in the third row.
    const OrderStatus a, b;
    for (const Row& row : rows) {
        Globals::Customers()->SetBaseCustomer(MakeCustomer(row.customerID, "x"));
        EXPECT_EQ(a.ShowHelpJobs(), row.helpJobs) << row.customerID.toStdString();
        EXPECT_EQ(b.ShowHelpJobs(), row.helpJobs);
    }
}

} // namespace
