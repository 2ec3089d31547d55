// Every site of the main window that tells a failed call, against every way the call can end:
// no service, a dropped connection, a connection closed with no answer at all, a gateway's 503, a
// page that is not SOAP, a SOAP fault with HTTP 200 and with 500. Each row reads the message as
// the user does (the words that name the cause, written out here, and the icon) and checks that
// the window shows what the service holds. The login's rows are in the login window's tests.

#include "ui/joblist/JobListFixture.h"

#include "model/CustomDateTime.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "orders/Order.h"
#include "services/WebServices.h"
#include "support/FakeMessageDialog.h"
#include "support/FormCalendarAnswer.h"
#include "support/LoopbackPort.h"
#include "support/QStringPrinter.h"
#include "support/WithFileService.h"
#include "ui/joblist/JobListPanel.h"
#include "ui/orderdetail/CallFailureWays.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using Answer = CallFailure;

class FailureTable : public WithFileService<JobListFixture> {
  protected:
    void SetUp() override
    {
        WithFileService<JobListFixture>::SetUp();
        closedPort = vt::test::FreeLoopbackPort();
        ASSERT_NE(closedPort, 0);
        base = WebServices::WebServiceBaseURL();
    }
    void TearDown() override
    {
        WebServices::SetWebServiceBaseURL(base);
        WithFileService<JobListFixture>::TearDown();
    }

    OrderDetailPanel* Detail() { return Window()->OrderDetailPanel1(); }
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    bool OnDetailPage() { return Window()->ppOrderView()->currentIndex() == 1; }

    // A new copy of the sample's new order 4701, opened from the list.
    OrderPtr OpenCopy()
    {
        AddOrder(QStringLiteral("4701"), ++number);
        Click(Panel()->pbRefresh());
        const OrderPtr order = List()->RowOrder(RowOf(QString::number(number)));
        EXPECT_NE(order, nullptr);
        if (order)
            Window()->JobListPanel1_ShowOrderDetail(order);
        Service().ClearLog();
        return order;
    }

    QString Stored(const OrderPtr& order, const char* field)
    {
        QString value;
        WithData([&](FakeData& d) { value = d.Order(order->OrderID()->Text())->Get(QLatin1String(field)); });
        return value;
    }
    QStringList UpdateNames()
    {
        QStringList out;
        const QRegularExpression re(QStringLiteral("<(?:\\w+:)?propertyName[^>]*>([^<]*)<"));
        for (const FakeLogEntry& e : Requests(QStringLiteral("UpdateOrder")))
            out << re.match(QString::fromUtf8(e.body)).captured(1);
        return out;
    }

    // The chosen call answers so: from its (skip + 1)-th request on, each time (times -1), or once.
    // No service: nothing listens from now on.
    void AnswerWith(Answer answer, const char* action, const char* property = nullptr, int skip = 0,
                    int times = -1)
    {
        if (answer == Answer::NoService) {
            WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
            return;
        }
        FakeInjection i = InjectionOf(answer);
        i.action = QLatin1String(action);
        if (property) {
            i.paramName = QStringLiteral("propertyName");
            i.paramValue = QLatin1String(property);
        }
        i.skip = skip;
        i.times = times;
        Service().Inject(i);
    }
    void Restore()
    {
        Service().ClearInjections();
        WebServices::SetWebServiceBaseURL(base);
    }

    // The words that name the cause, in German (the language of the sample's user bergmann).
    QString Cause(Answer answer) const { return CauseOf(answer, closedPort); }

    // The one message shown: its words and the warning icon.
    static void ExpectTold(const FakeMessageDialog& messages, const QString& expected)
    {
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, expected);
        EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
    }

    int closedPort = 0;
    QString base;
    int number = 4790;
};

const QString kStandAsHeld = QStringLiteral("Der Auftrag zeigt den Stand des Dienstes.");

