// A job list row read before another workstation of the same user moved the job on: a press on
// it reads the job first, sends nothing the job no longer takes, and the row follows what was read.

#include "JobListFixture.h"

#include "model/CustomDateTime.h"
#include "orders/OrderDoubts.h"
#include "support/ChangedElsewhere.h"
#include "support/FormCalendarAnswer.h"
#include "support/QStringPrinter.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

enum class Press { Loeschen, Ausblenden, DeliveryDate };

class StaleRow : public JobListFixture {
  protected:
    void TearDown() override
    {
        OrderDoubts::Reset();
        JobListFixture::TearDown();
    }
    void LogInAndResume(const char* user)
    {
        OrderDoubts::Reset();
        LogInAs(QLatin1String(user));
        OrderDoubts::Resume(WebServices::WebServiceBaseURL(), QLatin1String(user)); // as the login does
    }

    // At x: the name column (a double-click there opens the page), or the delivery column of the
    // in-house seller's list (a double-click there asks a new delivery date).
    static void ClickRow(int row, int x = -1)
    {
        const QRect cell = List()->visualRect(List()->model()->index(row, 1));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          QPoint(x < 0 ? cell.center().x() : x, cell.center().y()));
    }
    static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void DoubleClickRow(int row, int x)
    {
        const QRect cell = List()->visualRect(List()->model()->index(row, 1));
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
    }

    void Happen(const QString& id, Elsewhere what, const QString& user)
    {
        WithData([&](FakeData& d) {
            FakeRecord* o = d.Order(id);
            ChangeElsewhere(*o, what, user);
        });
    }
    QString Stored(const QString& id, const char* field)
    {
        QString value;
        WithData([&](FakeData& d) { value = d.Order(id)->Get(QLatin1String(field)); });
        return value;
    }
    QString Told() const
    {
        QStringList out;
        for (const MessageBoxRequest& shown : dialogs.shown)
            out << shown.text;
        return out.join('\n');
    }

    int number = 4790;
};

