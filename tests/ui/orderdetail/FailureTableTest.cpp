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
#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"
#include "services/WebServices.h"
#include "support/EndAtTheGate.h"
#include "support/FakeMessageDialog.h"
#include "support/FormCalendarAnswer.h"
#include "support/HeldCalls.h"
#include "support/LoopbackPort.h"
#include "support/QStringPrinter.h"
#include "support/WithFileService.h"
#include "ui/joblist/JobListPanel.h"
#include "ui/orderdetail/CallFailureWays.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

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

    // A new copy of a sample order (the new order 4701), opened from the list; with: values the
    // copy holds in place of the sample's.
    OrderPtr OpenCopy(const char* from = "4701", const QList<std::pair<const char*, const char*>>& with = {})
    {
        const QString id = AddOrder(QLatin1String(from), ++number);
        WithData([&](FakeData& d) {
            for (const auto& [field, value] : with)
                d.Order(id)->Set(QLatin1String(field), QLatin1String(value));
        });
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
    // The order's reads before the change's first UpdateOrder (the read right before a change) and
    // after it (the read again after a cut).
    std::pair<int, int> ReadsAroundTheChange()
    {
        int before = 0;
        int after = 0;
        bool sent = false;
        for (const FakeLogEntry& e : Service().Log()) {
            if (e.action == QLatin1String("UpdateOrder"))
                sent = true;
            else if (e.action == QLatin1String("GetOrderByID"))
                ++(sent ? after : before);
        }
        return {before, after};
    }

    // A field of the order page's edit by the name it is sent under, and what the page shows of it:
    // its text, or "t" or "f" for a box.
    QWidget* FieldOnPage(const QString& name)
    {
        const QHash<QString, QWidget*> fields{{"Name", Detail()->efName()},
                                              {"Info", Detail()->efInfo()},
                                              {"Quantity", Detail()->efCount()},
                                              {"Clipping", Detail()->cbClipping()},
                                              {"Masking", Detail()->cbMasking()}};
        return fields.value(name);
    }
    QString OnPage(const QString& name)
    {
        QWidget* field = FieldOnPage(name);
        if (auto* box = qobject_cast<QCheckBox*>(field))
            return QLatin1String(box->isChecked() ? "t" : "f");
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        if (auto* text = qobject_cast<QTextEdit*>(field))
            return text->toPlainText();
        ADD_FAILURE() << "no field " << name.toStdString();
        return {};
    }
    // The user changes the field: a new text typed over the old one, or a click on the box. What
    // the page then shows of it.
    QString ChangeOnPage(const QString& name)
    {
        QWidget* field = FieldOnPage(name);
        if (auto* box = qobject_cast<QCheckBox*>(field)) {
            Click(box);
        } else {
            const QString typed = name == QLatin1String("Quantity")
                                      ? QString::number(OnPage(name).toInt() + 5)
                                  : name == QLatin1String("Info") ? QStringLiteral("Bitte eilig")
                                                                  : QStringLiteral("Renamed");
            auto* text = qobject_cast<QTextEdit*>(field);
            QTest::mouseClick(text ? text->viewport() : field, Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, typed);
        }
        return OnPage(name);
    }
    // What the service stores of the field, as the page shows it.
    QString StoredAsShown(const OrderPtr& order, const QString& name)
    {
        const bool flag = qobject_cast<QCheckBox*>(FieldOnPage(name)) != nullptr;
        QString value;
        WithData([&](FakeData& d) {
            value = d.Order(order->OrderID()->Text())->Get(flag ? QStringLiteral("Str") + name : name);
        });
        return flag ? value.toLower() : value;
    }
    // Whether the box is drawn ticked: its picture as it is shown, against its pictures ticked and
    // not ticked with all else as it is.
    static bool DrawnTicked(QCheckBox* box)
    {
        EXPECT_TRUE(box->isVisible());
        const QImage shown = box->grab().toImage();
        const bool checked = box->isChecked();
        const QSignalBlocker quiet(box);
        box->setChecked(true);
        const QImage ticked = box->grab().toImage();
        box->setChecked(false);
        const QImage unticked = box->grab().toImage();
        box->setChecked(checked);
        EXPECT_NE(ticked, unticked);
        EXPECT_TRUE(shown == ticked || shown == unticked);
        return shown == ticked;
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

    // Where a finish or delete is pressed: the order page's finish, the job list's finish and
    // delete. Each stamps its time, then its user.
    struct StageSite {
        const char* what;
        const char* from;   // the sample order copied
        const char* status; // the status once done
        const char* timeField;
        const char* userField;
        const char* userName; // the property name its user is sent under
        const char* caption;  // the button's caption
        bool onPage;
        const char* timeName; // the property name its time is sent under
    };
    static constexpr StageSite kStageSites[] = {
        {"the page's finish", "4703", "FINISH", "StrProductionFinish", "ProductionFinishByID",
         "ProductionFinishBy", "Ausblenden", true, "ProductionFinish"},
        {"the list's finish", "4703", "FINISH", "StrProductionFinish", "ProductionFinishByID",
         "ProductionFinishBy", "Ausblenden", false, "ProductionFinish"},
        {"the list's delete", "4701", "STORNO", "StrStorno", "StornoByID", "StornoBy", "Löschen", false,
         "Storno"},
    };
    // A new copy of the site's order, opened on its page or selected in the list by a click.
    OrderPtr PrepareStage(const StageSite& site)
    {
        if (site.onPage) {
            const OrderPtr order = OpenCopy(site.from);
            EXPECT_TRUE(Detail()->bbProductionFinish()->isVisible());
            return order;
        }
        AddOrder(QLatin1String(site.from), ++number);
        Click(Panel()->pbRefresh());
        const int row = RowOf(QString::number(number));
        EXPECT_GE(row, 0);
        if (row < 0)
            return nullptr;
        const QModelIndex cell = List()->model()->index(row, 1);
        List()->scrollTo(cell);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(cell).center());
        EXPECT_EQ(List()->SelectedOrder(), List()->RowOrder(row));
        Service().ClearLog();
        return List()->RowOrder(row);
    }
    void PressStage(const StageSite& site)
    {
        QPushButton* button = site.onPage ? Detail()->bbProductionFinish()
                              : QLatin1String(site.userName) == QLatin1String("StornoBy")
                                  ? Panel()->pbDelete()
                                  : Panel()->pbProductionFinish();
        EXPECT_TRUE(button->isEnabled());
        Click(button);
    }

    // Every change of the order page that reads the order again after a cut: its save, its
    // release and each stage action.
    enum class Site { Save, Stage, Release };
    struct ChangeSite {
        std::string what;
        Site site;
        const StageSite* stage;
    };
    static QList<ChangeSite> ChangeSites()
    {
        QList<ChangeSite> sites{{"a save", Site::Save, nullptr}, {"a release", Site::Release, nullptr}};
        for (const StageSite& stage : kStageSites)
            sites.append({stage.what, Site::Stage, &stage});
        return sites;
    }
    void PressChange(const ChangeSite& change)
    {
        if (change.site == Site::Stage)
            PressStage(*change.stage);
        else
            Click(change.site == Site::Save ? Detail()->pbSave() : Detail()->pbOrder());
    }

    // "Bestellen" on the page whose last step's answer is lost and whose order cannot be read
    // after it: whether it is released is not known (the calendar answers with a release).
    void LeaveReleaseUnknown(FakeMessageDialog& messages)
    {
        FakeInjection lost = FakeInjection::AnswerLost();
        lost.action = QStringLiteral("UpdateOrder");
        lost.paramName = QStringLiteral("propertyName");
        lost.paramValue = QStringLiteral("ProductionReleaseBy");
        Service().Inject(lost);
        // The reads at the press and right before the release go through; the read after its cut fails.
        AnswerWith(Answer::Gateway503, "GetOrderByID", nullptr, 2);
        Click(Detail()->pbOrder());
        Restore();
        ASSERT_TRUE(UpdateNames().endsWith(QStringLiteral("ProductionReleaseBy"))) << "cut at its last step";
        ASSERT_EQ(messages.shown.size(), 1) << "not known whether released";
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
        messages.shown.clear();
        Service().ClearLog();
    }
    // Back to the list, read again by Aktualisieren or by a search for the order's name.
    enum class ListRead { Refresh, Search };
    void ReadListAgain(ListRead read, const OrderPtr& order)
    {
        Click(Detail()->pbBack());
        if (read == ListRead::Refresh) {
            Click(Panel()->pbRefresh());
            return;
        }
        Panel()->tfSearchField()->setText(order->Name()->Text());
        QTest::keyClick(Panel()->tfSearchField(), Qt::Key_Return);
    }

    int closedPort = 0;
    QString base;
    int number = 4790;
};

const QString kStandAsHeld = QStringLiteral("Der Auftrag zeigt den Stand des Dienstes.");
// The words that follow a cut-off change whose order could not be read again.
const QString kNotReadAgain = QStringLiteral(
    "Der Auftrag ließ sich danach nicht neu vom Dienst lesen: Was von ihm angezeigt wird, ist womöglich "
    "nicht der Stand des Dienstes. Bitte prüfen Sie ihn später erneut.");
// The words after the cause where the read right before a change fails: nothing was sent.
const QString kNotReadBefore =
    QStringLiteral("Der Auftrag ließ sich direkt vor der Änderung nicht vom Dienst lesen, daher wurde nichts "
                   "gesendet. Bitte versuchen Sie es später erneut.");
// After a save of which the service took nothing, the edit keeps what was typed.
const QString kInputKept =
    QStringLiteral("Ihre Eingaben bleiben erhalten, damit Sie es erneut versuchen können.");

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
        // With no service the read right before the save fails: nothing is sent.
        const bool noService = way.answer == Answer::NoService;
        // A call cut off after it went out may have been stored: the page asks the service.
        const bool mayHaveArrived =
            way.answer == Answer::Dropped || way.answer == Answer::Nothing || way.answer == Answer::NotSoap;
        EXPECT_EQ(ReadsAroundTheChange(), std::make_pair(noService ? 0 : 1, mayHaveArrived ? 1 : 0));
        EXPECT_EQ(Requests(QStringLiteral("UpdateOrder")).size(), noService ? 0 : 1);
        // The edit keeps the input for another try: the page does not show the service's state.
        ExpectTold(messages,
                   Cause(way.answer) + '\n' +
                       (noService ? kNotReadBefore
                        : IsFault(way.answer)
                            ? QStringLiteral("Der Dienst hat die Änderung nicht angenommen.\n") + kInputKept
                            : QStringLiteral("Die Änderung wurde nicht gespeichert.\n") + kInputKept));
        EXPECT_EQ(order->Name()->Text(), name);
        EXPECT_EQ(Stored(order, "Name"), name);
        EXPECT_EQ(Detail()->efName()->text(), QStringLiteral("Renamed")) << "the input stays";
        Click(Detail()->pbCancel());
    }
}

