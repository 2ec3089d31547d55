// The transfer window's layout and display, driven with real widgets offscreen.

#include "ui/transfer/FormTransferProcess.h"

#include "common/AppFlags.h"
#include "model/FileClass.h"
#include "services/WebServices.h"
#include "support/GlobalsFixture.h"
#include "support/TransferWindowDriver.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "transfer/TransferFile.h"
#include "transfer/TransferStatus.h"

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Status = TransferModule::enumTransferStatus;
using Type = TransferModule::enumTransferType;

// The fixture gives each test a fresh temporary folder, an English login and small builders for
// entries, runs and windows. Tests then take one of two paths: they hand reports straight to
// UpdateControls on a shown window, or they call Init and let a TransferWindowDriver look and
// click while the window is open. The window comes from Instance(), so it is shared state, and a
// test that loops over cases has to release it before the next case if that case needs one in its
// first state.
class FormTransferProcessTest : public GlobalsFixture {
  protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // A fatal failure here keeps the test body from running, so no test writes into a folder
        // that was never made.
        ASSERT_TRUE(dir.isValid());
        LogIn(QStringLiteral("en-US"));
        SharedPreferences().SetLanguageID(QStringLiteral("en-US"));
    }
    // Windows go first, while the globals they read their texts from are still set up. The action
    // flag is global and one test raises it, so it is lowered here to keep it from reaching the
    // next test.
    void TearDown() override
    {
        TransferWindowDriver::ReleaseWindows();
        AppFlags::DisableAction() = false;
        GlobalsFixture::TearDown();
    }

    // A local file of that many bytes, as an upload entry for the NEW folder.
    FileClassPtr LocalEntry(const QString& name, qint64 bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(int(bytes), 'x'));
        // Closing writes out the buffered bytes, so the length on disk is complete before the
        // entry is made from the path.
        file.close();
        return std::make_shared<FileClass>(QFileInfo(path), QStringLiteral("NEW\\4711\\4711_ACME"), nullptr);
    }

    // A download run over n server files of 100 bytes each.
    static TransferStatusPtr DownloadRun(int n)
    {
        QList<TransferFilePtr> items;
        for (int i = 0; i < n; ++i) {
            auto entry = std::make_shared<FileClass>();
            // A server file has no local copy to measure, so its size must be set by hand.
            entry->Size()->SetValue(100);
            items << std::make_shared<TransferFile>(entry, QString(), Type::Download);
        }
        return std::make_shared<TransferStatus>(items, Type::Download);
    }

    static QString Text(const char* key) { return Globals::TextItems().GetText(QString::fromLatin1(key)); }

    // A shown window that has not run anything, for feeding the display by hand.
    static FormTransferProcess* ShownWindow()
    {
        // Without Init there are no items and no tick is started, so the controls change only
        // through the reports a test sends.
        FormTransferProcess* w = FormTransferProcess::Instance();
        w->show();
        return w;
    }

    // Calls the window directly instead of going through a running transfer, so the display is up
    // to date when this returns and can be checked on the next line. The kind text tells the
    // window how to read the object beside it.
    static void Report(FormTransferProcess* w, const TransferStatusPtr& run,
                       const QString& kind = QStringLiteral("TransferStatus"))
    {
        w->UpdateControls(Pair{kind, run});
    }

    // Removed with the fixture object, which is after TearDown, so the local files outlast the
    // windows that may refer to them.
    QTemporaryDir dir;
};

} // namespace

