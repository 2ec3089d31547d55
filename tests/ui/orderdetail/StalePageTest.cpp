// The order page read before another program or PC changed the job: every press reads the job
// first and sends nothing that the job no longer takes; the page then shows what was read, and the
// user reads why nothing went.

#include "ui/joblist/JobListFixture.h"

#include "model/CustomDateTime.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"
#include "orders/ReleaseSequence.h"
#include "services/WebServices.h"
#include "support/ChangedElsewhere.h"
#include "support/EndAtTheGate.h"
#include "support/FormCalendarAnswer.h"
#include "support/HeldCalls.h"
#include "support/QStringPrinter.h"
#include "support/WithFileService.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

const QString kUser = QStringLiteral("a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8f9"); // bergmann

class StalePage : public WithFileService<JobListFixture> {
  protected:
    void SetUp() override
    {
        WithFileService<JobListFixture>::SetUp();
        LogInAs(QStringLiteral("bergmann"));
        OrderDoubts::Resume(WebServices::WebServiceBaseURL(),
                            QStringLiteral("bergmann")); // as the login does
    }
    void TearDown() override
    {
        OrderDoubts::Reset();
        WithFileService<JobListFixture>::TearDown();
    }

    static OrderDetailPanel* Detail() { return Window()->OrderDetailPanel1(); }
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    static bool OnDetailPage() { return Window()->ppOrderView()->currentIndex() == 1; }
    static QString Shown(const char* label) { return Detail()->Label(QLatin1String(label))->text(); }
    static QString AsShown(const QString& serviceTime)
    {
        return CustomDateTime(serviceTime).AddGMTOffset().DateTimeDisplayString();
    }

    // A new copy of a sample order, with the values given in place of the sample's, opened on its
    // page from the list.
    OrderPtr OpenCopy(const char* from, const QList<std::pair<const char*, QString>>& with = {})
    {
        const QString id = AddOrder(QLatin1String(from), ++number);
        WithData([&](FakeData& d) {
            for (const auto& [field, value] : with)
                d.Order(id)->Set(QLatin1String(field), value);
        });
        Click(Panel()->pbRefresh());
        const OrderPtr order = List()->RowOrder(RowOf(QString::number(number)));
        EXPECT_NE(order, nullptr);
        if (order)
            Window()->JobListPanel1_ShowOrderDetail(order);
        Service().ClearLog();
        dialogs.shown.clear();
        return order;
    }

    void Happen(const OrderPtr& order, Elsewhere what)
    {
        WithData([&](FakeData& d) {
            FakeRecord* o = d.Order(order->OrderID()->Text());
            ChangeElsewhere(*o, what, kUser);
        });
    }

    QString Stored(const OrderPtr& order, const char* field)
    {
        QString value;
        WithData([&](FakeData& d) { value = d.Order(order->OrderID()->Text())->Get(QLatin1String(field)); });
        return value;
    }
    QString Told() const
    {
        QStringList out;
        for (const MessageBoxRequest& shown : dialogs.shown)
            out << shown.text;
        return out.join('\n');
    }

