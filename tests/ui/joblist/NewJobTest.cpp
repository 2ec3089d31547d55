#include "JobListFixture.h"

#include "common/AppFlags.h"
#include "common/Globals.h"
#include "common/JobWizzardFiles.h"
#include "common/ServiceCalls.h"
#include "common/WorkingFlags.h"
#include "orders/NewJobOrder.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"
#include "orders/SellerMail.h"
#include "platform/SavingFile.h"
#include "services/WebServices.h"
#include "services/wsFileTransferService.h"
#include "support/ChangedElsewhere.h"
#include "support/FakeFileChooser.h"
#include "support/FakeMessageDialog.h"
#include "support/FakePopupMenu.h"
#include "support/FormCalendarAnswer.h"
#include "support/HeldCalls.h"
#include "support/LoopbackPort.h"
#include "support/QStringPrinter.h"
#include "support/QueuedInput.h"
#include "support/TransferWindowDriver.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/ProgramQuit.h"
#include "ui/common/TransferStarter.h"
#include "ui/orderdetail/OrderDetailPanel.h"
#include "ui/wizard/FormJobWizzard.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <functional>
#include <optional>
#include <utility>

namespace {

QString Text(const char* key)
{
    return TextDictionary::ForDisplay(Globals::TextItems().GetText(QLatin1String(key)));
}

// The causes the messages name, as the user reads them.
const QString kBroken =
    QStringLiteral("Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam.\n");
const QString kGateway503 =
    QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\n");

class NewJob : public JobListFixture {
  protected:
    void SetUp() override
    {
        JobListFixture::SetUp();
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
        ProgramQuit::SetHandler([this](int code) { quits << code; });
        // Only the tests that drive the transfer window upload; the others list the job.
        TransferStarter::Install({});
        JobListPanel::SetNewJobQuestion([this] {
            ++questions;
            return answer;
        });
        LogInAs("bergmann");
        // The queue check 100 ms after the login empties the dropped files when it fires while
        // a drop's job start waits on the service; the tests start it themselves.
        Window()->JobWizzardTimer()->stop();
        Service().ClearLog();
    }
    void TearDown() override
    {
        JobListPanel::SetNewJobQuestion({});
        UploadThroughTheTransferWindow(); // as start-up installs it for the other tests
        TransferWindowDriver::ReleaseWindows();
        ProgramQuit::SetHandler({});
        JobListFixture::TearDown();
    }

    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QString Zip(const QString& name, const QStringList& entries)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
        for (const QString& entry : entries) {
            zip_fileinfo info{};
            zipOpenNewFileInZip64(zip, entry.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
            zipWriteInFileInZip(zip, "data", 4);
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
        return path;
    }

    // Files dropped on the main window as the desktop delivers them.
    void Drop(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        const QPointF at(350, 250);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window(), &drop);
    }

    FormJobWizzard* Wizard() { return Window()->formJobWizzard(); }

    // The transfer window's start as the application installs it.
    static void UploadThroughTheTransferWindow()
    {
        TransferStarter::Install([](const QList<FileClassPtr>& items, TreeView_ListBox* tree,
                                    bool jobWizardUpload, TransferModule::enumTransferType type) {
            FormTransferProcess::Instance()->Init(items, tree, jobWizardUpload, type);
        });
    }
    // The size of a file in the base customer's store; -1 when it holds none there, -2 for
    // a folder.
    qint64 StoredSize(const QString& path)
    {
        qint64 size = -1;
        const QString id = Globals::Customers()->BaseCustomer()->CustomerID()->Text();
        WithData([&](FakeData& d) {
            if (const auto entry = d.Entry(id, path))
                size = entry->directory ? -2 : entry->size;
        });
        return size;
    }
    static bool Busy() { return Globals::Working || Globals::JobWizzardRunning(); }

    // (propertyName, propertyValue) of every UpdateOrder in order.
    QList<std::pair<QString, QString>> Updates()
    {
        QList<std::pair<QString, QString>> out;
        for (const FakeLogEntry& e : Requests(QStringLiteral("UpdateOrder")))
            out.append({Param(e, "propertyName"), Param(e, "propertyValue")});
        return out;
    }
    // The names of the fields sent, in order.
    QString UpdateNames()
    {
        QStringList names;
        for (const auto& u : Updates())
            names << u.first;
        return names.join(' ');
    }
    // The job's end as the transfer window brings it after a completed upload.
    void ReleaseAfterTheUpload()
    {
        Globals::Working = true;
        Globals::JobWizzardRunning() = true;
        Window()->JobWizzardRelease(false);
    }
    static QString Param(const FakeLogEntry& e, const char* name)
    {
        const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1[^>]*>([^<]*)<").arg(QLatin1String(name)));
        const auto m = re.match(QString::fromUtf8(e.body));
        return m.hasMatch() ? m.captured(1) : QString();
    }
    QString StoredField(const OrderPtr& order, const char* field)
    {
        QString value;
        WithData([&](FakeData& d) { value = d.Order(order->OrderID()->Text())->Get(QLatin1String(field)); });
        return value;
    }
    // The jobs on the service named so.
    int JobsNamed(const QString& name)
    {
        int count = 0;
        WithData([&](FakeData& d) {
            for (const FakeRecord& o : d.orders)
                count += o.Get("Name") == name ? 1 : 0;
        });
        return count;
    }
    // Counts the uploads that jobs start instead of running them (until the test ends).
    void CountUploads()
    {
        TransferStarter::Install([this](const QList<FileClassPtr>&, TreeView_ListBox*, bool,
                                        TransferModule::enumTransferType) { ++uploads; });
    }
    QList<FakeMail> Mails()
    {
        QList<FakeMail> out;
        WithData([&](FakeData& d) { out = d.mails; });
        return out;
    }

    // A job made of one picture, created through the wizard; its upload list is empty.
    OrderPtr CreateJob()
    {
        Drop({Write("Shoot/a.jpg", "0123456789")});
        FormJobWizzard* w = Wizard();
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
        return Window()->WizzardOrder();
    }

    FakeMessageDialog messages;
    QTemporaryDir dir;
    QList<int> quits;
    int uploads = 0;
    int questions = 0;
    bool answer = true;
};

TEST_F(NewJob, ADroppedFolderBecomesAJobInTheWizardAndThenInTheList)
{
    const QString shoot = dir.filePath("Shoot");
    const qint64 sizes =
        QFileInfo(Write("Shoot/x.jpg", "0123456789")).size() +
        QFileInfo(Write("Shoot/sub/y.jpg", "abc")).size() +
        QFileInfo(Zip("Shoot/sub/z.zip", {"1.jpg", "2.jpg", "dir/", "__MACOSX/._1.jpg"})).size();
    Write("Shoot/empty.jpg", "");
    const int rowsBefore = List()->RowCount();

    Drop({shoot});
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, Text("message_FileToSmall").replace("{filename}", "empty.jpg"));
    FormJobWizzard* w = Wizard();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Busy());
    EXPECT_EQ(w->efJobNameValue()->text(), "Shoot");
    EXPECT_EQ(w->efFileCountValue()->text(), "4");
    EXPECT_EQ(w->stTotalFileSizeValue()->text(), Globals::ByteFormat(sizes));

    // A second drop while the wizard is open changes nothing.
    Drop({Write("other.jpg", "x")});
    EXPECT_EQ(Wizard(), w);
    EXPECT_EQ(Window()->WizzardJobName(), "Shoot");

    QTest::keyClicks(w->efJobNameValue(), " 2026");
    QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    const OrderPtr order = Window()->WizzardOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_GT(order->Number()->Value().toLongLong(), 0);
    ASSERT_EQ(List()->RowCount(), rowsBefore + 1);
    EXPECT_EQ(List()->RowOrder(0), order) << "the new job heads the list";
    EXPECT_EQ(order->Name()->Text(), "Shoot 2026");
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(Window()->WizzardFis().isEmpty());
    ASSERT_NE(Wizard(), nullptr);
    EXPECT_FALSE(Wizard()->isVisible()) << "the wizard is closed";
    const QPointer<FormJobWizzard> closed = Wizard();
    Drop({Write("next.jpg", "x")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, nullptr) << "the next job lets the last wizard go";
    EXPECT_NE(Wizard(), nullptr);
}

TEST_F(NewJob, WhatCannotStartAJobLeavesNothingBehind)
{
    // Only a zero-length file: its message, no wizard.
    Drop({Write("a.jpg", "")});
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(Wizard(), nullptr);
    EXPECT_EQ(Window()->WizzardOrder(), nullptr);
    EXPECT_FALSE(Busy());

    // The question answered no.
    answer = false;
    Drop({Write("b.jpg", "x")});
    EXPECT_EQ(Wizard(), nullptr);
    EXPECT_FALSE(Busy());
    answer = true;

    // A list load running, or a job dragged out of the list and dropped back.
    Globals::Working = true;
    Drop({Write("c.jpg", "x")});
    EXPECT_EQ(Wizard(), nullptr);
    Globals::Working = false;
    AppFlags::JobDrag() = true;
    Drop({Write("d.jpg", "x")});
    EXPECT_EQ(Wizard(), nullptr);
    EXPECT_FALSE(AppFlags::JobDrag()) << "the flag is cleared by the drop";

    // On the order detail page a drop only forgets the items.
    Window()->ppOrderView()->setCurrentIndex(1);
    Drop({Write("e.jpg", "x")});
    EXPECT_EQ(Wizard(), nullptr);
    EXPECT_TRUE(Window()->WizzardFis().isEmpty());
    EXPECT_FALSE(Busy());
}