// A save of several changed fields, one call each, cut off after the first: the service keeps
// the first; the message names the one not saved by its caption on the page, and the edit keeps
// what was typed for it.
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
        ExpectTold(
            messages,
            Cause(way.answer) + '\n' +
                (IsFault(way.answer)
                     ? QStringLiteral("Der Dienst hat die Änderung nur zum Teil angenommen; diese Werte "
                                      "wurden nicht gespeichert: Anzahl.\n")
                     : QStringLiteral("Die Änderung wurde nur zum Teil gespeichert; diese Werte wurden "
                                      "nicht gespeichert: Anzahl.\n")) +
                kInputKept);
        EXPECT_EQ(Stored(order, "Name"), QStringLiteral("Renamed"));
        EXPECT_EQ(Stored(order, "Quantity"), count);
        EXPECT_EQ(order->Name()->Text(), QStringLiteral("Renamed"));
        EXPECT_EQ(order->Quantity()->Text(), count) << "the order holds what the service holds";
        EXPECT_EQ(Detail()->OrderStatus(), 3) << "the page stays in the edit";
        EXPECT_EQ(Detail()->efName()->text(), QStringLiteral("Renamed"));
        EXPECT_EQ(Detail()->efCount()->text(), typedCount) << "the input stays";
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

// A first save whose answer was lost may have made the order: before anything is told it is
// looked for in the customer's whole job list, which answers either way (a service may answer an ID
// it holds nothing of with a fault, or with an empty reply). Made, the page shows it saved as the
// service holds it; not made, the user reads so and the next save sends it; where the list cannot
// be read, the user reads that it may have been made, the input stays, and every later save reads
// first and sends nothing until the service has answered. One job either way.
TEST_F(FailureTable, AFirstSaveWhoseAnswerWasLostIsAskedForBeforeItIsSentAgain)
{
    LogInAs(QStringLiteral("bergmann"));
    const QString unavailable = Cause(Answer::Gateway503) + '\n';
    const QString mayBeMade = QStringLiteral(
        "Der Auftrag wurde gesendet und ist daher vielleicht doch angelegt worden, aber der Dienst konnte "
        "nicht nach ihm gefragt werden.\nEin neuer Versuch fragt den Dienst zuerst nach dem Auftrag und "
        "sendet ihn nur, wenn der Dienst ihn nicht hat.");
    const QString notMade =
        QStringLiteral("Der Auftrag wurde nicht angelegt. Bitte versuchen Sie es erneut oder "
                       "brechen Sie ab.");
    const struct {
        const char* what;
        FakeInjection create;
        bool made;       // the service made the order before the answer was lost
        bool readable;   // the job list can be read at once
        bool faultForID; // an ID the service holds no order of is answered with a fault (else empty)
    } cases[] = {
        {"made, the list read at once", FakeInjection::AnswerLost(), true, true, true},
        {"made, nothing readable for a while, a fault for an unknown ID", FakeInjection::AnswerLost(true),
         true, false, true},
        {"made, nothing readable for a while, an empty reply for an unknown ID", FakeInjection::AnswerLost(),
         true, false, false},
        {"not made, the list read at once, a fault for an unknown ID", FakeInjection::Drop(), false, true,
         true},
        {"not made, the list read at once, an empty reply for an unknown ID", FakeInjection::Drop(), false,
         true, false},
        {"not made, nothing readable for a while, a fault for an unknown ID", FakeInjection::Drop(), false,
         false, true},
        {"not made, nothing readable for a while, an empty reply for an unknown ID", FakeInjection::Drop(),
         false, false, false},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WithData([&c](FakeData& d) { d.unknownOrderFault = c.faultForID; });
        const QString name = QStringLiteral("Winter shoes %1").arg(++row);
        const auto jobs = [&] {
            int count = 0;
            WithData([&](FakeData& d) {
                for (const FakeRecord& o : d.orders)
                    count += o.Get("Name") == name ? 1 : 0;
            });
            return count;
        };
        FakeMessageDialog messages;
        const OrderPtr order = Order::Create();
        ASSERT_NE(order, nullptr);
        Window()->JobListPanel1_ShowOrderDetail(order);
        Detail()->efName()->setText(name);
        Service().ClearLog();
        FakeInjection create = c.create;
        create.action = QStringLiteral("CreateOrder");
        create.times = 1;
        Service().Inject(create);
        if (!c.readable) {
            AnswerWith(Answer::Gateway503, "GetOrdersByCustomerID");
            AnswerWith(Answer::Gateway503, "GetOrderByID");
        }
        Click(Detail()->pbSave());
        EXPECT_EQ(Requests(QStringLiteral("CreateOrder")).size(), 1);
        EXPECT_EQ(Requests(QStringLiteral("GetOrdersByCustomerID")).size(), 1) << "the whole list was read";
        EXPECT_EQ(jobs(), c.made ? 1 : 0);
        if (!c.readable) {
            ExpectTold(messages, Cause(Answer::Dropped) + '\n' + unavailable + mayBeMade);
            EXPECT_FALSE(order->IsPersistend());
            EXPECT_EQ(Detail()->OrderStatus(), 1);
            EXPECT_EQ(Detail()->efName()->text(), name) << "the input stays";
            EXPECT_TRUE(Detail()->pbSave()->isEnabled());

            // Still not readable: nothing is sent.
            messages.shown.clear();
            Service().ClearLog();
            Click(Detail()->pbSave());
            EXPECT_TRUE(Requests(QStringLiteral("CreateOrder")).isEmpty())
                << "sent again while it may have been made";
            EXPECT_EQ(Requests(QStringLiteral("GetOrdersByCustomerID")).size(), 1) << "read again first";
            ExpectTold(messages, unavailable + mayBeMade);
            EXPECT_EQ(Detail()->OrderStatus(), 1);
            EXPECT_EQ(Detail()->efName()->text(), name) << "the input stays";
            EXPECT_EQ(jobs(), c.made ? 1 : 0);
            Restore();
        } else if (!c.made) {
            // The whole list lacks it: not made, whatever an ID lookup would answer.
            ExpectTold(messages, Cause(Answer::Dropped) + '\n' + notMade);
            EXPECT_TRUE(Requests(QStringLiteral("GetOrderByID")).isEmpty());
            EXPECT_EQ(Detail()->OrderStatus(), 1);
            EXPECT_EQ(Detail()->efName()->text(), name) << "the input stays";
        }
        if (!c.readable || !c.made) {
            // The service answers: the next save sends only what it does not hold.
            messages.shown.clear();
            Service().ClearLog();
            Click(Detail()->pbSave());
        }
        Restore();
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        EXPECT_EQ(jobs(), 1) << "one job";
        EXPECT_TRUE(order->IsPersistend());
        const QString number = order->Number()->Text();
        EXPECT_GT(number.toLongLong(), 0);
        EXPECT_EQ(Stored(order, "Number"), number);
        EXPECT_EQ(Detail()->OrderStatus(), 4) << "saved";
        EXPECT_EQ(Numbers().count(number), 1) << "listed once";
        Click(Detail()->pbBack());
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

// The service's time is the first call of a first save and of a release (after the read of the job
// right before it): it fails, and nothing is saved or sent. Told by its cause, never as a clock of
// the service that is wrong. With no service, a release's read of its job fails first.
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
            ExpectTold(messages,
                       Cause(way.answer) + '\n' +
                           (release && way.answer == Answer::NoService ? kNotReadBefore
                            : IsFault(way.answer)
                                ? QStringLiteral("Der Dienst hat seine Uhrzeit nicht geliefert.\n") + nothing
                                : nothing));
            if (release && way.answer != Answer::NoService) {
                EXPECT_EQ(Requests(QStringLiteral("GetOrderByID")).size(), 1)
                    << "the job read before its time";
            }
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

namespace {

// The service stores a change and the connection breaks before its answer: the page reads the
// order again, and a field the service holds as sent counts as saved: the save goes on with the
// rest, each field sent once, and ends as a whole save with nothing told. Where a field after it
// is then not taken, the words name what was not saved, by its caption on the page, and the edit
// keeps the user's input, which the next "Speichern" sends and nothing else.
TEST_F(FailureTable, ASaveWhoseAnswerIsLostAfterTheServiceStoredIt)
{
    LogInAs(QStringLiteral("bergmann"));
    const struct Cut {
        const char* what;
        QStringList changed; // the fields changed on the page, in the order they are sent
        const char* lostAt;  // the field whose answer is lost
        const char* failsAt; // a later field whose own call fails, each way; none: it goes through
        const char* unsaved; // then the words name these
    } cuts[] = {
        {"cut off at its last field", {"Name", "Quantity"}, "Quantity", nullptr, nullptr},
        {"cut off before its last field", {"Name", "Quantity", "Clipping"}, "Quantity", nullptr, nullptr},
        {"cut off at its first field", {"Name", "Quantity"}, "Name", nullptr, nullptr},
        {"the info cut off, the masking ticked", {"Info", "Masking"}, "Info", nullptr, nullptr},
        {"the info cut off, the masking ticked and not taken",
         {"Info", "Masking"},
         "Info",
         "Masking",
         "Maskieren"},
        {"the name cut off, the count and the clipping not taken",
         {"Name", "Quantity", "Clipping"},
         "Name",
         "Quantity",
         "Anzahl, Freistellen"},
    };
    for (const Cut& cut : cuts) {
        QList<std::optional<Answer>> ends{std::nullopt};
        if (cut.failsAt) {
            ends.clear();
            for (const CallFailureWay& way : kCallFailureWays)
                if (way.answer != Answer::NoService) // the calls before it must go through
                    ends.append(way.answer);
        }
        for (const std::optional<Answer>& fails : ends) {
            for (const bool closed : {false, true}) {
                SCOPED_TRACE(std::string(cut.what) + (closed ? ", closed with no answer" : ", dropped") +
                             (fails ? std::string(", then ") + kCallFailureWays[int(*fails)].what : ""));
                // A sample job that is not masked yet.
                const OrderPtr order = OpenCopy("4701", {{"StrMasking", "f"}});
                ASSERT_NE(order, nullptr);
                FakeMessageDialog messages;
                Click(Detail()->pbChange());
                QHash<QString, QString> before;
                QHash<QString, QString> typed;
                for (const QString& name : cut.changed) {
                    before[name] = StoredAsShown(order, name);
                    typed[name] = ChangeOnPage(name);
                    ASSERT_NE(typed[name], before[name]) << name.toStdString();
                }
                FakeInjection lost = FakeInjection::AnswerLost(closed);
                lost.action = QStringLiteral("UpdateOrder");
                lost.paramName = QStringLiteral("propertyName");
                lost.paramValue = QLatin1String(cut.lostAt);
                Service().Inject(lost);
                if (fails)
                    AnswerWith(*fails, "UpdateOrder", cut.failsAt);
                Click(Detail()->pbSave());
                Restore();
                const qsizetype failing =
                    fails ? cut.changed.indexOf(QLatin1String(cut.failsAt)) : cut.changed.size();
                EXPECT_EQ(UpdateNames(), cut.changed.mid(0, failing + 1))
                    << "every field up to the one not taken sent once, in its order";
                // Whatever the save's end, the input is on the page, the box drawn as clicked.
                for (const QString& name : cut.changed) {
                    SCOPED_TRACE(name.toStdString());
                    EXPECT_EQ(OnPage(name), typed[name]);
                    if (auto* box = qobject_cast<QCheckBox*>(FieldOnPage(name))) {
                        EXPECT_EQ(DrawnTicked(box), typed[name] == QLatin1String("t"));
                    }
                    EXPECT_EQ(StoredAsShown(order, name),
                              cut.changed.indexOf(name) < failing ? typed[name] : before[name]);
                }
                if (!fails) {
                    EXPECT_EQ(ReadsAroundTheChange(), std::make_pair(1, 1))
                        << "the page read the order before the save and again after the cut";
                    EXPECT_TRUE(messages.shown.isEmpty()) << "the service holds the whole change";
                    EXPECT_EQ(Detail()->OrderStatus(), 4) << "saved: the page has left the edit";
                    continue;
                }
                ExpectTold(messages, Cause(*fails) + '\n' +
                                         (IsFault(*fails)
                                              ? QStringLiteral("Der Dienst hat die Änderung nur zum Teil "
                                                               "angenommen; diese Werte wurden nicht "
                                                               "gespeichert: ")
                                              : QStringLiteral("Die Änderung wurde nur zum Teil gespeichert; "
                                                               "diese Werte wurden nicht gespeichert: ")) +
                                         QString::fromUtf8(cut.unsaved) + QStringLiteral(".\n") + kInputKept);
                EXPECT_EQ(Detail()->OrderStatus(), 3) << "the page stays in the edit";
                EXPECT_TRUE(Detail()->pbSave()->isEnabled());
                // The next press sends what is not saved yet, and only that.
                Service().ClearLog();
                messages.shown.clear();
                Click(Detail()->pbSave());
                EXPECT_EQ(UpdateNames(), cut.changed.mid(failing));
                EXPECT_TRUE(messages.shown.isEmpty());
                EXPECT_EQ(Detail()->OrderStatus(), 4) << "saved";
                for (const QString& name : cut.changed)
                    EXPECT_EQ(StoredAsShown(order, name), typed[name]) << name.toStdString();
            }
        }
    }
}

// A finish or delete whose time or user the service stored before the connection broke: the action
// is done, as the service holds it, and nothing says otherwise. The time is the action's commit
// point: where the service holds it, its user is sent once.
TEST_F(FailureTable, AFinishOrDeleteWhoseAnswerIsLostAfterTheServiceStoredIt)
{
    LogInAs(QStringLiteral("bergmann"));
    for (const StageSite& site : kStageSites) {
        for (const bool atTime : {false, true}) {
            for (const bool closed : {false, true}) {
                SCOPED_TRACE(std::string(site.what) + (atTime ? ", lost at its time" : ", lost at its user") +
                             (closed ? ", closed with no answer" : ", dropped"));
                const OrderPtr order = PrepareStage(site);
                ASSERT_NE(order, nullptr);
                const QString shownNumber = order->Number()->Text();
                const QString status = order->Status();
                FakeMessageDialog messages;
                FakeInjection lost = FakeInjection::AnswerLost(closed);
                lost.action = QStringLiteral("UpdateOrder");
                lost.paramName = QStringLiteral("propertyName");
                lost.paramValue = QLatin1String(atTime ? site.timeName : site.userName);
                Service().Inject(lost);
                PressStage(site);
                Restore();
                // The time is the action's commit point: held, its user follows once.
                if (atTime) {
                    EXPECT_EQ(UpdateNames(),
                              QStringList({QLatin1String(site.timeName), QLatin1String(site.userName)}));
                }
                ASSERT_EQ(UpdateNames().size(), 2);
                EXPECT_EQ(ReadsAroundTheChange(), std::make_pair(1, 1))
                    << "the order was read before the action and again after the cut";
                EXPECT_TRUE(Order::IsSetReference(Stored(order, site.userField)));
                EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
                EXPECT_EQ(order->Status(), QLatin1String(site.status));
                EXPECT_EQ(order->FindProperty(QLatin1String(site.userField))->Text(),
                          Stored(order, site.userField));
                EXPECT_EQ(RowOf(shownNumber), -1) << "gone from the list, as a done action takes it";
                EXPECT_FALSE(OnDetailPage());
            }
        }
    }
}

// A finish or delete whose answer was lost and whose order could not be read after it leaves open
// whether the service holds it: the next press asks the service first and, while it still cannot
// be read, sends nothing (no second time stamp). Once the service answers, an action it holds is
// done without sending it again; one it holds only the time of is sent anew, as after any
// partial save.
TEST_F(FailureTable, AFinishOrDeleteWhoseEndIsNotKnownIsReadBeforeItIsSentAgain)
{
    LogInAs(QStringLiteral("bergmann"));
    const QString stillUnknown = QStringLiteral(
        "Der Auftrag ließ sich nicht vom Dienst lesen, daher ist weiterhin nicht bekannt, ob seine letzte "
        "Änderung gespeichert wurde. Es wurde nichts gesendet. Bitte versuchen Sie es später erneut.");
    for (const StageSite& site : kStageSites) {
        for (const bool atTime : {true, false}) {
            SCOPED_TRACE(std::string(site.what) + (atTime ? ", lost at its time" : ", lost at its user"));
            const OrderPtr order = PrepareStage(site);
            ASSERT_NE(order, nullptr);
            const QString shownNumber = order->Number()->Text();
            FakeMessageDialog messages;
            FakeInjection lost = FakeInjection::AnswerLost();
            lost.action = QStringLiteral("UpdateOrder");
            lost.paramName = QStringLiteral("propertyName");
            lost.paramValue = QLatin1String(atTime ? site.timeName : site.userName);
            Service().Inject(lost);
            FakeInjection read = FakeInjection::HttpError(503);
            read.action = QStringLiteral("GetOrderByID");
            // The read right before the change goes through; the read after its cut fails.
            FakeInjection readAfterTheCut = read;
            readAfterTheCut.skip = 1;
            Service().Inject(readAfterTheCut);
            PressStage(site);
            ASSERT_EQ(messages.shown.size(), 1);
            const QString storedTime = Stored(order, site.timeField);
            ASSERT_FALSE(storedTime.isEmpty()) << "the service stored the time";

            // Pressed again while the order still cannot be read: nothing is sent.
            Service().ClearInjections();
            Service().Inject(read);
            Service().ClearLog();
            messages.shown.clear();
            PressStage(site);
            ExpectTold(messages, Cause(Answer::Gateway503) + '\n' + stillUnknown);
            EXPECT_EQ(Requests(QStringLiteral("GetOrderByID")).size(), 1) << "the order was asked for first";
            EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty()) << "nothing is stamped again";
            EXPECT_EQ(Stored(order, site.timeField), storedTime);
            EXPECT_GE(RowOf(shownNumber), 0) << "still listed";

            // Pressed once the service answers.
            Restore();
            Service().ClearLog();
            messages.shown.clear();
            PressStage(site);
            ASSERT_FALSE(Service().Log().isEmpty());
            EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "read first";
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            if (atTime)
                EXPECT_EQ(UpdateNames(), QStringList({QLatin1String(site.userName)}))
                    << "the time the service holds is kept: only the user it owed is sent";
            else
                EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty())
                    << "held whole: not sent again";
            EXPECT_TRUE(Order::IsSetReference(Stored(order, site.userField)));
            EXPECT_EQ(order->Status(), QLatin1String(site.status));
            EXPECT_EQ(RowOf(shownNumber), -1) << "gone from the list, as a done action takes it";
            EXPECT_FALSE(OnDetailPage());
        }
    }
}

// A field of the order page's edit whose answer was lost and whose order could not be read after
// it: whether the service holds it is not known, and the page keeps the input, also where a field
// before it went through. The next "Speichern" reads the job first: while that fails it says so
// and sends nothing; once the service answers, a field it holds as sent is not sent again, the rest
// of the edit goes out once, and no value the page showed before the edit is sent over it.
TEST_F(FailureTable, AnEditWhoseEndIsNotKnownIsReadBeforeItIsSentAgain)
{
    LogInAs(QStringLiteral("bergmann"));
    const QString stillUnknown = QStringLiteral(
        "Der Auftrag ließ sich nicht vom Dienst lesen, daher ist weiterhin nicht bekannt, ob seine letzte "
        "Änderung gespeichert wurde. Es wurde nichts gesendet. Bitte versuchen Sie es später erneut.");
    const struct {
        const char* what;
        QStringList changed; // the fields changed on the page, in the order they are sent
        const char* lostAt;  // the field whose answer is lost; those before it go through
        const char* kept;    // the captions of those, as the words name them
    } cuts[] = {
        {"the name cut, the info not sent yet", {"Name", "Info"}, "Name", nullptr},
        {"the masking ticked and cut", {"Masking"}, "Masking", nullptr},
        {"the name saved, the info cut", {"Name", "Info"}, "Info", "Job"},
        {"the name saved, the info cut, the masking not sent yet",
         {"Name", "Info", "Masking"},
         "Info",
         "Job"},
    };
    const struct {
        const char* what;
        FakeInjection injection;
        bool stored; // the service holds the field cut
    } ends[] = {
        {"stored, dropped", FakeInjection::AnswerLost(), true},
        {"stored, closed with no answer", FakeInjection::AnswerLost(true), true},
        {"dropped before it was stored", FakeInjection::Drop(), false},
    };
    for (const auto& cut : cuts) {
        for (const auto& end : ends) {
            SCOPED_TRACE(std::string(cut.what) + ", " + end.what);
            // A sample job that is not masked yet.
            const OrderPtr order = OpenCopy("4701", {{"StrMasking", "f"}});
            ASSERT_NE(order, nullptr);
            const QStringList& changed = cut.changed;
            const QString lostAt = QLatin1String(cut.lostAt);
            const qsizetype cutAt = changed.indexOf(lostAt);
            FakeMessageDialog messages;
            Click(Detail()->pbChange());
            QHash<QString, QString> before;
            QHash<QString, QString> typed;
            for (const QString& name : changed) {
                before[name] = StoredAsShown(order, name);
                typed[name] = ChangeOnPage(name);
                ASSERT_NE(typed[name], before[name]) << name.toStdString();
            }
            FakeInjection lost = end.injection;
            lost.action = QStringLiteral("UpdateOrder");
            lost.paramName = QStringLiteral("propertyName");
            lost.paramValue = lostAt;
            Service().Inject(lost);
            FakeInjection read = FakeInjection::HttpError(503);
            read.action = QStringLiteral("GetOrderByID");
            // The read right before the change goes through; the read after its cut fails.
            FakeInjection readAfterTheCut = read;
            readAfterTheCut.skip = 1;
            Service().Inject(readAfterTheCut);
            Click(Detail()->pbSave());
            ASSERT_EQ(UpdateNames(), changed.mid(0, cutAt + 1)) << "nothing sent after the cut";
            const QString lostAnswer = Cause(Answer::Dropped) + '\n';
            ExpectTold(messages,
                       lostAnswer +
                           (cut.kept ? QStringLiteral("Die Änderung wurde nur zum Teil gespeichert: "
                                                      "Der Dienst behält diese Werte daraus: ") +
                                           QString::fromUtf8(cut.kept) + QStringLiteral(".\n")
                                     : QString()) +
                           Cause(Answer::Gateway503) + '\n' + kNotReadAgain);
            for (const QString& name : changed) {
                SCOPED_TRACE(name.toStdString());
                EXPECT_EQ(OnPage(name), typed[name]) << "the input stays";
                EXPECT_EQ(StoredAsShown(order, name),
                          changed.indexOf(name) < cutAt || (name == lostAt && end.stored) ? typed[name]
                                                                                          : before[name]);
            }
            ASSERT_TRUE(Detail()->pbSave()->isVisible() && Detail()->pbSave()->isEnabled())
                << "the edit stays";

            // Pressed again while the order still cannot be read: nothing is sent.
            Service().ClearInjections();
            Service().Inject(read);
            Service().ClearLog();
            messages.shown.clear();
            Click(Detail()->pbSave());
            ExpectTold(messages, Cause(Answer::Gateway503) + '\n' + stillUnknown);
            ASSERT_FALSE(Service().Log().isEmpty());
            EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "read first";
            EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty()) << "nothing is sent again";
            for (const QString& name : changed)
                EXPECT_EQ(OnPage(name), typed[name]) << "the input stays";

            // Pressed once the service answers: what it lacks of the input goes out, as typed.
            Restore();
            Service().ClearLog();
            messages.shown.clear();
            Click(Detail()->pbSave());
            ASSERT_FALSE(Service().Log().isEmpty());
            EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "read first";
            EXPECT_EQ(UpdateNames(), changed.mid(end.stored ? cutAt + 1 : cutAt))
                << "what the service holds is not sent again";
            const QRegularExpression valueSent(QStringLiteral("<(?:\\w+:)?propertyValue[^>]*>([^<]*)<"));
            const QStringList names = UpdateNames();
            const QList<FakeLogEntry> updates = Requests(QStringLiteral("UpdateOrder"));
            for (qsizetype i = 0; i < updates.size() && i < names.size(); ++i)
                EXPECT_EQ(valueSent.match(QString::fromUtf8(updates[i].body)).captured(1).toLower(),
                          typed[names[i]].toLower())
                    << names[i].toStdString() << ": only the input is sent";
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            EXPECT_EQ(Detail()->OrderStatus(), 4) << "saved";
            for (const QString& name : changed)
                EXPECT_EQ(StoredAsShown(order, name), typed[name]) << name.toStdString();
            Click(Detail()->pbBack());
        }
    }
}

