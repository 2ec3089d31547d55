/*
 * Drives the file client against the fixture's local service and checks the answers it can give:
 * yes or no, a listing, a single entry and a ping. A test works on the sample store or injects a
 * reply for one action, calls the client and reads the answer back. The rule behind most checks is
 * that a failed call stays distinct from a no, an empty folder or a missing entry. Injections and
 * the base URL are shared state, so the loops that change them reset them between rounds.
 */
#include "services/wsFileTransferService.h"
#include "model/AbstractObject.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "model/Property_.h"
#include "services/PingResult.h"
#include "services/WebServicesStartup.h"
#include "support/LoopbackPort.h"
#include "support/wsServiceFixture.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// A null entry and a property the entry lacks both give the placeholder, so a test expecting it
// can't tell the two apart. An empty text, by contrast, shows that the property is there.
QString Prop(const AbstractObjectPtr& entry, const char* name)
{
    const Property_* p = entry ? entry->FindProperty(name) : nullptr;
    return p ? p->Text() : QStringLiteral("<none>");
}

// What a yes-or-no call answered, as the caller can read it.
std::string Said(const YesNoAnswer& answer)
{
    // Failed has to be asked first, because IsYes throws std::logic_error on an answer that holds
    // no yes or no.
    if (answer.Failed())
        return "failed";
    return answer.IsYes() ? "yes" : "no";
}

// GoogleTest builds a new fixture object for each test, so no client state carries over. Paths are
// relative to the customer's store and use backslashes, since the local service refuses slashes.
class wsFileTransferServiceTest : public wsServiceFixture {
  protected:
    wsFileTransferService client;
    const QString ready = QStringLiteral("READY\\4703");
};

TEST_F(wsFileTransferServiceTest, YesNoOperationsWorkOnTheStore)
{
    // The steps build on each other: the folder made here is renamed, then deleted, and each
    // FileExists confirms the step before it. Changing the order breaks the later expectations.
    EXPECT_EQ(Said(client.FileExists(kBergmann, ready)), "yes");
    EXPECT_EQ(Said(client.FileExists(kBergmann, ready + "\\JPG\\IMG_2301.jpg")), "yes");
    EXPECT_EQ(Said(client.FileExists(kBergmann, ready + "\\nothing.jpg")), "no");

    // Extra is not in the folder yet, so this one call has to create the parent as well as Sub.
    EXPECT_EQ(Said(client.CreateFolder(kBergmann, ready + "\\Extra\\Sub")), "yes");
    EXPECT_EQ(Said(client.FileExists(kBergmann, ready + "\\Extra\\Sub")), "yes");
    // Rename takes the full old path but a bare new name. The content moves along, which the check
    // for Sub under the new name shows.
    EXPECT_EQ(Said(client.Rename(kBergmann, ready + "\\Extra", "Mehr")), "yes");
    EXPECT_EQ(Said(client.FileExists(kBergmann, ready + "\\Mehr\\Sub")), "yes");
    EXPECT_EQ(Said(client.Rename(kBergmann, ready + "\\Mehr", "JPG")), "no"); // name taken
    // Deleting takes the content with it. The second delete below finds nothing, and that is an
    // answered no and not a failure.
    EXPECT_EQ(Said(client.Delete(kBergmann, ready + "\\Mehr")), "yes");
    EXPECT_EQ(Said(client.FileExists(kBergmann, ready + "\\Mehr\\Sub")), "no");
    EXPECT_EQ(Said(client.Delete(kBergmann, ready + "\\Mehr")), "no");
    // With nothing refused, each no above was the service's judgement of its store and not a
    // complaint about a malformed request.
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();

    // The first rename is compared as raw text, which pins the names, the order and the declared
    // types of the parameters. The ASSERT keeps the index from running past an empty list.
    const auto renames = Requests("Rename");
    ASSERT_FALSE(renames.isEmpty());
    EXPECT_TRUE(renames[0].body.contains("<id xsi:type=\"xsd:string\">" + kBergmann.toUtf8() +
                                         "</id><path xsi:type=\"xsd:string\">READY\\4703\\Extra</path>"
                                         "<newName xsi:type=\"xsd:string\">Mehr</newName>"));
}

