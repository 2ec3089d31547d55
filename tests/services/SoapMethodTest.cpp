/*
 * Drives SoapMethod_ from parameters to result against a local HTTPS service that checks requests
 * strictly. A test registers operations or injects a forced reply, adds parameters to a fresh call
 * object and invokes it. It then looks at both ends: result, error text and codes on the call, log
 * and refusal reasons on the service. Forced replies cover faults, broken XML, HTTP errors,
 * redirects and delays. The base address and the time limits are shared by the calls through
 * WebServices, so several tests also check what a call leaves behind there.
 */
#include "common/ServiceCalls.h"
#include "model/AbstractObject.h"
#include "model/ModelGlobals.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "services/wsCall.h"
#include "support/DuringNextCall.h"
#include "support/FakeServiceFixture.h"

#include <QDomDocument>
#include <QTimer>
#include <functional>

namespace {

const QString kUserPage = QStringLiteral("UserServices.asmx");

// Login echoes both parameters joined by a bar, so a test sees the values as the service read
// them. GetUserByID returns whatever markup the test has put into userXml, and Ping sits on a page
// of its own.
class SoapMethodTest : public FakeServiceFixture {
  protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        service.AddOperation(kUserPage, "Login", {{"uid", "xsd:string"}, {"pwd", "xsd:string"}},
                             [](const FakeSoapRequest& r) {
                                 return FakeSoapReply::Text(r.Text("uid") + "|" + r.Text("pwd"));
                             });
        // The handler reads userXml when the request arrives, so a test can change the reply
        // between calls without registering the operation again.
        service.AddOperation(kUserPage, "GetUserByID", {{"userID", "xsd:string"}},
                             [this](const FakeSoapRequest&) { return FakeSoapReply::Xml(userXml); });
        service.AddOperation("FileServices.asmx", "Ping", {},
                             [](const FakeSoapRequest&) { return FakeSoapReply::Text("pong"); });
    }

    // Login through a fresh call object, as every service operation does.
    bool Login(SoapMethod_& call, const QString& uid = "anna", const QString& pwd = "secret")
    {
        // The order matters: the service refuses pwd before uid.
        call.Parameter("uid", uid);
        call.Parameter("pwd", pwd);
        return call.Invoke("Login");
    }

    // Goes into the reply as markup, so plain text has to be escaped here already: "a &amp; b" is
    // read back as "a & b".
    QString userXml;
};