// A release step that the service stored before the connection broke counts as taken: the page
// reads the order again, finds the step there and goes on. Cut at a middle step or at its last
// (the releasing user), it is a release: nothing is told, the seller is mailed once, the order is
// in production and opened again it offers no "Bestellen"; nothing is sent back or sent twice.
TEST_F(FailureTable, AReleaseStepWhoseAnswerIsLostAfterTheServiceStoredIt)
{
    LogInAs(QStringLiteral("bergmann"));
    const QStringList released = {"Express", "RequestedDeliver", "ProductionRelease", "ProductionReleaseBy",
                                  "Sighted", "SightedBy"};
    for (const char* lostAt : {"RequestedDeliver", "ProductionRelease", "ProductionReleaseBy"}) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(std::string(lostAt) + (closed ? ", closed with no answer" : ", dropped"));
            const OrderPtr order = OpenCopy();
            ASSERT_NE(order, nullptr);
            const QString deliver = order->StrRequestedDeliver()->Text();
            FakeMessageDialog messages;
            // Another day than the one the order holds, so that the step changes it.
            FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release, [](FormCalendar& w) {
                QTest::keyClick(w.Calendar1(), Qt::Key_Right);
            });
            FakeInjection lost = FakeInjection::AnswerLost(closed);
            lost.action = QStringLiteral("UpdateOrder");
            lost.paramName = QStringLiteral("propertyName");
            lost.paramValue = QLatin1String(lostAt);
            Service().Inject(lost);
            Click(Detail()->pbOrder());
            Restore();
            ASSERT_EQ(calendar.shown, 1);
            EXPECT_EQ(UpdateNames(), released) << "each step once, nothing sent back";
            EXPECT_EQ(ReadsAroundTheChange(), std::make_pair(2, 1))
                << "the order was read at the press, right before the release and again after the cut";
            EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), 1) << "the seller is mailed once";
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            EXPECT_NE(Stored(order, "StrRequestedDeliver"), deliver) << "the service stored the new date";
            EXPECT_TRUE(Order::IsSetReference(Stored(order, "ProductionReleaseByID")));
            EXPECT_EQ(order->Status(), QStringLiteral("INPROCESS"));
            EXPECT_EQ(order->StrRequestedDeliver()->Text(), Stored(order, "StrRequestedDeliver"));
            EXPECT_FALSE(OnDetailPage()) << "released: the list, as after any release";

            // Opened again, the order is in production: neither "Bestellen" can be pressed, and a
            // press sends nothing.
            Window()->JobListPanel1_ShowOrderDetail(order);
            Service().ClearLog();
            for (QPushButton* button : {Detail()->pbOrder(), Detail()->bbOrder()}) {
                EXPECT_FALSE(!button->isHidden() && button->isEnabled()) << "offered again";
                if (!button->isHidden())
                    Click(button);
            }
            EXPECT_EQ(calendar.shown, 1);
            EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty());
            EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
            Click(Detail()->pbBack());
        }
    }
}

