/*
 * Drives the user service client against the fake service of wsServiceFixture and checks both
 * ends: the value the client answers, and what the service logged, refused or stored. Failures are
 * staged by injecting a reply for one action before the call. The tests fix a failure value for
 * each kind of call: empty text for a login, null for a single read, an empty list for the
 * customers and false for a mail. They also keep these failures apart from ordinary answers such
 * as the empty GUID or an entity full of defaults.
 */
#include "services/wsUserService.h"
#include "model/Company.h"
#include "model/Customer.h"
#include "model/Location.h"
#include "model/ModelConstants.h"
#include "model/OrderStatus.h"
#include "model/User.h"
#include "support/wsServiceFixture.h"

namespace {

class wsUserServiceTest : public wsServiceFixture {
  protected:
    wsUserService client;
};

TEST_F(wsUserServiceTest, LoginAnswersTheUsersIdentifier)
{
    EXPECT_EQ(client.Login("bergmann", kPassword), kBergmannUser);
    // The name in capitals has to lead to the same identifier as in small letters.
    EXPECT_EQ(client.Login("BERGMANN", kPassword), kBergmannUser);
    // The service's answer for wrong credentials is the empty GUID, passed on as it is.
    EXPECT_EQ(client.Login("bergmann", "wrong"), ModelConstants::EmptyGuid());
    // Checked after the wrong password too: a failed login is an ordinary answer and does not
    // count as a refused request.
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(wsUserServiceTest, LoginWithoutNameOrPasswordSendsNothing)
{
    EXPECT_EQ(client.Login("", kPassword), ModelConstants::EmptyGuid());
    EXPECT_EQ(client.Login("bergmann", ""), ModelConstants::EmptyGuid());
    // The empty GUID is also the service's answer for wrong credentials, so only the empty log
    // shows that the client decided this by itself.
    EXPECT_TRUE(Service().Log().isEmpty());
}

TEST_F(wsUserServiceTest, LoginFailuresAnswerTheEmptyText)
{
    // Faults under different prefixes, a broken body, an HTTP error, and readable replies whose
    // text is no bare GUID. The last one is a valid identifier behind one blank: it fails too, so
    // the text is not trimmed into shape.
    const QList<FakeInjection> failures = {
        FakeInjection::Fault("Login failed", "soap:Server"),
        FakeInjection::Fault("Login failed", "s:Server", "s"),
        FakeInjection::Malformed(),
        FakeInjection::HttpError(500),
        Reply("Login", "not-a-guid"),
        Reply("Login", ""),
        Reply("Login", " " + kBergmannUser),
    };
    for (const FakeInjection& failure : failures) {
        Service().ClearInjections();
        Service().Inject(For(failure, "Login"));
        // Empty text, not the empty GUID: a caller can tell "the login could not be asked" from
        // "the credentials are wrong".
        EXPECT_EQ(client.Login("bergmann", kPassword), QString()) << failure.body.toStdString();
    }
}

TEST_F(wsUserServiceTest, SingleReadsBuildTheirEntities)
{
    const CustomerPtr customer = client.GetCustomerByUserID(kBergmannUser);
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->CustomerID()->Text(), kBergmann);
    EXPECT_EQ(customer->CompanyName()->Text(), "Bergmann Fotografie GmbH");
    EXPECT_EQ(customer->LanguageID()->Text(), "de-DE");
    EXPECT_TRUE(customer->Enable());

    const UserPtr user = client.GetUserByID(kBergmannUser);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->FirstName()->Text(), "Katrin");
    EXPECT_EQ(user->GetMail(), "k.bergmann@bergmann-foto.example");

    // Uses the identifier just read from the customer, so a LocationID parsed wrongly would show
    // up here as well.
    const LocationPtr location = client.GetLocationByID(customer->LocationID()->Text());
    ASSERT_TRUE(location);
    EXPECT_EQ(location->Name()->Text(), "Berlin");

    const CompanyPtr company = client.GetCompanyByID("5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d");
    ASSERT_TRUE(company);
    EXPECT_EQ(company->Code()->Text(), "OPL");

    const OrderStatusPtr status = client.GetOrderStatusByID(3);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->TextEN()->Text(), "Quality check");
    EXPECT_FALSE(status->VisibleForCustomer());

    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    // The integer parameter travels typed as such.
    const auto statusRequests = Requests("GetOrderStatusByID");
    // Makes the index below valid and shows that one read sends one request.
    ASSERT_EQ(statusRequests.size(), 1);
    EXPECT_TRUE(statusRequests[0].body.contains("<orderStatusID xsi:type=\"xsd:int\">3</orderStatusID>"));
}

TEST_F(wsUserServiceTest, SingleReadOfAnUnknownIdentifierGivesDefaults)
{
    // An identifier the service does not know is no failure. The pointer is set and the members
    // hold their defaults; null is kept for calls that went wrong.
    const CompanyPtr company = client.GetCompanyByID("11111111-2222-3333-4444-555555555555");
    ASSERT_TRUE(company);
    EXPECT_EQ(company->CompanyID()->Text(), QString());
    const CustomerPtr customer = client.GetCustomerByUserID(ModelConstants::EmptyGuid());
    ASSERT_TRUE(customer);
    EXPECT_FALSE(customer->Enable());
}