TEST_F(wsFileTransferServiceTest, OnlyTrueInAnyCaseMeansYes)
{
    // Case is ignored, but nothing else is: 1, though a legal xsd:boolean, an empty result and a
    // leading blank all read as no. They still count as answers, so none of them may come out as
    // failed.
    const struct {
        QString result;
        bool yes;
    } cases[] = {
        {"true", true}, {"True", true}, {"TRUE", true},   {"false", false},
        {"1", false},   {"", false},    {" true", false},
    };
    for (const auto& c : cases) {
        // Cleared first, so that a reply left over from the round before can't answer this call.
        Service().ClearInjections();
        Service().Inject(Reply("FileExists", c.result));
        EXPECT_EQ(Said(client.FileExists(kBergmann, ready)), c.yes ? "yes" : "no") << c.result.toStdString();
    }
    // A path the service refuses is its fault: no answer, and so neither yes nor no.
    Service().ClearInjections();
    EXPECT_EQ(Said(client.FileExists(kBergmann, "READY\\..\\..\\HLI")), "failed");
}

// A yes-or-no call that does not end with the service's answer is a failure carrying its
// outcome, for each of the four calls and every way a call can end so; nothing reads it as a no.
// The read of one entry, too, is a failure and never "no such entry".
TEST_F(wsFileTransferServiceTest, ACallWithoutAnAnswerIsAFailureNeverANo)
{
    // A free port on this machine plays the service that isn't running. A 0 would mean that none
    // was found, and the rows without an answer would then test nothing.
    const int closedPort = vt::test::FreeLoopbackPort();
    ASSERT_NE(closedPort, 0);
    // Status 200 with an HTML page, as a network's login page may answer. The transfer succeeds,
    // so only reading the body can show that it is no answer.
    FakeInjection notSoap = FakeInjection::Raw("<html><body>Welcome to the network</body></html>");
    notSoap.contentType = "text/html";
    using Kind = CallOutcome::Kind;
    // NotReached means that the transfer broke, Error that a fault or an HTTP error status came
    // back, and Unreadable that a complete reply was not SOAP. In this table curlCode differs from
    // 0 only for NotReached. A dropped connection still has status 200, because the header had
    // arrived before the body broke off.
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
        {"a connection closed with no answer",
         FakeInjection::Nothing(),
         Kind::NotReached,
         CallOutcome::kGotNothing,
         0,
         {}},
        {"a gateway's 503", FakeInjection::HttpError(503), Kind::Error, 0, 503, {}},
        {"500 with a fault", FakeInjection::Fault("busy", "soap:Server", "soap", 500), Kind::Error, 0, 500,
         "busy"},
        {"200 with a fault", FakeInjection::Fault("busy"), Kind::Error, 0, 200, "busy"},
        {"a page that is not SOAP", notSoap, Kind::Unreadable, 0, 200, {}},
    };
    const QString folder = ready + "\\JPG";
    // The name also routes the injected reply, so it must match the method its lambda calls. Four
    // calls and seven ways make 28 rounds.
    const std::pair<const char*, std::function<YesNoAnswer()>> calls[] = {
        {"FileExists", [&] { return client.FileExists(kBergmann, folder); }},
        {"CreateFolder", [&] { return client.CreateFolder(kBergmann, folder + "\\New"); }},
        {"Delete", [&] { return client.Delete(kBergmann, folder); }},
        {"Rename", [&] { return client.Rename(kBergmann, folder, "Other"); }},
    };
    for (const auto& way : ways) {
        for (const auto& [action, call] : calls) {
            SCOPED_TRACE(std::string(action) + ", " + way.what);
            // A row without an answer can't be injected, since no service is to respond; the
            // client is pointed at the closed port instead.
            if (way.answer)
                Service().Inject(For(*way.answer, action));
            else
                WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
            const YesNoAnswer answer = call();
            // Both are put back before the first ASSERT, which leaves the test when it fails, and
            // before the next round, which needs the local service again.
            Service().ClearInjections();
            WebServices::SetWebServiceBaseURL(local->BaseUrl());
            ASSERT_TRUE(answer.Failed());
            EXPECT_THROW((void)answer.IsYes(), std::logic_error) << "a failure holds no yes or no";
            EXPECT_EQ(answer.Outcome().kind, way.kind);
            EXPECT_EQ(answer.Outcome().curlCode, way.curlCode);
            EXPECT_EQ(answer.Outcome().httpStatus, way.status);
            EXPECT_EQ(answer.Outcome().fault, way.fault);
        }
    }
    // The read of one entry likewise: its failure is never "no such entry".
    for (const auto& way : ways) {
        SCOPED_TRACE(std::string("GetFile, ") + way.what);
        if (way.answer)
            Service().Inject(For(*way.answer, "GetFile"));
        else
            WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
        // LookupAnswer keeps three results apart: an entry, a null value for no such entry, and a
        // failure, on which Value throws.
        const LookupAnswer<FileClassPtr> answer = client.GetFile(kBergmann, folder);
        Service().ClearInjections();
        WebServices::SetWebServiceBaseURL(local->BaseUrl());
        ASSERT_TRUE(answer.Failed());
        EXPECT_THROW((void)answer.Value(), std::logic_error) << "a failure holds no entry";
        EXPECT_EQ(answer.Outcome().kind, way.kind);
        EXPECT_EQ(answer.Outcome().curlCode, way.curlCode);
        EXPECT_EQ(answer.Outcome().httpStatus, way.status);
        EXPECT_EQ(answer.Outcome().fault, way.fault);
    }
    // The service kept its folder as it was.
    EXPECT_EQ(Said(client.FileExists(kBergmann, folder)), "yes");
    EXPECT_EQ(Said(client.FileExists(kBergmann, folder + "\\New")), "no");
}