// "Löschen", "Ausblenden" and the delivery date's double-click on a row the list showed before the
// job was moved on elsewhere: nothing is sent, the row shows the state read (or leaves the list, as a
// cancelled or finished job does), and the words say what the service holds.
TEST_F(StaleRow, APressOnARowOfAJobMovedOnElsewhereSendsNothing)
{
    const struct {
        const char* what;
        const char*
            user; // who logs in: bergmann, or harbor (the in-house seller, who may date a job in production)
        const char* from; // the sample copied: 4701 new, 4703 ready, 4711 in production
        Elsewhere elsewhere;
        Press press;
        const char* told;   // the words, whole
        const char* status; // the row's status afterwards; nullptr: the row has left the list
    } rows[] = {
        {"Löschen after a release elsewhere", "bergmann", "4701", Elsewhere::Release, Press::Loeschen,
         "Der Auftrag wurde neu gelesen: Der Dienst hält ihn als in Bearbeitung, daher kann er nicht mehr "
         "gelöscht werden. Es wurde nichts gesendet.",
         "INPROCESS"},
        {"Löschen after a cancel elsewhere", "bergmann", "4701", Elsewhere::Cancel, Press::Loeschen,
         "Der Auftrag %1 „%2“ wurde neu gelesen: Der Dienst hält ihn bereits als gelöscht; es wurde nichts "
         "gesendet.",
         nullptr},
        {"Ausblenden after a finish elsewhere", "bergmann", "4703", Elsewhere::Finish, Press::Ausblenden,
         "Der Auftrag %1 „%2“ wurde neu gelesen: Der Dienst hält ihn bereits als abgeschlossen; es wurde "
         "nichts gesendet.",
         nullptr},
        {"a new delivery date after a cancel elsewhere", "harbor", "4711", Elsewhere::Cancel,
         Press::DeliveryDate,
         "The job was read again: it has been deleted meanwhile, so this is no longer possible. Nothing was "
         "sent.",
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LogInAndResume(row.user);
        const QString id = AddOrder(QLatin1String(row.from), ++number);
        Click(Panel()->pbRefresh());
        const QString shownNumber = QString::number(number);
        ASSERT_GE(RowOf(shownNumber), 0);
        const QString shownName = List()->RowOrder(RowOf(shownNumber))->Name()->Text();
        const QString user = Stored(id, "CreatedByID"); // the same user, on another workstation
        ClickRow(RowOf(shownNumber), row.press == Press::DeliveryDate ? 200 : -1);
        ASSERT_EQ(List()->SelectedOrder(), List()->RowOrder(RowOf(shownNumber)));
        Happen(id, row.elsewhere, user);
        const QString dateHeld = Stored(id, "StrRequestedDeliver");
        Service().ClearLog();
        dialogs.shown.clear();
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release,
                                    [](FormCalendar& c) { QTest::keyClick(c.Calendar1(), Qt::Key_Right); });

        switch (row.press) {
        case Press::Loeschen:
            ASSERT_TRUE(Panel()->pbDelete()->isEnabled()) << "the stale row offers Löschen";
            Click(Panel()->pbDelete());
            break;
        case Press::Ausblenden:
            ASSERT_TRUE(Panel()->pbProductionFinish()->isEnabled()) << "the stale row offers Ausblenden";
            Click(Panel()->pbProductionFinish());
            break;
        case Press::DeliveryDate:
            DoubleClickRow(RowOf(shownNumber), 200);
            break;
        }
        QCoreApplication::processEvents();

        ASSERT_FALSE(Service().Log().isEmpty());
        EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "the job is read first";
        EXPECT_EQ(UpdateNames(), QStringList()) << "nothing goes to a job moved on elsewhere";
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
        EXPECT_EQ(calendar.shown, 0) << "no delivery window for a job that takes no new date";
        EXPECT_EQ(Stored(id, "StrRequestedDeliver"), dateHeld);
        if (row.elsewhere == Elsewhere::Release) {
            EXPECT_FALSE(Order::IsSetReference(Stored(id, "StornoByID")))
                << "a job in production is not cancelled";
            EXPECT_TRUE(Stored(id, "StrStorno").isEmpty());
        }
        const QString told = QString::fromUtf8(row.told);
        EXPECT_EQ(Told(), told.contains(QLatin1String("%1")) ? told.arg(shownNumber, shownName) : told);
        const int now = RowOf(shownNumber);
        if (row.status) {
            EXPECT_GE(now, 0) << "the row stays";
        }
        if (row.status && now >= 0) {
            EXPECT_EQ(List()->RowOrder(now)->Status(), QLatin1String(row.status))
                << "the row follows the state read";
            EXPECT_EQ(List()->CellText(now, 4),
                      CustomDateTime(kElsewhereDate).AddGMTOffset().DateTimeDisplayString())
                << "the row shows the delivery date of the release elsewhere";
            ClickRow(now);
            EXPECT_EQ(Panel()->stJobDetailValue(1)->text(), QStringLiteral("in Bearbeitung"))
                << "the details show the state read";
            EXPECT_FALSE(Panel()->pbDelete()->isEnabled()) << "the row no longer offers Löschen";
        } else if (!row.status) {
            EXPECT_EQ(now, -1) << "a cancelled or finished job leaves the list";
        }
        Click(Panel()->pbRefresh()); // the next read sends nothing either
        EXPECT_EQ(UpdateNames(), QStringList());
    }
}

} // namespace

