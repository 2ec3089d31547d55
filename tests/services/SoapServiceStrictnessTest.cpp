/*
 * Tests the local service itself: hand-written SOAP requests go out through CurlEasy, without
 * SoapMethod_, so that they can be wrong in ways the client would not produce. Requests are put
 * together from an opening, a Login element and a closing, and a case spoils one of these or the
 * page or content type. The HTTP status and the service's error list then show whether the fault
 * was noticed. The other tests rely on this strictness when they take an accepted call as proof of
 * a correct request.
 */
#include "services/CurlEasy.h"
#include "support/FakeServiceFixture.h"

// The local service must catch client faults: every request that differs from the
// registration is refused and its reason logged.
namespace {

const QByteArray kOpen =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP:Envelope "
    "xmlns:SOAP=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:si=\"http://soapinterop.org/xsd\"><SOAP:Body>";
const QByteArray kClose = "</SOAP:Body></SOAP:Envelope>";
// Agrees with the registration in SetUp in namespace, names, order and types; the faulty bodies
// are made from it by a single replacement.
const QByteArray kGood = "<Login xmlns=\"http://OrvenwaldServices/\"><uid xsi:type=\"xsd:string\">a</uid>"
                         "<pwd xsi:type=\"xsd:string\">b</pwd></Login>";

class SoapServiceStrictnessTest : public FakeServiceFixture {
  protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        service.AddOperation("UserServices.asmx", "Login", {{"uid", "xsd:string"}, {"pwd", "xsd:string"}},
                             [](const FakeSoapRequest&) { return FakeSoapReply::Text("ok"); });
    }

    // Returns the HTTP status. The transfer has to succeed even for a refused request, since a
    // refusal is an ordinary HTTP answer.
    long Post(const QString& page, const QByteArray& body,
              const QString& contentType = "text/xml; charset=utf-8")
    {
        CurlEasy easy;
        easy.SetUrl(Url(page));
        easy.SetHeaders({"Content-Type: " + contentType});
        easy.SetPostBody(body);
        EXPECT_EQ(easy.Perform(), CURLE_OK) << easy.ErrorText().toStdString();
        return easy.ResponseCode();
    }
};

TEST_F(SoapServiceStrictnessTest, RefusesWhatDiffersFromTheRegistration)
{
    struct Case {
        const char* what;
        QString page;
        QByteArray body;
        QString contentType;
        long status;
    };
    // Works on a copy because replace changes the array in place. The prefix is used only inside
    // attribute values, so the XML stays well-formed without its declaration and the refusal must
    // come from the check for it.
    const QByteArray noXsd = QByteArray(kOpen).replace(" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"", "");
    // Only the first case is right. Pages are matched with their case, and an unknown page or an
    // operation on the wrong page gives 404, while a wrong request to the right page gives 500.
    // Replacing "Login" by "Logon" changes both the opening and the closing tag, so that body
    // stays well-formed.
    const QList<Case> cases{
        {"accepted", "UserServices.asmx", kOpen + kGood + kClose, "text/xml; charset=utf-8", 200},
        {"wrong page", "userservices.asmx", kOpen + kGood + kClose, "text/xml; charset=utf-8", 404},
        {"operation of another page", "OrderServices.asmx", kOpen + kGood + kClose, "text/xml; charset=utf-8",
         404},
        {"content type", "UserServices.asmx", kOpen + kGood + kClose, "application/soap+xml", 500},
        {"namespace", "UserServices.asmx",
         kOpen + QByteArray(kGood).replace("http://OrvenwaldServices/", "http://tempuri.org/") + kClose,
         "text/xml; charset=utf-8", 500},
        {"xsi:type", "UserServices.asmx",
         kOpen + QByteArray(kGood).replace("xsd:string\">b", "xsd:int\">b") + kClose,
         "text/xml; charset=utf-8", 500},
        {"extra parameter", "UserServices.asmx",
         kOpen + QByteArray(kGood).replace("</Login>", "<x xsi:type=\"xsd:string\"/></Login>") + kClose,
         "text/xml; charset=utf-8", 500},
        {"missing declaration", "UserServices.asmx", noXsd + kGood + kClose, "text/xml; charset=utf-8", 500},
        {"not well-formed", "UserServices.asmx", kOpen + kGood, "text/xml; charset=utf-8", 500},
        {"unknown action", "UserServices.asmx", kOpen + QByteArray(kGood).replace("Login", "Logon") + kClose,
         "text/xml; charset=utf-8", 500},
    };
    for (const Case& c : cases) {
        service.ClearLog();
        EXPECT_EQ(Post(c.page, c.body, c.contentType), c.status) << c.what;
        const QStringList errors = service.Errors();
        // A refusal logs exactly one reason, an accepted request none.
        EXPECT_EQ(errors.size(), c.status == 200 ? 0 : 1) << c.what;
    }
}

TEST_F(SoapServiceStrictnessTest, ForcedRepliesApplyToTheirMatchesOnly)
{
    FakeInjection once = FakeInjection::HttpError(503);
    // Action and count narrow the injection: the first Login gets 503, the second passes to the
    // registered handler and gets 200.
    once.action = "Login";
    once.times = 1;
    service.Inject(once);
    EXPECT_EQ(Post("UserServices.asmx", kOpen + kGood + kClose), 503);
    EXPECT_EQ(Post("UserServices.asmx", kOpen + kGood + kClose), 200);
    EXPECT_EQ(service.Log().size(), 2);
    EXPECT_EQ(service.Log()[0].action, "Login");
}

// The service reads requests as a conforming XML parser does: a literal CR (alone or before
// LF) arrives as LF, only the character reference arrives as CR.
TEST_F(SoapServiceStrictnessTest, LineBreaksArriveAsAConformingParserReadsThem)
{
    QString seen;
    // Takes the place of the Login from SetUp, so that the text can be looked at as the service
    // read it.
    service.AddOperation("UserServices.asmx", "Login", {{"uid", "xsd:string"}, {"pwd", "xsd:string"}},
                         [&seen](const FakeSoapRequest& r) {
                             seen = r.Text("uid");
                             return FakeSoapReply::Text("ok");
                         });
    // Replaces the uid value "a". The CR after 1 and the CR LF after 2 each become one LF; after 3
    // the reference stays a CR, and after 4 the two references stay CR LF.
    const QByteArray body = kOpen + QByteArray(kGood).replace(">a<", ">1\r2\r\n3&#13;4&#13;&#10;5<") + kClose;
    EXPECT_EQ(Post("UserServices.asmx", body), 200);
    EXPECT_EQ(seen, "1\n2\n3\r4\r\n5");
}

} // namespace