TEST_F(wsFileTransferServiceTest, ListingLeavesOutDotEntries)
{
    // value() throws when there is no listing, so a failed call can't pass for an empty folder
    // here.
    const QList<FileClassPtr> entries = client.GetFilesList(kBergmann, ready).value();
    QStringList names;
    for (const auto& e : entries)
        names << Prop(e, "Name");
    // Sorting makes the comparison independent of the order in which the service lists its
    // entries.
    names.sort();
    EXPECT_EQ(names, QStringList({"JPG", "Lieferschein.pdf", "TIFF"}));
    for (const auto& e : entries) {
        if (Prop(e, "Name") == "JPG") {
            // This is the property's raw text; EntriesAreServerFiles checks the same fact through
            // the typed Directory().
            EXPECT_EQ(Prop(e, "StrDirectory"), "t");
        }
    }

    // Of the four children two remain: a.jpg and b. The name with a leading dot is dropped, Other
    // is not an entry element, and the lower-case element counts because element names are
    // compared without regard to case.
    Service().Inject(Reply("GetFilesList", "<FileClass><Name>a.jpg</Name></FileClass><FileClass><Name>.hidden"
                                           "</Name></FileClass><Other><Name>o</Name></Other>"
                                           "<fileclass><Name>b</Name></fileclass>"));
    const QList<FileClassPtr> injected = client.GetFilesList(kBergmann, ready).value();
    ASSERT_EQ(injected.size(), 2);
    EXPECT_EQ(Prop(injected[0], "Name"), "a.jpg");
    EXPECT_EQ(Prop(injected[1], "Name"), "b");

    // An empty answer is an empty folder; a fault or a broken answer is no listing at all.
    Service().ClearInjections();
    Service().Inject(Reply("GetFilesList", ""));
    ASSERT_TRUE(client.GetFilesList(kBergmann, ready).has_value());
    EXPECT_TRUE(client.GetFilesList(kBergmann, ready)->isEmpty());
    // The second reply never closes its FileClass element, so the whole answer is unreadable. The
    // entry named before the break must not come back as a partial listing.
    for (const FakeInjection& failure :
         {FakeInjection::Fault("x"), Reply("GetFilesList", "<FileClass><Name>a</Name>")}) {
        Service().ClearInjections();
        Service().Inject(For(failure, "GetFilesList"));
        EXPECT_FALSE(client.GetFilesList(kBergmann, ready).has_value()) << failure.body.toStdString();
    }
}

