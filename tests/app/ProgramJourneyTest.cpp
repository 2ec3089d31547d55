#include "app/RunningProgram.h"
#include "fakeservice/FakeUpdateService.h"
#include "model/CustomDateTime.h"
#include "orders/ProductionTimeRules.h"
#include "support/TinyProxy.h"
#include "support/ZipArchive.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <memory>
#include <optional>

// One user's day with the real program, window after window in one process: log in (wrong
// password first), work the job list, make a new job from images and a zip through the
// wizard and its calendar up to the release, edit an order and its server folder, save a
// finished file, finish and cancel orders, quit; start again with the stored login and look
// for an update. After each step the service's records are checked, not only the screen.
namespace {

const QSize kUpdate(600, 400);

class ProgramJourney : public RunningProgram {
  protected:
    // Whether the job wizard shows a name in its name field (89, 11, 349 x 18), as its start
    // fills it in: a light field (not a window still unpainted) with more dark pixels than a
    // text cursor has.
    static bool WizardReady(const QImage& wizard)
    {
        int dark = 0, light = 0;
        for (int y = 13; y < 28; ++y)
            for (int x = 92; x < 300; ++x) {
                const int grey = qGray(wizard.pixel(x, y));
                dark += grey < 96 ? 1 : 0;
                light += grey > 200 ? 1 : 0;
            }
        return dark > 30 && light > 15 * 208 / 2;
    }

    // Waits for the end of the job wizard's start, which asks the service for its time and
    // refuses input meanwhile (the busy pointer shows it): the window shows its proposed name.
    // A look at a quiet program alone cannot tell, as the call may not have reached the service
    // yet (or wait inside a proxy). Keeps the picture as build/artifacts/<picture>.png.
    void WaitForWizardStart(const Window& wizard, const QString& picture)
    {
        WaitForPicture(wizard, picture, &WizardReady, "its proposed name (the end of its start)");
        Settle();
    }

    QString CustomerOf(const QString& code)
    {
        QString id;
        local.WithData([&](FakeData& d) {
            for (const FakeRecord& c : d.customers)
                if (c.Get("CompanyCode") == code)
                    id = c.Get("CustomerID");
        });
        return id;
    }

    QString MakeFile(const QString& relative, qint64 size)
    {
        const QString path = files.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray chunk(4096, Qt::Uninitialized);
        for (qint64 at = 0; at < size; at += chunk.size()) {
            for (int i = 0; i < chunk.size(); ++i)
                chunk[i] = char((at + i) * 7 % 251);
            f.write(chunk.constData(), qMin<qint64>(chunk.size(), size - at));
        }
        return path;
    }

    // A real JPEG picture among the user's files.
    QString MakePhoto(const QString& relative)
    {
        const QString path = files.filePath(relative);
        QImage photo(320, 240, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        EXPECT_TRUE(photo.save(path, "JPG")) << path.toStdString();
        return path;
    }

    // The text of an input field, copied from it as a user can.
    QString FieldText(const Window& window, int x, int y)
    {
        Helper({"--clear"});
        Click(window, x, y);
        Keys({"ctrl+a", "ctrl+c"});
        return WaitForClipboard();
    }

    // Searches the job list for the text; the service is asked for it.
    void Search(const QString& text)
    {
        const int from = LogSize();
        Click(main, 620, 15);
        Keys({"ctrl+a"});
        Type(text);
        Keys({"Return"});
        ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", from));
        Settle();
    }

    // Opens the list's first order with the Open button; its server folder is listed.
    void OpenFirstRow(const QString& picture)
    {
        ClickRow(main, 200, firstRow);
        const int from = LogSize();
        Click(main, 87, 15);
        ASSERT_TRUE(WaitForRequest("GetFilesList", from)) << "the order's folder is listed";
        Settle();
        Grab(main, picture);
    }

    Window main;
    int firstRow = -1;
};

TEST_F(ProgramJourney, AUserWorksThroughTheWholeProgram)
{
    const QString bergmann = CustomerOf("BFG");
    const QString nord = CustomerOf("BFN");
    ASSERT_FALSE(bergmann.isEmpty());

    // The version service names a newer version than the one that runs (as `scripts/run
    // --offer-update` has it), so the start-up check finds an update to offer at every start;
    // the update host is slow: its feed answers only once the user works in the main window.
    auto slowFeed = OfferAnUpdateWithASlowFeed();
    StartProgram();
    // The start-up check runs with the login window shown: the version and the file service
    // are asked, and the window takes input once the check has ended.
    Window login = WaitForLogin("journey-01-login");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    ASSERT_EQ(CountRequests("Ping", 0), 2) << "the start-up check";
    ASSERT_TRUE(WaitFor([&] { return slowFeed->Held() == 1; }, kHangMs))
        << "the start-up check looks for the update";
    ExpectOnly({kLogin});

    // A wrong password first: the window stays, nothing opens.
    int mark = LogSize();
    Click(login, 150, 211);
    Type("bergmann");
    Click(login, 150, 241);
    Type("wrong-password");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("Login", mark));
    Settle();
    EXPECT_EQ(CountRequests("GetOrdersByCustomerID", mark), 0);
    ExpectOnly({kLogin});
    Grab(login, "journey-02-login-refused");