TEST_F(NewJob, WithoutItsTemplateOrderNoJobStarts)
{
    FakePopupMenu menu;
    FakeFileChooser chooser;
    const QString picture = Write("a.jpg", "x");
    const auto chooseInMenu = [&](const char* key) {
        menu.ChooseCaption(Globals::TextItems().GetText(QLatin1String(key)));
        QTest::mouseClick(Panel()->pbNew(), Qt::LeftButton);
    };
    const auto chosen = [this] {
        QStringList out;
        for (const QFileInfo& f : Window()->WizzardFis())
            out << f.filePath();
        return out;
    };

    // A customer without a template order: nothing starts and nothing is said.
    const CustomerPtr base = Globals::Customers()->BaseCustomer();
    const QString templateID = base->FindProperty(QStringLiteral("BaseOrderID"))->Text();
    base->FindProperty(QStringLiteral("BaseOrderID"))->SetValue(FakeData::EmptyGuid);
    Drop({picture});
    chooseInMenu("Label_NewJob");
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Wizard(), nullptr);
    EXPECT_EQ(Window()->ppOrderView()->currentIndex(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(Requests("GetOrderByID").isEmpty());

    // The service out of reach: the user is told, and the chosen files stay as they are.
    base->FindProperty(QStringLiteral("BaseOrderID"))->SetValue(templateID);
    const int closedPort = vt::test::FreeLoopbackPort();
    WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
    // The connection named, then what it means here.
    const QString told =
        QStringLiteral("Fehler: Keine Verbindung zum Host 'https://127.0.0.1:%1/'\n").arg(closedPort) +
        Text("MessageBox_TemplateOrderNotLoaded");
    Drop({picture});
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, told);
    EXPECT_EQ(chosen(), QStringList({picture}));
    EXPECT_FALSE(Busy());

    chooser.files = {picture};
    chooseInMenu("Label_SelectImages");
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].text, told);
    EXPECT_EQ(chosen(), QStringList({picture}));

    chooser.folder = dir.path();
    chooseInMenu("Label_SelectFolder");
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(chosen(), QStringList({dir.path()}));

    chooseInMenu("Label_NewJob");
    ASSERT_EQ(messages.shown.size(), 4);
    EXPECT_EQ(messages.shown[3].text, told);
    EXPECT_EQ(Window()->ppOrderView()->currentIndex(), 0);
    EXPECT_EQ(Wizard(), nullptr);
    EXPECT_FALSE(Busy());
}

TEST_F(NewJob, QueuedFilesStartAJobWithoutTheQuestion)
{
    JobWizzardFiles::Queue().GetJobWizzardFiles() << QFileInfo(Write("q.jpg", "queued"));
    Window()->JobWizzardTimer()->start(); // as the login started it
    ASSERT_TRUE(QTest::qWaitFor([this] { return Wizard() != nullptr; }, 60000))
        << "the queued files never started a job (hung)";
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(Wizard()->efJobNameValue()->text(), "q.jpg");
    EXPECT_TRUE(JobWizzardFiles::Queue().GetJobWizzardFiles().isEmpty());
}

TEST_F(NewJob, ARunningJobKeepsItsItemsFromTheQueueAndTheMenu)
{
    const QString chosen = Write("a.jpg", "x");
    Drop({chosen});
    ASSERT_NE(Wizard(), nullptr);
    const QString queued = Write("q.jpg", "queued");
    JobWizzardFiles::Queue().GetJobWizzardFiles() << QFileInfo(queued);
    Window()->JobWizzardTimer()->start(0);
    QTest::qWait(20);
    emit Panel()->JobWizzard({QFileInfo(Write("m.jpg", "menu"))});
    ASSERT_EQ(Window()->WizzardFis().size(), 1);
    EXPECT_EQ(Window()->WizzardFis()[0].filePath(), chosen);
    EXPECT_EQ(JobWizzardFiles::Queue().GetJobWizzardFiles().size(), 1) << "the queue waits";
}

TEST_F(NewJob, CancelEndsTheJobAtOnce)
{
    Drop({Write("a.jpg", "x")});
    ASSERT_NE(Wizard(), nullptr);
    QTest::mouseClick(Wizard()->bbCancel(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Busy());
    EXPECT_EQ(Window()->WizzardOrder(), nullptr);
    EXPECT_TRUE(Requests("CreateOrder").isEmpty());
    Drop({Write("b.jpg", "x")});
    ASSERT_NE(Wizard(), nullptr);
    EXPECT_TRUE(Wizard()->isVisible()) << "the next job starts straight away";
}

TEST_F(NewJob, TheReleaseSendsTheDeliveryMovedByTheUploadAndMailsTheSeller)
{
    const OrderPtr order = CreateJob();
    ASSERT_NE(order, nullptr);
    const QString stored = order->StrRequestedDeliver()->Text();
    ASSERT_FALSE(order->ProductionReleaseValide()) << "skipped: nothing touched";
    Service().ClearLog();

    // The upload took 10 minutes and 30 seconds on the computer's clock.
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QDateTime clock = start;
    CustomDateTime::SetClock([&clock] { return clock; });
    Window()->WizzardStartUploadDate(CustomDateTime::UtcNow());
    clock = start.addSecs(630);
    Globals::Working = true;
    Globals::JobWizzardRunning() = true;
    Window()->JobWizzardRelease(false);

    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    const QString delivery = NewJobOrder::ReleasedDelivery(stored, 10).ToDBDateTimeString();
    const QString release = order->StrProductionRelease()->Text();
    const QString user = Globals::Customers()->BaseCustomer()->UserID()->Text();
    const QList<std::pair<QString, QString>> expected = {
        {"Express", order->StrExpress()->Text()},
        {"RequestedDeliver", delivery},
        {"ProductionRelease", release},
        {"ProductionReleaseBy", user},
        {"Sighted", release},
        {"SightedBy", user},
    };
    EXPECT_EQ(Updates(), expected);
    EXPECT_TRUE(order->ProductionReleaseValide());

    const QList<FakeMail> mails = Mails();
    ASSERT_EQ(mails.size(), 1);
    const CustomerPtr base = Globals::Customers()->BaseCustomer();
    EXPECT_EQ(mails[0].sallerGuid.toLower(), base->SallerID()->Text().toLower());
    EXPECT_EQ(mails[0].toAddress, base->NewMailToSeller()->Text());
    const QString number = order->Number()->Text();
    EXPECT_EQ(mails[0].subject, "Vantorel - New Job - BFG - " + number + " - a.jpg");
    const QChar cr(13);
    EXPECT_EQ(mails[0].body,
              "Number:   " + number + cr + "Name:     a.jpg" + cr + "Amount:   1" + cr +
                  "Send:     " + CustomDateTime(release).AddGMTOffset().DateTimeDisplayString() + cr +
                  "Delivery: " + CustomDateTime(delivery).AddGMTOffset().DateTimeDisplayString() + cr +
                  "Todo:     Clipping, Colorcorrection" + cr +
                  "Link:     " + SellerMail::SellerPageAddress(order->OrderID()->Text()));
    EXPECT_EQ(List()->RowOrder(0), order);
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(NewJob, WithoutTheServiceTimeTheJobIsListedUnreleasedAndTheUserTold)
{
    const OrderPtr order = CreateJob();
    ASSERT_NE(order, nullptr);
    const QString stored = order->StrRequestedDeliver()->Text();
    Service().ClearLog();
    FakeInjection fault = FakeInjection::Fault(QStringLiteral("no clock"));
    fault.action = QStringLiteral("GetServerUTCTime");
    Service().Inject(fault);
    Globals::Working = true;
    Globals::JobWizzardRunning() = true;
    Window()->JobWizzardRelease(false);

    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
    EXPECT_TRUE(Mails().isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: no clock\n") +
            Text("MessageBox_ReleaseNoServerTime"));
    EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
    EXPECT_FALSE(order->ProductionReleaseValide());
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), stored);
    EXPECT_EQ(List()->RowOrder(0), order);
    EXPECT_FALSE(Busy());
}

// A release step that did not reach the service (a gateway's 503) is told by the connection's
// message, not as a refusal of the change, also when the steps before it stay on the service.
TEST_F(NewJob, AReleaseThatDidNotReachTheServiceNamesTheConnection)
{
    const OrderPtr order = CreateJob();
    ASSERT_NE(order, nullptr);
    Service().ClearLog();
    messages.shown.clear();
    FakeInjection gateway = FakeInjection::HttpError(503);
    gateway.action = QStringLiteral("UpdateOrder");
    gateway.paramName = QStringLiteral("propertyName");
    gateway.paramValue = QStringLiteral("ProductionRelease");
    Service().Inject(gateway);
    ReleaseAfterTheUpload();
    EXPECT_EQ(UpdateNames().toStdString(), "Express RequestedDeliver ProductionRelease");
    EXPECT_TRUE(Requests("SendMail").isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    // The cause, what the service kept of the release (by its caption), that the job exists
    // unreleased and where to release it.
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral(
                  "Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\n"
                  "Der Auftrag wurde angelegt und seine Bilder hochgeladen, aber er wurde nicht "
                  "freigegeben; der Dienst behält nun diese Werte daraus: Lieferung.\nBitte öffnen Sie "
                  "ihn in der Auftragsliste, prüfen Sie ihn und geben Sie ihn auf seiner Detailseite mit "
                  "\"Bestellen\" frei."));
    EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
    EXPECT_FALSE(order->ProductionReleaseValide());
    EXPECT_EQ(order->Status(), "NEW");
}