// A release whose last step's answer was lost and whose order cannot be read after it: whether
// it is released is not known. Nothing is sent back or sent after it, and the mail waits. The next
// "Bestellen" first reads the order: while that fails it says so and sends nothing; once the
// service answers and holds the job released, that release went through: the seller is mailed
// once, the user reads that the earlier release arrived and what went now, and the page shows the
// job released, with nothing sent again. Cut at a middle step, the next press finds the job new and
// releases it as usual.
TEST_F(FailureTable, AReleaseWhoseEndIsNotKnownIsReadBeforeAnythingIsSentAgain)
{
    LogInAs(QStringLiteral("bergmann"));
    const QString unknown = QStringLiteral(
        "Ob der Auftrag freigegeben wurde, ist nicht bekannt: Der Dienst hat die Freigabe womöglich "
        "gespeichert, ohne dass seine Antwort ankam. Es wurde nichts zurückgenommen oder erneut gesendet.");
    const QString stillUnknown = QStringLiteral(
        "Der Auftrag ließ sich nicht vom Dienst lesen, daher ist weiterhin nicht bekannt, ob seine letzte "
        "Änderung gespeichert wurde. Es wurde nichts gesendet. Bitte versuchen Sie es später erneut.");
    for (const char* lostAt : {"ProductionReleaseBy", "ProductionRelease"}) {
        const bool last = QLatin1String(lostAt) == QLatin1String("ProductionReleaseBy");
        SCOPED_TRACE(lostAt);
        const OrderPtr order = OpenCopy();
        ASSERT_NE(order, nullptr);
        FakeMessageDialog messages;
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release,
                                    [](FormCalendar& w) { QTest::keyClick(w.Calendar1(), Qt::Key_Right); });
        FakeInjection lost = FakeInjection::AnswerLost();
        lost.action = QStringLiteral("UpdateOrder");
        lost.paramName = QStringLiteral("propertyName");
        lost.paramValue = QLatin1String(lostAt);
        Service().Inject(lost);
        FakeInjection read = FakeInjection::HttpError(503);
        read.action = QStringLiteral("GetOrderByID");
        // The reads at the press and right before the change go through; the read after its cut fails.
        FakeInjection readAfterTheCut = read;
        readAfterTheCut.skip = 2;
        Service().Inject(readAfterTheCut);
        Click(Detail()->pbOrder());
        QStringList sent = {"Express", "RequestedDeliver", "ProductionRelease"};
        if (last)
            sent << QStringLiteral("ProductionReleaseBy");
        EXPECT_EQ(UpdateNames(), sent) << "nothing sent back, nothing after the cut";
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
        ExpectTold(messages,
                   Cause(Answer::Dropped) + '\n' +
                       (last ? unknown
                             : QStringLiteral("Der Auftrag wurde nicht freigegeben, aber der Dienst "
                                              "behält diese Werte daraus: Lieferung.")) +
                       '\n' + Cause(Answer::Gateway503) + '\n' + kNotReadAgain);
        EXPECT_TRUE(OnDetailPage());

        // Pressed again while the order still cannot be read: nothing is sent.
        Service().ClearInjections();
        Service().Inject(read);
        Service().ClearLog();
        messages.shown.clear();
        Click(Detail()->pbOrder());
        ExpectTold(messages, Cause(Answer::Gateway503) + '\n' + stillUnknown);
        EXPECT_EQ(Requests(QStringLiteral("GetOrderByID")).size(), 1) << "the order was asked for first";
        EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty());
        EXPECT_TRUE(Requests(QStringLiteral("GetServerUTCTime")).isEmpty());
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
        EXPECT_EQ(calendar.shown, 1);

        // Pressed once the service answers.
        Restore();
        Service().ClearLog();
        messages.shown.clear();
        Click(Detail()->bbOrder());
        ASSERT_FALSE(Requests(QStringLiteral("GetOrderByID")).isEmpty());
        EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "read first";
        EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), 1) << "the seller is mailed once";
        EXPECT_EQ(order->Status(), QStringLiteral("INPROCESS"));
        EXPECT_TRUE(Order::IsSetReference(Stored(order, "ProductionReleaseByID")));
        if (last) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(
                messages.shown[0].text,
                QStringLiteral("Der Auftrag %1 „%2“ war bereits freigegeben: Seine frühere Freigabe ist "
                               "angekommen. Gesendet wurde nur, was seine letzte Änderung noch "
                               "schuldete: Status, die Mail an den Verkäufer.")
                    .arg(order->Number()->Text(), order->Name()->Text()));
            EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Information);
            EXPECT_EQ(UpdateNames(), QStringList({"Sighted", "SightedBy"}))
                << "the release is not sent again; the steps that follow it go out once";
            EXPECT_EQ(calendar.shown, 1);
            // The page shows the job as the service holds it: in production, nothing to order.
            EXPECT_TRUE(OnDetailPage());
            EXPECT_EQ(Detail()->OrderStatus(), 5);
            for (QPushButton* button : {Detail()->pbOrder(), Detail()->bbOrder()})
                EXPECT_FALSE(!button->isHidden() && button->isEnabled()) << "offered again";
            Click(Detail()->pbBack());
        } else {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            EXPECT_FALSE(OnDetailPage()) << "released: the list, as after any release";
            // The service does not hold the release's commit point: the delivery date that the broken
            // release left there is sent back first (the release time has no value before it that
            // the service takes), then the new release goes.
            EXPECT_EQ(UpdateNames(),
                      QStringList({"RequestedDeliver", "Express", "RequestedDeliver", "ProductionRelease",
                                   "ProductionReleaseBy", "Sighted", "SightedBy"}));
            EXPECT_EQ(calendar.shown, 2);
        }
    }
}