TEST_F(FailureTable, AChangedFieldOfASavedOrder)
{
    LogInAs(QStringLiteral("bergmann"));
    for (const CallFailureWay& way : kCallFailureWays) {
        SCOPED_TRACE(way.what);
        const OrderPtr order = OpenCopy();
        ASSERT_NE(order, nullptr);
        const QString name = order->Name()->Text();
        FakeMessageDialog messages;
        Click(Detail()->pbChange());
        Detail()->efName()->setText(QStringLiteral("Renamed"));
        AnswerWith(way.answer, "UpdateOrder");
        Click(Detail()->pbSave());
        Restore();
        ExpectTold(messages,
                   Cause(way.answer) + '\n' +
                       (IsFault(way.answer) ? QStringLiteral("Der Dienst hat die Änderung nicht angenommen.")
                                            : QStringLiteral("Die Änderung wurde nicht gespeichert.")) +
                       '\n' + kStandAsHeld + QStringLiteral(" Bitte versuchen Sie es erneut."));
        EXPECT_EQ(order->Name()->Text(), name);
        EXPECT_EQ(Stored(order, "Name"), name);
        Click(Detail()->pbCancel());
    }
}

// A save of several changed fields, one call each, cut off after the first: the service keeps
// the first, the message names it by its caption on the page, and the page shows what the
// service holds (the new name, the old count), not what was typed.
TEST_F(FailureTable, ASaveOfSeveralFieldsCutOffAfterItsFirstCall)
{
    LogInAs(QStringLiteral("bergmann"));
    for (const CallFailureWay& way : kCallFailureWays) {
        if (way.answer == Answer::NoService)
            continue; // a connection that drops is the one that goes in the middle
        SCOPED_TRACE(way.what);
        const OrderPtr order = OpenCopy();
        ASSERT_NE(order, nullptr);
        const QString count = order->Quantity()->Text();
        const QString typedCount = QString::number(count.toInt() + 5);
        FakeMessageDialog messages;
        Click(Detail()->pbChange());
        Detail()->efName()->setText(QStringLiteral("Renamed"));
        Detail()->efCount()->setText(typedCount);
        AnswerWith(way.answer, "UpdateOrder", nullptr, 1);
        Click(Detail()->pbSave());
        Restore();
        EXPECT_EQ(UpdateNames(), QStringList({"Name", "Quantity"}));
        ExpectTold(messages,
                   Cause(way.answer) + '\n' +
                       (IsFault(way.answer)
                            ? QStringLiteral("Der Dienst hat die Änderung nur zum Teil angenommen und behält "
                                             "diese Werte daraus: Job.\n")
                            : QStringLiteral("Die Änderung wurde nur zum Teil gespeichert: Der Dienst behält "
                                             "nun diese Werte daraus: Job.\n")) +
                       kStandAsHeld + QStringLiteral(" Bitte prüfen Sie ihn und versuchen Sie es erneut."));
        EXPECT_EQ(Stored(order, "Name"), QStringLiteral("Renamed"));
        EXPECT_EQ(Stored(order, "Quantity"), count);
        EXPECT_EQ(order->Name()->Text(), QStringLiteral("Renamed"));
        EXPECT_EQ(order->Quantity()->Text(), count);
        EXPECT_EQ(Detail()->efName()->text(), QStringLiteral("Renamed"));
        EXPECT_EQ(Detail()->efCount()->text(), count) << "not the count typed: the service does not hold it";
        Click(Detail()->pbCancel());
    }
}