TEST_F(NewJob, ARefusalBeforeTheReleaseIsTakenLeavesTheJobNewAsTheServiceHoldsIt)
{
    const struct Case {
        const char* refused;
        const char* sent; // nothing goes back: the express flag is unchanged, the rest had no value
        const char* kept; // what the service took and holds; nullptr: nothing
    } cases[] = {
        {"Express", "Express", nullptr},
        {"RequestedDeliver", "Express RequestedDeliver", nullptr},
        {"ProductionRelease", "Express RequestedDeliver ProductionRelease", "Lieferung"},
        {"ProductionReleaseBy", "Express RequestedDeliver ProductionRelease ProductionReleaseBy",
         "Lieferung, Bestellt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        const OrderPtr order = CreateJob();
        ASSERT_NE(order, nullptr);
        const QString chosen = order->StrRequestedDeliver()->Text();
        ASSERT_EQ(chosen.size(), 14) << "the wizard's date";
        ASSERT_EQ(StoredField(order, "StrRequestedDeliver"), QString()) << "created with the template's date";
        Service().ClearLog();
        messages.shown.clear();
        RefuseField(c.refused);
        // An upload of 90 minutes moves the date the release sends.
        Window()->WizzardStartUploadDate(CustomDateTime::UtcNow().AddMinutes(-90));
        ReleaseAfterTheUpload();
        const QString names = UpdateNames();
        EXPECT_EQ(names.toStdString(), std::string(c.sent));
        EXPECT_TRUE(Requests("SendMail").isEmpty());
        ASSERT_EQ(messages.shown.size(), 1);
        // That the job exists unreleased and where to release it, with what the service kept.
        const QString where = QStringLiteral("geben Sie ihn auf seiner Detailseite mit \"Bestellen\" frei.");
        EXPECT_EQ(
            messages.shown[0].text,
            QStringLiteral("Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: refused\n") +
                (c.kept ? QStringLiteral("Der Auftrag wurde angelegt und seine Bilder hochgeladen, aber der "
                                         "Dienst hat seine Freigabe nicht angenommen und behält diese Werte "
                                         "daraus: %1.\nBitte öffnen Sie ihn in der Auftragsliste, prüfen Sie "
                                         "ihn und ")
                              .arg(QLatin1String(c.kept))
                        : QStringLiteral("Der Auftrag wurde angelegt und seine Bilder hochgeladen, aber der "
                                         "Dienst hat seine Freigabe nicht angenommen.\nBitte öffnen Sie ihn "
                                         "in der Auftragsliste und ")) +
                where);
        EXPECT_FALSE(order->ProductionReleaseValide());
        EXPECT_EQ(order->Status(), "NEW");
        EXPECT_FALSE(Order::IsSetReference(StoredField(order, "ProductionReleaseByID")));

        // The job and its row show the service's values, not the wizard's.
        const QString held = StoredField(order, "StrRequestedDeliver");
        EXPECT_EQ(held.isEmpty(), c.kept == nullptr);
        if (c.kept) {
            EXPECT_EQ(held, NewJobOrder::ReleasedDelivery(chosen, 90).ToDBDateTimeString())
                << "moved by the upload";
        }
        EXPECT_EQ(order->StrRequestedDeliver()->Text(), held);
        EXPECT_EQ(order->StrProductionRelease()->Text(), StoredField(order, "StrProductionRelease"));
        ASSERT_EQ(List()->RowOrder(0), order);
        EXPECT_EQ(List()->model()->index(0, 4).data().toString(),
                  CustomDateTime(held).AddGMTOffset().DateTimeDisplayString());
        EXPECT_EQ(List()->model()->index(0, 3).data().toString(),
                  CustomDateTime(StoredField(order, "StrProductionRelease"))
                      .AddGMTOffset()
                      .DateTimeDisplayString());
        EXPECT_FALSE(Busy());
    }
}

TEST_F(NewJob, OnceTheReleaseIsTakenTheRestRunsTheSellerIsMailedAndOneMessageTellsWhatFailed)
{
    const struct Case {
        QStringList refused;
        const char* fields; // nullptr: only the mail failed
        bool mailed;
    } cases[] = {
        // Named by the caption of what they move on the page: the status.
        {{"Sighted"}, "Status", true},
        {{"SightedBy"}, "Status", true},
        {{"Sighted", "SightedBy"}, "Status", true},
        {{}, nullptr, false},
        {{"SightedBy"}, "Status", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused.join(' ').toStdString() + (c.mailed ? "" : " and the mail"));
        const OrderPtr order = CreateJob();
        ASSERT_NE(order, nullptr);
        Service().ClearLog();
        WithData([](FakeData& d) { d.mails.clear(); });
        messages.shown.clear();
        // A refusal of a user that was never sent waits for no later case.
        Service().ClearInjections();
        for (const QString& field : c.refused)
            RefuseField(field.toLatin1().constData());
        if (!c.mailed) {
            FakeInjection refuse = FakeInjection::Fault(QStringLiteral("refused"));
            refuse.action = QStringLiteral("SendMail");
            refuse.times = 1;
            Service().Inject(refuse);
        }
        ReleaseAfterTheUpload();
        const QString names = UpdateNames();
        // A user goes only right after its time: a refused sighting takes its user with it.
        EXPECT_EQ(names, c.refused.contains("Sighted")
                             ? "Express RequestedDeliver ProductionRelease ProductionReleaseBy Sighted"
                             : "Express RequestedDeliver ProductionRelease ProductionReleaseBy Sighted SightedBy");
        EXPECT_EQ(Requests("SendMail").size(), 1);
        EXPECT_EQ(Mails().size(), c.mailed ? 1 : 0);
        QString expected =
            c.fields ? QStringLiteral(
                           "Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: refused\n") +
                           Text("MessageBox_ReleasePartlyTaken").replace("{fields}", c.fields)
                     : Text("MessageBox_MailFailed");
        if (c.fields && !c.mailed)
            expected += "\n" + Text("MessageBox_SellerMailNotSent");
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, expected);
        EXPECT_EQ(order->Status(), "INPROCESS");
        EXPECT_TRUE(order->ProductionReleaseValide());
        EXPECT_TRUE(Order::IsSetReference(StoredField(order, "ProductionReleaseByID")));
        EXPECT_EQ(List()->RowOrder(0), order);
        EXPECT_FALSE(Busy());
    }
}

// A release step of a new job that the service stored before its answer was lost counts as
// taken, at a middle step and at the last: the job is released and the seller mailed once, with
// nothing told, sent back or sent twice. Where the job cannot be read after its last step, whether
// it is released is not known: that is told, nothing is sent back or after it and no mail goes
// out; its page's "Bestellen" then reads the job first, finds it released and only mails the seller.
TEST_F(NewJob, AReleaseStepWhoseAnswerIsLostIsReadBackBeforeAnythingIsTold)
{
    const struct Case {
        const char* lostAt;
        bool readFails;
    } cases[] = {{"RequestedDeliver", false}, {"ProductionReleaseBy", false}, {"ProductionReleaseBy", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lostAt) + (c.readFails ? ", the job not readable after it" : ""));
        const OrderPtr order = CreateJob();
        ASSERT_NE(order, nullptr);
        Service().ClearLog();
        WithData([](FakeData& d) { d.mails.clear(); });
        messages.shown.clear();
        FakeInjection lost = FakeInjection::AnswerLost();
        lost.action = QStringLiteral("UpdateOrder");
        lost.paramName = QStringLiteral("propertyName");
        lost.paramValue = QLatin1String(c.lostAt);
        Service().Inject(lost);
        // The read right before the release answers; the one after the lost answer fails.
        FakeInjection read = FakeInjection::HttpError(503);
        read.action = QStringLiteral("GetOrderByID");
        read.skip = 1;
        if (c.readFails)
            Service().Inject(read);
        ReleaseAfterTheUpload();
        Service().ClearInjections();
        EXPECT_EQ(Requests("GetOrderByID").size(), 2) << "the job was read before the release and again";
        EXPECT_TRUE(Order::IsSetReference(StoredField(order, "ProductionReleaseByID")));
        EXPECT_EQ(List()->RowOrder(0), order);
        EXPECT_FALSE(Busy());
        if (!c.readFails) {
            EXPECT_EQ(UpdateNames(), "Express RequestedDeliver ProductionRelease ProductionReleaseBy Sighted SightedBy");
            EXPECT_EQ(Mails().size(), 1);
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            EXPECT_EQ(order->Status(), "INPROCESS");
            EXPECT_TRUE(order->ProductionReleaseValide());
            continue;
        }
        EXPECT_EQ(UpdateNames(), "Express RequestedDeliver ProductionRelease ProductionReleaseBy");
        EXPECT_TRUE(Requests("SendMail").isEmpty());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral(
                      "Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam.\n"
                      "Der Auftrag wurde angelegt und seine Bilder hochgeladen; ob er freigegeben wurde, ist "
                      "nicht bekannt: Der Dienst hat die Freigabe womöglich gespeichert, ohne dass seine "
                      "Antwort ankam. Es wurde nichts zurückgenommen oder erneut gesendet.\n"
                      "Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\n"
                      "Der Auftrag ließ sich danach nicht neu vom Dienst lesen: Was von ihm angezeigt wird, "
                      "ist womöglich nicht der Stand des Dienstes. Bitte prüfen Sie ihn später erneut."));

        // On its page, "Bestellen" asks the service first: the job is released, so only what
        // follows a release (the sighting) and the mail go out.
        Window()->JobListPanel1_ShowOrderDetail(order);
        Service().ClearLog();
        messages.shown.clear();
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Cancel);
        QTest::mouseClick(Window()->OrderDetailPanel1()->pbOrder(), Qt::LeftButton);
        EXPECT_EQ(calendar.shown, 0) << "no new delivery date is asked for";
        ASSERT_FALSE(Service().Log().isEmpty());
        EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID"));
        EXPECT_EQ(UpdateNames().toStdString(), "Sighted SightedBy") << "the release is not sent again";
        EXPECT_EQ(Mails().size(), 1);
        // The press did not release it again; the user reads what it finished of the earlier one.
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].text.contains("war bereits freigegeben")) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains("die Mail an den Verkäufer"))
            << messages.shown[0].text.toStdString();
        EXPECT_EQ(order->Status(), "INPROCESS");
    }
}