// A release whose last step's answer was lost and whose order could not be read after it is kept
// open by the order's ID, not by the page or the list row: whatever reads the order next settles
// it. The service holds it released, so the steps that follow a release (the sighting of a customer
// whose jobs are sighted at once) and the seller mail go out once, and the row or page follows the
// state read; a later change is not sent on the state the page showed before. A second read sends
// nothing more.
TEST_F(FailureTable, AReleaseLeftUnknownIsSettledByWhateverReadsTheOrderNext)
{
    LogInAs(QStringLiteral("bergmann"));
    const QString bergmann = Globals::Customers()->BaseCustomer()->CustomerID()->Text();
    enum class Way { Refresh, Search, CustomerSwitch, Delete, Save };
    const struct {
        const char* what;
        Way way;
        QString told; // what the user reads after the read
    } ways[] = {
        {"Aktualisieren", Way::Refresh, {}},
        {"a search", Way::Search, {}},
        {"another customer and back", Way::CustomerSwitch, {}},
        {"Löschen on the list's row", Way::Delete,
         QStringLiteral(
             "Der Auftrag wurde neu gelesen: Der Dienst hält ihn als in Bearbeitung, daher kann er "
             "nicht mehr gelöscht werden. Gesendet wurde nur, was seine letzte Änderung noch schuldete: "
             "Status, die Mail an den Verkäufer.")},
        {"Ändern and Speichern on the page", Way::Save,
         QStringLiteral(
             "Der Auftrag wurde neu gelesen: Der Dienst hält ihn als freigegeben, daher kann er nicht "
             "mehr geändert werden. Gesendet wurde nur, was seine letzte Änderung noch schuldete: "
             "Status, die Mail an den Verkäufer.")},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        const OrderPtr order = OpenCopy();
        ASSERT_NE(order, nullptr);
        const QString shownNumber = order->Number()->Text();
        FakeMessageDialog messages;
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release,
                                    [](FormCalendar& c) { QTest::keyClick(c.Calendar1(), Qt::Key_Right); });
        LeaveReleaseUnknown(messages);
        EXPECT_EQ(order->Status(), QStringLiteral("NEW")) << "shown as before";

        switch (w.way) {
        case Way::Refresh:
            ReadListAgain(ListRead::Refresh, order);
            break;
        case Way::Search:
            ReadListAgain(ListRead::Search, order);
            break;
        case Way::CustomerSwitch:
            Click(Detail()->pbBack());
            Globals::Customers()->SetBaseCustomer(Globals::Customers()->Value(kNord));
            EXPECT_EQ(RowOf(shownNumber), -1) << "another customer's list";
            EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty())
                << "a list without it settles nothing";
            Globals::Customers()->SetBaseCustomer(Globals::Customers()->Value(bergmann));
            break;
        case Way::Delete: {
            Click(Detail()->pbBack());
            const int row = RowOf(shownNumber);
            ASSERT_GE(row, 0);
            const QModelIndex cell = List()->model()->index(row, 1);
            List()->scrollTo(cell);
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(cell).center());
            ASSERT_TRUE(Panel()->pbDelete()->isEnabled());
            Click(Panel()->pbDelete());
            EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "read first";
            break;
        }
        case Way::Save:
            Click(Detail()->pbChange());
            Detail()->efInfo()->setPlainText(QStringLiteral("Bitte freistellen"));
            Click(Detail()->pbSave());
            EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "read first";
            EXPECT_NE(Detail()->OrderStatus(), 1) << "the page no longer offers the edit";
            EXPECT_TRUE(Detail()->pbChange()->isHidden() || !Detail()->pbChange()->isEnabled());
            break;
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(Requests(QStringLiteral("GetServerUTCTime")).isEmpty())
            << "the service's time is asked only for an action that goes on";
        EXPECT_EQ(UpdateNames(), QStringList({"Sighted", "SightedBy"}))
            << "what follows the release goes out once, the release and the change are not sent";
        EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), 1) << "the seller is mailed once";
        EXPECT_TRUE(Order::IsSetReference(Stored(order, "SightedByID")));
        EXPECT_TRUE(Stored(order, "StrStorno").isEmpty()) << "nothing cancelled";
        EXPECT_NE(Stored(order, "Info"), QStringLiteral("Bitte freistellen")) << "nothing changed";
        if (w.told.isEmpty())
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        else
            ExpectTold(messages, w.told);
        if (w.way != Way::Save) {
            const int row = RowOf(shownNumber);
            ASSERT_GE(row, 0) << "listed";
            EXPECT_EQ(List()->RowOrder(row)->Status(), QStringLiteral("INPROCESS"))
                << "the row follows the state";
        }

        // Read again: settled, nothing more goes out.
        if (w.way == Way::Save)
            Click(Detail()->pbBack());
        Panel()->tfSearchField()->clear();
        Service().ClearLog();
        messages.shown.clear();
        Click(Panel()->pbRefresh());
        QCoreApplication::processEvents();
        EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty());
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

// What a release left unknown still owes depends on the customer: the sighting where its jobs are
// sighted at once, the list of new files for the in-house seller, nothing but the mail otherwise.
// Settled by "Bestellen", by "Aktualisieren" or by a search, each of these goes out once, after the
// service was seen to hold the release, and the seller is mailed once. "Bestellen" tells the user
// that the release had arrived and what went now; a list read says nothing.
TEST_F(FailureTable, AReleaseLeftUnknownDoesWhatFollowsAReleaseForEveryKindOfCustomer)
{
    enum class Way { Order, Refresh, Search };
    const struct {
        const char* what;
        const char* user;
        const char* from;    // the sample order copied
        bool sightedAtOnce;  // the copy's jobs are sighted at once
        QStringList follows; // what follows the release, in order
        QString sentNow;     // the words after "Bestellen": the earlier release arrived, and what went now
    } kinds[] = {
        {"a customer whose jobs are sighted at once",
         "bergmann",
         "4701",
         true,
         {"Sighted", "SightedBy"},
         QStringLiteral("Der Auftrag %1 „Copy %1“ war bereits freigegeben: Seine frühere Freigabe ist "
                        "angekommen. Gesendet wurde nur, was seine letzte Änderung noch schuldete: Status, "
                        "die Mail an den Verkäufer.")},
        {"a customer whose jobs are not sighted at once",
         "bergmann",
         "4701",
         false,
         {},
         QStringLiteral("Der Auftrag %1 „Copy %1“ war bereits freigegeben: Seine frühere Freigabe ist "
                        "angekommen. Gesendet wurde nur, was seine letzte Änderung noch schuldete: die Mail "
                        "an den Verkäufer.")},
        {"the in-house seller's customer",
         "harbor",
         "4710",
         true,
         {"Sighted", "SightedBy", "NewFiles"},
         QStringLiteral("The job %1 \"Copy %1\" had already been released: its earlier release went "
                        "through. Only what its last change still owed was sent: Status, New files, the mail "
                        "to the seller.")},
    };
    for (const auto& kind : kinds) {
        LogInAs(QLatin1String(kind.user));
        for (const Way way : {Way::Order, Way::Refresh, Way::Search}) {
            SCOPED_TRACE(std::string(kind.what) + (way == Way::Order     ? ", Bestellen"
                                                   : way == Way::Refresh ? ", Aktualisieren"
                                                                         : ", a search"));
            AddOrder(QLatin1String(kind.from), ++number);
            WithData([&](FakeData& d) {
                d.Find(d.orders, "Number", QString::number(number))
                    ->Set("StrAutoSighted", kind.sightedAtOnce ? "t" : "f");
            });
            Click(Panel()->pbRefresh());
            const QString shownNumber = QString::number(number);
            const OrderPtr order = List()->RowOrder(RowOf(shownNumber));
            ASSERT_NE(order, nullptr);
            Window()->JobListPanel1_ShowOrderDetail(order);
            FakeMessageDialog messages;
            FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release);
            LeaveReleaseUnknown(messages);
            if (way == Way::Order)
                Click(Detail()->bbOrder());
            else
                ReadListAgain(way == Way::Refresh ? ListRead::Refresh : ListRead::Search, order);
            QCoreApplication::processEvents();
            EXPECT_EQ(UpdateNames(), kind.follows) << "each once, nothing of the release sent again";
            EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), 1) << "the seller is mailed once";
            EXPECT_EQ(calendar.shown, 1);
            EXPECT_EQ(Order::IsSetReference(Stored(order, "SightedByID")), kind.sightedAtOnce);
            if (way == Way::Order) {
                // "Bestellen" tells what it found and sent; the page shows the job in production.
                ASSERT_EQ(messages.shown.size(), 1);
                EXPECT_EQ(messages.shown[0].text, kind.sentNow.arg(shownNumber));
                EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Information);
                EXPECT_TRUE(OnDetailPage());
                EXPECT_EQ(Detail()->OrderStatus(), 5);
                for (QPushButton* button : {Detail()->pbOrder(), Detail()->bbOrder()})
                    EXPECT_FALSE(!button->isHidden() && button->isEnabled()) << "offered again";
                Click(Detail()->pbBack());
            } else {
                // A list read settles it without a word.
                EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            }
            EXPECT_FALSE(OnDetailPage());
            const int row = RowOf(shownNumber);
            ASSERT_GE(row, 0);
            EXPECT_EQ(List()->RowOrder(row)->Status(), QStringLiteral("INPROCESS"));

            // Read again: nothing more goes out.
            Panel()->tfSearchField()->clear();
            Service().ClearLog();
            Click(Panel()->pbRefresh());
            QCoreApplication::processEvents();
            EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty());
            EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
        }
    }
}