TEST_F(wsUserServiceTest, SingleReadFailuresGiveNull)
{
    // The last reply starts like a good user and then leaves FirstName open. The UserID read up to
    // there must not come out as a half-filled user.
    const QList<FakeInjection> failures = {
        FakeInjection::Fault("no such user"),
        FakeInjection::Fault("no such user", "SOAP-ENV:Server", "SOAP-ENV", 500, true),
        FakeInjection::Malformed(),
        FakeInjection::HttpError(503),
        Reply("GetUserByID", "<UserID>a</UserID><FirstName>unclosed"),
    };
    for (const FakeInjection& failure : failures) {
        Service().ClearInjections();
        Service().Inject(For(failure, "GetUserByID"));
        EXPECT_EQ(client.GetUserByID(kBergmannUser), nullptr) << failure.body.toStdString();
    }
}

TEST_F(wsUserServiceTest, CustomerListComesInReplyOrder)
{
    const QList<CustomerPtr> customers = client.GetCustomersByCustomerID(kBergmann);
    // Stops the test here if the count is off, because the indexes below would be out of range.
    ASSERT_EQ(customers.size(), 3);
    EXPECT_EQ(customers[0]->UID()->Text(), "bergmann.nord");
    EXPECT_EQ(customers[1]->UID()->Text(), "bergmann.sued");
    EXPECT_EQ(customers[2]->UID()->Text(), "bergmann.archiv");
    EXPECT_FALSE(customers[2]->Enable()); // the client passes disabled ones on; the model filters
    EXPECT_EQ(customers[1]->CompanyDisplayName(), "Bergmann Fotografie GmbH - Studio Süd");
}

TEST_F(wsUserServiceTest, CustomerListFailuresGiveAnEmptyList)
{
    // The last reply holds one complete customer before the unclosed one. The list is given up as
    // a whole, so the caller does not get x alone and take it for the full answer.
    const QList<FakeInjection> failures = {
        FakeInjection::Fault("down"),
        FakeInjection::Malformed(),
        Reply("GetCustomersByCustomerID", ""),
        Reply("GetCustomersByCustomerID", "plain text"),
        Reply("GetCustomersByCustomerID", "<Customer><UID>x</UID></Customer><Customer>"),
    };
    for (const FakeInjection& failure : failures) {
        Service().ClearInjections();
        Service().Inject(For(failure, "GetCustomersByCustomerID"));
        EXPECT_TRUE(client.GetCustomersByCustomerID(kBergmann).isEmpty()) << failure.body.toStdString();
    }
    // Children that are no customers are skipped.
    Service().ClearInjections();
    // Element names match in any letter case: of the four children, Customer and customer are
    // taken while User and Unknown drop out, which leaves a and b in their order.
    Service().Inject(Reply("GetCustomersByCustomerID",
                           "<Customer><UID>a</UID></Customer><User><UID>u</UID></User><Unknown/>"
                           "<customer><UID>b</UID></customer>"));
    const QList<CustomerPtr> customers = client.GetCustomersByCustomerID(kBergmann);
    ASSERT_EQ(customers.size(), 2);
    EXPECT_EQ(customers[1]->UID()->Text(), "b");
}

TEST_F(wsUserServiceTest, SendMailDeliversAllFiveFieldsAndTellsSuccess)
{
    // The angle brackets in the subject must survive the way through XML, and an empty body is no
    // reason to hold the mail back.
    EXPECT_TRUE(client.SendMail("2c7e9a41-5b3d-4f80-9e16-d4a8b2c6f013", "k.bergmann@bergmann-foto.example",
                                "auftraege@orvenwald.example", "Neuer Auftrag 4801 <BFG>", ""));
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    const auto mails = Read<QList<FakeMail>>([](FakeData& d) { return d.mails; });
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].fromAddress, "k.bergmann@bergmann-foto.example");
    EXPECT_EQ(mails[0].toAddress, "auftraege@orvenwald.example");
    EXPECT_EQ(mails[0].subject, "Neuer Auftrag 4801 <BFG>");
    EXPECT_EQ(mails[0].body, "");

    // The service refuses a mail without a valid sender: the client says so.
    EXPECT_FALSE(
        client.SendMail("2c7e9a41-5b3d-4f80-9e16-d4a8b2c6f013", "", "auftraege@orvenwald.example", "s", "b"));
    // The fields of the next mail are filled in, so its failure comes from the injected HTTP error
    // and not from a missing sender.
    Service().Inject(For(FakeInjection::HttpError(500), "SendMail"));
    EXPECT_FALSE(
        client.SendMail("2c7e9a41-5b3d-4f80-9e16-d4a8b2c6f013", "a@b.example", "c@d.example", "s", "b"));
    // Still the one mail from the start: neither failed call left anything with the service.
    EXPECT_EQ(Read<qsizetype>([](FakeData& d) { return d.mails.size(); }), 1);
}

// The seller mail's lines end in CR alone (and other texts in CR LF): the service gets them as
// they were, not as the LF a literal CR turns into.
TEST_F(wsUserServiceTest, MailLineBreaksArriveAsSent)
{
    // Mixes CR alone, two CRs in a row, CR LF and LF alone, so a change to any of these forms
    // breaks the comparison below.
    const QString body = QStringLiteral("Auftrag 4801\rKunde: Bergmann\r\rLieferung: -\r\nEnde\n");
    ASSERT_TRUE(client.SendMail("2c7e9a41-5b3d-4f80-9e16-d4a8b2c6f013", "k.bergmann@bergmann-foto.example",
                                "auftraege@orvenwald.example", "Neuer Auftrag\r4801", body));
    const auto mails = Read<QList<FakeMail>>([](FakeData& d) { return d.mails; });
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].body, body);
    EXPECT_EQ(mails[0].subject, "Neuer Auftrag\r4801");
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

} // namespace
