#include "services/wsFileTransferService.h"
#include "model/AbstractObject.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "model/Property_.h"
#include "services/PingResult.h"
#include "services/WebServicesStartup.h"
#include "support/wsServiceFixture.h"

#include <algorithm>

namespace {

QString Prop(const AbstractObjectPtr& entry, const char* name)
{
    const Property_* p = entry ? entry->FindProperty(name) : nullptr;
    return p ? p->Text() : QStringLiteral("<none>");
}

class wsFileTransferServiceTest : public wsServiceFixture {
  protected:
    wsFileTransferService client;
    const QString ready = QStringLiteral("READY\\4703");
};

TEST_F(wsFileTransferServiceTest, YesNoOperationsWorkOnTheStore)
{
    EXPECT_TRUE(client.FileExists(kBergmann, ready));
    EXPECT_TRUE(client.FileExists(kBergmann, ready + "\\JPG\\IMG_2301.jpg"));
    EXPECT_FALSE(client.FileExists(kBergmann, ready + "\\nothing.jpg"));

    EXPECT_TRUE(client.CreateFolder(kBergmann, ready + "\\Extra\\Sub"));
    EXPECT_TRUE(client.FileExists(kBergmann, ready + "\\Extra\\Sub"));
    EXPECT_TRUE(client.Rename(kBergmann, ready + "\\Extra", "Mehr"));
    EXPECT_TRUE(client.FileExists(kBergmann, ready + "\\Mehr\\Sub"));
    EXPECT_FALSE(client.Rename(kBergmann, ready + "\\Mehr", "JPG")); // name taken
    EXPECT_TRUE(client.Delete(kBergmann, ready + "\\Mehr"));
    EXPECT_FALSE(client.FileExists(kBergmann, ready + "\\Mehr\\Sub"));
    EXPECT_FALSE(client.Delete(kBergmann, ready + "\\Mehr"));
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();

    const auto renames = Requests("Rename");
    ASSERT_FALSE(renames.isEmpty());
    EXPECT_TRUE(renames[0].body.contains("<id xsi:type=\"xsd:string\">" + kBergmann.toUtf8() +
                                         "</id><path xsi:type=\"xsd:string\">READY\\4703\\Extra</path>"
                                         "<newName xsi:type=\"xsd:string\">Mehr</newName>"));
}

TEST_F(wsFileTransferServiceTest, OnlyTrueInAnyCaseMeansYes)
{
    const struct {
        QString result;
        bool yes;
    } cases[] = {
        {"true", true}, {"True", true}, {"TRUE", true},   {"false", false},
        {"1", false},   {"", false},    {" true", false},
    };
    for (const auto& c : cases) {
        Service().ClearInjections();
        Service().Inject(Reply("FileExists", c.result));
        EXPECT_EQ(client.FileExists(kBergmann, ready), c.yes) << c.result.toStdString();
    }
    Service().ClearInjections();
    Service().Inject(For(FakeInjection::Fault("no"), "FileExists"));
    EXPECT_FALSE(client.FileExists(kBergmann, ready));
    // A path the service refuses is a fault, and so no.
    Service().ClearInjections();
    EXPECT_FALSE(client.FileExists(kBergmann, "READY\\..\\..\\HLI"));
}

TEST_F(wsFileTransferServiceTest, ListingLeavesOutDotEntries)
{
    const QList<FileClassPtr> entries = client.GetFilesList(kBergmann, ready);
    QStringList names;
    for (const auto& e : entries)
        names << Prop(e, "Name");
    names.sort();
    EXPECT_EQ(names, QStringList({"JPG", "Lieferschein.pdf", "TIFF"}));
    for (const auto& e : entries) {
        if (Prop(e, "Name") == "JPG") {
            EXPECT_EQ(Prop(e, "StrDirectory"), "t");
        }
    }

    Service().Inject(Reply("GetFilesList", "<FileClass><Name>a.jpg</Name></FileClass><FileClass><Name>.hidden"
                                           "</Name></FileClass><Other><Name>o</Name></Other>"
                                           "<fileclass><Name>b</Name></fileclass>"));
    const QList<FileClassPtr> injected = client.GetFilesList(kBergmann, ready);
    ASSERT_EQ(injected.size(), 2);
    EXPECT_EQ(Prop(injected[0], "Name"), "a.jpg");
    EXPECT_EQ(Prop(injected[1], "Name"), "b");

    for (const FakeInjection& failure : {FakeInjection::Fault("x"), Reply("GetFilesList", ""),
                                         Reply("GetFilesList", "<FileClass><Name>a</Name>")}) {
        Service().ClearInjections();
        Service().Inject(For(failure, "GetFilesList"));
        EXPECT_TRUE(client.GetFilesList(kBergmann, ready).isEmpty()) << failure.body.toStdString();
    }
}

// Nothing in this test registers an entity: the program's own factory makes the entries.
TEST_F(wsFileTransferServiceTest, EntriesAreServerFiles)
{
    const QList<FileClassPtr> entries = client.GetFilesList(kBergmann, ready);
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
    const FileClassPtr one = client.GetFile(kBergmann, ready + "\\JPG");
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->Directory());