TEST_F(NewJob, FromDroppedImagesToAnUploadedReleasedOrder)
{
    UploadThroughTheTransferWindow();
    QString shownError;
    // A failed run waits for the press: the test records its text and ends it.
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) {
        if (w.mTransferStatus()->Status() == TransferModule::enumTransferStatus::Failed &&
            shownError.isEmpty()) {
            shownError = w.mTransferStatus()->ErrorMessage() + QLatin1Char(' ');
            QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
        }
    });
    Write("Shoot/x.jpg", "0123456789");
    Write("Shoot/sub/y.jpg", "abc");
    const qint64 zipSize = QFileInfo(Zip("Shoot/sub/z.zip", {"1.jpg", "2.jpg"})).size();
    Write("Shoot/empty.jpg", "");
    Write("Shoot/empty/.keep", "hidden");

    Drop({dir.filePath("Shoot")});
    ASSERT_NE(Wizard(), nullptr);
    EXPECT_EQ(Wizard()->efFileCountValue()->text(), "4");
    QTest::mouseClick(Wizard()->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));

    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    EXPECT_EQ(shownError, QString()) << shownError.toStdString();
    EXPECT_EQ(driver.shown, 1);
    EXPECT_TRUE(driver.closed);
    const OrderPtr order = Window()->WizzardOrder();
    ASSERT_NE(order, nullptr);
    const QString number = order->Number()->Text();
    const QString folder = "NEW\\" + number + "\\" + number + "_BFG\\Shoot";
    EXPECT_EQ(StoredSize(folder + "\\x.jpg"), 10);
    EXPECT_EQ(StoredSize(folder + "\\sub\\y.jpg"), 3);
    EXPECT_EQ(StoredSize(folder + "\\sub\\z.zip"), zipSize);
    EXPECT_EQ(StoredSize(folder + "\\empty.jpg"), -1) << "a zero-length file is left out";
    EXPECT_EQ(StoredSize(folder + "\\empty"), -2) << "an empty folder is created all the same";

    // Released: the release fields went to the service and the seller was mailed.
    QStringList names;
    for (const auto& u : Updates())
        names << u.first;
    EXPECT_EQ(names, QStringList({"Express", "RequestedDeliver", "ProductionRelease", "ProductionReleaseBy",
                                  "Sighted", "SightedBy"}));
    ASSERT_EQ(Mails().size(), 1);
    EXPECT_EQ(Mails()[0].subject, "Vantorel - New Job - BFG - " + number + " - Shoot");
    EXPECT_TRUE(Mails()[0].body.startsWith("Number:   " + number + QChar(13) + "Name:     Shoot" + QChar(13) +
                                           "Amount:   4" + QChar(13)));
    EXPECT_TRUE(order->ProductionReleaseValide());
    EXPECT_EQ(List()->RowOrder(0), order);
    EXPECT_FALSE(Busy());
}

// The job released, deleted or re-dated on another workstation of the user while its images go up:
// the release reads the job right before its first call and sends nothing that the job as read no
// longer takes (no release step, no mail); the user reads what the service holds and how many images
// arrived, and the row shows the job as read. A job left as it was is released, each step replacing
// what the read shows.
TEST_F(NewJob, AJobChangedElsewhereDuringItsUploadGetsNothingOfTheRelease)
{
    UploadThroughTheTransferWindow();
    const struct Case {
        const char* name;
        Elsewhere other;
        QString told; // after the job's name, before what arrived; empty: released
    } cases[] = {
        {"cancelled", Elsewhere::Cancel,
         Text("MessageBox_NoLongerCancelled") + ' ' + Text("MessageBox_NothingSentNow")},
        {"released", Elsewhere::Release, {}},
        {"re-dated", Elsewhere::NewDate,
         Text("MessageBox_ChangedElsewhere").replace("{fields}", "Lieferung")},
        {"left as it was", Elsewhere::Nothing, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir shoot;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            QFile f(shoot.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("0123456789");
        }
        // The other workstation changes the job while its first image is on its way.
        HeldCalls held;
        FakeInjection upload;
        upload.page = QStringLiteral("Upload.aspx");
        const std::shared_ptr<FakeGate> gate = held.NextMatching(Service(), upload);
        const QString user = Globals::Customers()->BaseCustomer()->UserID()->Text();
        bool changed = false;
        TransferWindowDriver driver({}, [&](FormTransferProcess&) {
            if (changed || gate->Held() == 0)
                return;
            changed = true;
            const OrderPtr job = Window()->WizzardOrder();
            WithData([&](FakeData& d) { ChangeElsewhere(*d.Order(job->OrderID()->Text()), c.other, user); });
            gate->Open();
        });
        Drop({shoot.filePath("a.jpg"), shoot.filePath("b.jpg"), shoot.filePath("c.jpg")});
        ASSERT_NE(Wizard(), nullptr);
        Service().ClearLog();
        WithData([](FakeData& d) { d.mails.clear(); });
        messages.shown.clear();
        QTest::mouseClick(Wizard()->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(changed) << "the upload ran";
        EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
        const OrderPtr order = Window()->WizzardOrder();
        ASSERT_NE(order, nullptr);
        EXPECT_FALSE(Busy());
        ASSERT_EQ(List()->RowOrder(0), order);
        EXPECT_TRUE(OrderDoubtsFile::Read().doubts.isEmpty()) << "the job's plan has ended";

        if (c.other == Elsewhere::Nothing) {
            EXPECT_EQ(UpdateNames(),
                      "Express RequestedDeliver ProductionRelease ProductionReleaseBy Sighted SightedBy");
            EXPECT_EQ(Mails().size(), 1);
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            continue;
        }
        EXPECT_EQ(UpdateNames(), QString()) << "nothing of the release";
        EXPECT_TRUE(Mails().isEmpty());
        EXPECT_TRUE(Requests("SendMail").isEmpty());
        ASSERT_EQ(messages.shown.size(), 1);
        const QString job = order->Number()->Text();
        const QString named =
            c.other == Elsewhere::Release
                ? Text("MessageBox_ReadAlreadyReleased").arg(job, order->Name()->Text())
                : Text("MessageBox_PlanJob").arg(job, order->Name()->Text()) + '\n' + c.told;
        EXPECT_EQ(messages.shown[0].text, named + '\n' + "3 von 3 Bildern sind beim Dienst angekommen.");
        // The job and its row as read.
        EXPECT_EQ(order->StrRequestedDeliver()->Text(), StoredField(order, "StrRequestedDeliver"));
        EXPECT_EQ(
            List()->model()->index(0, 4).data().toString(),
            CustomDateTime(StoredField(order, "StrRequestedDeliver")).AddGMTOffset().DateTimeDisplayString());
        EXPECT_EQ(order->Status(), c.other == Elsewhere::Cancel    ? "STORNO"
                                   : c.other == Elsewhere::Release ? "INPROCESS"
                                                                   : "NEW");
        const QString release = StoredField(order, "StrProductionRelease");
        EXPECT_EQ(release.isEmpty(), c.other != Elsewhere::Release);
        EXPECT_EQ(List()->model()->index(0, 3).data().toString(),
                  CustomDateTime(release).AddGMTOffset().DateTimeDisplayString());
    }
}

TEST_F(NewJob, ARefusedOrderEndsTheJobAndAMissingFolderListsItUnreleased)
{
    struct Case {
        const char* action;
        const char* message;
        bool listed;
        const char* answer; // the service's own answer (its fault ends nothing)
    };
    for (const Case c :
         {Case{"CreateOrder", "Fehler -211", false, "0"}, Case{"CreateOrder", "Fehler -211", false, "-1"},
          Case{"FileExists", "Fehler -210", true, "false"}}) {
        messages.shown.clear();
        quits.clear();
        const int rowsBefore = List()->RowCount();
        FakeInjection refuse =
            FakeInjection::Raw(FakeService::ResultEnvelope(QLatin1String(c.action), QLatin1String(c.answer)));
        refuse.action = QLatin1String(c.action);
        refuse.times = 1;
        Service().Inject(refuse);
        CreateJob();
        ASSERT_EQ(messages.shown.size(), 1) << c.action;
        EXPECT_EQ(messages.shown[0].text, QLatin1String(c.message));
        EXPECT_EQ(quits, QList<int>({0})) << "the program is asked to end";
        EXPECT_FALSE(Busy()) << c.action;
        EXPECT_EQ(List()->RowCount(), rowsBefore + (c.listed ? 1 : 0)) << c.action;
        EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(NewJob, ACancelledUploadListsTheJobUnreleased)
{
    UploadThroughTheTransferWindow();
    TransferWindowDriver driver(
        [](FormTransferProcess& w) { QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton); });
    const OrderPtr order = CreateJob();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(driver.shown, 1);
    // That the job exists unreleased, what may be missing and where to add it and release it.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("Das Hochladen wurde abgebrochen: Der Auftrag wurde angelegt, aber nicht "
                       "freigegeben, und vielleicht sind nicht alle seine Bilder auf dem Server.\nBitte "
                       "öffnen Sie ihn in der Auftragsliste, fügen Sie die fehlenden Bilder hinzu und geben "
                       "Sie ihn auf seiner Detailseite mit \"Bestellen\" frei."));
    // The wizard's date goes only with the release: the job shows the one the service holds.
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), StoredField(order, "StrRequestedDeliver"));
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
    EXPECT_TRUE(Mails().isEmpty());
    EXPECT_FALSE(order->ProductionReleaseValide());
    EXPECT_EQ(List()->RowOrder(0), order);
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(AppFlags::DisableAction());
}