// A release settled by a list read whose seller mail the service then refuses: the mail has not
// gone out, so it stays owed. The user is told once the read has ended, with the job named, as the
// list shows no page of it; the next read sends the mail once, and a read after that sends nothing.
TEST_F(FailureTable, AnOwedMailThatFailsAfterAListReadIsTold)
{
    LogInAs(QStringLiteral("bergmann"));
    for (const ListRead read : {ListRead::Refresh, ListRead::Search}) {
        SCOPED_TRACE(read == ListRead::Refresh ? "Aktualisieren" : "a search");
        const OrderPtr order = OpenCopy();
        ASSERT_NE(order, nullptr);
        FakeMessageDialog messages;
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release);
        LeaveReleaseUnknown(messages);
        AnswerWith(Answer::Gateway503, "SendMail");
        ReadListAgain(read, order);
        EXPECT_TRUE(messages.shown.isEmpty()) << "not told inside the read";
        QCoreApplication::processEvents();
        Restore();
        EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), 1);
        int mails = 0;
        WithData([&](FakeData& d) { mails = int(d.mails.size()); });
        ExpectTold(messages,
                   QStringLiteral("Der Auftrag %1 „%2“ wurde freigegeben, aber die Mail an den "
                                  "Verkäufer konnte noch nicht gesendet werden. Sie wird beim nächsten "
                                  "Lesen des Auftrags erneut gesendet.")
                       .arg(order->Number()->Text(), order->Name()->Text()));

        // The next read: the mail it still owes, once.
        Service().ClearLog();
        messages.shown.clear();
        Panel()->tfSearchField()->clear();
        Click(Panel()->pbRefresh());
        QCoreApplication::processEvents();
        EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), 1) << "the refused mail is sent again";
        EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty()) << "nothing of the release again";
        int mailsNow = 0;
        WithData([&](FakeData& d) { mailsNow = int(d.mails.size()); });
        EXPECT_EQ(mailsNow, mails + 1) << "the service sent it";
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();

        // And no more.
        Service().ClearLog();
        Click(Panel()->pbRefresh());
        QCoreApplication::processEvents();
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty()) << "the mail is owed once";
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

// A delete whose answer was lost after the service stored it, and whose order could not be read
// again: the row still shows the job as new. What the user asks of it next is decided again from
// what the service is read to hold: "Bestellen", and "Ändern" with "Speichern", send nothing of a
// release or an edit to the deleted job. The user reads that it was deleted meanwhile and what the
// read sent (the user its delete still owed); the page shows it as held, with nothing to order or
// change, and the list no longer lists it.
// Where the owed user is lost again and the read after it fails, the service still holds the time
// of the delete or finish: the job is read as deleted or finished, nothing else goes out (no
// release, no edit, no second finish, no mail), and the user reads what the job was read to be, that
// only what was owed was sent, and that it goes out at the next read unless the service holds it.
TEST_F(FailureTable, ADeleteLeftUnknownStopsWhatTheJobReadAgainNoLongerTakes)
{
    LogInAs(QStringLiteral("bergmann"));
    const QString deleted = QStringLiteral("Der Auftrag wurde neu gelesen: Er ist inzwischen gelöscht "
                                           "worden, daher ist dies nicht mehr möglich. ");
    const QString finished = QStringLiteral("Der Auftrag wurde neu gelesen: Er ist inzwischen abgeschlossen "
                                            "worden, daher ist dies nicht mehr möglich. ");
    const QString onlyOwed =
        QStringLiteral("Gesendet wurde nur, was seine letzte Änderung noch schuldete: %1.");
    const QString owedUnknown =
        Cause(Answer::Dropped) +
        QStringLiteral("\nOb der Dienst diese Werte gespeichert hat, ist nicht bekannt: %1. Sie werden beim "
                       "nächsten Lesen des Auftrags gesendet, sofern der Dienst sie nicht hält.");
    enum class Next { Order, Edit, Again };
    enum class Owed { Sent, Lost, Dropped }; // the owed user: taken; stored, answer lost; not stored
    const StageSite& pageFinish = kStageSites[0];
    const StageSite& listFinish = kStageSites[1];
    const StageSite& remove = kStageSites[2];
    ASSERT_EQ(QLatin1String(remove.userName), QLatin1String("StornoBy"));
    const struct {
        const char* what;
        const StageSite* left; // the action left unknown
        Next next;             // what the user presses next, with the service readable
        Owed owed;
    } cases[] = {
        {"a delete, then Bestellen", &remove, Next::Order, Owed::Sent},
        {"a delete, then Ändern and Speichern", &remove, Next::Edit, Owed::Sent},
        {"a delete, then Bestellen, its user lost again", &remove, Next::Order, Owed::Lost},
        {"a delete, then Bestellen, its user dropped", &remove, Next::Order, Owed::Dropped},
        {"a delete, then Ändern and Speichern, its user lost again", &remove, Next::Edit, Owed::Lost},
        {"a delete, then Ändern and Speichern, its user dropped", &remove, Next::Edit, Owed::Dropped},
        {"the page's finish, then Ausblenden, its user lost again", &pageFinish, Next::Again, Owed::Lost},
        {"the page's finish, then Ausblenden, its user dropped", &pageFinish, Next::Again, Owed::Dropped},
        {"the list's finish, then Ausblenden, its user lost again", &listFinish, Next::Again, Owed::Lost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StageSite& site = *c.left;
        const QString caption = QString::fromUtf8(site.caption);
        const OrderPtr job = PrepareStage(site);
        ASSERT_NE(job, nullptr);
        const QString shownNumber = job->Number()->Text();
        const QString info = Stored(job, "Info");
        FakeMessageDialog messages;
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release);
        FakeInjection lost = FakeInjection::AnswerLost();
        lost.action = QStringLiteral("UpdateOrder");
        lost.paramName = QStringLiteral("propertyName");
        lost.paramValue = QLatin1String(site.timeName);
        Service().Inject(lost);
        // The read right before the action goes through; the read after its cut fails.
        AnswerWith(Answer::Gateway503, "GetOrderByID", nullptr, 1);
        PressStage(site);
        Restore();
        ASSERT_EQ(messages.shown.size(), 1) << "not known whether done";
        ASSERT_FALSE(Stored(job, site.timeField).isEmpty()) << "the service stored the time";
        ASSERT_FALSE(Order::IsSetReference(Stored(job, site.userField)));
        const QString status = job->Status();
        ASSERT_GE(RowOf(shownNumber), 0);
        EXPECT_EQ(List()->RowOrder(RowOf(shownNumber))->Status(), status) << "shown as before";

        // With the service readable again: opened, where the delete was pressed on the list.
        if (c.next != Next::Again) {
            Window()->JobListPanel1_ShowOrderDetail(job);
            ASSERT_TRUE(OnDetailPage());
        }
        messages.shown.clear();
        Service().ClearLog();
        if (c.owed != Owed::Sent) {
            // The settling read answers; the owed user's answer does not, nor the read after it.
            FakeInjection owed = c.owed == Owed::Lost ? FakeInjection::AnswerLost() : FakeInjection::Drop();
            owed.action = QStringLiteral("UpdateOrder");
            owed.paramName = QStringLiteral("propertyName");
            owed.paramValue = QLatin1String(site.userName);
            owed.times = 1;
            Service().Inject(owed);
            AnswerWith(Answer::Gateway503, "GetOrderByID", nullptr, 1);
        }
        switch (c.next) {
        case Next::Order:
            ASSERT_TRUE(Detail()->pbOrder()->isEnabled()) << "the page offers Bestellen as it showed the job";
            Click(Detail()->pbOrder());
            break;
        case Next::Edit:
            Click(Detail()->pbChange());
            ChangeOnPage(QStringLiteral("Info"));
            Click(Detail()->pbSave());
            break;
        case Next::Again:
            PressStage(site);
            break;
        }
        Restore();
        ASSERT_FALSE(Service().Log().isEmpty());
        EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "read first";
        EXPECT_EQ(UpdateNames(), QStringList({QLatin1String(site.userName)}))
            << "only the user it still owed: no release, no edit, no second " << site.timeName;
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty()) << "no seller mailed";
        EXPECT_EQ(Stored(job, "Info"), info) << "nothing of the edit sent";
        EXPECT_EQ(Order::IsSetReference(Stored(job, site.userField)), c.owed != Owed::Dropped);
        const QString readAs = &site == &remove ? deleted : finished;
        if (c.owed != Owed::Sent) {
            ExpectTold(messages, readAs + onlyOwed.arg(caption) + '\n' + owedUnknown.arg(caption));

            // The next read sends the owed user where the service lacks it, once, and nothing else.
            if (OnDetailPage())
                Click(Detail()->pbBack());
            Service().ClearLog();
            messages.shown.clear();
            Click(Panel()->pbRefresh());
            QCoreApplication::processEvents();
            EXPECT_EQ(UpdateNames(),
                      c.owed == Owed::Dropped ? QStringList({QLatin1String(site.userName)}) : QStringList());
            EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            EXPECT_TRUE(Order::IsSetReference(Stored(job, site.userField)));
            continue;
        }
        EXPECT_EQ(calendar.shown, 0) << "no delivery date for a deleted job";
        EXPECT_TRUE(Requests(QStringLiteral("GetServerUTCTime")).isEmpty());
        ExpectTold(messages, readAs + onlyOwed.arg(caption));

        // The page shows the job as the service holds it: nothing to order or change.
        EXPECT_TRUE(OnDetailPage());
        for (QPushButton* button :
             {Detail()->pbOrder(), Detail()->bbOrder(), Detail()->pbChange(), Detail()->pbSave()})
            EXPECT_FALSE(!button->isHidden() && button->isEnabled()) << button->objectName().toStdString();
        EXPECT_TRUE(Detail()->pbBack()->isEnabled());
        Click(Detail()->pbBack());
        EXPECT_EQ(RowOf(shownNumber), -1) << "a deleted job leaves the list";
    }
}