namespace {

// The in-house seller's delivery window on a job in production, left open while another workstation
// changes the job: the job is read again once the window is answered, right before the date goes, and
// that read decides. A date set elsewhere meanwhile is never overwritten; a change of another field
// does not stop the date.
TEST_F(StaleRow, TheDeliveryWindowOpenWhileAnotherChangeLandsDecidesByTheReadAfterIt)
{
    const struct {
        const char* what;
        Elsewhere elsewhere;
        bool rename;      // the other change renames the job instead
        bool sent;        // the date goes
        const char* told; // the words, whole
        bool listed;      // the row stays in the list
    } rows[] = {
        {"a cancel", Elsewhere::Cancel, false, false,
         "The job was read again: it has been deleted meanwhile, so this is no longer possible. Nothing was "
         "sent.",
         false},
        {"a new date", Elsewhere::NewDate, false, false,
         "The job was read again: meanwhile it was changed elsewhere (Delivery). Nothing was sent; the page "
         "shows what the service holds now.",
         true},
        {"a new name", Elsewhere::Nothing, true, true, "", true},
        {"nothing", Elsewhere::Nothing, false, true, "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LogInAndResume("harbor");
        const QString id = AddOrder(QStringLiteral("4711"), ++number);
        Click(Panel()->pbRefresh());
        const QString shownNumber = QString::number(number);
        ASSERT_GE(RowOf(shownNumber), 0);
        const QString user = Stored(id, "CreatedByID");
        ClickRow(RowOf(shownNumber), 200);
        Service().ClearLog();
        dialogs.shown.clear();
        // The other change lands while the window stands open, after the read of the double-click.
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release, [&](FormCalendar& c) {
            Happen(id, row.elsewhere, user);
            if (row.rename)
                WithData([&](FakeData& d) { d.Order(id)->Set("Name", "Von woanders benannt"); });
            QTest::keyClick(c.Calendar1(), Qt::Key_Right);
            QTest::keyClick(c.Calendar1(), Qt::Key_Right);
        });
        const QString dateBefore = Stored(id, "StrRequestedDeliver");

        DoubleClickRow(RowOf(shownNumber), 200);
        QCoreApplication::processEvents();

        EXPECT_EQ(calendar.shown, 1) << "the job took a new date when the window opened";
        const QList<FakeLogEntry> log = Service().Log();
        QStringList calls;
        for (const auto& entry : log)
            calls << entry.action;
        const qsizetype firstUpdate = calls.indexOf(QStringLiteral("UpdateOrder"));
        const qsizetype lastRead = calls.lastIndexOf(QStringLiteral("GetOrderByID"), firstUpdate);
        EXPECT_GE(calls.count(QStringLiteral("GetOrderByID")), 2) << calls.join(", ").toStdString();
        if (row.sent) {
            ASSERT_GT(firstUpdate, 0) << calls.join(", ").toStdString();
            EXPECT_EQ(lastRead, firstUpdate - 1) << "the job is read right before the date goes";
            EXPECT_EQ(UpdateNames(), QStringList{QStringLiteral("RequestedDeliver")});
            EXPECT_NE(Stored(id, "StrRequestedDeliver"), dateBefore);
            if (row.rename) {
                EXPECT_EQ(Stored(id, "Name"), QStringLiteral("Von woanders benannt")) << "the other name stays";
            }
        } else {
            EXPECT_EQ(UpdateNames(), QStringList()) << "nothing goes over the change made meanwhile";
            EXPECT_EQ(Stored(id, "StrRequestedDeliver"),
                      row.elsewhere == Elsewhere::NewDate ? QString(kElsewhereDate) : dateBefore)
                << "the other change's date stays";
        }
        EXPECT_EQ(Told(), QString::fromUtf8(row.told));
        const int now = RowOf(shownNumber);
        if (!row.listed) {
            EXPECT_EQ(now, -1) << "a cancelled job leaves the list";
        } else if (!row.sent && now >= 0) {
            // The in-house seller's list has the production unit's column before the dates.
            const int deliveryColumn = List()->model()->columnCount() == 7 ? 5 : 4;
            EXPECT_EQ(List()->CellText(now, deliveryColumn),
                      CustomDateTime(kElsewhereDate).AddGMTOffset().DateTimeDisplayString())
                << "the row shows the date set elsewhere";
        } else {
            EXPECT_GE(now, 0);
        }
    }
}

} // namespace