// Every image went up, but the check after the upload failed: the transfer window names the
// check's cause; after "Fertig" the user reads that the job was created and uploaded but not
// released, and where to release it. Its row shows the delivery the service holds, not the
// wizard's date, and nothing of the release was sent.
TEST_F(NewJob, AJobWhoseCheckAfterTheUploadFailedIsListedUnreleasedAndTheUserToldWhereToReleaseIt)
{
    UploadThroughTheTransferWindow();
    const struct Case {
        const char* what;
        FakeInjection check;
        const char* cause;
    } cases[] = {
        {"a gateway's 503", FakeInjection::HttpError(503),
         "Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503)."},
        {"a dropped connection", FakeInjection::Drop(),
         "Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        Service().ClearLog();
        OrderPtr order;
        QString chosen, shownError, caption;
        TransferWindowDriver driver(
            [&](FormTransferProcess&) {
                order = Window()->WizzardOrder();
                chosen = order ? order->StrRequestedDeliver()->Text() : QString();
                // The checks before the upload are done; the one after it fails.
                FakeInjection check = c.check;
                check.action = QStringLiteral("FileExists");
                Service().Inject(check);
            },
            [&](FormTransferProcess& w) {
                if (!shownError.isEmpty() ||
                    w.mTransferStatus()->Status() != TransferModule::enumTransferStatus::Failed)
                    return;
                shownError = w.taErrorMessage()->toPlainText();
                caption = w.btnTransferAction()->text();
                QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
            });
        const OrderPtr created = CreateJob();
        Service().ClearInjections();
        ASSERT_NE(order, nullptr);
        ASSERT_EQ(created, order);
        EXPECT_EQ(driver.shown, 1);
        EXPECT_TRUE(driver.closed);
        EXPECT_EQ(caption, QStringLiteral("Fertig"));
        EXPECT_TRUE(shownError.contains(QLatin1String(c.cause))) << shownError.toStdString();
        const QString number = order->Number()->Text();
        EXPECT_EQ(StoredSize("NEW\\" + number + "\\" + number + "_BFG\\a.jpg"), 10) << "uploaded";

        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(
            messages.shown[0].text,
            QStringLiteral("Der Auftrag wurde angelegt und seine Bilder hochgeladen, aber er wurde nicht "
                           "freigegeben, weil das Hochladen nicht bestätigt werden konnte.\nBitte öffnen "
                           "Sie ihn in der Auftragsliste, prüfen Sie seine Bilder und geben Sie ihn auf "
                           "seiner Detailseite mit \"Bestellen\" frei."));
        EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
        EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
        EXPECT_TRUE(Mails().isEmpty());
        EXPECT_EQ(order->Status(), "NEW");

        // The row shows the delivery the service holds, not the one the wizard chose.
        ASSERT_EQ(chosen.size(), 14) << "the wizard's date";
        const QString held = StoredField(order, "StrRequestedDeliver");
        EXPECT_NE(held, chosen);
        EXPECT_EQ(order->StrRequestedDeliver()->Text(), held);
        ASSERT_EQ(List()->RowOrder(0), order);
        EXPECT_EQ(List()->model()->index(0, 4).data().toString(),
                  CustomDateTime(held).AddGMTOffset().DateTimeDisplayString());
        EXPECT_NE(List()->model()->index(0, 4).data().toString(),
                  CustomDateTime(chosen).AddGMTOffset().DateTimeDisplayString());
        EXPECT_FALSE(Busy());
        TransferWindowDriver::ReleaseWindows();
    }
}

// The wizard made the job, but its checks before the upload left nothing to send: however that
// came (a file's or the job folder's check failing, a chosen folder not made, no file store, no
// image left), the job is listed unreleased with the delivery the service holds, not the wizard's
// date, and then the user reads, after the cause of a check that failed, that the job exists,
// that no image went up and where to add them and release it; nothing says "try again", which
// would make a second job.
TEST_F(NewJob, AJobWhoseUploadCouldNotBeginIsListedAsTheServiceHoldsItAndTheUserToldWhereToAddItsImages)
{
    const QString& gateway = kGateway503;
    const QString& broken = kBroken;
    const QString addThem = QStringLiteral(
        "Es wurden keine Bilder hochgeladen, und der Auftrag wurde nicht freigegeben. Bitte öffnen Sie ihn "
        "in der Auftragsliste, fügen Sie seine Bilder hinzu und geben Sie ihn auf seiner Detailseite mit "
        "\"Bestellen\" frei.");
    const QString bild3NotChecked =
        QStringLiteral("Der Auftrag wurde angelegt, aber ob \"bild3.jpg\" schon auf "
                       "dem Server liegt, ließ sich nicht prüfen.\n") +
        addThem;
    const QString notReadAgain = QStringLiteral(
        "Der Auftrag ließ sich danach nicht neu vom Dienst lesen: Was von ihm angezeigt wird, ist "
        "womöglich nicht der Stand des Dienstes. Bitte prüfen Sie ihn später erneut.");
    const auto failing = [](FakeInjection answer, const char* action, int skip) {
        answer.action = QLatin1String(action);
        answer.skip = skip;
        return answer;
    };
    const CustomerPtr base = Globals::Customers()->BaseCustomer();
    const QString store = base->FTPLocalPath()->Text();
    QStringList chosenFiles;
    const struct Case {
        const char* what;
        bool folder; // a folder "Shoot" with one image; else bild1.jpg to bild3.jpg
        std::optional<FakeInjection> fault;
        std::function<void()> before; // what happens before "Fertig"
        QString says;
        bool readAgain = true; // the job is read again after it was listed unreleased
    } cases[] = {
        // The job folder's check and those of bild1.jpg and bild2.jpg pass.
        {"a file's check answers 503",
         false,
         failing(FakeInjection::HttpError(503), "FileExists", 3),
         {},
         gateway + bild3NotChecked},
        {"a file's check is dropped",
         false,
         failing(FakeInjection::Drop(), "FileExists", 3),
         {},
         broken + bild3NotChecked},
        {"the job folder's check answers 503",
         false,
         failing(FakeInjection::HttpError(503), "FileExists", 0),
         {},
         gateway +
             QStringLiteral("Der Auftrag wurde angelegt, aber ob sein Ordner auf dem Server liegt, ließ "
                            "sich nicht prüfen.\nEs wurden keine Bilder hochgeladen, und der Auftrag wurde "
                            "nicht freigegeben. Bitte laden Sie sie im Auftrag hoch und geben Sie ihn dort "
                            "frei.")},
        {"a chosen folder is not made",
         true,
         failing(FakeInjection::HttpError(503), "CreateFolder", 0),
         {},
         gateway +
             QStringLiteral("Der Auftrag wurde angelegt, aber der Ordner \"Shoot\" konnte auf dem Server "
                            "nicht angelegt werden.\n") +
             addThem},
        // The folder made and its answer lost: the check after it (the job folder's and the
        // folder's own came first) cannot tell whether it is there, and nothing is uploaded.
        {"a chosen folder made, its answer lost, and the check after it answering 503",
         true,
         failing(FakeInjection::AnswerLost(), "CreateFolder", 0),
         [&] { Service().Inject(failing(FakeInjection::HttpError(503), "FileExists", 2)); },
         gateway +
             QStringLiteral("Der Auftrag wurde angelegt, aber ob \"Shoot\" schon auf dem Server liegt, "
                            "ließ sich nicht prüfen.\n") +
             addThem},
        {"no file store", false, std::nullopt, [&] { base->FTPLocalPath()->SetValue(QString()); },
         QStringLiteral(
             "Der Auftrag wurde ohne seine Bilder angelegt, weil Ihr Konto keinen Ordner auf dem "
             "Server hat, und er wurde nicht freigegeben.\nBitte öffnen Sie ihn in der Auftragsliste "
             "und geben Sie ihn auf seiner Detailseite mit \"Bestellen\" frei.")},
        {"no image left", false, std::nullopt,
         [&] {
             for (const QString& file : std::as_const(chosenFiles))
                 QFile::remove(file);
         },
         QStringLiteral(
             "Der Auftrag wurde angelegt, aber keines der gewählten Bilder konnte hochgeladen werden, "
             "daher wurde er nicht freigegeben.\nBitte öffnen Sie ihn in der Auftragsliste, fügen "
             "Sie seine Bilder hinzu und geben Sie ihn auf seiner Detailseite mit \"Bestellen\" "
             "frei.")},
        // The job's read after it was listed fails: its row shows no date, and the user is told
        // why, the cause once where it is the same as the check's.
        {"no file store, and the job not read again", false,
         failing(FakeInjection::HttpError(503), "GetOrderByID", 0),
         [&] { base->FTPLocalPath()->SetValue(QString()); },
         QStringLiteral(
             "Der Auftrag wurde ohne seine Bilder angelegt, weil Ihr Konto keinen Ordner auf dem "
             "Server hat, und er wurde nicht freigegeben.\nBitte öffnen Sie ihn in der Auftragsliste "
             "und geben Sie ihn auf seiner Detailseite mit \"Bestellen\" frei.\n") +
             gateway + notReadAgain,
         false},
        {"a file's check answers 503, and the job not read again", false,
         failing(FakeInjection::HttpError(503), "FileExists", 3),
         [&] { Service().Inject(failing(FakeInjection::HttpError(503), "GetOrderByID", 0)); },
         gateway + bild3NotChecked + "\n" + notReadAgain, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        quits.clear();
        Service().ClearLog();
        const QString at = QStringLiteral("row%1/").arg(++row);
        chosenFiles.clear();
        if (c.folder) {
            chosenFiles << Write(at + "Shoot/a.jpg", "0123456789");
            Drop({dir.filePath(at + "Shoot")});
        } else {
            for (const char* name : {"bild1.jpg", "bild2.jpg", "bild3.jpg"})
                chosenFiles << Write(at + QLatin1String(name), "0123456789");
            Drop(chosenFiles);
        }
        FormJobWizzard* w = Wizard();
        ASSERT_NE(w, nullptr);
        // The date the wizard shows waits in the order for the release.
        const QString chosen = NewJobOrder::StoredDelivery(w->mReleaseDate());
        if (c.fault)
            Service().Inject(*c.fault);
        if (c.before)
            c.before();
        OrderPtr firstRow;
        QString delivery;
        messages.onShow = [&](const MessageBoxRequest&) {
            firstRow = List()->RowOrder(0);
            delivery = List()->model()->index(0, 4).data().toString();
        };
        QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
        messages.onShow = {};
        Service().ClearInjections();
        base->FTPLocalPath()->SetValue(store);

        const OrderPtr order = Window()->WizzardOrder();
        ASSERT_NE(order, nullptr);
        ASSERT_GT(order->Number()->Value().toLongLong(), 0) << "the job was made";
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, c.says);
        EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
        EXPECT_TRUE(quits.isEmpty()) << "the program goes on";
        EXPECT_EQ(firstRow, order) << "the job is listed before the message speaks of it";
        // Its row shows the delivery the service holds, not the one the wizard chose; none when
        // that could not be read.
        ASSERT_EQ(chosen.size(), 14);
        const QString held = StoredField(order, "StrRequestedDeliver");
        EXPECT_NE(held, chosen);
        EXPECT_EQ(order->StrRequestedDeliver()->Text(), c.readAgain ? held : QString());
        EXPECT_EQ(delivery, c.readAgain ? CustomDateTime(held).AddGMTOffset().DateTimeDisplayString()
                                        : QStringLiteral("-"));
        EXPECT_NE(delivery, CustomDateTime(chosen).AddGMTOffset().DateTimeDisplayString());
        EXPECT_EQ(List()->RowOrder(0), order);
        EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
        EXPECT_TRUE(Requests("SendMail").isEmpty());
        EXPECT_LE(Requests("CreateFolder").size(), 1) << "a folder is made once at most";
        EXPECT_EQ(order->Status(), "NEW");
        EXPECT_FALSE(Busy());
    }
}

// A chosen folder made on the service whose answer was lost: the check after it finds it, its
// images go up into it, made once, and the job is released with no word of a failure.
TEST_F(NewJob, AChosenFolderWhoseAnswerWasLostIsFoundUploadedAndReleased)
{
    UploadThroughTheTransferWindow();
    TransferWindowDriver driver;
    Write("Shoot/x.jpg", "0123456789");
    Drop({dir.filePath("Shoot")});
    ASSERT_NE(Wizard(), nullptr);
    FakeInjection lost = FakeInjection::AnswerLost();
    lost.action = QStringLiteral("CreateFolder");
    Service().Inject(lost);
    Service().ClearLog();
    QTest::mouseClick(Wizard()->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
    Service().ClearInjections();

    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
    EXPECT_EQ(driver.shown, 1);
    const OrderPtr order = Window()->WizzardOrder();
    ASSERT_NE(order, nullptr);
    const QString number = order->Number()->Text();
    EXPECT_EQ(StoredSize("NEW\\" + number + "\\" + number + "_BFG\\Shoot\\x.jpg"), 10);
    EXPECT_EQ(Requests("CreateFolder").size(), 1) << "made once";
    EXPECT_TRUE(order->ProductionReleaseValide());
    EXPECT_EQ(Mails().size(), 1);
    EXPECT_FALSE(Busy());
}

// "Fertig" whose call to make the job failed short of the service's own number, its fault
// included: the program runs on. A call that broke off after it was sent reads the job list again
// before the message says anything: a job the service holds meanwhile is listed. Where the list
// then holds the wizard's own job, the service made it and only its answer was lost: the wizard
// ends, the job has one row as the service holds it, unreleased, and the user reads that it exists
// and where to add its images; nothing sends it again. A whole list without it is the service's
// answer that it was not made, whatever the service would answer for its ID. Otherwise the wizard
// stays open with what was chosen and the job keeps running, so that "Fertig" pressed again makes
// the job, once.
TEST_F(NewJob, AFailedCreationKeepsTheProgramTheWizardAndWhatWasChosen)
{
    const QString sample = List()->RowOrder(0)->Number()->Text();
    const QString& broken = kBroken;
    const QString made =
        broken + QStringLiteral("Der Auftrag wurde dennoch angelegt: Die neu gelesene Auftragsliste "
                                "zeigt ihn.\nEs wurden keine Bilder hochgeladen, und der Auftrag wurde "
                                "nicht freigegeben. Bitte öffnen Sie ihn in der Auftragsliste, fügen Sie "
                                "seine Bilder hinzu und geben Sie ihn auf seiner Detailseite mit "
                                "\"Bestellen\" frei.");
    const QString notMade = QStringLiteral(
        "Der Auftrag wurde nicht angelegt. Bitte versuchen Sie es erneut oder brechen Sie ab.");
    const QString fault = QStringLiteral(
        "Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: the order has no "
        "name\nError -214\nDer Auftrag konnte nicht erstellt werden.\nBitte ueberpeufen Sie ihre "
        "Angaben (z.b. Auftragsname, InfoText, ...) \nund versuchen Sie es erneut.");
    const struct Case {
        const char* what;
        FakeInjection answer;
        QString says;
        bool listRead;
        bool made;                      // the service made the job before its answer was lost
        bool unknownOrderFault = false; // the service answers an ID it holds no job of with a fault
    } cases[] = {
        {"a gateway's 503", FakeInjection::HttpError(503), kGateway503 + notMade, false, false},
        {"the service's fault with HTTP 200", FakeInjection::Fault(QStringLiteral("the order has no name")),
         fault, false, false},
        {"the service's fault with HTTP 500",
         FakeInjection::Fault(QStringLiteral("the order has no name"), "soap:Client", "soap", 500), fault,
         false, false},
        {"a connection dropped after the job was sent", FakeInjection::Drop(), broken + notMade, true, false},
        {"a connection dropped after the job was sent, a job it does not hold asked for with a fault",
         FakeInjection::Drop(), broken + notMade, true, false, true},
        {"the job made, then the connection dropped", FakeInjection::AnswerLost(), made, true, true},
        {"the job made, then the connection closed with no answer", FakeInjection::AnswerLost(true), made,
         true, true},
    };
    CountUploads();
    int number = 9100;
    int unlisted = 0; // jobs the service holds that the list does not show yet
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString at = QStringLiteral("row%1/").arg(++row);
        Drop({Write(at + "Shoot/a.jpg", "0123456789"), Write(at + "Shoot/b.jpg", "0123456789")});
        FormJobWizzard* w = Wizard();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        QTest::keyClicks(w->efJobNameValue(), QStringLiteral(" 2026-%1").arg(row));
        const QString name = w->efJobNameValue()->text();
        ASSERT_EQ(name, QStringLiteral("a.jpg 2026-%1").arg(row));
        QTest::keyClicks(w->efJobInfoValue(), "Bitte freistellen");
        QTest::mouseClick(w->cbVectorization(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(w->cbVectorization()->isChecked());
        const QString chosen = NewJobOrder::StoredDelivery(w->mReleaseDate());
        messages.shown.clear();
        quits.clear();
        uploads = 0;
        Service().ClearLog();
        const int rowsBefore = List()->RowCount();
        // A job the service holds now that the list did not show.
        const QString meanwhile = QString::number(++number);
        AddOrder(sample, number);
        ++unlisted;
        FakeInjection answer = c.answer;
        answer.action = QStringLiteral("CreateOrder");
        answer.times = 1;
        Service().Inject(answer);
        WithData([&c](FakeData& d) { d.unknownOrderFault = c.unknownOrderFault; });
        bool listedAtMessage = false;
        OrderPtr firstRow;
        messages.onShow = [&](const MessageBoxRequest&) {
            listedAtMessage = RowOf(meanwhile) >= 0;
            firstRow = List()->RowOrder(0);
        };
        QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
        messages.onShow = {};

        EXPECT_EQ(Requests("CreateOrder").size(), 1);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, c.says);
        EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
        EXPECT_EQ(listedAtMessage, c.listRead);
        EXPECT_TRUE(quits.isEmpty()) << "the program goes on";
        EXPECT_EQ(JobsNamed(name), c.made ? 1 : 0);
        const int shownNow = c.listRead ? unlisted : 0;
        if (c.listRead)
            unlisted = 0;

        if (c.made) {
            // The job the service made goes on as it holds it, unreleased and with nothing uploaded.
            EXPECT_FALSE(w->isVisible()) << "the wizard has ended";
            EXPECT_FALSE(Busy());
            const OrderPtr order = Window()->WizzardOrder();
            ASSERT_NE(order, nullptr);
            EXPECT_GT(order->Number()->Value().toLongLong(), 0);
            EXPECT_EQ(order->Name()->Text(), name);
            EXPECT_EQ(StoredField(order, "Info"), "Bitte freistellen");
            EXPECT_EQ(firstRow, order) << "the job is listed before the message speaks of it";
            EXPECT_EQ(List()->RowOrder(0), order);
            EXPECT_EQ(List()->RowCount(), rowsBefore + shownNow + 1) << "the job has one row";
            // Its row shows the delivery the service holds, not the one the wizard chose.
            ASSERT_EQ(chosen.size(), 14);
            const QString held = StoredField(order, "StrRequestedDeliver");
            EXPECT_NE(held, chosen);
            EXPECT_EQ(List()->model()->index(0, 4).data().toString(),
                      CustomDateTime(held).AddGMTOffset().DateTimeDisplayString());
            EXPECT_EQ(order->Status(), "NEW");
            EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
            EXPECT_TRUE(Requests("SendMail").isEmpty());
            EXPECT_EQ(uploads, 0) << "nothing was uploaded";

            // A late press of "Fertig" and a new read of the list make no second job.
            QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_EQ(Requests("CreateOrder").size(), 1);
            EXPECT_EQ(JobsNamed(name), 1);
            EXPECT_EQ(Numbers().count(order->Number()->Text()), 1);
            EXPECT_EQ(messages.shown.size(), 1);
            continue;
        }

        // The wizard and the job are as the user left them.
        ASSERT_EQ(Wizard(), w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->bbOrder()->isEnabled());
        EXPECT_TRUE(w->efJobNameValue()->isEnabled());
        EXPECT_EQ(w->efJobNameValue()->text(), name);
        EXPECT_EQ(w->efJobInfoValue()->toPlainText(), "Bitte freistellen");
        EXPECT_EQ(w->efFileCountValue()->text(), "2");
        EXPECT_TRUE(w->cbVectorization()->isChecked());
        EXPECT_TRUE(Busy());
        EXPECT_EQ(Window()->WizzardFis().size(), 2);
        EXPECT_EQ(List()->RowCount(), rowsBefore + shownNow);

        // "Fertig" again makes the job, once.
        messages.shown.clear();
        QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
        const OrderPtr order = Window()->WizzardOrder();
        ASSERT_NE(order, nullptr);
        EXPECT_GT(order->Number()->Value().toLongLong(), 0);
        EXPECT_EQ(StoredField(order, "Name"), name);
        EXPECT_EQ(StoredField(order, "Info"), "Bitte freistellen");
        EXPECT_EQ(JobsNamed(name), 1);
        EXPECT_EQ(uploads, 1);
        EXPECT_EQ(List()->RowOrder(0), order);
        EXPECT_TRUE(quits.isEmpty());
        EXPECT_FALSE(Busy());
    }
}

// The list shows what a search asked for, which leaves out the job the service made before its
// answer was lost: the service is asked for the job by its own ID, and the wizard ends as for a
// listed one. Nothing sends the job again.
TEST_F(NewJob, AJobMadeButLeftOutOfTheListBySearchIsFoundByItsID)
{
    QTest::keyClicks(Panel()->tfSearchField(), QStringLiteral("Keiner"));
    QTest::keyClick(Panel()->tfSearchField(), Qt::Key_Return);
    ASSERT_EQ(List()->RowCount(), 0) << "the search leaves no job in the list";
    Drop({Write("hidden/Shoot/a.jpg", "0123456789"), Write("hidden/Shoot/b.jpg", "0123456789")});
    FormJobWizzard* w = Wizard();
    ASSERT_NE(w, nullptr);
    const QString name = w->efJobNameValue()->text();
    messages.shown.clear();
    quits.clear();
    Service().ClearLog();
    FakeInjection answer = FakeInjection::AnswerLost();
    answer.action = QStringLiteral("CreateOrder");
    answer.times = 1;
    Service().Inject(answer);
    QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));

    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("Der Auftrag wurde dennoch angelegt")))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(quits.isEmpty());
    EXPECT_FALSE(w->isVisible()) << "the wizard has ended";
    const OrderPtr order = Window()->WizzardOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Name()->Text(), name);
    EXPECT_EQ(List()->RowOrder(0), order) << "the job is listed";
    QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Requests("CreateOrder").size(), 1) << "the job was sent again";
    EXPECT_EQ(JobsNamed(name), 1);
}