// Checks the window before any run has touched it. Its labels hold sample texts at this point, and
// a later test uses "5 of 10 files" as proof that a report was ignored.
TEST_F(FormTransferProcessTest, LayoutAsCreated)
{
    FormTransferProcess* w = FormTransferProcess::Instance();
    EXPECT_EQ(w->windowTitle(), "Transfer Process");
    EXPECT_EQ(w->size(), QSize(550, 130));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "the user cannot resize it";
    EXPECT_TRUE(w->isModal());
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    // Places are x, y, width and height inside the window. The error field starts at y 130,
    // exactly where the 130 high window ends, so it is there but out of sight. A failed run makes
    // the window 240 high, which fits the field (130 + 100 = 230) and leaves 10 below it.
    const struct Control {
        QWidget* widget;
        const char* name;
        QRect place;
    } controls[] = {
        {w->lbTotalTranferFiles(), "lbTotalTranferFiles", QRect(10, 5, 350, 20)},
        {w->lbTotalTransferRemainTime(), "lbTotalTransferRemainTime", QRect(365, 5, 175, 20)},
        {w->pbTotalTransfereProcess(), "pbTotalTransfereProcess", QRect(10, 30, 530, 20)},
        {w->pbCurrentTransferProcess(), "pbCurrentTransferProcess", QRect(10, 55, 530, 20)},
        {w->lbCurrentTransferFileName(), "lbCurrentTransferFileName", QRect(10, 80, 350, 20)},
        {w->lbCurrentTransferStatus(), "lbCurrentTransferStatus", QRect(365, 80, 175, 20)},
        {w->btnTransferAction(), "btnTransferAction", QRect(460, 105, 80, 20)},
        {w->taErrorMessage(), "taErrorMessage", QRect(10, 130, 530, 100)},
    };
    // The window must be shown before the checks: a hidden widget has an empty visible region
    // anyway, which would make the check on the error field meaningless.
    w->show();
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.widget->objectName(), c.name);
        EXPECT_EQ(c.widget->geometry(), c.place);
        if (!qobject_cast<QProgressBar*>(c.widget)) {
            EXPECT_EQ(QFontInfo(c.widget->font()).pixelSize(), 10);
        }
        EXPECT_TRUE(c.widget->toolTip().isEmpty());
    }
    EXPECT_TRUE(w->lbTotalTranferFiles()->font().bold());
    EXPECT_TRUE(w->lbCurrentTransferFileName()->font().bold());
    EXPECT_FALSE(w->lbCurrentTransferStatus()->font().bold());
    // The alignment also carries vertical flags, so one bit is tested instead of comparing the
    // whole value.
    EXPECT_TRUE(w->lbTotalTranferFiles()->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(w->lbTotalTransferRemainTime()->alignment() & Qt::AlignRight);
    EXPECT_TRUE(w->lbCurrentTransferStatus()->alignment() & Qt::AlignRight);
    EXPECT_EQ(w->lbTotalTranferFiles()->text(), "5 of 10 files");
    EXPECT_EQ(w->lbTotalTransferRemainTime()->text(), "about 1 minute");
    EXPECT_EQ(w->lbCurrentTransferFileName()->text(), "transfer-test-file.psd");
    EXPECT_EQ(w->lbCurrentTransferStatus()->text(), "10651 of 51498745 - 3mb/s");
    EXPECT_EQ(w->btnTransferAction()->text(), "finish");
    // A dialog passes Return to a default button. With both properties off, a stray Return cannot
    // cancel a transfer.
    EXPECT_FALSE(w->btnTransferAction()->isDefault() || w->btnTransferAction()->autoDefault());
    for (QProgressBar* bar : {w->pbTotalTransfereProcess(), w->pbCurrentTransferProcess()}) {
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 0);
    }
    QPlainTextEdit* error = w->taErrorMessage();
    EXPECT_TRUE(error->toPlainText().isEmpty());
    EXPECT_FALSE(error->isReadOnly());
    EXPECT_EQ(error->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(error->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(error->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_TRUE(error->visibleRegion().isEmpty()) << "below the window until a run fails";
    // Dark text on the white field in a dark desktop too.
    EXPECT_EQ(error->palette().color(QPalette::Text), QColor(Qt::black));
    // The interval is in milliseconds. The run starts from this single tick, which leaves a short
    // time in which the window is already open but a cancel still prevents any request.
    EXPECT_EQ(w->TransferTimer()->interval(), 100);
    EXPECT_TRUE(w->TransferTimer()->isSingleShot());
}

// The same numbers are shown in three languages, with only the login changing between them. A
// second report of the same run then moves the bars to their end.
TEST_F(FormTransferProcessTest, ProgressAsTheUserSeesItInEveryLanguage)
{
    // The three local files hold 6000 bytes together. Their entries carry no listed size yet, so
    // the overall bar is checked only in the upload cases, where the local lengths count.
    const QList<TransferFilePtr> items = {
        std::make_shared<TransferFile>(LocalEntry("a.psd", 1000), QString(), Type::Upload),
        std::make_shared<TransferFile>(LocalEntry("b.psd", 2000), QString(), Type::Upload),
        std::make_shared<TransferFile>(LocalEntry("c.psd", 3000), QString(), Type::Upload),
    };
    const struct Case {
        const char* language;
        Type type;
        const char* totals;
        const char* bytes;
        const char* caption;
    } cases[] = {
        {"en-US", Type::Upload, "Upload 1 of 3", "1 Bytes of 1000 Bytes - 1023 Bytes/s", "Cancel"},
        {"de-DE", Type::Upload, "Upload 1 von 3", "1 Bytes von 1000 Bytes - 1023 Bytes/s", "Abbrechen"},
        {"pt-PT", Type::Download, "Download 1 de 3", "1 Bytes de 1000 Bytes - 1023 Bytes/s", "Cancelar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LogIn(QString::fromLatin1(c.language));
        // The direction in the totals line comes from the run, not from its items, so the upload
        // items can serve the download case too.
        auto run = std::make_shared<TransferStatus>(items, c.type);
        run->Status(Status::Running);
        // This is the position of the current item, the 1 in "1 of 3"; the 3 is the number of
        // items in the run.
        run->TotalTranferFiles(1);
        run->TotalTransferByte(1);
        run->CurrentTransferFileName(QStringLiteral("a.psd"));
        run->CurrentTransferByte(1);
        run->CurrentByteToTransfer(1000);
        // The fraction is cut off, not rounded: 1023.9 must read as 1023 Bytes/s and stay in the
        // smaller unit.
        run->TransferSpeed(1023.9);
        FormTransferProcess* w = ShownWindow();
        Report(w, run);
        EXPECT_EQ(w->lbTotalTranferFiles()->text(), c.totals);
        EXPECT_EQ(w->lbTotalTransferRemainTime()->text(), "");
        EXPECT_EQ(w->lbCurrentTransferFileName()->text(), "a.psd");
        EXPECT_EQ(w->lbCurrentTransferStatus()->text(), c.bytes);
        EXPECT_EQ(w->btnTransferAction()->text(), c.caption);
        // The two bars treat small shares differently. Here 1 of 1000 bytes is cut down to 0,
        // while 1 of 6000 bytes on the overall bar is raised to 1 so that a started run is
        // visible.
        EXPECT_EQ(w->pbCurrentTransferProcess()->value(), 0) << "0.1 % of the item";
        if (c.type == Type::Upload) {
            EXPECT_EQ(w->pbTotalTransfereProcess()->value(), 1) << "any byte of the run shows";
        }

        // The window keeps no copy of the old figures: the same run object is changed and reported
        // again.
        run->TotalTransferByte(run->TotalByteToTransfer());
        run->CurrentTransferByte(1000);
        Report(w, run);
        EXPECT_EQ(w->pbCurrentTransferProcess()->value(), 100);
        if (c.type == Type::Upload) {
            EXPECT_EQ(w->pbTotalTransfereProcess()->value(), 100);
        }
        // Full bars do not close the window. The run still has the status Running, and the close
        // depends on that status.
        EXPECT_TRUE(w->isVisible());
        TransferWindowDriver::ReleaseWindows();
    }
}

// The name and the byte line share one row. The byte line is shown in full and the name gets what
// is left, shortened in the middle when it does not fit.
TEST_F(FormTransferProcessTest, TheCurrentItemsRowShowsItsWholeByteLine)
{
    auto run = std::make_shared<TransferStatus>(QList<TransferFilePtr>{}, Type::Download);
    run->Status(Status::Running);
    const QString name =
        QStringLiteral("a-very-long-file-name-") + QString(60, QLatin1Char('x')) + QStringLiteral("-end.psd");
    run->CurrentTransferFileName(name);
    // One byte above 1023 MB is still below the step to GB, and the total below is likewise just
    // above 1023 GB. Both give nearly the longest text their unit can produce, and the extra byte
    // disappears in the shown decimals.
    run->CurrentTransferByte(1023LL * 1024 * 1024 + 1);
    run->CurrentByteToTransfer(1023LL * 1024 * 1024 * 1024 + 1);
    run->TransferSpeed(1000.0 * 1024 * 1024);
    FormTransferProcess* w = ShownWindow();
    Report(w, run);
    QLabel* nameLabel = w->lbCurrentTransferFileName();
    QLabel* bytesLabel = w->lbCurrentTransferStatus();
    EXPECT_EQ(bytesLabel->text(), "1023.0 MB of 1023.000 GB - 1000.0 MB/s") << "whole";
    // Compares the drawn width of the text with its label, since a label cuts off overlong text
    // without changing what text() returns.
    EXPECT_LE(QFontMetrics(bytesLabel->font()).horizontalAdvance(bytesLabel->text()), bytesLabel->width());
    // QRect::right() is the last pixel inside, so a label from 365 with width 175 ends at 365 +
    // 175 - 1 = 539. The label may grow to the left, but this edge must not move.
    EXPECT_EQ(bytesLabel->geometry().right(), 539) << "right-aligned at its place";
    EXPECT_LT(nameLabel->geometry().right(), bytesLabel->geometry().left()) << "no overlap";
    EXPECT_EQ(nameLabel->geometry().left(), 10);
    EXPECT_LE(QFontMetrics(nameLabel->font()).horizontalAdvance(nameLabel->text()), nameLabel->width());
    const QString shown = nameLabel->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("a-very-long"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("-end.psd"))) << "the extension stays";

    // Shorter texts give the name its room back.
    const int narrowName = nameLabel->width();
    // The split of the row has to be worked out again with each report; otherwise one long byte
    // line would leave the name narrow for the rest of the run.
    run->CurrentTransferFileName(QStringLiteral("b.psd"));
    run->CurrentTransferByte(10);
    run->CurrentByteToTransfer(20);
    run->TransferSpeed(5);
    Report(w, run);
    EXPECT_EQ(nameLabel->text(), "b.psd");
    EXPECT_GT(nameLabel->width(), narrowName);
    EXPECT_EQ(bytesLabel->text(), "10 Bytes of 20 Bytes - 5 Bytes/s");
    EXPECT_LT(nameLabel->geometry().right(), bytesLabel->geometry().left());
    EXPECT_EQ(bytesLabel->geometry().right(), 539);
}

// The status alone decides how a report ends the display. Completed and Canceled close the window,
// Failed keeps it open and makes it higher for the error, and Running leaves it as it was.
TEST_F(FormTransferProcessTest, TheEndOfARunAsReported)
{
    const struct Case {
        const char* name;
        Status status;
        bool staysOpen;
        int height;
        const char* totals;
        const char* caption;
    } cases[] = {
        {"failed", Status::Failed, true, 240, "Download 2 of 3", "Finished"},
        {"completed", Status::Completed, false, 130, "Download 2 of 3", "Finished"},
        {"canceled", Status::Canceled, false, 130, "Canceled", "Finished"},
        {"running", Status::Running, true, 130, "Download 2 of 3", "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = DownloadRun(3);
        run->TotalTranferFiles(2);
        run->Status(c.status);
        // The message is set in each case, also where the run did not fail, to show that the
        // window displays it only for the status Failed.
        run->ErrorMessage(QStringLiteral("Errorcode: 7\nsecond line"));
        FormTransferProcess* w = ShownWindow();
        // A report that ends the run closes the window inside this call. The object is deleted
        // only later, so its labels can still be read below.
        Report(w, run);
        EXPECT_EQ(w->isVisible(), c.staysOpen);
        EXPECT_EQ(w->height(), c.height);
        EXPECT_EQ(w->btnTransferAction()->text(), c.caption);
        EXPECT_EQ(w->lbTotalTranferFiles()->text(), c.totals);
        if (c.status == Status::Failed) {
            EXPECT_EQ(w->taErrorMessage()->toPlainText(), "Errorcode: 7\nsecond line");
            EXPECT_FALSE(w->taErrorMessage()->visibleRegion().isEmpty()) << "uncovered";
            // The new height has to be fixed as well, or the window could be resized after a
            // failure.
            EXPECT_EQ(w->minimumSize(), w->maximumSize());
            // Escape leaves the error on screen.
            QTest::keyClick(w, Qt::Key_Escape);
            EXPECT_TRUE(w->isVisible());
        } else {
            EXPECT_TRUE(w->taErrorMessage()->toPlainText().isEmpty());
        }
        TransferWindowDriver::ReleaseWindows();
    }
}

// A closed window treats the two kinds of report differently: the run's report no longer touches
// the controls, but an item's report still updates the entry, which outlives the window.
TEST_F(FormTransferProcessTest, ReportsAfterTheCloseChangeNothingButFinishedUploadsAreRecorded)
{
    const FileClassPtr entry = LocalEntry("done.psd", 2048);
    auto item = std::make_shared<TransferFile>(entry, QString(), Type::Upload);
    auto run = std::make_shared<TransferStatus>(QList<TransferFilePtr>{item}, Type::Upload);
    FormTransferProcess* w = ShownWindow();
    run->Status(Status::Completed);
    Report(w, run); // closes the window
    ASSERT_FALSE(w->isVisible());
    const QString totals = w->lbTotalTranferFiles()->text();

    // The run is set back to Running with another position, so if the late report were accepted,
    // both the totals and the caption would change.
    run->Status(Status::Running);
    run->TotalTranferFiles(7);
    Report(w, run);
    EXPECT_EQ(w->lbTotalTranferFiles()->text(), totals);
    EXPECT_EQ(w->btnTransferAction()->text(), "Finished");

    item->Status(Status::Completed);
    // The entry starts with size 0 although its file has 2048 bytes, so the change after the item
    // report can only come from that report.
    EXPECT_EQ(entry->Size()->Text(), "0");
    w->UpdateControls(Pair{QStringLiteral("transferfile"), item});
    EXPECT_EQ(entry->Size()->Text(), "2048") << "the local file's length";
}

// Both conditions must hold, upload and completed. A failed or canceled upload did not replace the
// server file, so the listed size stays.
TEST_F(FormTransferProcessTest, OnlyCompletedUploadItemsTakeTheirLocalLength)
{
    const struct Case {
        const char* name;
        Type type;
        Status status;
        const char* size;
    } cases[] = {
        {"completed upload", Type::Upload, Status::Completed, "2048"},
        {"failed upload", Type::Upload, Status::Failed, "5"},
        {"canceled upload", Type::Upload, Status::Canceled, "5"},
        {"completed download", Type::Download, Status::Completed, "5"},
    };
    FormTransferProcess* w = ShownWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileClassPtr entry = LocalEntry(QStringLiteral("f.psd"), 2048);
        // The 5 differs from the file's 2048 bytes and from the initial 0, so an entry that was
        // left alone can be told from one that was reset.
        entry->Size()->SetValue(5);
        auto item = std::make_shared<TransferFile>(entry, QString(), c.type);
        item->Status(c.status);
        w->UpdateControls(Pair{QStringLiteral("TransferFile"), item});
        EXPECT_EQ(entry->Size()->Text(), c.size);
    }
}

TEST_F(FormTransferProcessTest, ReportsOfAnotherKindOrWithoutAnObjectChangeNothing)
{
    auto run = std::make_shared<TransferStatus>(QList<TransferFilePtr>{}, Type::Upload);
    // Failed has the most visible effect, a window of 240 instead of 130, so a report that was
    // wrongly accepted could not go unnoticed.
    run->Status(Status::Failed);
    FormTransferProcess* w = ShownWindow();
    w->UpdateControls(Pair{QStringLiteral("Progress"), run});
    w->UpdateControls(Pair{QStringLiteral("TransferFile"), run}); // the wrong kind of object
    w->UpdateControls(Pair{QStringLiteral("TransferStatus"), {}});
    EXPECT_EQ(w->lbTotalTranferFiles()->text(), "5 of 10 files");
    EXPECT_EQ(w->height(), 130);
    // The same run object now takes effect, which shows that the reports above were ignored for
    // their kind or missing object and not for their content.
    w->UpdateControls(Pair{QStringLiteral("TRANSFERSTATUS"), run});
    EXPECT_EQ(w->height(), 240) << "the kind text in any case";
}

// The names and ids contain a space, a plus and backslashes because these must be encoded in a
// query: a space becomes +, a plus becomes %2B and a backslash becomes %5C.
TEST_F(FormTransferProcessTest, InitBuildsTheRequestOfEveryItem)
{
    WebServices::SetWebServiceBaseURL(QStringLiteral("https://files.example.test/app/"));
    const CustomerPtr customer = LogIn(QStringLiteral("en-US"), QString(), QStringLiteral("c-1"));
    customer->UserID()->SetValue(QStringLiteral("u 1"));
    // The download path is this prefix followed directly by the entry's path, with no separator
    // added: "ACME\root+" and "NEW\4711" join to "ACME\root+NEW\4711". Uploads send the entry's
    // path without it.
    customer->FTPLocalPath()->SetValue(QStringLiteral("ACME\\root+"));
    const FileClassPtr a = LocalEntry(QStringLiteral("a b.psd"), 10);
    const FileClassPtr b = LocalEntry(QStringLiteral("c+d.psd"), 20);

    const struct Case {
        Type type;
        const char* first;
        const char* second;
    } cases[] = {
        {Type::Upload,
         "https://files.example.test/app/Upload.aspx?id=c-1&path=NEW%5C4711%5C4711_ACME%5Ca+b.psd",
         "https://files.example.test/app/Upload.aspx?id=c-1&path=NEW%5C4711%5C4711_ACME%5Cc%2Bd.psd"},
        {Type::Download,
         "https://files.example.test/app/"
         "FileDownload.aspx?userID=u+1&filePath=ACME%5Croot%2BNEW%5C4711%5C4711_"
         "ACME%5Ca+b.psd",
         "https://files.example.test/app/"
         "FileDownload.aspx?userID=u+1&filePath=ACME%5Croot%2BNEW%5C4711%5C4711_"
         "ACME%5Cc%2Bd.psd"},
    };
    for (const Case& c : cases) {
        // Looked at when shown; a cancel before the first tick ends the run without a request.
        QList<TransferFilePtr> built;
        // Init returns only when the window has closed, so the items are copied out from this
        // callback. The click is needed as well, since without it the tick would start a real
        // request.
        TransferWindowDriver driver([&](FormTransferProcess& w) {
            built = w.mTransferFiles();
            QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
        });
        FormTransferProcess::Instance()->Init({a, nullptr, b}, nullptr, false, c.type);
        // Fatal, because the lines below index both items.
        ASSERT_EQ(built.size(), 2) << "an absent entry is left out";
        EXPECT_EQ(built[0]->TransferUrl(), c.first);
        EXPECT_EQ(built[1]->TransferUrl(), c.second);
        EXPECT_EQ(built[0]->TransferType(), c.type);
        // The item must hold the very entry that was passed in, so that a size set after the
        // upload reaches the caller's list.
        EXPECT_EQ(built[0]->File(), a);
        TransferWindowDriver::ReleaseWindows();
    }
}

TEST_F(FormTransferProcessTest, PreparedOverTheMainWindow)
{
    QWidget main;
    // Init is not given this widget, so the window has to find it by itself; the test gives it the
    // object name of the main window and shows it for that.
    main.setObjectName(QStringLiteral("FormJobList"));
    main.setGeometry(100, 80, 700, 500);
    main.show();
    LogIn(QStringLiteral("de-DE"));
    FormTransferProcess* w = FormTransferProcess::Instance();
    // Leftovers of an earlier run in the same controls are replaced.
    w->taErrorMessage()->setPlainText(QStringLiteral("old"));
    TransferWindowDriver driver([&](FormTransferProcess& shown) {
        // Centered across the main window, (700 - 550) / 2 = 75, and 23 below its top edge.
        EXPECT_EQ(shown.geometry(), QRect(100 + 75, 80 + 23, 550, 130));
        EXPECT_EQ(shown.lbTotalTranferFiles()->text(), "Uploading...");
        EXPECT_EQ(shown.lbTotalTransferRemainTime()->text(), "");
        EXPECT_EQ(shown.lbCurrentTransferFileName()->text(), "");
        EXPECT_EQ(shown.lbCurrentTransferStatus()->text(), "");
        EXPECT_EQ(shown.btnTransferAction()->text(), "Abbrechen");
        EXPECT_EQ(shown.taErrorMessage()->toPlainText(), "");
        EXPECT_EQ(shown.pbTotalTransfereProcess()->value(), 0);
        EXPECT_EQ(shown.pbCurrentTransferProcess()->value(), 0);
        EXPECT_TRUE(shown.isModal());
        EXPECT_EQ(shown.parentWidget(), &main) << "modal within the main window";
        QTest::mouseClick(shown.btnTransferAction(), Qt::LeftButton);
    });
    w->Init({LocalEntry(QStringLiteral("a.psd"), 10)}, nullptr, false, Type::Upload);
    EXPECT_EQ(driver.shown, 1);
}

TEST_F(FormTransferProcessTest, CancelBeforeTheFirstTickAndASecondPress)
{
    // Raised beforehand so that the press below can be seen to lower it.
    AppFlags::DisableAction() = true;
    int finishedPressesWhileOpen = 0;
    // The first callback runs once when the window is shown, before the tick. The second runs
    // repeatedly while the window stays open and presses the button up to three more times, which
    // must not disturb the end of the run.
    TransferWindowDriver driver(
        [&](FormTransferProcess& w) {
            // Return to the window presses nothing (the button is no default); the focused
            // button takes Space.
            QTest::keyClick(&w, Qt::Key_Return);
            EXPECT_EQ(w.btnTransferAction()->text(), "Cancel");
            w.btnTransferAction()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w.btnTransferAction(), Qt::Key_Space);
            EXPECT_FALSE(AppFlags::DisableAction()) << "every press clears it";
            EXPECT_EQ(w.lbTotalTranferFiles()->text(), "Canceled");
            EXPECT_EQ(w.btnTransferAction()->text(), "Finished");
            // The run has not ended: pressing again, Escape and a close request keep the window.
            QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
            QTest::keyClick(&w, Qt::Key_Escape);
            // close() returns false when the window refuses the request. Closing here would leave
            // the pending tick to end a run whose window is gone.
            EXPECT_FALSE(w.close());
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(w.TransferTimer()->isActive()) << "the tick is still to come";
        },
        [&](FormTransferProcess& w) {
            if (w.btnTransferAction()->text() == "Finished" && finishedPressesWhileOpen < 3) {
                ++finishedPressesWhileOpen;
                QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
            }
        });
    FormTransferProcess* w = FormTransferProcess::Instance();
    // Becomes null if the window is deleted, so the checks after Init can make sure of it before
    // they use the plain pointer.
    QPointer<FormTransferProcess> alive(w);
    const FileClassPtr a = LocalEntry(QStringLiteral("a.psd"), 10);
    const FileClassPtr b = LocalEntry(QStringLiteral("b.psd"), 10);
    w->Init({a, b}, nullptr, false, Type::Upload);
    EXPECT_TRUE(driver.closed) << "the tick ends the canceled run";
    ASSERT_TRUE(alive) << "deleted only later";
    EXPECT_EQ(w->mTransferStatus()->Status(), Status::Canceled);
    for (const TransferFilePtr& item : w->mTransferFiles())
        EXPECT_EQ(item->Status(), Status::Waiting) << "nothing was sent";
    EXPECT_EQ(w->lbTotalTranferFiles()->text(), "Canceled");
    // The old window still exists here, so a different address proves that a closed window is not
    // handed out again.
    EXPECT_NE(FormTransferProcess::Instance(), w) << "the next run gets a fresh window";
}

// Init must also end cleanly when nothing is left to transfer: an empty list, a list of absent
// entries, or a direction that is neither upload nor download.
TEST_F(FormTransferProcessTest, ARunWithoutItemsEndsAtOnce)
{
    // One driver watches all three cases, so its count has to stay at 0 throughout the loop.
    TransferWindowDriver driver;
    const struct Case {
        const char* name;
        QList<FileClassPtr> items;
        Type type;
    } cases[] = {
        {"no entries", {}, Type::Upload},
        {"only absent entries", {nullptr}, Type::Download},
        {"no direction", {LocalEntry(QStringLiteral("a.psd"), 10)}, Type(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
        w->Init(c.items, nullptr, false, c.type);
        EXPECT_EQ(driver.shown, 0) << "never shown";
        // Deferred deletion normally waits for an event loop, and none runs here. Sending these
        // events by hand carries it out, so the pointer can be checked at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w) << "let go";
    }
}