// The exact request: envelope with its five declarations, a body by qualified name, the
// action in the service's default namespace, typed parameters in order.
TEST_F(SoapMethodTest, WritesTheExactEnvelope)
{
    SoapMethod_ call(Url(kUserPage));
    call.Parameter("uid", "a<b>&c");
    call.Parameter("pwd", "x");
    // The comparison is on text, not on parsed XML: another prefix, attribute order or quoting
    // style fails here even where the meaning stays the same. CreateSoap sends nothing, so no
    // reply is involved.
    EXPECT_EQ(call.CreateSoap("Login").toStdString(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
              "<SOAP:Envelope xmlns:SOAP=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
              "xmlns:si=\"http://soapinterop.org/xsd\">"
              "<SOAP:Body><Login xmlns=\"http://OrvenwaldServices/\">"
              "<uid xsi:type=\"xsd:string\">a&lt;b&gt;&amp;c</uid>"
              "<pwd xsi:type=\"xsd:string\">x</pwd>"
              "</Login></SOAP:Body></SOAP:Envelope>");
}

// XML has no form for most control characters: the writer would leave them out and send
// another text than the one asked for. Such a call fails unsent, whichever kind of parameter
// holds the character; tab, line feed, DEL and whole surrogate pairs travel as they are.
TEST_F(SoapMethodTest, ATextTheServiceCannotCarryFailsTheCallUnsent)
{
    // The element is put together node by node because a parser would reject U+0001 in markup.
    QDomDocument document;
    QDomElement item = document.createElement("Info");
    item.appendChild(document.createTextNode(QStringLiteral("Zeile\x01eins")));
    const struct {
        const char* what;
        std::function<void(SoapMethod_&)> add;
    } unsendable[] = {
        {"U+0001 in a text", [](SoapMethod_& c) { c.Parameter("uid", QStringLiteral("an\x01na")); }},
        {"U+001F in a text", [](SoapMethod_& c) { c.Parameter("uid", QStringLiteral("anna\x1f")); }},
        {"U+FFFF in a text",
         [](SoapMethod_& c) { c.Parameter("uid", QStringLiteral("anna") + QChar(0xFFFF)); }},
        {"a lone surrogate",
         [](SoapMethod_& c) { c.Parameter("uid", QStringLiteral("anna") + QChar(0xD800)); }},
        {"U+0001 in an element", [&](SoapMethod_& c) { c.Parameter("uid", item); }},
        {"U+0002 in a list item",
         [](SoapMethod_& c) {
             // The first item is fine and only the second holds U+0002, so a check that stops at
             // the first item would miss it.
             c.Parameter("uid", QStringList{"a", "b\x02"});
         }},
    };
    for (const auto& c : unsendable) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the empty log expected below speaks for this call alone.
        service.ClearLog();
        SoapMethod_ call(Url(kUserPage));
        c.add(call);
        // A harmless second parameter leaves uid as the one reason for the failure.
        call.Parameter("pwd", "secret");
        // The envelope is refused as a whole and comes back empty, rather than with the character
        // dropped or the parameter missing.
        EXPECT_TRUE(call.CreateSoap("Login").isEmpty());
        EXPECT_FALSE(call.Invoke("Login"));
        EXPECT_TRUE(call.ErrorMessage().startsWith("XML error")) << call.ErrorMessage().toStdString();
        EXPECT_TRUE(call.Result().isEmpty());
        EXPECT_TRUE(service.Log().isEmpty()) << "nothing was sent";
        EXPECT_TRUE(call.Unsent()) << "a failure of its own kind, no network failure";
    }

    SoapMethod_ call(Url(kUserPage));
    // U+1F600 takes two UTF-16 units, a high and a low surrogate; as a pair they are valid, while
    // the single 0xD800 above is not.
    const QString carried = QStringLiteral("a\tb\nc\x7f\U0001F600");
    ASSERT_TRUE(Login(call, carried, "pw")) << call.ErrorMessage().toStdString();
    // The echo shows that the characters survive both the request and the reply.
    EXPECT_EQ(call.Result(), carried + "|pw");
    EXPECT_FALSE(call.Unsent());
}

