/*
 * Checks that folder paths carried by sample orders lead to real content in the file service, and
 * that a file found this way downloads intact. Setup logs in, makes the user's customer the base
 * customer and indexes the customer's orders by number; each test then picks its orders from that
 * index. Paths taken from an order go unchanged to the file service for existence checks and
 * listings. The download test goes further, passing such a path through a transfer run and
 * comparing the bytes and the request URL.
 */
#include "transfer/TransferFixture.h"

#include "fakeservice/FakeFileContents.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "orders/Order.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"

#include <QUrlQuery>

using TransferModule::enumTransferStatus;
using TransferModule::enumTransferType;

namespace {

// The sample orders as the program sees them: logged in as Bergmann, the orders and the
// customer read from the local service, their folders asked of the file service at the
// paths the order names, a READY file fetched through the download page.
class SampleOrderFolders : public TransferFixture {
  protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        wsUserService users;
        const QString user = users.Login(QStringLiteral("bergmann"), kPassword);
        ASSERT_FALSE(user.isEmpty());
        const CustomerPtr customer = users.GetCustomerByUserID(user);
        ASSERT_TRUE(customer);
        ASSERT_EQ(customer->FTPLocalPath()->Text(), root);
        // The customer list is global to the process, so it is emptied first; entries left by an
        // earlier test would otherwise remain beside the base customer.
        Globals::Customers()->Clear();
        Globals::Customers()->SetBaseCustomer(customer);
        for (const OrderPtr& o : wsOrderService().GetOrdersByCustomerID(kCustomer))
            orders.insert(o->Number()->Text(), o);
    }

    QStringList Names(const QString& path)
    {
        const std::optional<QList<FileClassPtr>> listed = files.GetFilesList(kCustomer, path);
        // A failed listing yields a marker name, so a comparison can tell it from a folder that
        // exists but is empty.
        if (!listed)
            return {QStringLiteral("<no listing>")};
        QStringList names;
        for (const FileClassPtr& f : *listed)
            names << f->StrName();
        // Sorting makes the result independent of the service's order; expected lists must
        // therefore be written in sorted order.
        names.sort();
        return names;
    }

    wsFileTransferService files;
    QHash<QString, OrderPtr> orders;
};

TEST_F(SampleOrderFolders, TheFileServiceFindsTheFoldersTheOrdersName)
{
    const OrderPtr fresh = orders.value("4701");
    const OrderPtr ready = orders.value("4703");
    // QHash::value gives a null pointer for an unknown number, so this must come before any
    // dereference.
    ASSERT_TRUE(fresh && ready);

    EXPECT_EQ(fresh->SubfolderNew(), "NEW\\4701\\4701_BFG");
    EXPECT_TRUE(files.FileExists(kCustomer, fresh->SubfolderNew()).IsYes());
    QStringList images;
    for (int i = 2301; i <= 2306; ++i)
        images << QStringLiteral("IMG_%1.jpg").arg(i);
    EXPECT_EQ(Names(fresh->SubfolderNew()), images);

    EXPECT_TRUE(files.FileExists(kCustomer, ready->SubfolderNew()).IsYes());
    EXPECT_EQ(Names(ready->SubfolderNew()), QStringList{"Originale.zip"});
    EXPECT_TRUE(files.FileExists(kCustomer, ready->SubfolderReady()).IsYes());
    EXPECT_EQ(Names(ready->SubfolderReady()), QStringList({"JPG", "Lieferschein.pdf", "TIFF"}));
    EXPECT_EQ(Names(ready->SubfolderReady() + "\\TIFF").size(), 5);
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(SampleOrderFolders, AReadyFileDownloadsByTheStoreRootAndItsPath)
{
    const OrderPtr ready = orders.value("4703");
    ASSERT_TRUE(ready);
    const QString server = ready->SubfolderReady() + "\\Lieferschein.pdf";
    const FileClassPtr listed = files.GetFile(kCustomer, server).Value();
    ASSERT_TRUE(listed);
    const qint64 size = listed->Size()->Text().toLongLong();
    // Text that is not a number converts to 0, and a size of 0 would let an empty file pass the
    // content check below.
    ASSERT_GT(size, 0);

    const QString target = LocalPath("Lieferschein.pdf");
    Service().ClearLog();
    const TransferStatusPtr run = Run(enumTransferType::Download, {DownloadEntry(server, target)});
    ASSERT_EQ(run->Status(), enumTransferStatus::Completed) << run->ErrorMessage().toStdString();
    EXPECT_EQ(Read(target), FakeFileContents::Pattern(0, size));

    // The page was asked for the customer's store root followed by the path in the store.
    EXPECT_EQ(Requests("/FileDownload.aspx"), 1);
    // The query stays encoded while it is split, so an escaped & or = inside the path cannot break
    // the filePath item apart; decoding happens when the value is read.
    const QUrlQuery query(QUrl(run->GetTransferFiles()[0]->TransferUrl()).query(QUrl::FullyEncoded));
    EXPECT_EQ(query.queryItemValue("filePath", QUrl::FullyDecoded), "BFG\\READY\\4703\\Lieferschein.pdf");
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

} // namespace