    // "Ändern", a new text typed into the field over the old one.
    static void TypeOver(QWidget* field, const QString& text)
    {
        auto* edit = qobject_cast<QTextEdit*>(field);
        QTest::mouseClick(edit ? edit->viewport() : field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    int number = 4790;
};

// A press on a page that still shows the job as it was before another workstation moved it on:
// nothing is sent, the page shows the state the service holds, and the user reads it.
TEST_F(StalePage, APressOnAPageOfAJobMovedOnElsewhereSendsNothingAndShowsWhatIsHeld)
{
    enum class Press { Bestellen, Speichern, Ausblenden };
    const struct {
        const char* what;
        const char* from; // the sample copied: 4701 new, 4703 ready
        Elsewhere elsewhere;
        Press press;
        const char* told;   // %1 the job's number, %2 its name
        const char* status; // nullptr: not checked (the page has no word of its own for a cancelled job)
        bool otherDate;     // the page shows the delivery date the other release chose
    } rows[] = {
        {"Bestellen after a release elsewhere", "4701", Elsewhere::Release, Press::Bestellen,
         "Der Auftrag %1 „%2“ wurde neu gelesen: Der Dienst hält ihn bereits als freigegeben; es wurde "
         "nichts gesendet.",
         "in Bearbeitung", true},
        {"Bestellen after a cancel elsewhere", "4701", Elsewhere::Cancel, Press::Bestellen,
         "Der Auftrag wurde neu gelesen: Er ist inzwischen gelöscht worden, daher ist dies nicht mehr "
         "möglich. "
         "Es wurde nichts gesendet.",
         nullptr, false},
        {"Speichern after a release elsewhere", "4701", Elsewhere::Release, Press::Speichern,
         "Der Auftrag wurde neu gelesen: Der Dienst hält ihn als freigegeben, daher kann er nicht mehr "
         "geändert werden. Es wurde nichts gesendet.",
         "in Bearbeitung", true},
        {"Ausblenden after a finish elsewhere", "4703", Elsewhere::Finish, Press::Ausblenden,
         "Der Auftrag %1 „%2“ wurde neu gelesen: Der Dienst hält ihn bereits als abgeschlossen; es wurde "
         "nichts gesendet.",
         "abgeschlossen", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const OrderPtr order = OpenCopy(row.from);
        ASSERT_NE(order, nullptr);
        const QString shownNumber = order->Number()->Text();
        const QString shownName = order->Name()->Text();
        const QString dateBefore = Shown("stDeliverDateValue");
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release,
                                    [](FormCalendar& c) { QTest::keyClick(c.Calendar1(), Qt::Key_Right); });
        if (row.press == Press::Speichern) {
            Click(Detail()->pbChange());
            TypeOver(Detail()->efInfo(), QStringLiteral("Bitte eilig"));
        }
        Happen(order, row.elsewhere);
        const QString heldBefore = Stored(order, "StrRequestedDeliver");

        switch (row.press) {
        case Press::Bestellen:
            ASSERT_TRUE(Detail()->pbOrder()->isEnabled()) << "the stale page offers Bestellen";
            Click(Detail()->pbOrder());
            break;
        case Press::Speichern:
            Click(Detail()->pbSave());
            break;
        case Press::Ausblenden:
            ASSERT_TRUE(Detail()->bbProductionFinish()->isEnabled()) << "the stale page offers Ausblenden";
            Click(Detail()->bbProductionFinish());
            break;
        }
        QCoreApplication::processEvents();

        ASSERT_FALSE(Service().Log().isEmpty());
        EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "the job is read first";
        EXPECT_EQ(UpdateNames(), QStringList()) << "nothing goes to a job moved on elsewhere";
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty()) << "no second seller mail";
        EXPECT_EQ(calendar.shown, 0) << "no delivery window for a job that takes no release";
        EXPECT_EQ(Stored(order, "StrRequestedDeliver"), heldBefore) << "the other change's date stays";
        const QString told = QString::fromUtf8(row.told);
        EXPECT_EQ(Told(), told.contains(QLatin1String("%1")) ? told.arg(shownNumber, shownName) : told);

        // The page shows the job as the service holds it, and offers nothing it no longer takes.
        if (row.status) {
            EXPECT_EQ(Shown("stStatusValue"), QString::fromUtf8(row.status));
        }
        if (row.otherDate)
            EXPECT_EQ(Shown("stDeliverDateValue"), AsShown(kElsewhereDate));
        else
            EXPECT_EQ(Shown("stDeliverDateValue"), dateBefore);
        for (QPushButton* offered : {Detail()->pbOrder(), Detail()->pbSave(), Detail()->bbProductionFinish()})
            EXPECT_FALSE(offered->isVisible() && offered->isEnabled()) << offered->text().toStdString();
        if (OnDetailPage())
            Click(Detail()->pbBack());
        Click(Panel()->pbRefresh()); // the next read sends nothing either
        EXPECT_EQ(UpdateNames(), QStringList());
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
    }
}

// "Speichern" of a page read before another workstation changed the job's fields: a field the save
// would send that was changed elsewhere holds the whole save back; a field only the other change
// touched is taken over and never sent back.
TEST_F(StalePage, ASaveHoldsBackOnlyWhereItsOwnFieldWasChangedElsewhere)
{
    const struct {
        const char* what;
        const char* changedField; // as the service stores it
        const char* changedTo;
        const char* typedField; // Info or Name
        QStringList sent;       // empty: held back
        const char* told;       // "" where the save goes
    } rows[] = {
        {"Jobinfo changed elsewhere, Jobinfo saved",
         "Info",
         "Von woanders: Schatten erhalten",
         "Info",
         {},
         "Der Auftrag wurde neu gelesen: Er wurde inzwischen an anderer Stelle geändert (Jobinfo). Es wurde "
         "nichts gesendet; die Seite zeigt, was der Dienst jetzt hält."},
        {"the name changed elsewhere, Jobinfo saved", "Name", "Von woanders benannt", "Info", {"Info"}, ""},
        {"Jobinfo changed elsewhere, the name saved",
         "Info",
         "Von woanders: Schatten erhalten",
         "Name",
         {"Name"},
         ""},
        {"the quantity changed elsewhere, Jobinfo saved", "Quantity", "99", "Info", {"Info"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const OrderPtr order = OpenCopy("4701");
        ASSERT_NE(order, nullptr);
        const QString typedField = QLatin1String(row.typedField);
        const QString changedField = QLatin1String(row.changedField);
        const QString typed = typedField == QLatin1String("Info") ? QStringLiteral("Bitte eilig")
                                                                  : QStringLiteral("Neu benannt");
        Click(Detail()->pbChange());
        TypeOver(typedField == QLatin1String("Info") ? static_cast<QWidget*>(Detail()->efInfo())
                                                     : static_cast<QWidget*>(Detail()->efName()),
                 typed);
        WithData([&](FakeData& d) {
            d.Order(order->OrderID()->Text())->Set(changedField, QString::fromUtf8(row.changedTo));
        });

        Click(Detail()->pbSave());
        QCoreApplication::processEvents();

        ASSERT_FALSE(Service().Log().isEmpty());
        EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "the job is read first";
        EXPECT_EQ(UpdateNames(), row.sent);
        EXPECT_EQ(Told(), QString::fromUtf8(row.told));
        EXPECT_EQ(Stored(order, row.changedField), QString::fromUtf8(row.changedTo))
            << "the other change's value is never sent back";
        if (!row.sent.isEmpty()) {
            EXPECT_EQ(Stored(order, row.typedField), typed) << "the own field is saved";
        }

        // The page shows both the other change's value and what was saved.
        const QString name = changedField == QLatin1String("Name") ? QString::fromUtf8(row.changedTo)
                             : typedField == QLatin1String("Name") ? typed
                                                                   : order->Name()->Text();
        EXPECT_EQ(Shown("stNameValue"), order->Number()->Text() + QStringLiteral(" - ") + name);
        const QString info = changedField == QLatin1String("Info") ? QString::fromUtf8(row.changedTo)
                             : typedField == QLatin1String("Info") ? typed
                                                                   : Stored(order, "Info");
        EXPECT_EQ(Detail()->efInfo()->toPlainText(), info);
        if (changedField == QLatin1String("Quantity")) {
            EXPECT_EQ(Shown("stCountValue"), QString::fromUtf8(row.changedTo) + QStringLiteral(" Bild(er)"));
        }
        if (OnDetailPage())
            Click(Detail()->pbBack());
    }
}

// Another program's release of the job, broken off before its commit point (its program killed or
// ended while RequestedDeliver was out): the service keeps the delivery date it sent. "Bestellen" on
// a page opened before settles that release, sends no release and no mail, and the page and the
// list then show the delivery date the service holds.
TEST_F(StalePage, BestellenAfterAnotherProgramsBrokenOffReleaseShowsTheDateTheServiceKeeps)
{
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "the other program killed" : "the other program ended");
        const OrderPtr order = OpenCopy("4701", {{"StrRequestedDeliver", QString()}});
        ASSERT_NE(order, nullptr);
        const QString shownNumber = order->Number()->Text();
        ASSERT_EQ(Shown("stDeliverDateValue"), QStringLiteral("-")) << "a job without a delivery date";
        ASSERT_EQ(Shown("stStatusValue"), QStringLiteral("neu"));

        // The other program: its own read of the job and its release, broken off at RequestedDeliver.
        const QString path = OrderDoubtsFile::DefaultPath();
        {
            const LookupAnswer<OrderPtr> read =
                WebServices::OrderService()->GetOrderByID(order->OrderID()->Text());
            ASSERT_FALSE(read.Failed());
            Order& other = *read.Value();
            const QList<ReleaseSequence::Step> steps = {
                {"Express", "t", other.FieldSentAs("Express")->Text()},
                {"RequestedDeliver", "20261230160000", other.FieldSentAs("RequestedDeliver")->Text()},
                {"ProductionRelease", "20261217090000", other.FieldSentAs("ProductionRelease")->Text()},
                {"ProductionReleaseBy", kUser, other.FieldSentAs("ProductionReleaseBy")->Text()},
                {"Sighted", "20261217090000", {}, false},
                {"SightedBy", kUser, {}, false},
            };
            const SellerMail::Letter mail{order->CustomerID()->Text(), "k.bergmann@bergmann-foto.example",
                                          "verkauf@orvenwald.example", "Vantorel - New Job - " + shownNumber,
                                          "Auftrag\r"};
            HeldCalls held;
            FakeInjection at;
            at.action = QStringLiteral("UpdateOrder");
            at.paramName = QStringLiteral("propertyName");
            at.paramValue = QStringLiteral("RequestedDeliver");
            const std::shared_ptr<FakeGate> gate = held.NextMatching(Service(), at);
            const QString snapshot = path + QStringLiteral(".at-the-kill");
            QFile::remove(snapshot);
            {
                EndAtTheGate end(gate, [&] {
                    if (kill) {
                        EXPECT_TRUE(QFile::copy(path, snapshot)) << "the record as the kill leaves it";
                    }
                });
                ReleaseSequence::Run(*WebServices::OrderService(), *WebServices::OrderService(), other, steps,
                                     mail);
                gate->Open();
                ASSERT_TRUE(QTest::qWaitFor([&] { return Service().Answering() == 0; }, 30000))
                    << "the service hung";
            }
            // This page's program never knew that plan: it finds it in the profile's record.
            OrderDoubts::Reset();
            if (kill) {
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QFile::rename(snapshot, path));
            }
            OrderDoubts::Resume(WebServices::WebServiceBaseURL(), QStringLiteral("bergmann"));
        }
        const QString kept = Stored(order, "StrRequestedDeliver");
        ASSERT_EQ(kept, QStringLiteral("20261230160000"))
            << "the service keeps the date the other release sent";
        ASSERT_EQ(Shown("stDeliverDateValue"), QStringLiteral("-")) << "the page is stale";
        Service().ClearLog();
        dialogs.shown.clear();

        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release,
                                    [](FormCalendar& c) { QTest::keyClick(c.Calendar1(), Qt::Key_Right); });
        ASSERT_TRUE(Detail()->pbOrder()->isEnabled());
        Click(Detail()->pbOrder());
        QCoreApplication::processEvents();