// A new order's first save whose call failed: the cause, and that the job was not created. The
// advice to check the input (the table's text of error -214) answers only the service's own
// refusal, a fault; a connection that broke or a gateway's page is no fault of the input.
TEST_F(FailureTable, TheFirstSaveOfANewOrderBlamesTheInputOnlyForTheServicesRefusal)
{
    LogInAs(QStringLiteral("bergmann"));
    for (const CallFailureWay& way : kCallFailureWays) {
        if (way.answer == Answer::NoService)
            continue; // the service's time comes first
        SCOPED_TRACE(way.what);
        FakeMessageDialog messages;
        const OrderPtr order = Order::Create();
        ASSERT_NE(order, nullptr);
        Window()->JobListPanel1_ShowOrderDetail(order);
        Detail()->efName()->setText(QStringLiteral("Winter shoes"));
        Service().ClearLog();
        AnswerWith(way.answer, "CreateOrder");
        Click(Detail()->pbSave());
        Restore();
        ASSERT_EQ(Requests(QStringLiteral("CreateOrder")).size(), 1);
        ExpectTold(
            messages,
            Cause(way.answer) + '\n' +
                (IsFault(way.answer)
                     ? QStringLiteral("Error -214\nDer Auftrag konnte nicht erstellt werden.\nBitte "
                                      "ueberpeufen Sie ihre Angaben (z.b. Auftragsname, InfoText, ...) "
                                      "\nund versuchen Sie es erneut.")
                     : QStringLiteral("Der Auftrag wurde nicht angelegt. Bitte versuchen Sie es erneut "
                                      "oder brechen Sie ab.")));
        EXPECT_FALSE(order->IsPersistend());
        EXPECT_EQ(Detail()->OrderStatus(), 1);
        EXPECT_EQ(Detail()->efName()->text(), QStringLiteral("Winter shoes")) << "the input stays";
        Click(Detail()->pbCancel());
    }
}

// The job list's finish and delete cut off after the service stored their time: the message
// names the button pressed and says that the service keeps the time; the row shows what the
// service holds (the job keeps its status).
TEST_F(FailureTable, TheJobListsFinishAndDeleteCutOffAfterTheirTime)
{
    LogInAs(QStringLiteral("bergmann"));
    const struct Action {
        const char* what;
        const char* from; // the sample order copied
        const char* status;
        const char* timeField;
        const char* userField;
        const char* caption;
    } actions[] = {
        {"finish", "4703", "READY", "StrProductionFinish", "ProductionFinishByID", "Ausblenden"},
        {"delete", "4701", "NEW", "StrStorno", "StornoByID", "Löschen"},
    };
    for (const Action& a : actions) {
        for (const CallFailureWay& way : kCallFailureWays) {
            if (way.answer == Answer::NoService)
                continue;
            SCOPED_TRACE(std::string(a.what) + ", " + way.what);
            AddOrder(QLatin1String(a.from), ++number);
            Click(Panel()->pbRefresh());
            const int row = RowOf(QString::number(number));
            ASSERT_GE(row, 0);
            const OrderPtr order = List()->RowOrder(row);
            ASSERT_EQ(order->Status(), QLatin1String(a.status));
            const QModelIndex cell = List()->model()->index(row, 1);
            List()->scrollTo(cell);
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(cell).center());
            ASSERT_EQ(List()->SelectedOrder(), order);
            QPushButton* button = QLatin1String(a.what) == QLatin1String("finish")
                                      ? Panel()->pbProductionFinish()
                                      : Panel()->pbDelete();
            ASSERT_TRUE(button->isEnabled());
            Service().ClearLog();
            FakeMessageDialog messages;
            AnswerWith(way.answer, "UpdateOrder", nullptr, 1);
            Click(button);
            Restore();
            ASSERT_EQ(UpdateNames().size(), 2);
            const QString caption = QString::fromUtf8(a.caption);
            ExpectTold(
                messages,
                Cause(way.answer) + '\n' +
                    (IsFault(way.answer)
                         ? QStringLiteral("Der Dienst hat \"%1\" nur zum Teil angenommen: Er behält nun den "
                                          "Zeitpunkt, aber nicht, wer es ausgeführt hat.\n")
                               .arg(caption)
                         : QStringLiteral("\"%1\" wurde nur zum Teil gespeichert: Der Dienst behält nun den "
                                          "Zeitpunkt, aber nicht, wer es ausgeführt hat.\n")
                               .arg(caption)) +
                    kStandAsHeld + QStringLiteral(" Bitte versuchen Sie es erneut."));
            EXPECT_EQ(order->Status(), QLatin1String(a.status));
            EXPECT_FALSE(Stored(order, a.timeField).isEmpty());
            EXPECT_EQ(order->FindProperty(QLatin1String(a.timeField))->Text(), Stored(order, a.timeField));
            EXPECT_FALSE(Order::IsSetReference(Stored(order, a.userField)));
            EXPECT_FALSE(Order::IsSetReference(order->FindProperty(QLatin1String(a.userField))->Text()));
        }
    }
}