// A step after a release whose answer was lost and whose order could not be read back: the job is
// released, and whether the service holds the step is not known. The user reads so, never that it
// was not saved. The next read of the list sends the step once where the service lacks it (the
// connection dropped before it got there) and nothing where the service holds it; the seller was
// mailed once, with the release. A user whose time was cut off is not sent in that run: the service
// takes the sighting and its user once each, the user directly after the sighting.
TEST_F(FailureTable, AStepAfterAReleaseLeftUnknownIsSentByTheNextReadWhereTheServiceLacksIt)
{
    const QString german = QStringLiteral(
        "Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam.\nDer Auftrag wurde "
        "freigegeben, aber ob der Dienst diese Werte gespeichert hat, ist nicht bekannt: %1. Sie werden beim "
        "nächsten Lesen des Auftrags gesendet, sofern der Dienst sie nicht hält.");
    const QString english = QStringLiteral(
        "Error: the connection to '127.0.0.1' broke off before its answer came.\nThe job was released, but "
        "whether the service stored these values is not known: %1. They are sent when the job is next read, "
        "unless the service holds them.");
    const QStringList release = {"Express", "RequestedDeliver", "ProductionRelease", "ProductionReleaseBy"};
    const struct {
        const char* what;
        const char* user;
        const char* from;  // the sample order copied
        const char* cutAt; // the step whose answer is lost
        const char* field; // where the service keeps it; null where the job as read does not show it
        QString told;
        QStringList sent; // what the release sends, in order: no user after its cut time
    } kinds[] = {
        {"sighted at once, cut at the sighting", "bergmann", "4701", "Sighted", "StrSighted",
         german.arg("Status"), release + QStringList{"Sighted"}},
        {"sighted at once, cut at its user", "bergmann", "4701", "SightedBy", "SightedByID",
         german.arg("Status"), release + QStringList{"Sighted", "SightedBy"}},
        {"the in-house seller, cut at the new files", "harbor", "4710", "NewFiles", nullptr,
         english.arg("New files"), release + QStringList{"Sighted", "SightedBy", "NewFiles"}},
    };
    for (const auto& kind : kinds) {
        LogInAs(QLatin1String(kind.user));
        for (const bool stored : {true, false}) {
            SCOPED_TRACE(std::string(kind.what) +
                         (stored ? ", stored before the answer was lost" : ", dropped"));
            AddOrder(QLatin1String(kind.from), ++number);
            WithData([&](FakeData& d) {
                FakeRecord* copy = d.Find(d.orders, "Number", QString::number(number));
                copy->Set("StrAutoSighted", "t");
                for (const char* field : {"StrSighted", "SightedByID", "NewFiles"})
                    copy->Set(field, "");
            });
            Click(Panel()->pbRefresh());
            const QString shownNumber = QString::number(number);
            const OrderPtr order = List()->RowOrder(RowOf(shownNumber));
            ASSERT_NE(order, nullptr);
            Window()->JobListPanel1_ShowOrderDetail(order);
            Service().ClearLog();
            FakeMessageDialog messages;
            FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release);
            FakeInjection cut = stored ? FakeInjection::AnswerLost() : FakeInjection::Drop();
            cut.action = QStringLiteral("UpdateOrder");
            cut.paramName = QStringLiteral("propertyName");
            cut.paramValue = QLatin1String(kind.cutAt);
            cut.times = 1;
            Service().Inject(cut);
            // The reads at the press and right before the release go through; the read after its cut
            // fails.
            AnswerWith(Answer::Gateway503, "GetOrderByID", nullptr, 2);
            Click(Detail()->bbOrder());
            Restore();
            ExpectTold(messages, kind.told);
            EXPECT_EQ(UpdateNames(), kind.sent) << "each step once, in order";
            // What the service took of the order's updates, in order, over the release and the reads
            // after it (a dropped call never arrived), and what it refused.
            QStringList taken = UpdateNames();
            if (!stored)
                taken.removeAt(taken.indexOf(QLatin1String(kind.cutAt)));
            QStringList refusals = Service().Errors();
            EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), 1)
                << "the seller is mailed with the release";
            EXPECT_TRUE(Order::IsSetReference(Stored(order, "ProductionReleaseByID")));
            if (kind.field) {
                EXPECT_EQ(!Stored(order, kind.field).isEmpty(), stored);
            }

            // The next read of the list sends what the service lacks, once: a value the job as read
            // does not show is sent again, as setting it twice leaves it as once.
            if (OnDetailPage())
                Click(Detail()->pbBack());
            Service().ClearLog();
            messages.shown.clear();
            Click(Panel()->pbRefresh());
            QCoreApplication::processEvents();
            // A user not sent after its lost time follows it, in that order.
            QStringList owed =
                stored && kind.field ? QStringList() : QStringList({QLatin1String(kind.cutAt)});
            if (QLatin1String(kind.cutAt) == QLatin1String("Sighted"))
                owed << QStringLiteral("SightedBy");
            EXPECT_EQ(UpdateNames(), owed);
            EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
            if (kind.field) {
                EXPECT_FALSE(Stored(order, kind.field).isEmpty()) << "the service holds it";
            }
            // The sighting and its user each taken once, the user directly after the sighting.
            taken += UpdateNames();
            refusals += Service().Errors();
            EXPECT_EQ(taken.count(QStringLiteral("Sighted")), 1) << taken.join(", ").toStdString();
            EXPECT_EQ(taken.count(QStringLiteral("SightedBy")), 1) << taken.join(", ").toStdString();
            const qsizetype user = taken.indexOf(QStringLiteral("SightedBy"));
            EXPECT_TRUE(user > 0 && taken[user - 1] == QLatin1String("Sighted"))
                << taken.join(", ").toStdString();
            EXPECT_TRUE(refusals.isEmpty()) << refusals.join('\n').toStdString();

            // And no more.
            Service().ClearLog();
            Click(Panel()->pbRefresh());
            QCoreApplication::processEvents();
            EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty());
        }
    }
}

// A first save left unknown (the job made, its answer lost, nothing readable for a while) keeps the
// page's fields open. What the user changes meanwhile is saved onto the job once the service is
// found to hold it, as any edit is, and read as the service holds it: one job, with the edit.
TEST_F(FailureTable, AnEditMadeWhileAFirstSaveIsUnknownIsSavedOntoTheJobFound)
{
    LogInAs(QStringLiteral("bergmann"));
    const QString first = QStringLiteral("Sommerkleider");
    const auto jobs = [&](const QString& name) {
        int count = 0;
        WithData([&](FakeData& d) {
            for (const FakeRecord& o : d.orders)
                count += o.Get("Name") == name ? 1 : 0;
        });
        return count;
    };
    FakeMessageDialog messages;
    const OrderPtr order = Order::Create();
    ASSERT_NE(order, nullptr);
    Window()->JobListPanel1_ShowOrderDetail(order);
    Detail()->efName()->setText(first);
    FakeInjection create = FakeInjection::AnswerLost();
    create.action = QStringLiteral("CreateOrder");
    create.times = 1;
    Service().Inject(create);
    AnswerWith(Answer::Gateway503, "GetOrdersByCustomerID");
    AnswerWith(Answer::Gateway503, "GetOrderByID");
    Click(Detail()->pbSave());
    Restore();
    ASSERT_EQ(messages.shown.size(), 1) << "may have been made";
    ASSERT_EQ(jobs(first), 1) << "the service made it";
    ASSERT_EQ(Detail()->OrderStatus(), 1) << "the fields stay open";

    // Changed meanwhile, then saved with the service readable.
    const QString renamed = ChangeOnPage(QStringLiteral("Name"));
    const QString info = ChangeOnPage(QStringLiteral("Info"));
    ASSERT_NE(renamed, first);
    messages.shown.clear();
    Service().ClearLog();
    Click(Detail()->pbSave());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
    EXPECT_TRUE(Requests(QStringLiteral("CreateOrder")).isEmpty()) << "not made twice";
    EXPECT_EQ(UpdateNames(), QStringList({"Name", "Info"})) << "the edit, as any edit";
    EXPECT_EQ(jobs(renamed), 1) << "one job, with the edit";
    EXPECT_EQ(jobs(first), 0);
    EXPECT_EQ(Stored(order, "Info"), info);
    EXPECT_TRUE(order->IsPersistend());
    EXPECT_EQ(order->Name()->Text(), renamed);
    EXPECT_EQ(Detail()->OrderStatus(), 4) << "saved";
    EXPECT_TRUE(Detail()->findChild<QLabel*>(QStringLiteral("stNameValue"))->text().endsWith(renamed))
        << "the page shows the edit";
    EXPECT_EQ(Numbers().count(order->Number()->Text()), 1) << "listed once";
}

// The seller mail of a release whose answer was lost may have gone out: it is not told as unsent,
// and it is not sent again.
TEST_F(FailureTable, ASellerMailWhoseAnswerIsLostIsNotToldAsUnsent)
{
    LogInAs(QStringLiteral("bergmann"));
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed with no answer" : "dropped");
        const OrderPtr order = OpenCopy();
        ASSERT_NE(order, nullptr);
        WithData([](FakeData& d) { d.mails.clear(); });
        FakeMessageDialog messages;
        FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release);
        FakeInjection lost = FakeInjection::AnswerLost(closed);
        lost.action = QStringLiteral("SendMail");
        Service().Inject(lost);
        Click(Detail()->pbOrder());
        Restore();
        EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), 1);
        int mails = 0;
        WithData([&](FakeData& d) { mails = int(d.mails.size()); });
        EXPECT_EQ(mails, 1) << "the service sent it";
        ExpectTold(messages,
                   QStringLiteral("Der Auftrag wurde freigegeben, aber ob die Mail an den Verkäufer "
                                  "gesendet wurde, ist nicht bekannt, weil keine lesbare Antwort des "
                                  "Dienstes ankam. Sie wird nicht erneut gesendet."));
        EXPECT_EQ(order->Status(), QStringLiteral("INPROCESS"));
    }
}

// A send-back whose answer was lost after the service stored it: the order read again holds the
// value sent back, so the message does not name it as one the service keeps.
TEST_F(FailureTable, ASendBackWhoseAnswerIsLostIsNotNamedAsKept)
{
    LogInAs(QStringLiteral("bergmann"));
    const OrderPtr order = OpenCopy();
    ASSERT_NE(order, nullptr);
    const QString deliver = Stored(order, "StrRequestedDeliver");
    FakeMessageDialog messages;
    FormCalendarAnswer calendar(FormCalendarAnswer::Answer::Release,
                                [](FormCalendar& w) { QTest::keyClick(w.Calendar1(), Qt::Key_Right); });
    AnswerWith(Answer::Gateway503, "UpdateOrder", "ProductionRelease");
    FakeInjection lost = FakeInjection::AnswerLost();
    lost.action = QStringLiteral("UpdateOrder");
    lost.paramName = QStringLiteral("propertyName");
    lost.paramValue = QStringLiteral("RequestedDeliver");
    lost.skip = 1; // the release's own step goes through; the send-back's answer is lost
    Service().Inject(lost);
    Click(Detail()->pbOrder());
    Restore();
    EXPECT_EQ(UpdateNames(),
              QStringList({"Express", "RequestedDeliver", "ProductionRelease", "RequestedDeliver"}));
    ASSERT_EQ(Stored(order, "StrRequestedDeliver"), deliver) << "the service holds the date sent back";
    ExpectTold(messages, Cause(Answer::Gateway503) +
                             QStringLiteral("\nDer Auftrag wurde nicht freigegeben; der Dienst hält ihn wie "
                                            "zuvor.\nBitte versuchen Sie es erneut."));
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), deliver);
    EXPECT_EQ(order->Status(), QStringLiteral("NEW"));
}