    // Installed as the program installs it, the client fills a folder's contents.
    auto installed = std::make_shared<wsFileTransferService>();
    WebServices::SetFileTransferService(installed);
    auto customer = std::make_shared<Customer>();
    customer->CustomerID()->SetValue(kBergmann);
    Globals::Customers()->SetBaseCustomer(customer);
    QStringList names;
    for (const FileClassPtr& child : one->SubFileClasses())
        names << child->StrName();
    WebServices::SetFileTransferService(nullptr);
    EXPECT_FALSE(names.isEmpty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    })) << names.join(',').toStdString();
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(wsFileTransferServiceTest, SingleEntry)
{
    const FileClassPtr entry = client.GetFile(kBergmann, ready + "\\Lieferschein.pdf");
    EXPECT_EQ(Prop(entry, "Name"), "Lieferschein.pdf");
    EXPECT_EQ(Prop(entry, "Size"), "84311");

    const struct {
        QString result;
        QString name;
    } cases[] = {
        {"<Name>.x</Name>", "<none>"},
        {"<Name>x</Name>", "x"},
        {"", ""},
        {"<Name>x", "<none>"},
    };
    for (const auto& c : cases) {
        Service().ClearInjections();
        Service().Inject(Reply("GetFile", c.result));
        EXPECT_EQ(Prop(client.GetFile(kBergmann, ready), "Name"), c.name) << c.result.toStdString();
    }
    Service().ClearInjections();
    Service().Inject(For(FakeInjection::HttpError(500), "GetFile"));
    EXPECT_EQ(client.GetFile(kBergmann, ready), nullptr);
}

TEST_F(wsFileTransferServiceTest, PingCarriesTheOutcome)
{
    const PingResult reached = client.Ping(true, client.URL());
    EXPECT_EQ(reached.Status(), PingResult::enumPingResutStatus::Reached);
    EXPECT_EQ(client.PingWithHTTPCodeResult(true, client.URL()), 0);

    Service().Inject(For(FakeInjection::HttpError(404), "Ping"));
    const PingResult notFound = client.Ping(true, client.URL());
    EXPECT_EQ(notFound.PerformCode(), 0);
    EXPECT_EQ(notFound.HttpStatusCode(), 404);
    EXPECT_EQ(notFound.Status(), PingResult::enumPingResutStatus::NotReached);

    // Nobody listens on port 1.
    WebServices::SetWebServiceBaseURL("https://127.0.0.1:1/");
    const PingResult refused = client.Ping(true, client.URL());
    EXPECT_EQ(refused.PerformCode(), 7);
    EXPECT_EQ(refused.Status(), PingResult::enumPingResutStatus::NotReached);
}

} // namespace
