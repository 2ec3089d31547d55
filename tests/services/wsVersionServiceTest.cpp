/*
 * Checks how the version client turns a reply into yes, no or failure. A version named by the fake
 * service passes through the client to an installed rule, and the rule's verdict comes back as a
 * YesNoAnswer; when no answer arrives, the YesNoAnswer carries the call's outcome instead. The
 * rule is static and the update address comes from an environment variable, so both reach beyond
 * one client object. The later tests cover the page's address, its ping and redirects.
 */
#include "services/wsVersionService.h"
#include "services/PingResult.h"
#include "support/LoopbackPort.h"
#include "support/wsServiceFixture.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// What a version question answered, as the caller can read it.
std::string VersionSaid(const YesNoAnswer& answer)
{
    // Has to be asked first, because IsYes() throws on a failure.
    if (answer.Failed())
        return "failed";
    return answer.IsYes() ? "yes" : "no";
}

// The update engine installs the real rule; here a recording one shows what the client
// hands it and that its verdict is the answer.
class wsVersionServiceTest : public wsServiceFixture {
  protected:
    void SetUp() override
    {
        wsServiceFixture::SetUp();
        // Text order compares character by character: "2.3.7" comes after "2.3.6" and is turned
        // down, but "2.3.10" would come before it and pass, so test versions need single-digit
        // parts. An empty text would sort before everything and is therefore excluded by itself.
        wsVersionService::SetVersionRule({kApplicationId, [this](const QString& named) {
                                              // The parameter hides the member of the same name,
                                              // hence the explicit this.
                                              this->named.append(named);
                                              // Plain text order serves for the versions used here.
                                              return !named.isEmpty() && named <= QLatin1String("2.3.6");
                                          }});
    }
    void TearDown() override
    {
        // The installed rule captures this test object. It has to go before the object does, or
        // the static rule would keep a dangling pointer.
        wsVersionService::SetVersionRule({});
        wsServiceFixture::TearDown();
    }

    static inline const QString kApplicationId = QStringLiteral("8d3f61a2-4c7b-4e95-b0d8-2a6c9e1f7b34");
    wsVersionService client;
    // The versions the rule was given, in the order of the calls.
    QStringList named;
};

TEST_F(wsVersionServiceTest, AsksBothVersionQuestions)
{
    // The fake starts out naming 2.3.6 and 2.0.0, as the list further down shows; the first equals
    // the rule's limit and still counts as met.
    EXPECT_EQ(VersionSaid(client.GetCurrentVersionOfApplication("install-1")), "yes");
    EXPECT_EQ(VersionSaid(client.GetMinVersion("install-1")), "yes");
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();

    local->WithData([](FakeData& d) {
        d.currentVersion = "2.4.0";
        d.minVersion = "2.3.7";
    });
    EXPECT_EQ(VersionSaid(client.GetCurrentVersionOfApplication("install-1")), "no");
    EXPECT_EQ(VersionSaid(client.GetMinVersion("install-1")), "no");
    // Four calls, four entries: each answer went to the rule once, with its text unchanged.
    EXPECT_EQ(named, QStringList({"2.3.6", "2.0.0", "2.4.0", "2.3.7"}));

    const auto requests = Requests("GetMinVersion");
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests[0].body.contains("<installationID xsi:type=\"xsd:string\">install-1</installationID>"
                                          "<applicationID xsi:type=\"xsd:string\">" +
                                          kApplicationId.toUtf8() + "</applicationID>"));
}

TEST_F(wsVersionServiceTest, WithoutARuleNothingIsAskedAndNothingIsAnswered)
{
    wsVersionService::SetVersionRule({});
    for (const YesNoAnswer& answer :
         {client.GetCurrentVersionOfApplication("install-1"), client.GetMinVersion("install-1")}) {
        ASSERT_TRUE(answer.Failed());
        // Tells a question that was never sent from one that got no answer; the empty request
        // lists below confirm it.
        EXPECT_TRUE(answer.Outcome().unsent);
    }
    EXPECT_TRUE(Requests("GetMinVersion").isEmpty());
    EXPECT_TRUE(Requests("GetCurrentVersionOfApplication").isEmpty());
}

// An answer that names no version is the service's answer, and names none that this build meets.
TEST_F(wsVersionServiceTest, AnAnswerNamingNoVersionIsANo)
{
    for (const char* action : {"GetCurrentVersionOfApplication", "GetMinVersion"})
        Service().Inject(Reply(action, ""));
    EXPECT_EQ(VersionSaid(client.GetCurrentVersionOfApplication("install-1")), "no");
    EXPECT_EQ(VersionSaid(client.GetMinVersion("install-1")), "no");
}