// A save, a finish or delete, and a release cut off at their first call, whose read of the order
// after it fails: a call that may have reached the service is told with the words that the job
// could not be read again, never that nothing was saved; one that cannot have reached it (a
// gateway's page, the service's fault) keeps its words.
TEST_F(FailureTable, AChangeCutOffAtItsFirstCallWhoseOrderCannotBeReadAgain)
{
    LogInAs(QStringLiteral("bergmann"));
    const QString notReadAgain = kNotReadAgain;
    for (const ChangeSite& c : ChangeSites()) {
        for (const CallFailureWay& way : kCallFailureWays) {
            if (way.answer == Answer::NoService)
                continue; // the calls before the change must go through
            SCOPED_TRACE(c.what + ", " + way.what);
            FakeMessageDialog messages;
            OrderPtr order;
            std::unique_ptr<FormCalendarAnswer> calendar;
            if (c.site == Site::Stage) {
                order = PrepareStage(*c.stage);
            } else {
                order = OpenCopy();
                if (c.site == Site::Save) {
                    Click(Detail()->pbChange());
                    Detail()->efName()->setText(QStringLiteral("Renamed"));
                } else {
                    calendar = std::make_unique<FormCalendarAnswer>(FormCalendarAnswer::Answer::Release);
                }
            }
            ASSERT_NE(order, nullptr);
            AnswerWith(way.answer, "UpdateOrder");
            FakeInjection read = FakeInjection::HttpError(503);
            read.action = QStringLiteral("GetOrderByID");
            // The reads before the change go through (a release's at the press and right before its
            // first call); the read after its cut fails.
            read.skip = c.site == Site::Release ? 2 : 1;
            Service().Inject(read);
            PressChange(c);
            Restore();
            const bool mayHaveArrived = way.answer == Answer::Dropped || way.answer == Answer::Nothing ||
                                        way.answer == Answer::NotSoap;
            QString told = Cause(way.answer) + '\n';
            if (mayHaveArrived) {
                EXPECT_EQ(ReadsAroundTheChange(), std::make_pair(c.site == Site::Release ? 2 : 1, 1))
                    << "the order was read before the change and again after the cut";
                told += Cause(Answer::Gateway503) + '\n' + notReadAgain;
            } else if (c.site == Site::Release) {
                told += IsFault(way.answer)
                            ? QStringLiteral("Der Dienst hat die Änderung nicht angenommen.\n") +
                                  kStandAsHeld + QStringLiteral(" Bitte versuchen Sie es erneut.")
                            : QStringLiteral("Der Auftrag wurde nicht freigegeben; der Dienst hält ihn wie "
                                             "zuvor.\nBitte versuchen Sie es erneut.");
            } else {
                EXPECT_EQ(ReadsAroundTheChange(), std::make_pair(1, 0))
                    << "read before the change; nothing reached the service, so not read again";
                told +=
                    (IsFault(way.answer) ? QStringLiteral("Der Dienst hat die Änderung nicht angenommen.\n")
                                         : QStringLiteral("Die Änderung wurde nicht gespeichert.\n")) +
                    (c.site == Site::Save ? kInputKept
                                          : kStandAsHeld + QStringLiteral(" Bitte versuchen Sie es erneut."));
            }
            ExpectTold(messages, told);
            if (c.site == Site::Save)
                Click(Detail()->pbCancel());
        }
    }
}

// A save, a finish or delete, and a release cut off in the middle, whose read of the order after
// it fails as well (or finds no copy of it): where the cut-off call leaves open what the service
// holds, the message says what the service kept and that the job could not be read again, never
// that the page shows what the service holds. The service's own fault leaves nothing open.
TEST_F(FailureTable, ACutOffChangeWhoseOrderCannotBeReadAgain)
{
    LogInAs(QStringLiteral("bergmann"));
    const QString notReadAgain = kNotReadAgain;
    for (const ChangeSite& c : ChangeSites()) {
        for (const CallFailureWay& way : kCallFailureWays) {
            if (way.answer == Answer::NoService)
                continue; // a connection that drops is the one that goes in the middle
            for (const bool noCopy : {false, true}) {
                if (noCopy && way.answer != Answer::Dropped)
                    continue;
                SCOPED_TRACE(c.what + ", " + way.what +
                             (noCopy ? ", the read finds no copy" : ", the read answered 503"));
                FakeMessageDialog messages;
                OrderPtr order;
                std::unique_ptr<FormCalendarAnswer> calendar;
                if (c.site == Site::Stage) {
                    order = PrepareStage(*c.stage);
                } else {
                    order = OpenCopy();
                    if (c.site == Site::Save) {
                        Click(Detail()->pbChange());
                        Detail()->efName()->setText(QStringLiteral("Renamed"));
                        Detail()->efCount()->setText(QString::number(order->Quantity()->Text().toInt() + 5));
                    } else {
                        // Another day than the one the order holds, so that the release changes it.
                        calendar = std::make_unique<FormCalendarAnswer>(
                            FormCalendarAnswer::Answer::Release,
                            [](FormCalendar& w) { QTest::keyClick(w.Calendar1(), Qt::Key_Right); });
                    }
                }
                ASSERT_NE(order, nullptr);
                // Save: the count after the name; finish, delete: the user after the time; release:
                // its date after the express flag and the delivery, and the send-backs too.
                AnswerWith(way.answer, "UpdateOrder", nullptr, c.site == Site::Release ? 2 : 1);
                FakeInjection read = noCopy
                                         ? FakeInjection::Raw(FakeService::ResultEnvelope("GetOrderByID", ""))
                                         : FakeInjection::HttpError(503);
                read.action = QStringLiteral("GetOrderByID");
                read.skip = c.site == Site::Release ? 2 : 1; // the reads before the change go through
                Service().Inject(read);
                PressChange(c);
                Restore();
                EXPECT_EQ(ReadsAroundTheChange(), std::make_pair(c.site == Site::Release ? 2 : 1, 1))
                    << "the order was read before the change and again after the cut";
                const bool mayHaveArrived = way.answer == Answer::Dropped || way.answer == Answer::Nothing ||
                                            way.answer == Answer::NotSoap;
                if (c.site == Site::Release && mayHaveArrived) {
                    EXPECT_EQ(UpdateNames(),
                              QStringList({"Express", "RequestedDeliver", "ProductionRelease"}))
                        << "what the service holds is not known: nothing is sent back";
                }
                QString kept;
                QString asHeld;
                switch (c.site) {
                case Site::Save:
                    kept =
                        IsFault(way.answer)
                            ? QStringLiteral("Der Dienst hat die Änderung nur zum Teil angenommen und behält "
                                             "diese Werte daraus: Job.")
                            : QStringLiteral("Die Änderung wurde nur zum Teil gespeichert: Der Dienst behält "
                                             "diese Werte daraus: Job.");
                    asHeld = QStringLiteral(" Bitte prüfen Sie ihn und versuchen Sie es erneut.");
                    break;
                case Site::Stage:
                    kept =
                        (IsFault(way.answer)
                             ? QStringLiteral("Der Dienst hat \"%1\" nur zum Teil angenommen: Er behält nun "
                                              "den Zeitpunkt, aber nicht, wer es ausgeführt hat.")
                             : QStringLiteral("\"%1\" wurde nur zum Teil gespeichert: Der Dienst behält den "
                                              "Zeitpunkt, aber womöglich nicht, wer es ausgeführt hat."))
                            .arg(QString::fromUtf8(c.stage->caption));
                    asHeld = QStringLiteral(" Bitte versuchen Sie es erneut.");
                    break;
                case Site::Release:
                    kept =
                        IsFault(way.answer)
                            ? QStringLiteral("Der Dienst hat die Änderung nicht angenommen und behält diese "
                                             "Werte daraus: Lieferung.")
                            : QStringLiteral("Der Auftrag wurde nicht freigegeben, aber der Dienst behält "
                                             "diese Werte daraus: Lieferung.");
                    asHeld = QStringLiteral(" Bitte prüfen Sie ihn und versuchen Sie es erneut.");
                    break;
                }
                QString told = Cause(way.answer) + '\n' + kept + '\n';
                if (IsFault(way.answer))
                    told += kStandAsHeld + asHeld;
                else if (noCopy || way.answer == Answer::Gateway503)
                    told += notReadAgain; // the read's cause is none, or the one named already
                else
                    told += Cause(Answer::Gateway503) + '\n' + notReadAgain;
                ExpectTold(messages, told);
                if (c.site == Site::Save)
                    Click(Detail()->pbCancel());
            }
        }
    }
}

// A save of two fields broken off by the program's end (a logout) while its second field is out,
// the service dropping that call: each field is its own commit point. The next start tells, naming
// the job, which field was not saved, and sends nothing of it.
TEST_F(FailureTable, ASaveBrokenOffByTheEndIsToldAtTheNextStart)
{
    LogInAs(QStringLiteral("bergmann"));
    OrderDoubts::Resume(WebServices::WebServiceBaseURL(), QStringLiteral("bergmann")); // as the login does
    const OrderPtr order = OpenCopy();
    ASSERT_NE(order, nullptr);
    const QString number = order->Number()->Text();
    Click(Detail()->pbChange());
    Detail()->efName()->setText(QStringLiteral("Renamed"));
    Detail()->efInfo()->setPlainText(QStringLiteral("Bitte freistellen"));
    HeldCalls held;
    FakeInjection at = FakeInjection::Drop();
    at.action = QStringLiteral("UpdateOrder");
    at.paramName = QStringLiteral("propertyName");
    at.paramValue = QStringLiteral("Info");
    const std::shared_ptr<FakeGate> gate = held.NextMatching(Service(), at);
    FakeMessageDialog messages;
    {
        EndAtTheGate end(gate);
        Click(Detail()->pbSave());
        gate->Open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Service().Answering() == 0; }, 30000)) << "the service hung";
    }
    EXPECT_EQ(UpdateNames(), QStringList({"Name", "Info"}));
    EXPECT_EQ(Stored(order, "Name"), QStringLiteral("Renamed"));
    ASSERT_EQ(OrderDoubtsFile::Read().doubts.size(), 1) << "the save's plan is in the record";

    // The next start of the same user reads the list.
    OrderDoubts::Reset();
    OrderDoubts::Resume(WebServices::WebServiceBaseURL(), QStringLiteral("bergmann"));
    Service().ClearLog();
    messages.shown.clear();
    Click(Detail()->pbBack());
    Click(Panel()->pbRefresh());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.isEmpty(); }, 30000)) << "nothing told (hung)";
    const QString told = messages.shown.value(0).text;
    EXPECT_TRUE(told.contains(QStringLiteral("Nicht gespeichert: Jobinfo."))) << told.toStdString();
    EXPECT_TRUE(told.contains(number)) << "the job is named: " << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Name,"))) << "the name was saved: " << told.toStdString();
    EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty()) << "nothing of the save is sent later";
    EXPECT_TRUE(OrderDoubtsFile::Read().doubts.isEmpty());
    OrderDoubts::Reset();
}

} // namespace