    // The right one, with "save login" ticked.
    mark = LogSize();
    Click(login, 150, 241);
    Keys({"ctrl+a"});
    Type("run-password");
    Click(login, 72, 308);
    Keys({"Return"});
    main = WaitForWindow(kMain, "Vantorel");
    ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
    for (const FakeLogEntry& e : LogSince(mark))
        if (e.action == "Login") {
            EXPECT_EQ(Param(e, "pwd"), "run-password") << "the keys typed for the login reached it";
        }
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    for (const FakeLogEntry& e : LogSince(mark))
        if (e.action == "GetOrdersByCustomerID") {
            EXPECT_EQ(Param(e, "customerID").toLower(), bergmann.toLower());
        }
    Settle();
    Grab(main, "journey-03-job-list");

    // A search typed at once. The feed answers in the middle of the word, and the update found
    // at start is offered over the main window; the keys typed on and Return still search.
    ExpectOnly({kMain});
    mark = LogSize();
    Click(main, 620, 15);
    Type("Tasch");
    slowFeed->Open();
    {
        const Window offer = WaitForWindow(kUpdate);
        ASSERT_FALSE(offer.id.isEmpty())
            << "the update found at start was not offered after the login; " << Describe();
        Type("e");
        Keys({"Return"});
        ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark)) << Describe();
        for (const FakeLogEntry& e : LogSince(mark))
            if (e.action == "GetOrdersBySearchStringCustomerID") {
                EXPECT_EQ(Param(e, "searchString"), "%Tasche%") << "the whole search went out";
            }
        Settle();
        EXPECT_EQ(CountRequests(QString::fromLatin1(FakeUpdateService::InstallerPath), 0), 0)
            << "Return installed nothing";
        EXPECT_TRUE(WaitForFocus(main)) << "the main window kept the keyboard";
        ExpectOnly({kMain, kUpdate}); // the offer is on the screen, over the main window
        Grab(offer, "journey-03-update-after-login");
        Click(offer, 315, 370); // later
    }
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    EXPECT_EQ(CountRequests(QString::fromLatin1(FakeUpdateService::InstallerPath), 0), 0)
        << "nothing was installed";
    // The whole list again.
    mark = LogSize();
    Click(main, 620, 15);
    Keys({"ctrl+a", "BackSpace", "Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    Settle();

    // Sort by the name column, then back by the number: the rows move, no call is made.
    mark = LogSize();
    const QImage byNumber = Grab(main, "journey-04-sorted-by-number");
    Click(main, 200, 38);
    WaitForPicture(
        main, "journey-05-sorted-by-name",
        [&](const QImage& byName) { return byNumber.copy(0, 50, 700, 200) != byName.copy(0, 50, 700, 200); },
        "the rows moved");
    Click(main, 30, 38);
    // The same rows again (the first column may show the current cell's frame).
    WaitForPicture(
        main, "journey-06-sorted-by-number-again",
        [&](const QImage& again) { return again.copy(62, 50, 630, 200) == byNumber.copy(62, 50, 630, 200); },
        "the rows in their first order");
    EXPECT_EQ(LogSize(), mark) << "sorting is the list's own";

    // Search, and the whole list again.
    mark = LogSize();
    Click(main, 620, 15);
    Type("Taschen");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark));
    for (const FakeLogEntry& e : LogSince(mark))
        if (e.action == "GetOrdersBySearchStringCustomerID") {
            EXPECT_EQ(Param(e, "searchString"), "%Taschen%");
        }
    Settle();
    Grab(main, "journey-07-search");
    mark = LogSize();
    Click(main, 620, 15);
    Keys({"ctrl+a", "BackSpace", "Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    Settle();

    // Switch to another customer of the user and back.
    mark = LogSize();
    OpenMenu(main, 442, 15);
    // Menus are chosen from the bottom: none of their items is active when they open, and Up
    // reaches the last one. This one lists Studio Nord, Studio Süd, then the user's own customer.
    Keys({"Up", "Up", "Up", "Return"}); // Studio Nord
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark)) << Describe();
    QString listed;
    for (const FakeLogEntry& e : LogSince(mark))
        if (e.action == "GetOrdersByCustomerID") {
            listed = Param(e, "customerID").toLower();
        }
    EXPECT_EQ(listed, nord.toLower()) << "another customer's list";
    Settle();
    Grab(main, "journey-08-other-customer");
    mark = LogSize();
    OpenMenu(main, 442, 15);
    Keys({"Up", "Return"}); // Bergmann Fotografie
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark)) << Describe();
    for (const FakeLogEntry& e : LogSince(mark))
        if (e.action == "GetOrdersByCustomerID") {
            listed = Param(e, "customerID").toLower();
        }
    EXPECT_EQ(listed, bergmann.toLower()) << "back at the user's own customer";
    Settle();
    ExpectOnly({kMain});

    // A new job from two chosen images and a zip; the file chooser is answered by typing.
    const QString imageA = MakeFile("Auftrag/Schuh_links.jpg", 300 * 1024 + 11);
    const QString imageB = MakeFile("Auftrag/Schuh_rechts.jpg", 200 * 1024 + 7);
    const QString zip = files.filePath("Auftrag/Details.zip");
    {
        QByteArray content;
        for (int i = 0; i < 40; ++i)
            for (int b = 0; b < 256; ++b)
                content.append(char(b));
        QList<QPair<QString, QByteArray>> entries;
        for (int i = 0; i < 3; ++i)
            entries.append({QStringLiteral("detail_%1.jpg").arg(i), content});
        ASSERT_TRUE(WriteZipArchive(zip, entries)) << "the zip is made";
    }
    FakeRecord templateOrder;
    local.WithData([&](FakeData& d) {
        const FakeRecord* c = d.Customer(bergmann);
        if (const FakeRecord* t = c ? d.Order(c->Get("BaseOrderID")) : nullptr)
            templateOrder = *t;
    });
    mark = LogSize();
    OpenMenu(main, 33, 15);
    Keys({"Up", "Up", "Return"}); // "Bilder auswählen..."
    Window chooser = WaitForChooser({kMain});
    ASSERT_FALSE(chooser.id.isEmpty()) << "no file chooser; " << Describe();
    Settle();
    Grab(chooser, "journey-09-file-chooser");
    Type(files.filePath("Auftrag") + "/");
    Settle(); // the completer's list of the folder comes from another thread
    const QImage typed = Grab(chooser, "journey-09-folder-typed");
    Keys({"Return"});
    // Return goes into the folder: the chooser lists its files.
    WaitForPicture(
        chooser, "journey-09-folder-shown", [&](const QImage& shown) { return shown != typed; },
        "the folder");
    Settle();
    Type("\"Schuh_links.jpg\" \"Schuh_rechts.jpg\" \"Details.zip\"");
    Keys({"Return"});

    const QSize wizardSize(448, 243);
    Window wizard = WaitForWindow(wizardSize);
    ASSERT_FALSE(wizard.id.isEmpty()) << "no job wizard; " << Describe();
    WaitForWizardStart(wizard, "journey-10-wizard");
    // The name, one more operation, and the delivery date from the calendar.
    Click(wizard, 260, 20);
    Keys({"ctrl+a"});
    Type("Journey Kollektion");
    const bool clipping = templateOrder.Get("StrClipping") == "t";
    if (!clipping)
        Click(wizard, 99, 47);
    Click(wizard, 213, 210); // "..." opens the calendar
    wizard = WaitForWindow({448, 243 + 155});
    ASSERT_FALSE(wizard.id.isEmpty()) << "the wizard did not show its calendar; " << Describe();
    const QDate today = QDate::currentDate();
    const QDate delivery = DeliveryDay(today);
    ClickCalendarDay(wizard, {81, 206}, today, delivery);
    Settle();
    Grab(wizard, "journey-11-wizard-calendar");
    Click(wizard, 399, 380); // order
    ASSERT_TRUE(WaitForRequest("CreateOrder", mark)) << Describe();

    // The transfer window uploads the three files, then the release and the seller's mail.
    // The window may come and go before it is seen.
    const QSize transferSize(550, 130);
    Window transfer;
    WaitFor(
        [&] {
            transfer = WaitForWindow(transferSize, QString(), 0);
            return !transfer.id.isEmpty() || CountRequests("SendMail", mark) > 0;
        },
        kHangMs);
    if (!transfer.id.isEmpty())
        Grab(transfer, "journey-12-transfer", false);
    ASSERT_TRUE(WaitForRequest("SendMail", mark)) << "the new job hung; " << Describe();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    EXPECT_EQ(CountRequests("/Upload.aspx", mark), 3);
    FakeRecord created;
    int mails = 0;
    local.WithData([&](FakeData& d) {
        for (const FakeRecord& o : d.orders)
            if (o.Get("Name") == "Journey Kollektion")
                created = o;
        mails = int(d.mails.size());
    });
    ASSERT_FALSE(created.Get("OrderID").isEmpty()) << "the order was created";
    EXPECT_EQ(created.Get("StrClipping"), "t");
    EXPECT_EQ(FakeData::StatusWord(created), "INPROCESS") << "released";
    EXPECT_EQ(mails, 1) << "the seller's mail";
    QDateTime deliver = QDateTime::fromString(created.Get("StrRequestedDeliver"), "yyyyMMddHHmmss");
    deliver.setTimeZone(QTimeZone::utc());
    EXPECT_EQ(deliver.toLocalTime().date(), delivery) << "the day chosen in the calendar";
    const QString number = created.Get("Number");
    const QString folder = "NEW\\" + number + "\\" + number + "_BFG\\";
    for (const QString& path : {imageA, imageB, zip}) {
        std::optional<FakeFile> stored;
        local.WithData([&](FakeData& d) { stored = d.Entry(bergmann, folder + QFileInfo(path).fileName()); });
        if (!stored) {
            local.WithData([&](FakeData& d) {
                for (const FakeFile& f : d.List(bergmann, "NEW\\" + number))
                    fprintf(stderr, "L1 %s\n", qPrintable(f.path));
                for (const FakeFile& f : d.List(bergmann, folder.chopped(1)))
                    fprintf(stderr, "L2 %s\n", qPrintable(f.path));
            });
            for (const FakeLogEntry& e : LogSince(0))
                if (e.path == "/Upload.aspx")
                    fprintf(stderr, "U %s\n", e.body.left(300).constData());
        }
        ASSERT_TRUE(stored.has_value()) << path.toStdString();
        QFile kept(local.Contents().StoredFile(stored->fileID));
        QFile mine(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly) && mine.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == mine.readAll()) << "the bytes of " << path.toStdString();
    }
    Settle();
    ExpectOnly({kMain});

    // The new order heads the list (highest number first), chosen. A released order has no
    // detail page: the page's steps follow on a saved new order and a finished one.
    const QImage withNew = Grab(main, "journey-13-new-order-listed");
    firstRow = FirstRow(withNew, 372, 32, 270, 15);
    ASSERT_GT(firstRow, 0) << "no rows in the list";
    const QRgb chosen = withNew.pixel(372, firstRow);
    EXPECT_GT(qBlue(chosen), 150) << "the new order's row is the chosen one";
    EXPECT_LT(qRed(chosen), 120);

    // A picture dragged from the file manager onto the job list starts a new job with it: the
    // wizard opens, named after the picture. Its close box cancels it.
    const QString lilac = MakePhoto("Flieder.jpg");
    ASSERT_TRUE(DragFiles({lilac}, main, 350, 150)) << "the job list took no drop";
    wizard = WaitForWindow(wizardSize);
    ASSERT_FALSE(wizard.id.isEmpty()) << "the dropped picture opens no job wizard; " << Describe();
    WaitForWizardStart(wizard, "journey-14-dropped-picture-wizard");
    EXPECT_EQ(FieldText(wizard, 260, 20), "Flieder.jpg") << "the job of the dropped picture";
    CloseBox(wizard);
    ASSERT_TRUE(WaitForOnly({kMain})) << "the wizard did not close; " << Describe();
    Settle();

    // A new order of the sample: change its name and save it.
    const QString shoesFolder = "NEW\\4701\\4701_BFG";
    ASSERT_NO_FATAL_FAILURE(Search("Schuhe"));
    ASSERT_NO_FATAL_FAILURE(OpenFirstRow("journey-15-order-detail"));
    Click(main, 360, 14); // change
    Settle();
    Click(main, 240, 44);
    Keys({"ctrl+a"});
    Type("Schuhe Fruehjahr final");
    mark = LogSize();
    Click(main, 90, 14); // save
    ASSERT_TRUE(WaitForRequest("UpdateOrder", mark)) << Describe();
    Settle();
    EXPECT_EQ(OrderNumbered(4701).Get("Name"), "Schuhe Fruehjahr final");
    Grab(main, "journey-16-order-saved");
    ExpectOnly({kMain});

    // Its server folder: a new folder, a file added into it, the folder renamed, a file deleted.
    mark = LogSize();
    Click(main, 255, 188);
    ASSERT_TRUE(WaitForRequest("CreateFolder", mark)) << Describe();
    Settle();
    std::optional<FakeFile> entry;
    local.WithData([&](FakeData& d) { entry = d.Entry(bergmann, shoesFolder + "\\Neuer Ordner"); });
    ASSERT_TRUE(entry && entry->directory);
    const QString detail = MakeFile("Detail.jpg", 150 * 1024 + 3);
    mark = LogSize();
    OpenMenu(main, 352, 188);
    Keys({"Up", "Up", "Return"}); // "Bilder..."
    chooser = WaitForChooser({kMain});
    ASSERT_FALSE(chooser.id.isEmpty()) << "no file chooser; " << Describe();
    Type(detail);
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("/Upload.aspx", mark)) << Describe();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    local.WithData(
        [&](FakeData& d) { entry = d.Entry(bergmann, shoesFolder + "\\Neuer Ordner\\Detail.jpg"); });
    ASSERT_TRUE(entry.has_value()) << "the file went into the new folder";
    Settle();
    const QImage added = Grab(main, "journey-17-file-added");

    mark = LogSize();
    // The folder is still selected: rename it in place.
    int folderRow = -1, folderBottom = -1, rowHeight = 0;
    for (const Band& b : Bands(added, 3, 222, 478))
        if (qBlue(b.colour) > 150 && qRed(b.colour) < 120 && b.bottom - b.top >= 12) {
            folderRow = (b.top + b.bottom) / 2;
            folderBottom = b.bottom;
            rowHeight = b.bottom - b.top;
        }
    ASSERT_GE(folderRow, 0) << "no selected row in the tree";
    // The added file shows in the folder at once: a row with a name below the folder's.
    bool named = false;
    for (int y = folderBottom + 2; y < folderBottom + rowHeight - 2 && y < added.height(); ++y)
        for (int x = 40; x < 250; ++x)
            named = named || qGray(added.pixel(x, y)) < 100;
    EXPECT_TRUE(named) << "the added file shows under its folder";
    DoubleClick(main, 150, folderRow);
    Settle();
    Keys({"ctrl+a"});
    Type("Auswahl");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("Rename", mark)) << Describe();
    Settle();
    local.WithData([&](FakeData& d) { entry = d.Entry(bergmann, shoesFolder + "\\Auswahl\\Detail.jpg"); });
    EXPECT_TRUE(entry.has_value()) << "renamed with its content";
    Grab(main, "journey-18-folder-renamed");

    mark = LogSize();
    Click(main, 600, folderRow);
    Keys({"End"});
    Click(main, 150, 188); // delete
    ASSERT_TRUE(WaitForRequest("Delete", mark)) << Describe();
    Settle();
    local.WithData([&](FakeData& d) { entry = d.Entry(bergmann, shoesFolder + "\\IMG_2306.jpg"); });
    EXPECT_FALSE(entry.has_value()) << "the last file is deleted";
    local.WithData([&](FakeData& d) { entry = d.Entry(bergmann, shoesFolder + "\\IMG_2305.jpg"); });
    EXPECT_TRUE(entry.has_value()) << "only that one";
    const QImage deleted = Grab(main, "journey-19-file-deleted");
    ExpectOnly({kMain});

    // A picture dragged from the file manager onto the renamed folder in the tree is uploaded
    // into it. The folder's row, sorted anew by its name, is the one with a folder's yellow.
    const auto folderIconRow = [](const QImage& tree) {
        for (int y = 218; y < 478; ++y)
            for (int x = 20; x < 40; ++x) {
                const QRgb p = tree.pixel(x, y);
                if (qRed(p) > 200 && qGreen(p) > 150 && qBlue(p) < 100)
                    return y + 4;
            }
        return -1;
    };
    const QString tulip = MakePhoto("Tulpe.jpg");
    mark = LogSize();
    ASSERT_TRUE(DragFiles({tulip}, main, 150, folderIconRow(deleted))) << "the tree took no drop";
    ASSERT_TRUE(WaitForRequest("/Upload.aspx", mark))
        << "the dropped picture was not uploaded; " << Describe();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    Settle();
    QStringList where;
    local.WithData([&](FakeData& d) {
        entry = d.Entry(bergmann, shoesFolder + "\\Auswahl\\Tulpe.jpg");
        for (const QString& folder : {shoesFolder, shoesFolder + "\\Auswahl"})
            for (const FakeFile& f : d.List(bergmann, folder))
                where << f.path;
    });
    ASSERT_TRUE(entry.has_value()) << "the dropped picture went into the folder it was dropped on; "
                                   << where.join(", ").toStdString();
    {
        QFile kept(local.Contents().StoredFile(entry->fileID));
        QFile mine(tulip);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly) && mine.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == mine.readAll()) << "the bytes of the dropped picture";
    }
    Grab(main, "journey-19b-picture-dropped");
    ExpectOnly({kMain});
    Click(main, 35, 14); // back
    Settle();

    // A finished order: save one file in a chosen folder.
    ASSERT_NO_FATAL_FAILURE(Search("Taschen"));
    ASSERT_NO_FATAL_FAILURE(OpenFirstRow("journey-20-finished-order"));
    Click(main, 600, 240);
    Keys({"End", "Up"}); // Lieferschein.pdf, above the TIFF folder
    const QString saved = files.filePath("Gespeichert");
    ASSERT_TRUE(QDir().mkpath(saved));
    mark = LogSize();
    Click(main, 280, 188);
    chooser = WaitForChooser({kMain});
    ASSERT_FALSE(chooser.id.isEmpty()) << "no folder chooser; " << Describe();
    Type(saved);
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("/FileDownload.aspx", mark)) << Describe();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    // The transfer window may not be on the screen yet when the request comes: the file itself
    // tells that the download has ended (it takes its name whole, by a rename).
    QFile pdf(saved + "/Lieferschein.pdf");
    ASSERT_TRUE(WaitFor([&] { return pdf.exists(); }, kHangMs))
        << "the file was never saved (hung); " << Describe();
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << "the file was saved in the chosen folder";
    EXPECT_TRUE(pdf.readAll() == FakeFileContents::Pattern(0, 84'311)) << "the service's bytes";
    Click(main, 35, 14); // back
    Settle();

    // Finish that order, cancel the new one.
    mark = LogSize();
    ClickRow(main, 200, firstRow);
    Click(main, 215, 15);
    ASSERT_TRUE(WaitForRequest("UpdateOrder", mark)) << Describe();
    Settle();
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4703)), "FINISH");
    ASSERT_NO_FATAL_FAILURE(Search("Schuhe"));
    ClickRow(main, 200, firstRow);
    mark = LogSize();
    Click(main, 146, 15);
    ASSERT_TRUE(WaitForRequest("UpdateOrder", mark)) << Describe();
    Settle();
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4701)), "STORNO");
    Grab(main, "journey-21-finished-and-cancelled");
    ExpectOnly({kMain});

    // Quit with the close box.
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0) << "the program ends cleanly";

    // A second start fills the login from the credential store; a look for an update from
    // the proxy window's menu bar finds the local feed's newer version.
    mark = LogSize();
    StartProgram();
    login = WaitForLogin("journey-22-login-remembered");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    ASSERT_EQ(CountRequests("Ping", mark), 2) << "the start-up check";
    // From the second start on, the program also looks for an update by itself; what it finds
    // waits for the login.
    ASSERT_TRUE(WaitForRequest("/CheckForUpdate.aspx", mark)) << "no look for an update at the second start";
    Settle();
    ExpectOnly({kLogin});
    const QSize updateSize = kUpdate;
    mark = LogSize();
    Click(login, 223, 308); // settings picture
    Window settings;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const Window& w : Windows())
                if (w.geometry.width() == 594)
                    settings = w;
            return !settings.id.isEmpty();
        },
        kHangMs))
        << "no proxy window; " << Describe();
    Settle();
    Grab(settings, "journey-24-proxy-settings");
    OpenMenu(settings, 20, (settings.geometry.height() - 220) / 2);
    Keys({"Up", "Up", "Up", "Return"}); // check for updates, above the settings and quit
    ASSERT_TRUE(WaitForRequest("/CheckForUpdate.aspx", mark)) << Describe();
    const Window offer = WaitForWindow(updateSize);
    ASSERT_FALSE(offer.id.isEmpty()) << "no update window; " << Describe();
    Settle();
    Grab(offer, "journey-25-update-offer");
    Click(offer, 315, 370); // later
    ASSERT_TRUE(WaitFor([&] { return !Windows().contains(offer); }, kHangMs))
        << "the offer stayed; " << Describe();
    Click(settings, 529, settings.geometry.height() - 220 + 190); // close
    ASSERT_TRUE(WaitForOnly({kLogin})) << Describe();

    Settle();
    mark = LogSize();
    Click(login, 150, 241); // the filled-in password field: the window manager gives it the focus
    Keys({"Return"});
    main = WaitForWindow(kMain, "Vantorel");
    if (main.id.isEmpty()) {
        Grab(login, "journey-26-no-login");
        QStringList asked;
        for (const FakeLogEntry& e : LogSince(mark))
            asked << (e.action.isEmpty() ? e.path : e.action);
        FAIL() << "no main window after the stored login; " << Describe()
               << "; asked: " << asked.join(' ').toStdString();
    }
    for (const FakeLogEntry& e : LogSince(mark))
        if (e.action == "Login") {
            EXPECT_EQ(Param(e, "uid"), "bergmann");
            EXPECT_EQ(Param(e, "pwd"), "run-password");
        }
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