// "Fertig" whose answer was lost: the job may have been made. It is looked for in the customer's
// whole job list, not in the list shown (a search may hide it) and not by its ID alone (a service
// answers an ID it holds nothing of with a fault, or with an empty reply). Found, it is taken over as
// the service made it; missing from the whole list, it was not made and the next "Fertig" sends it.
// Only where the whole list cannot be read (and the ID finds nothing) does the wizard stay with what
// was chosen, and every later "Fertig" asks again and sends nothing until the service answers. One
// job in the end.
TEST_F(NewJob, AJobThatMayHaveBeenMadeIsAskedForBeforeItIsSentAgain)
{
    const QString& broken = kBroken;
    const QString& unavailable = kGateway503;
    const QString unlisted = QStringLiteral(
        "Der Auftrag wurde gesendet und ist daher vielleicht doch angelegt worden, aber die Auftragsliste "
        "konnte nicht neu gelesen werden, um ihn zu zeigen.\nEin neuer Versuch fragt den Dienst zuerst nach "
        "dem Auftrag und sendet ihn nur, wenn der Dienst ihn nicht hat.");
    const QString notMade = QStringLiteral(
        "Der Auftrag wurde nicht angelegt. Bitte versuchen Sie es erneut oder brechen Sie ab.");
    const QString made = QStringLiteral(
        "Der Auftrag wurde dennoch angelegt: Die neu gelesene Auftragsliste zeigt ihn.\nEs wurden keine "
        "Bilder hochgeladen, und der Auftrag wurde nicht freigegeben. Bitte öffnen Sie ihn in der "
        "Auftragsliste, fügen Sie seine Bilder hinzu und geben Sie ihn auf seiner Detailseite mit "
        "\"Bestellen\" frei.");
    enum class ByID { Down, Fault, Empty };
    const struct Case {
        const char* what;
        bool made;      // the service made the job before the answer was lost
        bool search;    // the list shown is a search that hides the job
        bool wholeList; // the customer's whole job list can be read
        ByID byID;      // how an ID it holds no job of is answered (Down: every ID read is a 503)
    } cases[] = {
        {"the job made, the list and the job unreadable", true, false, false, ByID::Down},
        {"no job made, the list and the job unreadable", false, false, false, ByID::Down},
        {"the job made, hidden by a search, an unknown ID answered with a fault", true, true, true,
         ByID::Fault},
        {"no job made, hidden by a search, an unknown ID answered with a fault", false, true, true,
         ByID::Fault},
        {"no job made, hidden by a search, an unknown ID answered with an empty reply", false, true, true,
         ByID::Empty},
        {"the job made, hidden by a search, the whole list unreadable: found by its ID", true, true, false,
         ByID::Fault},
        {"no job made, hidden by a search, the whole list unreadable, an unknown ID answered with a fault",
         false, true, false, ByID::Fault},
        {"no job made, hidden by a search, the whole list unreadable, an unknown ID answered with an empty "
         "reply",
         false, true, false, ByID::Empty},
    };
    CountUploads();
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit* field = Panel()->tfSearchField();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        if (c.search)
            QTest::keyClicks(field, QStringLiteral("Keiner"));
        QTest::keyClick(field, Qt::Key_Return);
        const QString at = QStringLiteral("asked%1/").arg(++row);
        Drop({Write(at + "Shoot/a.jpg", "0123456789")});
        FormJobWizzard* w = Wizard();
        ASSERT_NE(w, nullptr);
        QTest::keyClicks(w->efJobNameValue(), QStringLiteral(" asked %1").arg(row));
        const QString name = w->efJobNameValue()->text();
        const QString id = Window()->WizzardOrder()->OrderID()->Text();
        messages.shown.clear();
        quits.clear();
        uploads = 0;
        Service().ClearLog();
        WithData([&c](FakeData& d) { d.unknownOrderFault = c.byID == ByID::Fault; });
        FakeInjection create = c.made ? FakeInjection::AnswerLost() : FakeInjection::Drop();
        create.action = QStringLiteral("CreateOrder");
        create.times = 1;
        Service().Inject(create);
        QStringList down;
        if (!c.wholeList)
            down << QStringLiteral("GetOrdersByCustomerID");
        if (c.byID == ByID::Down)
            down << QStringLiteral("GetOrderByID");
        for (const QString& action : down) {
            FakeInjection unavailableAnswer = FakeInjection::HttpError(503);
            unavailableAnswer.action = action;
            Service().Inject(unavailableAnswer);
        }
        // Not known while the whole list cannot be read, unless the job's ID finds it.
        const bool unknown = !c.wholeList && !(c.made && c.byID != ByID::Down);

        QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(Requests("CreateOrder").size(), 1);
        EXPECT_TRUE(quits.isEmpty()) << "the program goes on";
        EXPECT_EQ(JobsNamed(name), c.made ? 1 : 0);
        ASSERT_EQ(messages.shown.size(), 1);
        if (unknown) {
            EXPECT_EQ(messages.shown[0].text, broken + unavailable + unlisted);
            EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
            ASSERT_EQ(Wizard(), w);
            EXPECT_TRUE(w->isVisible()) << "the wizard stays";
            EXPECT_TRUE(w->bbOrder()->isEnabled());
            EXPECT_EQ(w->efJobNameValue()->text(), name);
            EXPECT_TRUE(Busy());

            // Still nothing can be read: nothing is sent.
            messages.shown.clear();
            QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_EQ(Requests("CreateOrder").size(), 1) << "sent again while it may have been made";
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text, unavailable + unlisted);
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->bbOrder()->isEnabled());
            EXPECT_EQ(JobsNamed(name), c.made ? 1 : 0);

            // The service answers again. The list shown is reloaded; where it is the whole list, it
            // settles the job and nothing more is read.
            Service().ClearInjections();
            messages.shown.clear();
            const qsizetype lists = Requests("GetOrdersByCustomerID").size();
            QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
            if (!c.search) {
                EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), lists + 1) << "the whole list, once";
            }
        } else if (!c.made) {
            // The whole list lacks it: not made, and the wizard stays for another try.
            EXPECT_EQ(messages.shown[0].text, broken + notMade);
            ASSERT_EQ(Wizard(), w);
            EXPECT_TRUE(w->isVisible()) << "the wizard stays";
            EXPECT_EQ(w->efJobNameValue()->text(), name);
            Service().ClearInjections();
            messages.shown.clear();
            QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            // Found: taken over at once.
            messages.shown[0].text.remove(broken);
        }
        Service().ClearInjections();
        WithData([](FakeData& d) { d.unknownOrderFault = false; });
        EXPECT_EQ(Requests("CreateOrder").size(), c.made ? 1 : 2);
        EXPECT_EQ(JobsNamed(name), 1) << "one job";
        EXPECT_FALSE(w->isVisible()) << "the wizard has ended";
        EXPECT_FALSE(Busy());
        EXPECT_TRUE(quits.isEmpty());
        const OrderPtr order = Window()->WizzardOrder();
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->OrderID()->Text(), id);
        EXPECT_GT(order->Number()->Value().toLongLong(), 0);
        EXPECT_EQ(Numbers().count(order->Number()->Text()), 1) << "listed once";
        if (c.made) {
            // Taken over as the service made it: unreleased, nothing uploaded, and the user told.
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text, made);
            EXPECT_EQ(uploads, 0);
        } else {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            EXPECT_EQ(uploads, 1);
        }
        EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
    }
}