        ASSERT_FALSE(Service().Log().isEmpty());
        EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "the job is read first";
        for (const QString& sent : UpdateNames())
            EXPECT_TRUE(sent == QLatin1String("Express"))
                << "only the broken-off release's flag goes back: " << sent.toStdString();
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty()) << "no mail for a release not made";
        EXPECT_EQ(calendar.shown, 0) << "the settlement is told before anything else";
        EXPECT_FALSE(Order::IsSetReference(Stored(order, "ProductionReleaseByID")));
        EXPECT_EQ(Stored(order, "StrRequestedDeliver"), kept);
        EXPECT_TRUE(Told().contains(QStringLiteral("nicht freigegeben"))) << Told().toStdString();
        EXPECT_TRUE(Told().contains(QStringLiteral("Lieferung")))
            << "the date kept is named: " << Told().toStdString();

        // The page and the list show the delivery date the service holds.
        ASSERT_TRUE(OnDetailPage());
        EXPECT_EQ(Shown("stStatusValue"), QStringLiteral("neu"));
        EXPECT_EQ(Shown("stDeliverDateValue"), AsShown(kept));
        Click(Detail()->pbBack());
        const int row = RowOf(shownNumber);
        ASSERT_GE(row, 0);
        EXPECT_EQ(List()->model()->index(row, 4).data().toString(), AsShown(kept)) << "the list row";
        EXPECT_TRUE(OrderDoubtsFile::Read().doubts.isEmpty()) << "nothing left of the other program's plan";
    }
}