// A version question that does not end with the service's answer is a failure carrying its
// outcome, for both questions and every way a call can end so; nothing reads it as a no.
TEST_F(wsVersionServiceTest, AQuestionWithoutAnAnswerIsAFailureNeverANo)
{
    const int closedPort = vt::test::FreeLoopbackPort();
    ASSERT_NE(closedPort, 0);
    FakeInjection notSoap = FakeInjection::Raw("<html><body>Welcome to the network</body></html>");
    // The page arrives with status 200, so only its content shows that it is no answer.
    notSoap.contentType = "text/html";
    using Kind = CallOutcome::Kind;
    // One row for each way a call can end, with the outcome it must leave. The dropped connection
    // is the least obvious: status 200 had already come in, but the body was cut short, so it
    // counts as not reached and carries a curl code. A fault makes an Error even under status 200.
    const struct {
        const char* what;
        std::optional<FakeInjection> answer; // none: nothing listens
        Kind kind;
        qint64 curlCode;
        qint64 status;
        QString fault;
    } ways[] = {
        {"no service", std::nullopt, Kind::NotReached, CallOutcome::kCouldntConnect, 0, {}},
        {"a dropped connection", FakeInjection::Drop(), Kind::NotReached, CallOutcome::kPartialFile, 200, {}},
        {"a gateway's 503", FakeInjection::HttpError(503), Kind::Error, 0, 503, {}},
        {"500 with a fault", FakeInjection::Fault("busy", "soap:Server", "soap", 500), Kind::Error, 0, 500,
         "busy"},
        {"200 with a fault", FakeInjection::Fault("busy"), Kind::Error, 0, 200, "busy"},
        {"a page that is not SOAP", notSoap, Kind::Unreadable, 0, 200, {}},
    };
    // Wrapped as functions so that each of the six rows runs against both questions, twelve rounds
    // in all.
    const std::pair<const char*, std::function<YesNoAnswer()>> calls[] = {
        {"GetCurrentVersionOfApplication",
         [&] { return client.GetCurrentVersionOfApplication("install-1"); }},
        {"GetMinVersion", [&] { return client.GetMinVersion("install-1"); }},
    };
    for (const auto& way : ways) {
        for (const auto& [action, call] : calls) {
            SCOPED_TRACE(std::string(action) + ", " + way.what);
            // The client object already exists at this point. The new address takes effect because
            // the environment is read again afterwards.
            if (way.answer)
                Service().Inject(For(*way.answer, action));
            else
                qputenv("VANTOREL_UPDATE_URL",
                        QByteArray("https://127.0.0.1:") + QByteArray::number(closedPort));
            named.clear();
            const YesNoAnswer answer = call();
            Service().ClearInjections();
            // Put back before the checks, so the next round starts from the working service.
            // BaseUrl() ends in a slash and the variable is set without it; the outcome's address
            // has the slash again.
            qputenv("VANTOREL_UPDATE_URL", local->BaseUrl().chopped(1).toUtf8());
            ASSERT_TRUE(answer.Failed());
            EXPECT_THROW((void)answer.IsYes(), std::logic_error) << "a failure holds no yes or no";
            EXPECT_TRUE(named.isEmpty()) << "the rule judged a version nobody named";
            EXPECT_EQ(answer.Outcome().kind, way.kind);
            EXPECT_EQ(answer.Outcome().curlCode, way.curlCode);
            EXPECT_EQ(answer.Outcome().httpStatus, way.status);
            EXPECT_EQ(answer.Outcome().fault, way.fault);
            EXPECT_EQ(answer.Outcome().address,
                      way.answer ? local->BaseUrl()
                                 : QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
        }
    }
    // After all those failures the same client still gets a plain yes, so no failure sticks to it.
    EXPECT_EQ(VersionSaid(client.GetMinVersion("install-1")), "yes");
}

TEST_F(wsVersionServiceTest, PageStaysOnTheUpdateHost)
{
    const QString url = client.URL();
    EXPECT_EQ(url, local->BaseUrl() + "ORVENSoftwareService.asmx");
    // Moves the base URL of the other services; the version page has to stay where it was.
    WebServices::SetWebServiceBaseURL("https://moved.example/");
    EXPECT_EQ(client.URL(), url);
    EXPECT_EQ(client.Ping(true, url).Status(), PingResult::enumPingResutStatus::Reached);

    qputenv("VANTOREL_UPDATE_URL", "https://127.0.0.1:1");
    // URL() is asked again to pick up the changed variable. No reply comes back from there, so the
    // HTTP status stays 0.
    const PingResult refused = client.Ping(true, client.URL());
    EXPECT_EQ(refused.PerformCode(), 7);
    EXPECT_EQ(refused.HttpStatusCode(), 0);
}

// A move of the version service (on the update host) is followed for that call but never moves
// the main service's base URL.
TEST_F(wsVersionServiceTest, MovedVersionServiceLeavesTheServiceBaseUrl)
{
    // The same port under the name localhost, so the fake service receives the redirected request
    // too.
    const QString moved =
        QStringLiteral("https://localhost:%1/ORVENSoftwareService.asmx").arg(local->Service().Port());
    for (const QString& action : {QStringLiteral("GetCurrentVersionOfApplication"), QStringLiteral("Ping")}) {
        FakeInjection redirect = FakeInjection::Redirect(moved, 301);
        redirect.page = "ORVENSoftwareService.asmx";
        redirect.action = action;
        // Each redirect is used up after one request; otherwise the followed request would be
        // moved again and again.
        redirect.times = 1;
        Service().Inject(redirect);
    }
    EXPECT_EQ(VersionSaid(client.GetCurrentVersionOfApplication("install-1")), "yes");
    EXPECT_EQ(client.Ping(true, client.URL()).Status(), PingResult::enumPingResutStatus::Reached);
    EXPECT_EQ(Service().Log().size(), 4); // both calls were moved once
    EXPECT_EQ(WebServices::WebServiceBaseURL(), local->BaseUrl());
}

} // namespace