// Nothing in this test registers an entity: the program's own factory makes the entries.
TEST_F(wsFileTransferServiceTest, EntriesAreServerFiles)
{
    const QList<FileClassPtr> entries = client.GetFilesList(kBergmann, ready).value();
    ASSERT_EQ(entries.size(), 3);
    for (const FileClassPtr& e : entries) {
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->Exists());
        EXPECT_TRUE(e->IsEntryOf(ready)) << e->Path().toStdString();
        if (e->StrName() == "JPG") {
            EXPECT_TRUE(e->Directory());
            EXPECT_EQ(e->Icon(), FileIcon::Folder);
        }
        if (e->StrName() == "Lieferschein.pdf") {
            EXPECT_FALSE(e->Directory());
            EXPECT_EQ(e->Icon(), FileIcon::Pdf);
            EXPECT_TRUE(e->LastWriteTime().IsSet());
        }
    }
    // The single read has to give the same kind of typed entry as the listing. Its contents are
    // read below, so a null has to end the test here.
    const FileClassPtr one = client.GetFile(kBergmann, ready + "\\JPG").Value();
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->Directory());

    // Installed as the program installs it, the client fills a folder's contents.
    auto installed = std::make_shared<wsFileTransferService>();
    // SubFileClasses is given neither a client nor a customer, so the installed service and the
    // base customer have to be set before it is called.
    WebServices::SetFileTransferService(installed);
    auto customer = std::make_shared<Customer>();
    customer->CustomerID()->SetValue(kBergmann);
    Globals::Customers()->SetBaseCustomer(customer);
    QStringList names;
    for (const FileClassPtr& child : one->SubFileClasses())
        names << child->StrName();
    // The installed service is program-wide and would outlive this test, so it is removed before
    // the checks.
    WebServices::SetFileTransferService(nullptr);
    // An empty list counts as sorted, so it has to be ruled out first. The order ignores case:
    // a.jpg comes before B.jpg, where plain character order would put B first.
    EXPECT_FALSE(names.isEmpty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    })) << names.join(',').toStdString();
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(wsFileTransferServiceTest, SingleEntry)
{
    const FileClassPtr entry = client.GetFile(kBergmann, ready + "\\Lieferschein.pdf").Value();
    EXPECT_EQ(Prop(entry, "Name"), "Lieferschein.pdf");
    EXPECT_EQ(Prop(entry, "Size"), "84311");

    // The service's answer, an entry or none ("<none>"); a reply that cannot be read is no answer.
    const struct {
        QString result;
        // A name with a leading dot means no entry, just as the listing drops it. An empty result
        // is still an entry, one with an empty name, and an unclosed element makes the call a
        // failure.
        QString name;
    } cases[] = {
        {"<Name>.x</Name>", "<none>"},
        {"<Name>x</Name>", "x"},
        {"", ""},
        {"<Name>x", "<failed>"},
    };
    for (const auto& c : cases) {
        Service().ClearInjections();
        Service().Inject(Reply("GetFile", c.result));
        const LookupAnswer<FileClassPtr> answer = client.GetFile(kBergmann, ready);
        // Failed is asked before Value, which would throw; Prop then turns a null entry into its
        // placeholder.
        EXPECT_EQ(answer.Failed() ? QStringLiteral("<failed>") : Prop(answer.Value(), "Name"), c.name)
            << c.result.toStdString();
    }
}

TEST_F(wsFileTransferServiceTest, PingCarriesTheOutcome)
{
    const PingResult reached = client.Ping(true, client.URL());
    EXPECT_EQ(reached.Status(), PingResult::enumPingResutStatus::Reached);
    // For a service that was reached the result is 0 and not its HTTP status.
    EXPECT_EQ(client.PingWithHTTPCodeResult(true, client.URL()), 0);

    Service().Inject(For(FakeInjection::HttpError(404), "Ping"));
    const PingResult notFound = client.Ping(true, client.URL());
    // The transfer itself went through, hence code 0, yet the ping counts as not reached:
    // something answered, but with 404 it was not the service.
    EXPECT_EQ(notFound.PerformCode(), 0);
    EXPECT_EQ(notFound.HttpStatusCode(), 404);
    EXPECT_EQ(notFound.Status(), PingResult::enumPingResutStatus::NotReached);

    // Nobody listens on port 1.
    WebServices::SetWebServiceBaseURL("https://127.0.0.1:1/");
    const PingResult refused = client.Ping(true, client.URL());
    // 7 is libcurl's CURLE_COULDNT_CONNECT.
    EXPECT_EQ(refused.PerformCode(), 7);
    EXPECT_EQ(refused.Status(), PingResult::enumPingResutStatus::NotReached);
}

} // namespace