// The service's time is the first call of a first save and of a release: it fails, and nothing
// is saved or sent. Told by its cause, never as a clock of the service that is wrong.
TEST_F(FailureTable, TheFirstCallOfAFirstSaveAndOfARelease)
{
    LogInAs(QStringLiteral("bergmann"));
    for (const bool release : {false, true}) {
        for (const CallFailureWay& way : kCallFailureWays) {
            SCOPED_TRACE(std::string(release ? "release, " : "first save, ") + way.what);
            FakeMessageDialog messages;
            OrderPtr order;
            if (release) {
                order = OpenCopy();
            } else {
                order = Order::Create();
                Window()->JobListPanel1_ShowOrderDetail(order);
                Detail()->efName()->setText(QStringLiteral("Winter shoes"));
                Service().ClearLog();
            }
            ASSERT_NE(order, nullptr);
            const int state = Detail()->OrderStatus();
            FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release);
            AnswerWith(way.answer, "GetServerUTCTime");
            Click(release ? Detail()->pbOrder() : Detail()->pbSave());
            Restore();
            const QString nothing =
                QStringLiteral("Es wurde nichts gespeichert oder gesendet. Bitte versuchen Sie "
                               "es erneut.");
            ExpectTold(messages, Cause(way.answer) + '\n' +
                                     (IsFault(way.answer)
                                          ? QStringLiteral("Der Dienst hat seine Uhrzeit nicht geliefert.\n")
                                          : QString()) +
                                     nothing);
            EXPECT_EQ(calendar.shown, 0);
            EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty());
            EXPECT_TRUE(Requests(QStringLiteral("CreateOrder")).isEmpty());
            EXPECT_EQ(Detail()->OrderStatus(), state);
            if (release)
                EXPECT_EQ(order->Status(), QStringLiteral("NEW"));
            else
                EXPECT_FALSE(order->IsPersistend()) << "not saved";
            if (!release)
                Click(Detail()->pbCancel());
        }
    }
}

// A release cut off at each of its steps, the calls after it (the send-backs) failing as well:
// the message names the cause and what the service now keeps, and the page shows what it holds.
TEST_F(FailureTable, AReleaseCutOffAtEachStep)
{
    LogInAs(QStringLiteral("bergmann"));
    const struct Step {
        const char* name;
        int before; // UpdateOrder calls that go through
        const char* kept;
    } steps[] = {
        {"Express", 0, nullptr},
        {"RequestedDeliver", 1, nullptr},
        // Named by the page's captions: the delivery date, and the order date that the release sets.
        {"ProductionRelease", 2, "Lieferung"},
        {"ProductionReleaseBy", 3, "Lieferung, Bestellt"},
    };
    for (const Step& step : steps) {
        for (const CallFailureWay& way : kCallFailureWays) {
            if (way.answer == Answer::NoService)
                continue; // a connection that drops is the one that goes in the middle
            SCOPED_TRACE(std::string(step.name) + ", " + way.what);
            const OrderPtr order = OpenCopy();
            ASSERT_NE(order, nullptr);
            FakeMessageDialog messages;
            // Another day than the one the order holds, so that the step changes it.
            FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release, [](FormCalendar& w) {
                QTest::keyClick(w.Calendar1(), Qt::Key_Right);
            });
            AnswerWith(way.answer, "UpdateOrder", nullptr, step.before);
            Click(Detail()->pbOrder());
            Restore();
            ASSERT_EQ(calendar.shown, 1);
            ASSERT_GE(UpdateNames().size(), step.before + 1);
            EXPECT_EQ(UpdateNames().at(step.before), QLatin1String(step.name));
            QString consequence;
            if (!step.kept)
                consequence =
                    IsFault(way.answer)
                        ? QStringLiteral("Der Dienst hat die Änderung nicht angenommen.\n") + kStandAsHeld +
                              QStringLiteral(" Bitte versuchen Sie es erneut.")
                        : QStringLiteral("Der Auftrag wurde nicht freigegeben; der Dienst hält ihn wie "
                                         "zuvor.\nBitte versuchen Sie es erneut.");
            else
                consequence =
                    (IsFault(way.answer)
                         ? QStringLiteral(
                               "Der Dienst hat die Änderung nicht angenommen und behält diese Werte "
                               "daraus: %1.\n")
                         : QStringLiteral(
                               "Der Auftrag wurde nicht freigegeben, aber der Dienst behält nun diese "
                               "Werte daraus: %1.\n"))
                        .arg(QLatin1String(step.kept)) +
                    kStandAsHeld + QStringLiteral(" Bitte prüfen Sie ihn und versuchen Sie es erneut.");
            ExpectTold(messages, Cause(way.answer) + '\n' + consequence);
            // What the service holds, on the page.
            EXPECT_EQ(order->Status(), QStringLiteral("NEW"));
            EXPECT_EQ(Detail()->OrderStatus(), 4);
            EXPECT_EQ(order->StrRequestedDeliver()->Text(), Stored(order, "StrRequestedDeliver"));
            EXPECT_EQ(order->StrProductionRelease()->Text(), Stored(order, "StrProductionRelease"));
            EXPECT_EQ(Detail()->Label(QStringLiteral("stDeliverDateValue"))->text(),
                      order->RequestedDeliver().AddGMTOffset().DateTimeDisplayString());
        }
    }
}