// Cancel after "may have been made": the job's doubt is kept by its ID, not by the wizard. The user
// reads that the job may exist and will show in the list; the next readable list shows it (one
// job), and a new wizard makes a job of its own.
TEST_F(NewJob, AJobThatMayHaveBeenMadeAndIsCancelledShowsInTheNextReadableList)
{
    const QString mayExist = QStringLiteral("Der Auftrag ist vielleicht doch angelegt worden. Beim nächsten "
                                            "Lesen der Auftragsliste wird nach ihm "
                                            "gefragt; die Liste zeigt ihn, wenn der Dienst ihn hat.");
    // As the login does: what this user leaves open is kept in the profile for the next start.
    OrderDoubts::Resume(WebServices::WebServiceBaseURL(), QStringLiteral("bergmann"));
    const auto inProfile = [](const QString& orderID) {
        const QString path = OrderDoubtsFile::DefaultPath();
        EXPECT_TRUE(SavingFile::Wait(path, 30000)) << "the profile's write hung";
        QFile file(path);
        return file.open(QIODevice::ReadOnly) &&
               file.readAll().toLower().contains(orderID.toLower().toUtf8());
    };
    Drop({Write("cancelled/Shoot/a.jpg", "0123456789")});
    FormJobWizzard* w = Wizard();
    ASSERT_NE(w, nullptr);
    const QString id = Window()->WizzardOrder()->OrderID()->Text();
    QTest::keyClicks(w->efJobNameValue(), QStringLiteral(" vielleicht"));
    const QString name = w->efJobNameValue()->text();
    FakeInjection create = FakeInjection::AnswerLost();
    create.action = QStringLiteral("CreateOrder");
    create.times = 1;
    Service().Inject(create);
    for (const char* action : {"GetOrdersByCustomerID", "GetOrderByID"}) {
        FakeInjection down = FakeInjection::HttpError(503);
        down.action = QLatin1String(action);
        Service().Inject(down);
    }
    QTest::mouseClick(w->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(messages.shown.size(), 1) << "may have been made";
    EXPECT_EQ(JobsNamed(name), 1) << "the service made it";
    const QString made = [&] {
        QString number;
        WithData([&](FakeData& d) {
            for (const FakeRecord& o : d.orders)
                if (o.Get("Name") == name)
                    number = o.Get("Number");
        });
        return number;
    }();
    messages.shown.clear();
    QTest::mouseClick(w->bbCancel(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w->isVisible()) << "cancelled";
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, mayExist);
    EXPECT_EQ(Numbers().count(made), 0) << "not listed while the list cannot be read";
    EXPECT_TRUE(inProfile(id)) << "still asked for after the wizard has gone, also at the next start";

    // The service answers again: the next list shows the job, once.
    Service().ClearInjections();
    Service().ClearLog();
    QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton);
    EXPECT_EQ(Numbers().count(made), 1) << "listed";
    EXPECT_FALSE(inProfile(id)) << "settled by the list";
    EXPECT_TRUE(Requests("CreateOrder").isEmpty());
    EXPECT_EQ(JobsNamed(name), 1);

    // A new wizard for the same files makes a job of its own; the first one stays one job.
    messages.shown.clear();
    Drop({Write("cancelled2/Shoot/b.jpg", "0123456789")});
    FormJobWizzard* again = Wizard();
    ASSERT_NE(again, nullptr);
    QTest::keyClicks(again->efJobNameValue(), QStringLiteral(" neu"));
    const QString second = again->efJobNameValue()->text();
    QTest::mouseClick(again->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Requests("CreateOrder").size(), 1);
    EXPECT_EQ(JobsNamed(name), 1);
    EXPECT_EQ(JobsNamed(second), 1);
}