// Through a proxy (tinyproxy) with the keyboard alone. The proxy goes down after the start:
// the login says that the service was not reached, names no field as wrong, and sends
// nothing. With the proxy up again, keys alone log in, search, choose an order, open it and go
// back to the list. The pointer only rests over the window, as focus follows it without a
// window manager.
TEST_F(ProgramJourney, ThroughAProxyThatIsDownAndWithTheKeyboardAlone)
{
    if (!vt::test::TinyProxy::Installed())
        GTEST_SKIP() << "tinyproxy is not installed";
    auto proxy = std::make_unique<vt::test::TinyProxy>();
    ASSERT_TRUE(proxy->Start());
    const int port = proxy->Port();
    {
        // The proxy as the proxy window leaves it in the preferences.
        const QString folder = home.path() + "/.config/Vantorel";
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile pref(folder + "/Vantorel.pref");
        ASSERT_TRUE(pref.open(QIODevice::WriteOnly));
        const QJsonObject entry{{"Enable", true},    {"Name", "Secure Web Proxy (HTTPS)"},
                                {"ProtocolType", 0}, {"Adress", "127.0.0.1"},
                                {"Port", port},      {"NeedCredentials", false},
                                {"UserName", ""},    {"UserPassword", ""}};
        pref.write(QJsonDocument(QJsonObject{{"ProxySettingsList", QJsonArray{entry}}}).toJson());
    }

    StartProgram();
    // The proxy stays up until the start-up check has ended: a call that it cut would fail
    // the version gate.
    Window login = WaitForLogin("journey-proxy-00-login-ready");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    ASSERT_EQ(CountRequests("Ping", 0), 2) << "the start-up check";
    EXPECT_TRUE(proxy->Log().contains("CONNECT")) << "through the proxy: " << proxy->Log().toStdString();
    ExpectOnly({kLogin});

    // The proxy goes down. Keys alone, typed as soon as the start-up check has ended: the name
    // field has the focus, Tab reaches the password and "save login" (ticked, as the other
    // journeys of this program keep the same password in the session's keyring, which a login
    // without it would clear), Return logs in.
    proxy.reset();
    int mark = LogSize();
    Hover(login, 150, 150);
    Type("bergmann");
    Keys({"Tab"});
    Type("run-password");
    Keys({"Tab", "space", "Return"});
    Window box;
    const QString said = WaitForMessage({kLogin}, &box);
    ASSERT_FALSE(box.id.isEmpty()) << "no message; " << Describe();
    // The proxy that is down is named, not the service behind it.
    EXPECT_TRUE(
        said.contains(QStringLiteral("Error: the proxy '127.0.0.1:%1' could not be reached").arg(port)))
        << said.toStdString();
    EXPECT_FALSE(said.contains("run-password"));
    EXPECT_EQ(CountRequests("Login", mark), 0) << "nothing reached the service";
    EXPECT_FALSE(LoginFieldsRed(Grab(login, "journey-proxy-01-login-not-reached"))) << "no field is blamed";
    Grab(box, "journey-proxy-02-message");
    Hover(box, box.geometry.width() / 2, box.geometry.height() / 2);
    Keys({"Return"});
    ASSERT_TRUE(WaitForOnly({kLogin})) << Describe();

    // The proxy is back on its port: Return logs in with what the fields still hold.
    proxy = std::make_unique<vt::test::TinyProxy>();
    ASSERT_TRUE(proxy->StartAt("127.0.0.1", port));
    mark = LogSize();
    Hover(login, 150, 150);
    Keys({"Return"});
    main = WaitForWindow(kMain, "Vantorel");
    ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    EXPECT_TRUE(proxy->Log().contains("CONNECT")) << "the login went through the proxy";
    Settle(); // keys made while the program waits for the service are refused
    Grab(main, "journey-proxy-03-job-list");

    // The search field has the focus: a search, after which the list has it; the keys choose
    // the order, Return opens it (its folder is listed).
    Hover(main, 350, 450);
    mark = LogSize();
    Type("Taschen");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark)) << Describe();
    Settle();
    // The list shows the one order found: Down chooses it when the list has no current row
    // yet, Space when the list's focus already put it on the row.
    Keys({"Down", "space"});
    Settle(); // the chosen order's details may ask the service
    const QImage chosen = Grab(main, "journey-proxy-04-order-chosen");
    mark = LogSize();
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetFilesList", mark)) << "Return opens the order; " << Describe();
    Settle();
    Grab(main, "journey-proxy-05-order-opened");

    // The Back button ("Zurück") has the focus on the order's page: Return presses it and goes
    // back to the list, where Tab leaves the list and Shift+Tab comes back to it, and Return
    // opens the order again.
    Keys({"Return"});
    Settle();
    EXPECT_EQ(Grab(main, "journey-proxy-06-back").copy(0, 30, 700, 230), chosen.copy(0, 30, 700, 230))
        << "the list again, with the order chosen";
    Keys({"Tab", "shift+Tab"});
    mark = LogSize();
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetFilesList", mark)) << "the list kept the order; " << Describe();
    Settle();
    Keys({"Return"}); // Zurück
    Settle();
    EXPECT_EQ(Grab(main, "journey-proxy-06-back-again").copy(0, 30, 700, 230), chosen.copy(0, 30, 700, 230))
        << "Return on Zurück went back to the list";
    ExpectOnly({kMain});

    // F2 renames a file of a new order. From the list (its order chosen, so Open for details
    // is a stop) Tab reaches the search field; the one order found is the framed and chosen
    // row, Return opens it with the focus on Back, three Tabs reach the tree, whose framed
    // first row is the chosen one, and F2 opens its name for typing.
    Keys({"Tab", "Tab", "ctrl+a"});
    mark = LogSize();
    Type("Schuhe");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark)) << Describe();
    Settle();
    mark = LogSize();
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetFilesList", mark)) << "Return opens the framed order; " << Describe();
    Settle();
    Keys({"Tab", "Tab", "Tab", "F2", "Home"});
    Type("Tastatur_");
    Grab(main, "journey-proxy-07-rename-typed");
    mark = LogSize();
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("Rename", mark)) << "F2 and Return rename the file; " << Describe();
    Settle();
    Grab(main, "journey-proxy-08-renamed");
    const QString shoes = "NEW\\4701\\4701_BFG\\";
    bool renamed = false, oldName = true;
    local.WithData([&](FakeData& d) {
        const QString customer = OrderNumbered(4701).Get("CustomerID");
        renamed = d.Entry(customer, shoes + "Tastatur_IMG_2301.jpg").has_value();
        oldName = d.Entry(customer, shoes + "IMG_2301.jpg").has_value();
    });
    EXPECT_TRUE(renamed) << "the first file has its new name on the service";
    EXPECT_FALSE(oldName);
    // Back to the list: the focus is on the tree again, Back is three stops before it.
    Keys({"shift+Tab", "shift+Tab", "shift+Tab", "Return"});
    Settle();
    ExpectOnly({kMain});

    // A job from the wizard with the keyboard alone. Shift+Tab from the list reaches New, whose
    // menu offers the images; the chooser takes the file's path.
    const QString image = MakeFile("Tastatur/Tasche.jpg", 120 * 1024 + 5);
    FakeRecord templateOrder;
    local.WithData([&](FakeData& d) {
        const FakeRecord* c = d.Customer(OrderNumbered(4701).Get("CustomerID"));
        if (const FakeRecord* t = c ? d.Order(c->Get("BaseOrderID")) : nullptr)
            templateOrder = *t;
    });
    ASSERT_FALSE(templateOrder.Get("OrderID").isEmpty()) << "the customer's template order";
    Keys({"shift+Tab"});
    Settle();
    // The menu covers what the window showed below the button.
    const QRect belowNew(23, 35, 60, 30);
    const QImage beforeMenu = Grab(main, "journey-proxy-08-before-menu").copy(belowNew);
    Keys({"space"});
    WaitForPicture(
        main, "journey-proxy-08-menu",
        [&](const QImage& shown) { return shown.copy(belowNew) != beforeMenu; }, "the New menu");
    Keys({"Up", "Up", "Return"}); // "Bilder auswählen..."
    const Window chooser = WaitForChooser({kMain});
    ASSERT_FALSE(chooser.id.isEmpty()) << "no file chooser; " << Describe();
    // The delivery date the wizard shows: the customer's default production time from now.
    ProductionTimeRules::OrderTimes times;
    times.DefaultProductionTime = templateOrder.Get("DefaultProductionTime").toLongLong();
    times.MinProductionTime = templateOrder.Get("MinProductionTime").toLongLong();
    times.ProductionWishTime = templateOrder.Get("ProductionWishTime").toLongLong();
    times.DeliverOnSaturday = templateOrder.Get("StrDeliverOnSaturday") == "t";
    times.DeliverOnSunday = templateOrder.Get("StrDeliverOnSunday") == "t";
    const QDate shownDay = ProductionTimeRules::DefaultRequestedDeliver(times, CustomDateTime::Now()).Date();
    mark = LogSize();
    Type(QFileInfo(image).absolutePath() + "/");
    Settle(); // the completer's list of the folder comes from another thread
    const QImage typed = Grab(chooser, "journey-proxy-08-folder-typed");
    Keys({"Return"});
    // Return goes into the folder: the chooser lists its files.
    WaitForPicture(
        chooser, "journey-proxy-08-folder-shown", [&](const QImage& shown) { return shown != typed; },
        "the folder");
    Settle();
    Type("\"Tasche.jpg\"");
    // The wizard's start asks the service for its time and refuses input meanwhile: the service
    // holds that call, and a key typed then moves nothing. The keys that follow wait for the end
    // of the start.
    auto serverTime = std::make_shared<FakeGate>();
    {
        FakeInjection held = FakeInjection::Hold(serverTime);
        held.page = "OrderServices.asmx";
        held.action = "GetServerUTCTime";
        held.times = 1;
        local.Service().Inject(held);
        heldAtGates << serverTime;
    }
    Keys({"Return"});
    const Window wizard = WaitForWindow({448, 243});
    ASSERT_FALSE(wizard.id.isEmpty()) << "no job wizard; " << Describe();
    ASSERT_TRUE(WaitFor([&] { return serverTime->Held() == 1; }, kHangMs))
        << "the wizard's start asks for the time";
    EXPECT_FALSE(WizardReady(Grab(wizard, "journey-proxy-09-wizard-starting")))
        << "the wizard shows its name before its start has ended";
    Keys({"Tab"});
    serverTime->Open();
    WaitForWizardStart(wizard, "journey-proxy-09-wizard-ready");
    EXPECT_TRUE(WaitForFocus(wizard)) << "the wizard never took the keyboard; " << Describe();
    // The focus starts on the first box; six Tabs reach the name. From there seven reach "…",
    // and the next stop, once the hidden calendar, takes three Right presses: they change no
    // date, the window shows none but the one it proposed. Five more Tabs reach "Fertig", and
    // Return presses it.
    Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "ctrl+a"});
    Type("Tastatur Auftrag");
    Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
    Keys({"Tab", "Right", "Right", "Right"});
    Grab(wizard, "journey-proxy-09-wizard-keys");
    Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Return"});
    ASSERT_TRUE(WaitForRequest("CreateOrder", mark)) << "Return on Fertig made the job; " << Describe();
    ASSERT_TRUE(WaitForRequest("SendMail", mark, 30000)) << "the job was released; " << Describe();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    FakeRecord created;
    local.WithData([&](FakeData& d) {
        for (const FakeRecord& o : d.orders)
            if (o.Get("Name") == "Tastatur Auftrag")
                created = o;
    });
    ASSERT_FALSE(created.Get("OrderID").isEmpty()) << "the job was created under the name typed";
    EXPECT_EQ(FakeData::StatusWord(created), "INPROCESS") << "released";
    QDateTime deliver = QDateTime::fromString(created.Get("StrRequestedDeliver"), "yyyyMMddHHmmss");
    deliver.setTimeZone(QTimeZone::utc());
    EXPECT_EQ(deliver.toLocalTime().date(), shownDay) << "the date sent is the date the wizard showed";
    Settle();
    ExpectOnly({kMain});

    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

} // namespace