// How far a call got, as a caller that tells the user sees it: an unsent call is told apart
// from one that found no service and from one the service answered.
TEST_F(SoapMethodTest, TheReachOfAnUnsentCallIsNoNetworkFailure)
{
    // An unsent call has the kind Refused, not NotReached, and the unsent flag is what marks it as
    // never having left. With nothing listening on port 1 the call is NotReached and unsent stays
    // false.
    const struct {
        const char* what;
        QString page;
        QString uid;
        CallOutcome::Kind kind;
        bool unsent;
    } cases[] = {
        {"a text the service cannot carry", Url(kUserPage), QStringLiteral("an\x01na"),
         CallOutcome::Kind::Refused, true},
        {"no service at the address", QStringLiteral("https://127.0.0.1:1/") + kUserPage,
         QStringLiteral("anna"), CallOutcome::Kind::NotReached, false},
        {"the service answered", Url(kUserPage), QStringLiteral("anna"), CallOutcome::Kind::Done, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so that no outcome carries over from the case before.
        wsCall::Reach reach;
        // wsCall makes the call object itself; the lambda only adds parameters, and the outcome
        // comes back through reach.
        wsCall::Invoke(
            c.page, "Login",
            [&](SoapMethod_& call) {
                call.Parameter("uid", c.uid);
                call.Parameter("pwd", "secret");
            },
            &reach);
        EXPECT_EQ(reach.kind, c.kind);
        EXPECT_EQ(reach.unsent, c.unsent);
    }
}

TEST_F(SoapMethodTest, StrictServiceAcceptsTheCallAndTheResultComesBack)
{
    SoapMethod_ call(Url(kUserPage));
    // Markup characters and quotes in both values have to be escaped on the way out and read back
    // unchanged from the reply.
    ASSERT_TRUE(Login(call, "an<na>&", "pw \"1\"")) << call.ErrorMessage().toStdString();
    EXPECT_EQ(call.Result(), "an<na>&|pw \"1\"");
    // The transfer code and the HTTP status are kept apart: 0 means the transfer worked, 200 is
    // what the service answered.
    EXPECT_EQ(call.LastPerformResult(), 0);
    EXPECT_EQ(call.GetInfoResponseCode(), 200);
    EXPECT_TRUE(service.Errors().isEmpty()) << service.Errors().join("\n").toStdString();
    const QList<FakeLogEntry> log = service.Log();
    // Stops the test here if the log is empty, since log[0] is read next.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].headers.value("content-type"), "text/xml; charset=utf-8");
    // No SOAPAction header goes out; the operation is named by the element inside the body alone.
    EXPECT_FALSE(log[0].headers.contains("soapaction"));
}

// Every parameter kind as the strict service reads it.
TEST_F(SoapMethodTest, ParameterKindsReachTheServiceAsWritten)
{
    // Filled by the handler while Invoke waits for the reply, so it holds the parameters only
    // after the call.
    QList<FakeSoapParam> seen;
    service.AddOperation(kUserPage, "Kinds",
                         {{"n", "xsd:int"},
                          {"yes", "xsd:bool"},
                          {"no", "xsd:bool"},
                          {"items", FakeParamRule::Element},
                          {"node", FakeParamRule::Element},
                          {"s", "xsd:string"}},
                         [&seen](const FakeSoapRequest& r) {
                             seen = r.params;
                             return FakeSoapReply::Void();
                         });
    QDomDocument doc;
    doc.setContent(QStringLiteral("<node><inner>1</inner></node>"));

    SoapMethod_ call(Url(kUserPage));
    // A text or number without a name is dropped. Of the eight parameters added here six arrive,
    // which is the count checked below.
    call.Parameter("", "left out");
    call.Parameter("", 3);
    call.Parameter("n", -5);
    call.Parameter("yes", true);
    call.Parameter("no", false);
    // The first item looks like markup and the second ends in a CR; both must arrive as the same
    // characters, each in its own "string" element.
    call.Parameter("items", QStringList{"<b>bold</b>", "a&b\r"});
    call.Parameter("", doc.documentElement()); // the node form ignores the name
    call.Parameter("s", QStringLiteral("line\rnext\r\nlast"));
    ASSERT_TRUE(call.Invoke("Kinds"))
        << call.ErrorMessage().toStdString() << service.Errors().join("\n").toStdString();
    ASSERT_EQ(seen.size(), 6);
    EXPECT_EQ(seen[0].text, "-5");
    EXPECT_EQ(seen[1].text, "true");
    EXPECT_EQ(seen[2].text, "false");
    // List items are text, never markup.
    const QDomElement items = seen[3].element;
    ASSERT_EQ(items.childNodes().size(), 2);
    EXPECT_EQ(items.firstChildElement("string").text(), "<b>bold</b>");
    // Had the item been sent unescaped, a "b" element would stand here.
    EXPECT_TRUE(items.firstChildElement("string").firstChildElement().isNull());
    EXPECT_EQ(items.lastChildElement("string").text(), "a&b\r");
    EXPECT_EQ(seen[4].element.firstChildElement("inner").text(), "1");
    EXPECT_EQ(seen[5].text, "line\rnext\r\nlast"); // CR survives a conforming parser
    // A void reply is a success with an empty result.
    EXPECT_EQ(call.Result(), "");
}

// Entities go as an element named after the parameter with one child per property; a list
// as an element holding one item element per entity.
TEST_F(SoapMethodTest, EntityParametersReachTheServiceAsElements)
{
    QList<FakeSoapParam> seen;
    service.AddOperation(kUserPage, "Entities",
                         {{"company", FakeParamRule::Element}, {"companies", FakeParamRule::Element}},
                         [&seen](const FakeSoapRequest& r) {
                             seen = r.params;
                             return FakeSoapReply::Void();
                         });
    AbstractObject* factory = Globals::StaticAbstractObject();
    const AbstractObjectPtr first = factory->XMLtoObject(QStringLiteral(
        "<Company><CompanyID>11111111-1111-1111-1111-111111111111</CompanyID><Code>A&amp;B</Code>"
        "<Name>First</Name></Company>"));
    // The line break is written as character references because an XML parser turns a literal CR
    // LF into a single LF, and the CR expected at the end of this test would be lost before the
    // call.
    const AbstractObjectPtr second =
        factory->XMLtoObject(QStringLiteral("<Company><Name>Second &lt;2&gt;&#13;&#10;x</Name></Company>"));
    // Both entities must exist before they are used as parameters and dereferenced below.
    ASSERT_TRUE(first && second);

    SoapMethod_ call(Url(kUserPage));
    call.Parameter("company", first);
    // The third argument names the element around each entity; "companies" names the one around
    // the whole list.
    call.Parameter("companies", QList<AbstractObjectPtr>{first, second}, "Company");
    ASSERT_TRUE(call.Invoke("Entities")) << service.Errors().join("\n").toStdString();
    ASSERT_EQ(seen.size(), 2);

    const QDomElement company = seen[0].element;
    QStringList names;
    for (QDomElement e = company.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.localName();
    // The expected names come from the entity's own XML form, so a property added to the entity
    // needs no change here. Names and their order are compared, not the values.
    const QDomDocument expected = first->ObjectToXML("company");
    QStringList expectedNames;
    for (QDomElement e = expected.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        expectedNames << e.tagName();
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(company.firstChildElement("Code").text(), "A&B");

    const QDomElement list = seen[1].element;
    EXPECT_EQ(list.childNodes().size(), 2);
    EXPECT_EQ(list.firstChildElement("Company").firstChildElement("Name").text(), "First");
    EXPECT_EQ(list.lastChildElement("Company").firstChildElement("Name").text(), "Second <2>\r\nx");
}

TEST_F(SoapMethodTest, StrictServiceRefusesWrongParameterOrder)
{
    SoapMethod_ call(Url(kUserPage));
    // The same two parameters as in Login(), added the other way round. They are sent in the order
    // they were added, so the service sees (pwd, uid).
    call.Parameter("pwd", "x");
    call.Parameter("uid", "y");
    EXPECT_FALSE(call.Invoke("Login"));
    // The call reports only the HTTP status as the cause; the reason for the refusal is found in
    // the service's own error list.
    EXPECT_TRUE(call.ErrorMessage().startsWith("HTTPS error: 500")) << call.ErrorMessage().toStdString();
    ASSERT_EQ(service.Errors().size(), 1);
    EXPECT_TRUE(service.Errors()[0].contains("parameters (pwd, uid)"));
}

// The result element's content: one text, child elements as XML (each with the namespace it
// stands in), or nothing.
TEST_F(SoapMethodTest, ResultForms)
{
    struct Case {
        QString reply;
        QString expected;
    };
    // Blanks alone count as nothing, and the line breaks between child elements are dropped. The
    // child elements gain the namespace they inherit from the reply, so each can be parsed by
    // itself. The CDATA case has no child element: its content is text, and "<raw>" comes back as
    // those five characters.
    const QList<Case> cases{
        {"a &amp; b &lt;c&gt;", "a & b <c>"},
        {"", ""},
        {"   ", ""},
        {"<Name>Müller 😀</Name>\r\n<Code>x&amp;y</Code>\r\n",
         "<Name xmlns=\"http://OrvenwaldServices/\">Müller 😀</Name>"
         "<Code xmlns=\"http://OrvenwaldServices/\">x&amp;y</Code>"},
        {"<![CDATA[<raw>]]>", "<raw>"},
    };
    for (const Case& c : cases) {
        // Set before the call, as the handler picks it up when the request comes in.
        userXml = c.reply;
        SoapMethod_ call(Url(kUserPage));
        call.Parameter("userID", "1");
        ASSERT_TRUE(call.Invoke("GetUserByID")) << call.ErrorMessage().toStdString();
        EXPECT_EQ(call.Result(), c.expected) << c.reply.toStdString();
    }
}

TEST_F(SoapMethodTest, ResultElementIsFoundWhateverThePrefixAndCase)
{
    // Here the envelope uses the prefix "e", the response "r", and the result element is in
    // capitals. For the action Login the call still has to find LOGINRESULT.
    service.Inject(FakeInjection::Raw(
        "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<e:Header/><e:Body><r:LoginResponse xmlns:r=\"http://OrvenwaldServices/\">"
        "<r:LOGINRESULT>1234</r:LOGINRESULT></r:LoginResponse></e:Body></e:Envelope>"));
    SoapMethod_ call(Url(kUserPage));
    ASSERT_TRUE(Login(call)) << call.ErrorMessage().toStdString();
    EXPECT_EQ(call.Result(), "1234");
}

// A fault is found by namespace and local name, with any prefix, a header or blanks before it.
TEST_F(SoapMethodTest, FaultsWithAnyPrefixAreFailures)
{
    struct Case {
        QString prefix;
        bool header;
        QString code;
        int expectedCode;
    };
    // The numeric code is the number at the start of the fault code: "42 Busy" gives 42 and "7"
    // gives 7, while "soap:Server" has none and gives 0. The empty prefix stands for an envelope
    // in the default namespace.
    const QList<Case> cases{{"soap", false, "soap:Server", 0},
                            {"s", true, "42 Busy", 42},
                            {"SOAP-ENV", false, "SOAP-ENV:Client", 0},
                            {"", true, "7", 7}};
    for (const Case& c : cases) {
        // An injection without a count stays in force, so the one from the case before has to go
        // first.
        service.ClearInjections();
        // Sent with status 200, so the call can fail only by recognising the fault in the body.
        service.Inject(FakeInjection::Fault("Access denied", c.code, c.prefix, 200, c.header));
        SoapMethod_ call(Url(kUserPage));
        EXPECT_FALSE(Login(call)) << c.prefix.toStdString();
        EXPECT_EQ(call.ErrorMessage(), "Access denied");
        EXPECT_EQ(call.ErrorCode(), c.expectedCode);
        EXPECT_EQ(call.Result(), "");
    }
}

TEST_F(SoapMethodTest, RepliesThatAreNoWellFormedEnvelopeFail)
{
    // Beyond plain garbage these are near misses: HTML that merely mentions the envelope in its
    // text, an envelope in a foreign namespace, one without a body, and one whose prefix "x" was
    // never declared.
    const QList<FakeInjection> replies{
        FakeInjection::Malformed(),
        FakeInjection::Raw("not xml at all"),
        FakeInjection::Raw("<html><body>soap:Envelope</body></html>"),
        FakeInjection::Raw("<soap:Envelope xmlns:soap=\"urn:other\"><soap:Body/></soap:Envelope>"),
        FakeInjection::Raw("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>"),
        FakeInjection::Raw("<x:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>"),
    };
    for (const FakeInjection& reply : replies) {
        service.ClearInjections();
        service.Inject(reply);
        SoapMethod_ call(Url(kUserPage));
        EXPECT_FALSE(Login(call)) << reply.body.toStdString();
        // The error text carries the whole reply, so the user or a log can show what actually
        // came.
        EXPECT_EQ(call.ErrorMessage(), "Soap XML error: " + QString::fromUtf8(reply.body));
        EXPECT_EQ(call.Result(), "");
    }
}

TEST_F(SoapMethodTest, HttpErrorStatusFailsWithoutReadingTheFault)
{
    // Text and code are chosen to be recognisable: had the body been read, the error code would be
    // 99 and not 0.
    service.Inject(FakeInjection::Fault("should not be read", "99", "soap", 500));
    SoapMethod_ call(Url(kUserPage));
    EXPECT_FALSE(Login(call));
    EXPECT_TRUE(call.ErrorMessage().startsWith("HTTPS error: 500")) << call.ErrorMessage().toStdString();
    EXPECT_EQ(call.ErrorCode(), 0);
    EXPECT_EQ(call.GetInfoResponseCode(), 500);

    // A failed call object stays failed.
    service.ClearInjections();
    // The service would accept the call now, but the object keeps its failure. A further try needs
    // a new SoapMethod_.
    EXPECT_FALSE(call.Invoke("Login"));
}

TEST_F(SoapMethodTest, RedirectMovesTheCallAndTheBaseUrl)
{
    // The new address has the port of the same service, so the moved call is answered here too and
    // can succeed.
    const QString moved = QStringLiteral("https://localhost:%1/UserServices.asmx").arg(service.Port());
    FakeInjection redirect = FakeInjection::Redirect(moved, 301);
    // Once only: the repeated request must reach Login instead of being sent on again.
    redirect.times = 1;
    // A second address in the reply that must not be followed; the target is the one given to
    // Redirect.
    redirect.headers.insert("Content-Location", "https://elsewhere.invalid/x");
    service.Inject(redirect);

    SoapMethod_ call(Url(kUserPage));
    ASSERT_TRUE(Login(call)) << call.ErrorMessage().toStdString();
    // Both parameters are back, so the request body was sent again after the 301. HTTP clients
    // commonly turn a POST into a GET there, which would lose it.
    EXPECT_EQ(call.Result(), "anna|secret");
    EXPECT_EQ(call.WebserviceUrl(), moved);
    EXPECT_EQ(WebServices::WebServiceBaseURL(), QStringLiteral("https://localhost:%1/").arg(service.Port()));
    // The redirected request and its repetition.
    EXPECT_EQ(service.Log().size(), 2);
    EXPECT_TRUE(service.Errors().isEmpty());
}

// The base URL moves only once the moved call succeeded: a move to a place that then fails
// leaves every later call where it was.
TEST_F(SoapMethodTest, FailedMovedCallLeavesTheBaseUrl)
{
    const QString moved = QStringLiteral("https://localhost:%1/UserServices.asmx").arg(service.Port());
    const QList<FakeInjection> failures{FakeInjection::HttpError(500), FakeInjection::Fault("gone"),
                                        FakeInjection::Malformed()};
    // Taken by value because the count is set on the copy below; the list itself is constant.
    for (FakeInjection failure : failures) {
        service.ClearInjections();
        FakeInjection redirect = FakeInjection::Redirect(moved, 302);
        redirect.times = 1;
        // The order of the two injections is the order of the replies: the first request uses up
        // the redirect, and the moved one meets the failure.
        service.Inject(redirect);
        failure.times = 1;
        service.Inject(failure);
        SoapMethod_ call(Url(kUserPage));
        EXPECT_FALSE(Login(call)) << failure.body.toStdString();
        // The call object itself has followed the move; only the shared base address waits for
        // success.
        EXPECT_EQ(call.WebserviceUrl(), moved);
        EXPECT_EQ(WebServices::WebServiceBaseURL(), service.BaseUrl()) << failure.body.toStdString();
    }
}

TEST_F(SoapMethodTest, RelativeRedirectKeepsAUsableBaseUrl)
{
    // A target without scheme and host has to be resolved against the current address first. A
    // base cut from "/UserServices.asmx" itself would name no host, and later calls would have
    // nowhere to go.
    FakeInjection redirect = FakeInjection::Redirect("/UserServices.asmx", 302);
    redirect.times = 1;
    service.Inject(redirect);
    SoapMethod_ call(Url(kUserPage));
    ASSERT_TRUE(Login(call)) << call.ErrorMessage().toStdString();
    EXPECT_EQ(WebServices::WebServiceBaseURL(), service.BaseUrl());
}

TEST_F(SoapMethodTest, RedirectsAreCappedAtThree)
{
    // Without a count the redirect answers every request, and it points back to the same page, so
    // only the cap ends the call.
    service.Inject(FakeInjection::Redirect(Url(kUserPage), 302));
    SoapMethod_ call(Url(kUserPage));
    EXPECT_FALSE(Login(call));
    EXPECT_EQ(call.ErrorMessage(), "HTTPS error: 302 more than 3 redirects");
    EXPECT_EQ(service.Log().size(), 4); // the call and three redirects
}

TEST_F(SoapMethodTest, RedirectToPlainHttpIsRefused)
{
    service.Inject(FakeInjection::Redirect(
        QStringLiteral("http://127.0.0.1:%1/UserServices.asmx").arg(service.Port()), 301));
    SoapMethod_ call(Url(kUserPage));
    EXPECT_FALSE(Login(call));
    EXPECT_EQ(call.ErrorMessage(), "HTTPS error: 301 redirect to an address that is not https");
    EXPECT_EQ(WebServices::WebServiceBaseURL(), service.BaseUrl());
    // Only the first request is logged; the credentials are not repeated to the plain address.
    EXPECT_EQ(service.Log().size(), 1);
}

TEST_F(SoapMethodTest, UntrustedCertificateIsRefused)
{
    // Offers the same Login on the same page, so nothing but its certificate can make the call
    // fail.
    FakeService stranger;
    stranger.AddOperation(kUserPage, "Login", {{"uid", "xsd:string"}, {"pwd", "xsd:string"}},
                          [](const FakeSoapRequest&) { return FakeSoapReply::Text("x"); });
    ASSERT_TRUE(stranger.Start());
    // The client trusts this run's CA (and the system's), not the stranger's.
    SoapMethod_ call(stranger.BaseUrl() + kUserPage);
    EXPECT_FALSE(Login(call));
    EXPECT_EQ(call.LastPerformResult(), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(call.ErrorMessage().startsWith("CURL error: 60 ")) << call.ErrorMessage().toStdString();
    // The check fails during the TLS handshake, before the request with uid and pwd is written.
    EXPECT_TRUE(stranger.Log().isEmpty());
}

TEST_F(SoapMethodTest, PlainHttpPageIsRefused)
{
    SoapMethod_ call(QStringLiteral("http://127.0.0.1:%1/UserServices.asmx").arg(service.Port()));
    EXPECT_FALSE(Login(call));
    // The scheme is refused by the transfer library itself, so the failure is a transfer code and
    // not an HTTP status.
    EXPECT_EQ(call.LastPerformResult(), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_TRUE(service.Log().isEmpty());
}

TEST_F(SoapMethodTest, UnreachableHostGivesTheTransferCode)
{
    // The top-level domain "invalid" is reserved and never resolves, so the test does not depend
    // on the network it runs in.
    SoapMethod_ call(QStringLiteral("https://host.invalid/UserServices.asmx"));
    EXPECT_FALSE(Login(call));
    EXPECT_EQ(call.LastPerformResult(), CURLE_COULDNT_RESOLVE_HOST);
    EXPECT_TRUE(call.ErrorMessage().startsWith("CURL error: 6 ")) << call.ErrorMessage().toStdString();
    // No HTTP answer was received, so there is no status to report.
    EXPECT_EQ(call.GetInfoResponseCode(), 0);
}

// While a call waits, the event loop keeps running: a posted event and a repeating timer
// both get their turn before the answer comes.
TEST_F(SoapMethodTest, EventsRunWhileACallWaits)
{
    FakeInjection slow = FakeInjection::Delay(600);
    service.Inject(slow);
    int ticksDuringCall = 0;
    QTimer timer;
    // Adds to the count only while a call is under way, so a tick outside the wait proves nothing
    // and is not counted.
    QObject::connect(&timer, &QTimer::timeout,
                     [&ticksDuringCall] { ticksDuringCall += ServiceCalls::Any(); });
    timer.start(10);
    // Has to exist before the call it is meant to catch.
    DuringNextCall posted([] {});
    SoapMethod_ call(Url(kUserPage));
    ASSERT_TRUE(Login(call)) << call.ErrorMessage().toStdString();
    EXPECT_TRUE(posted.RanDuringCall());
    // A wait of 600 ms with a tick every 10 ms leaves room for dozens; asking for two keeps the
    // test steady on a slow machine.
    EXPECT_GE(ticksDuringCall, 2);
}

// A ping is bounded by its own limit (10 s, shortened here), whatever the case of its action
// name, also when the service keeps moving it (the limit counts over all moves); other actions
// by the call limit. Which limit held shows in the outcome, not in a time: the service answers
// well within the other limit, so a call under the wrong limit gets its answer (and a limit
// counted per move runs into the redirect limit instead).
TEST_F(SoapMethodTest, SlowCallsTimeOutAtTheirLimit)
{
    // The answer comes after 10 s, between the limits of 1 s and 60 s. Under the short limit the
    // call ends with a timeout; under the long one it would receive the answer.
    constexpr int kShort = 1000;
    constexpr int kLong = 60000;
    constexpr int kAnswerAfter = 10 * kShort;
    // The call limit comes first, the ping limit second.
    WebServices::SetTimeLimitsForTests(kLong, kShort);
    FakeInjection slowMove = FakeInjection::Redirect(Url("FileServices.asmx"), 302);
    // 2 * 1000 / 5 gives 400 ms for each move. Two moves take 800 ms and the third request passes
    // the 1000 ms of the whole ping. Counted per move, 400 ms would never reach the limit, and the
    // call would end at the redirect cap after about 1600 ms.
    slowMove.delayMs = 2 * kShort / 5;
    for (const FakeInjection& slow : {FakeInjection::Delay(kAnswerAfter), slowMove}) {
        service.ClearInjections();
        service.Inject(slow);
        SoapMethod_ call(Url("FileServices.asmx"));
        EXPECT_FALSE(call.Invoke("PING"));
        EXPECT_EQ(call.LastPerformResult(), CURLE_OPERATION_TIMEDOUT) << slow.status;
    }
    // Not a ping: the call limit.
    service.ClearInjections();
    // The limits change places: Login must now stop after 1 s, and if it were held to the ping
    // limit it would get its answer and succeed.
    WebServices::SetTimeLimitsForTests(kShort, kLong);
    service.Inject(FakeInjection::Delay(kAnswerAfter));
    SoapMethod_ call(Url(kUserPage));
    EXPECT_FALSE(Login(call));
    EXPECT_EQ(call.LastPerformResult(), CURLE_OPERATION_TIMEDOUT);
}

} // namespace