// Once, at a timer's tick while a service call of the opening wizard waits.
class WhileTheWizardOpens {
  public:
    explicit WhileTheWizardOpens(std::function<void(FormJobWizzard*)> act) : mAct(std::move(act))
    {
        QObject::connect(&mPoll, &QTimer::timeout, [this] {
            if (mDone || !ServiceCalls::Any() || !FormJobList::Existing())
                return;
            for (FormJobWizzard* w : FormJobList::Existing()->findChildren<FormJobWizzard*>())
                if (w->isVisible()) {
                    mDone = true;
                    wizard = w;
                    mAct(w);
                }
        });
        mPoll.start(5);
    }
    QPointer<FormJobWizzard> wizard;

  private:
    std::function<void(FormJobWizzard*)> mAct;
    QTimer mPoll;
    bool mDone = false;
};

TEST_F(NewJob, APressOfCancelOrTheCloseBoxWhileTheWizardOpensIsRefusedAndTheNextEndsTheJob)
{
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        FakeInjection slow = FakeInjection::Delay(500);
        slow.action = QStringLiteral("GetServerUTCTime");
        slow.times = 1;
        Service().Inject(slow);
        const auto press = [closeBox](FormJobWizzard* w) {
            if (closeBox)
                vt::test::QueueClose(w);
            else
                vt::test::QueueClick(w->bbCancel(), QPoint(5, 5));
        };
        WhileTheWizardOpens during(press);
        Drop({Write(closeBox ? "b.jpg" : "a.jpg", "x")});
        ASSERT_NE(during.wizard, nullptr) << "the wizard asked the service for its time";
        vt::test::DeliverQueuedInput();
        ASSERT_TRUE(during.wizard->isVisible()) << "the press during the call had no effect";
        EXPECT_TRUE(Busy());

        press(during.wizard);
        vt::test::DeliverQueuedInput();
        EXPECT_FALSE(during.wizard->isVisible()) << "one press after the call closes the wizard";
        EXPECT_FALSE(Busy());
        EXPECT_EQ(Window()->WizzardOrder(), nullptr);
        EXPECT_TRUE(Requests("CreateOrder").isEmpty());
    }
}

TEST_F(NewJob, ADropWhileTheQuestionIsOpenReachesTheWizardThoughTheQueueCheckRuns)
{
    JobListPanel::SetNewJobQuestion([this] {
        ++questions;
        QTest::qWait(300); // the question's own loop while the user reads it
        return true;
    });
    Window()->JobWizzardTimer()->start(); // as the login started it
    const QString dropped = Write("a.jpg", "x");
    Drop({dropped});
    EXPECT_EQ(questions, 1);
    ASSERT_NE(Wizard(), nullptr) << "the dropped file reaches the wizard";
    ASSERT_EQ(Window()->WizzardFis().size(), 1);
    EXPECT_EQ(Window()->WizzardFis()[0].filePath(), dropped);
    EXPECT_EQ(Wizard()->efJobNameValue()->text(), "a.jpg");
}

// Runs an action when its object gets a close event.
class OnClose : public QObject {
  public:
    explicit OnClose(std::function<void()> act) : mAct(std::move(act)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && mAct)
            std::exchange(mAct, {})();
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> mAct;
};

TEST_F(NewJob, AJobStartedAsTheUploadWindowClosesKeepsRunningUnderItsWizard)
{
    UploadThroughTheTransferWindow();
    const QString next = Write("next.jpg", "x");
    bool started = false;
    // The start-up queue's check firing in the transfer window's last turn of the loop, after
    // the upload has ended its job.
    OnClose startNext([&] {
        started = !Busy();
        Window()->WizzardFis() = {QFileInfo(next)};
        Window()->JobWizzardStart();
    });
    TransferWindowDriver driver([&](FormTransferProcess& w) { w.installEventFilter(&startNext); });
    Drop({Write("Shoot/x.jpg", "0123456789")});
    const QPointer<FormJobWizzard> first = Wizard();
    ASSERT_NE(first, nullptr);
    const OrderPtr firstOrder = Window()->WizzardOrder();
    QTest::mouseClick(first->bbOrder(), Qt::LeftButton, {}, QPoint(5, 5));

    ASSERT_TRUE(driver.closed);
    ASSERT_TRUE(started) << "the upload had ended its job";
    EXPECT_TRUE(Busy()) << "the new job runs";
    ASSERT_NE(Wizard(), nullptr);
    EXPECT_NE(Wizard(), first);
    EXPECT_TRUE(Wizard()->isVisible());
    EXPECT_NE(Window()->WizzardOrder(), nullptr);
    EXPECT_NE(Window()->WizzardOrder(), firstOrder);
    ASSERT_EQ(Window()->WizzardFis().size(), 1);
    EXPECT_EQ(Window()->WizzardFis()[0].filePath(), next);
    EXPECT_EQ(Wizard()->efJobNameValue()->text(), "next.jpg");
}

} // namespace