// Once the release is taken, a later value that fails is told by its cause: a value that never
// reached the service, or a gateway's page, is not one that the service refused.
TEST_F(FailureTable, AValueAfterTheRelease)
{
    LogInAs(QStringLiteral("bergmann"));
    for (const CallFailureWay& way : kCallFailureWays) {
        if (way.answer == Answer::NoService)
            continue; // the calls before it must go through
        SCOPED_TRACE(way.what);
        const OrderPtr order = OpenCopy();
        ASSERT_NE(order, nullptr);
        ASSERT_TRUE(order->AutoSighted());
        FakeMessageDialog messages;
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release);
        AnswerWith(way.answer, "UpdateOrder", "Sighted", 0, 1);
        Click(Detail()->pbOrder());
        Restore();
        ExpectTold(
            messages,
            Cause(way.answer) + '\n' +
                (IsFault(way.answer)
                     ? QStringLiteral("Der Auftrag wurde freigegeben, aber der Dienst hat diese Werte nicht "
                                      "angenommen: Status.")
                     : QStringLiteral("Der Auftrag wurde freigegeben, aber diese Werte wurden nicht "
                                      "gespeichert: Status.")));
        EXPECT_EQ(order->Status(), QStringLiteral("INPROCESS"));
        EXPECT_EQ(Detail()->OrderStatus(), 5);
        EXPECT_EQ(order->StrProductionRelease()->Text(), Stored(order, "StrProductionRelease"));
    }
}

TEST_F(FailureTable, TheJobList)
{
    LogInAs(QStringLiteral("bergmann"));
    const QStringList shown = Numbers();
    ASSERT_FALSE(shown.isEmpty());
    for (const CallFailureWay& way : kCallFailureWays) {
        SCOPED_TRACE(way.what);
        FakeMessageDialog messages;
        AnswerWith(way.answer, "GetOrdersByCustomerID");
        Click(Panel()->pbRefresh());
        Restore();
        ExpectTold(messages,
                   Cause(way.answer) + '\n' +
                       QStringLiteral("Die Aufträge konnten nicht vom Dienst geladen werden.\nDie Liste "
                                      "zeigt die zuvor geladenen Aufträge. Bitte versuchen Sie es erneut."));
        EXPECT_EQ(Numbers(), shown) << "the rows it showed stay";
    }
}

} // namespace