// "Bestellen" whose delivery window stands open while another workstation changes the job: the job is
// read again once the window is answered and the folder counted, right before the first call, and
// that read decides. A release, cancel or new date made meanwhile gets nothing of this release (no
// second seller mail, nothing over the other change's values); a change of a field the release does
// not send does not stop it.
TEST_F(StalePage, BestellenDecidesByTheReadAfterTheDeliveryWindow)
{
    const struct {
        const char* what;
        Elsewhere elsewhere;
        bool rename;        // the other change renames the job instead
        bool released;      // this release goes
        const char* told;   // %1 the job's number, %2 its name; "" where the release goes silently
        const char* status; // the page's status word afterwards; nullptr: not checked
    } rows[] = {
        {"a release", Elsewhere::Release, false, false,
         "Der Auftrag %1 „%2“ wurde neu gelesen: Der Dienst hält ihn bereits als freigegeben; es wurde "
         "nichts gesendet.",
         "in Bearbeitung"},
        {"a cancel", Elsewhere::Cancel, false, false,
         "Der Auftrag wurde neu gelesen: Er ist inzwischen gelöscht worden, daher ist dies nicht mehr "
         "möglich. Es wurde nichts gesendet.",
         nullptr},
        {"a new date", Elsewhere::NewDate, false, false,
         "Der Auftrag wurde neu gelesen: Er wurde inzwischen an anderer Stelle geändert (Lieferung). Es "
         "wurde nichts gesendet; die Seite zeigt, was der Dienst jetzt hält.",
         "neu"},
        {"a new name", Elsewhere::Nothing, true, true, "", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const OrderPtr order = OpenCopy("4701");
        ASSERT_NE(order, nullptr);
        const QString shownNumber = order->Number()->Text();
        const QString shownName = order->Name()->Text();
        const QString heldBefore = Stored(order, "StrRequestedDeliver");
        // The other change lands while the window stands open, after the read of the press.
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release, [&](FormCalendar& c) {
            Happen(order, row.elsewhere);
            if (row.rename)
                WithData([&](FakeData& d) { d.Order(order->OrderID()->Text())->Set("Name", "Von woanders"); });
            QTest::keyClick(c.Calendar1(), Qt::Key_Right);
        });
        const QString heldAtWindow = row.elsewhere == Elsewhere::Nothing ? heldBefore : QString(kElsewhereDate);

        ASSERT_TRUE(Detail()->pbOrder()->isEnabled());
        Click(Detail()->pbOrder());
        QCoreApplication::processEvents();

        EXPECT_EQ(calendar.shown, 1) << "the job took a release when the window opened";
        QStringList calls;
        for (const FakeLogEntry& entry : Service().Log())
            calls << entry.action;
        EXPECT_GE(calls.count(QStringLiteral("GetOrderByID")), 2) << calls.join(", ").toStdString();
        if (row.released) {
            const qsizetype firstUpdate = calls.indexOf(QStringLiteral("UpdateOrder"));
            ASSERT_GT(firstUpdate, 0) << calls.join(", ").toStdString();
            EXPECT_EQ(calls.at(firstUpdate - 1), QStringLiteral("GetOrderByID"))
                << "the job is read right before the first call: " << calls.join(", ").toStdString();
            EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), 1);
            EXPECT_EQ(Stored(order, "ProductionReleaseByID"), kUser);
            EXPECT_EQ(Stored(order, "Name"), QStringLiteral("Von woanders")) << "the other name stays";
        } else {
            EXPECT_EQ(UpdateNames(), QStringList()) << "nothing goes over the change made meanwhile";
            EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty()) << "no second seller mail";
            if (row.elsewhere == Elsewhere::Release || row.elsewhere == Elsewhere::NewDate) {
                EXPECT_EQ(Stored(order, "StrRequestedDeliver"), heldAtWindow) << "the other change's date stays";
                EXPECT_EQ(Shown("stDeliverDateValue"), AsShown(kElsewhereDate)) << "the page shows it";
            }
            if (row.elsewhere == Elsewhere::Release) {
                EXPECT_EQ(Stored(order, "StrProductionRelease"), QString(kElsewhereTime))
                    << "the other release's time stays";
            }
        }
        const QString told = QString::fromUtf8(row.told);
        EXPECT_EQ(Told(), told.contains(QLatin1String("%1")) ? told.arg(shownNumber, shownName) : told);
        if (row.status && OnDetailPage()) {
            EXPECT_EQ(Shown("stStatusValue"), QString::fromUtf8(row.status));
        }
        if (!row.released && OnDetailPage()) {
            const bool offers = Detail()->pbOrder()->isVisible() && Detail()->pbOrder()->isEnabled();
            EXPECT_EQ(offers, row.elsewhere == Elsewhere::NewDate) << "Bestellen only where the job still takes it";
        }
        if (OnDetailPage())
            Click(Detail()->pbBack());
    }
}

} // namespace
