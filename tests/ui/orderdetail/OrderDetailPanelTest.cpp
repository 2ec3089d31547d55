#include "ui/joblist/JobListFixture.h"

#include "common/AppFlags.h"
#include "common/ServiceCalls.h"
#include "model/BaseCustomerRules.h"
#include "orders/OrderDetailRules.h"
#include "services/WebServices.h"
#include "support/FakeMessageDialog.h"
#include "support/FakePopupMenu.h"
#include "support/FormCalendarAnswer.h"
#include "support/HeldCalls.h"
#include "support/LoopbackPort.h"
#include "support/QueuedInput.h"
#include "support/WholeCaption.h"
#include "support/WithFileService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/orderdetail/FileBrowserPanel.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Goes through the same dictionary as the page, so an expectation built with it follows the texts
// loaded at the moment of the call and the wording need not be repeated in the test.
QString DisplayedText(const char* key)
{
    return TextDictionary::ForDisplay(Globals::TextItems().GetText(QLatin1String(key)));
}

// The service's fault "refused" as the message names it, then what it means at the step.
QString Faulted(const QString& text)
{
    // The prefix is German and fixes both the host and the reason, so it fits only a test with a
    // German login and a fault injected with the reason "refused", as Refuse does.
    return QStringLiteral("Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: refused\n") +
           text;
}

// Fixture for the page's tests. Updates and Param read the request log, which shows what was sent;
// Stored and FilesUnder read the fake's data, which shows what was kept. A refused update appears
// in the first and not in the second, and the tests of refusals rest on that difference.
class OrderDetail : public WithFileService<JobListFixture> {
  protected:
    OrderDetailPanel* Detail() { return Window()->OrderDetailPanel1(); }

    // Logs in and opens the order with this number from the list.
    OrderPtr Open(const char* uid, const char* number)
    {
        LogInAs(QLatin1String(uid));
        const int row = RowOf(QLatin1String(number));
        EXPECT_GE(row, 0) << number;
        // EXPECT_GE only records the failure, and ASSERT cannot be used in a function that returns
        // a value. The missing row is therefore caught by hand, so that no order is asked for at a
        // negative row and the caller gets null.
        if (row < 0)
            return nullptr;
        const OrderPtr order = List()->RowOrder(row);
        Window()->JobListPanel1_ShowOrderDetail(order);
        // Drops the requests logged up to here, so that the counts and sequences in a test begin
        // with its own first action.
        Service().ClearLog();
        return order;
    }
    // The order has no row in the list yet. The page opens it in state 1, where Save sends
    // CreateOrder instead of updates and Cancel drops it.
    OrderPtr OpenNew(const char* uid)
    {
        LogInAs(QLatin1String(uid));
        const OrderPtr order = Order::Create();
        EXPECT_NE(order, nullptr);
        Window()->JobListPanel1_ShowOrderDetail(order);
        Service().ClearLog();
        return order;
    }

    // (propertyName, propertyValue) of every UpdateOrder in order.
    QList<std::pair<QString, QString>> Updates()
    {
        // Collects attempts, not successes: an update that the service answered with a fault is in
        // the log as well, and keeps its place in the sequence.
        QList<std::pair<QString, QString>> out;
        for (const FakeLogEntry& e : Requests(QStringLiteral("UpdateOrder")))
            out.append({Param(e, "propertyName"), Param(e, "propertyValue")});
        return out;
    }
    // The names alone let a test compare a whole sequence, order and repeats included, with one
    // joined string.
    QStringList UpdateNames()
    {
        QStringList out;
        for (const auto& u : Updates())
            out << u.first;
        return out;
    }
    // Cuts one parameter out of the logged SOAP body with a pattern instead of an XML parser: an
    // optional prefix, the element's name, its attributes, then the text up to the next "<". For
    // propertyName, "<a:propertyName>Express</a:propertyName>" gives "Express". An element that is
    // not there gives a null string, which compares equal to an empty one, so a test that expects
    // an empty value cannot tell the two apart.
    static QString Param(const FakeLogEntry& e, const char* name)
    {
        const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1[^>]*>([^<]*)<").arg(QLatin1String(name)));
        const auto m = re.match(QString::fromUtf8(e.body));
        if (!m.hasMatch())
            return {};
        QString v = m.captured(1);
        // A literal CR would reach an XML reader as LF, so a CR travels as a character reference,
        // here accepted in hex and in decimal. The tests that split or count the NewFiles lines by
        // CR LF need it back.
        v.replace(QStringLiteral("&#xD;"), QStringLiteral("\r"))
            .replace(QStringLiteral("&#13;"), QStringLiteral("\r"));
        v.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        // The ampersand comes last. A user's text "&lt;" is sent as "&amp;lt;"; decoding the
        // ampersand first would make "&lt;" of it, and the step for "<" would then change it once
        // more.
        return v.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    // The visible files in the folder and its sub-folders, as the service holds them.
    int FilesUnder(const QString& customer, const QString& folder)
    {
        // Walks the tree with a list of folders still to read, inside one WithData call, so the
        // count belongs to a single state of the data. Folders are queued and not counted; the
        // hidden flag is tested for files only, so a hidden folder would be entered as well.
        int count = 0;
        WithData([&](FakeData& d) {
            QStringList open{folder};
            while (!open.isEmpty()) {
                for (const FakeFile& f : d.List(customer, open.takeFirst())) {
                    if (f.directory)
                        open << f.path;
                    else if (!f.hidden)
                        ++count;
                }
            }
        });
        return count;
    }
    // Reads the service's own copy of a field, whatever the client's object says. The record is
    // looked up by the order's id and used without a check, so the order must already exist at the
    // service. Field names are those of the record: the update named Express, for example, changes
    // StrExpress.
    QString Stored(const OrderPtr& order, const char* field)
    {
        QString value;
        WithData([&](FakeData& d) { value = d.Order(order->OrderID()->Text())->Get(QLatin1String(field)); });
        return value;
    }
    // Matches by action alone. To refuse one field among several UpdateOrder calls, a test uses
    // RefuseField or narrows an injection by paramName and paramValue itself.
    void Refuse(const char* action, int times = -1)
    {
        FakeInjection i = FakeInjection::Fault(QStringLiteral("refused"));
        i.action = QLatin1String(action);
        i.times = times;
        Service().Inject(i);
    }
    // The click goes through the button's event handling and not straight to its handler, so a
    // disabled button ignores it as it would ignore the user.
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Index 1 of the stacked pages is the detail page; two tests set the same index by hand to
    // show the page without an order.
    bool OnDetailPage() { return Window()->ppOrderView()->currentIndex() == 1; }
    // Reads the colour that the label's palette resolves to. A label without a colour of its own
    // therefore reports the application's text colour, which the dark mode test makes use of.
    QColor Colour(const char* label)
    {
        return Detail()->Label(QLatin1String(label))->palette().color(QPalette::WindowText);
    }
};

// Every row of the state table, compared with what the widgets show.
void ExpectStateShown(OrderDetailPanel* panel, qint64 state)
{
    using OrderDetailRules::Setting;
    for (const OrderDetailRules::StateRow& row : OrderDetailRules::StateTable()) {
        const bool on = OrderDetailRules::IsOn(row, state);
        for (const QString& name : row.controls) {
            QWidget* w = panel->Control(name);
            // The assertion leaves only this function and not the test that called it: an unknown
            // control name ends the comparison, and the test goes on with a failure recorded.
            ASSERT_NE(w, nullptr) << name.toStdString();
            if (row.setting == Setting::Enabled) {
                EXPECT_EQ(w->isEnabled(), on) << "state " << state << " " << name.toStdString();
            } else if (row.setting == Setting::Visible) {
                // Asks whether the control would be seen if the panel were. Plain isVisible would
                // be false for all controls while the window is not shown or the list page is in
                // front. A row with a setting other than these two is passed over.
                EXPECT_EQ(w->isVisibleTo(panel), on) << "state " << state << " " << name.toStdString();
            }
        }
    }
}

} // namespace

// Measures the geometry at the window's initial size and again after the window has grown, since a
// control tied to the wrong edge can look right at one size only.
TEST_F(OrderDetail, ControlsStandWhereTheAnchorsPutThemAtTheMainWindowsSize)
{
    LogInAs("bergmann");
    // The page is brought up by its index, without an order, so no state has been applied to the
    // controls yet.
    Window()->ppOrderView()->setCurrentIndex(1);
    Window()->show();
    // Widgets get their final geometry while events are handled; read before this, the rectangles
    // could still be those from before the first show.
    QApplication::processEvents();
    OrderDetailPanel* p = Detail();
    EXPECT_EQ(p->size(), QSize(700, 478));
    const auto rect = [&](const char* name) { return p->Control(QLatin1String(name))->geometry(); };
    EXPECT_EQ(rect("bbOrder"), QRect(556, 112, 77, 18));
    EXPECT_EQ(rect("bbProductionFinish"), QRect(556, 151, 77, 18));
    EXPECT_EQ(rect("efCount").left(), 556);
    EXPECT_EQ(rect("stOrderDateValue").left(), 556);
    for (const char* name : {"stCountValue", "stDeliverDateValue", "stStatusValue"})
        EXPECT_EQ(rect(name).left(), 557) << name;
    for (const char* name : {"stCount", "stOrderDate", "stDeliverDate", "stStatus"})
        EXPECT_EQ(rect(name).left(), 495) << name;
    EXPECT_EQ(rect("efName").width(), 505);
    EXPECT_EQ(rect("stNameValue").width(), 536);
    EXPECT_EQ(rect("efInfo").width(), 345);
    EXPECT_EQ(rect("stInfoValue").width(), 351);
    // The browser fills the rest of the panel: its top at 176 plus its height of 302 gives the
    // panel's 478, and its width is the panel's 700.
    EXPECT_EQ(rect("FileBrowserPanel1"), QRect(0, 176, 700, 302));
    EXPECT_EQ(rect("pbChange"), QRect(335, 5, 50, 19));
    EXPECT_EQ(rect("cbClipping"), QRect(92, 54, 17, 20));
    EXPECT_EQ(rect("stName"), QRect(10, 36, 77, 16));

    // The window grows by 100 in width and 60 in height. The button held at the right edge moves
    // from 556 to 656, and the browser stretches from 700 to 800 and takes the whole 60, so the
    // name field keeps its height of 17.
    Window()->resize(800, 560);
    QApplication::processEvents();
    EXPECT_EQ(rect("bbOrder").left(), 656);
    EXPECT_EQ(rect("FileBrowserPanel1").size(), QSize(800, 302 + 60));
    EXPECT_EQ(rect("efName").height(), 17) << "only the browser changes height";

    EXPECT_TRUE(p->Label(QStringLiteral("stName"))->font().bold());
    // QFontInfo tells the size of the font in use; QFont's own pixelSize would be -1 if the size
    // had been given in points.
    EXPECT_EQ(QFontInfo(p->Label(QStringLiteral("stNameValue"))->font()).pixelSize(), 12);
    EXPECT_FALSE(p->Label(QStringLiteral("stCountValue"))->font().bold());
    EXPECT_EQ(p->Label(QStringLiteral("stName"))->text(), DisplayedText("Label_TextName"));
    EXPECT_EQ(p->Label(QStringLiteral("stStatus"))->text(), QStringLiteral("Status:"));
    EXPECT_EQ(Caption(p->pbBack()), DisplayedText("Label_Back"));
    EXPECT_EQ(Caption(p->bbOrder()), DisplayedText("Label_Order"));
    EXPECT_EQ(Caption(p->pbOrder()), DisplayedText("Label_Order"));
    EXPECT_EQ(Caption(p->bbProductionFinish()), DisplayedText("Label_ProductionFinish"));
    EXPECT_EQ(Caption(p->pbProductionFinish()), DisplayedText("Label_ProductionFinish"));
}

// Checks the limits of the two fields by typing, which passes through the fields' own
// restrictions, and then a text set by code, which does not come from the keyboard.
TEST_F(OrderDetail, TheNameTakes250CharactersAndTheQuantityFourDigits)
{
    OpenNew("bergmann");
    QLineEdit* name = Detail()->efName();
    name->clear();
    // Ten characters more than the field takes: 260 typed, 250 kept.
    QTest::keyClicks(name, QString(260, QLatin1Char('a')));
    EXPECT_EQ(name->text().size(), 250);
    QLineEdit* count = Detail()->efCount();
    count->clear();
    // Traced key by key: 1 is taken, x is refused, 2 is taken, the minus is refused, 3 and 4 fill
    // the four places, and 5, 6 and 7 find no room. A refused key does not use up a place.
    QTest::keyClicks(count, QStringLiteral("1x2-34567"));
    EXPECT_EQ(count->text(), QStringLiteral("1234"));
    // The field has one line, so both the CR and the LF are dropped, with no blank put in their
    // place.
    name->setText(QStringLiteral("line\r\none"));
    EXPECT_EQ(name->text(), QStringLiteral("lineone"));
}

TEST_F(OrderDetail, TabWalksTheControlsInTheirOrder)
{
    // Before the first order every control is enabled and visible.
    LogInAs("bergmann");
    Window()->ppOrderView()->setCurrentIndex(1);
    Window()->show();
    Window()->activateWindow();
    // Without an active window there may be no focus widget, and the loop below uses the result of
    // focusWidget without a check.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    Detail()->bbOrder()->setFocus();
    QStringList walked;
    // One turn for each of the 17 names expected. The name is taken before Tab is pressed, so the
    // first entry is the button that was given the focus by hand.
    for (int i = 0; i < 17; ++i) {
        walked << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked.join(' '), QStringLiteral("bbOrder bbProductionFinish pbBack pbSave pbCancel pbOrder "
                                               "pbProductionFinish pbChange cbVectorizing cbComposing "
                                               "cbColorCorrection cbAlphaMask cbMasking cbClipping efInfo "
                                               "efCount efName"));
    // A QTextEdit by default takes Tab as a character of its text. Here it must pass the focus on
    // to the next control, and the text must stay without a tab.
    Detail()->efInfo()->setFocus();
    QTest::keyClick(Detail()->efInfo(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Detail()->efCount());
    EXPECT_FALSE(Detail()->efInfo()->toPlainText().contains(QLatin1Char('\t')));
}

// Opens the orders one after another without going back to the list, so that each opening has to
// replace the state, the upload mode and the labels of the order before it.
TEST_F(OrderDetail, EachOrderOpensInTheStateOfItsStatusWord)
{
    // The page's state number, whether files can be added, and whether opening the order loads the
    // browser's root folder again.
    struct Case {
        const char* number;
        qint64 state;
        bool upload;
        bool reloaded;
    };
    // 4702 comes twice, once after an order in state 4 and once after one in state 8: the result
    // must be the same whatever was open before. 4703 and 4704 share state 6.
    const Case cases[] = {
        {"4701", 4, true, true},  {"4702", 5, false, false}, {"4703", 6, false, true},
        {"4704", 6, false, true}, {"4705", 8, false, true},  {"4702", 5, false, false},
    };
    LogInAs("bergmann");
    for (const Case& c : cases) {
        const OrderPtr order = List()->RowOrder(RowOf(QLatin1String(c.number)));
        ASSERT_NE(order, nullptr);
        // The counter keeps running across the orders, so only its growth during this opening
        // counts. More than one load is accepted too.
        const int loadsBefore = Detail()->FileBrowserPanel1()->RootLoads();
        Window()->JobListPanel1_ShowOrderDetail(order);
        EXPECT_EQ(Detail()->OrderStatus(), c.state) << c.number;
        ExpectStateShown(Detail(), c.state);
        EXPECT_EQ(Detail()->FileBrowserPanel1()->UploadMode(), c.upload) << c.number;
        EXPECT_EQ(Detail()->FileBrowserPanel1()->RootLoads() > loadsBefore, c.reloaded) << c.number;
        // Number and name share one label, for example "4701 - " followed by the name. The refused
        // change test relies on the same form after Cancel.
        EXPECT_EQ(Detail()->Label(QStringLiteral("stNameValue"))->text(),
                  order->Number()->Text() + QStringLiteral(" - ") + order->Name()->Text());
        EXPECT_EQ(Detail()->Label(QStringLiteral("stStatusValue"))->text(), order->CustomerStatus());
        EXPECT_EQ(Detail()->cbClipping()->isChecked(), order->Clipping());
        EXPECT_EQ(Detail()->Label(QStringLiteral("stDeliverDateValue"))->text(),
                  order->RequestedDeliver().DateTimeDisplayString());
    }
}

// Cancel on an order that was never saved must leave no trace: no row, no change of selection and
// no request.
TEST_F(OrderDetail, ANewOrderOpensForEditingAndCancelLeavesTheListAlone)
{
    const OrderPtr order = OpenNew("bergmann");
    EXPECT_EQ(Detail()->OrderStatus(), 1);
    ExpectStateShown(Detail(), 1);
    EXPECT_EQ(Detail()->efName()->text(), order->Name()->Text());
    EXPECT_TRUE(Detail()->FileBrowserPanel1()->UploadMode());
    const int rows = List()->RowCount();
    // Taken while the new order is open, so the comparison below would notice if Cancel put the
    // selection on the dropped order or cleared it.
    const OrderPtr selected = List()->SelectedOrder();
    Click(Detail()->pbCancel());
    EXPECT_FALSE(OnDetailPage());
    EXPECT_EQ(List()->RowCount(), rows);
    EXPECT_EQ(List()->SelectedOrder(), selected);
    EXPECT_TRUE(Service().Log().isEmpty()) << "nothing is sent";
}

// Opens one order twice, first as new in state 4 and then cancelled. If the second opening set no
// state, the page would keep state 4 with its buttons for changing and releasing.
TEST_F(OrderDetail, ACancelledOrderOpensReadOnlyNotInThePreviousState)
{
    const OrderPtr order = Open("bergmann", "4701");
    ASSERT_EQ(Detail()->OrderStatus(), 4);
    // Only the client's object is changed. The assertion on the next line shows that the status
    // word is worked out from the fields: a reference in this one field is enough for STORNO.
    order->Field(OrderField::StornoByID)->SetValue(QStringLiteral("a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8f9"));
    ASSERT_EQ(order->Status(), QStringLiteral("STORNO"));
    Window()->JobListPanel1_ShowOrderDetail(order);
    EXPECT_EQ(Detail()->OrderStatus(), 0);
    EXPECT_TRUE(Detail()->pbBack()->isEnabled());
    for (QWidget* w :
         {static_cast<QWidget*>(Detail()->pbSave()), static_cast<QWidget*>(Detail()->pbOrder()),
          static_cast<QWidget*>(Detail()->pbChange()), static_cast<QWidget*>(Detail()->pbProductionFinish())})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // For these controls being read-only means being hidden and not just disabled, hence the
    // separate check.
    EXPECT_FALSE(Detail()->bbOrder()->isVisibleTo(Detail()));
    EXPECT_FALSE(Detail()->efName()->isVisibleTo(Detail()));
}

// Follows a new order through its first save: trimmed input, the values at the service, the switch
// from state 1 to state 4, and the place in the list.
TEST_F(OrderDetail, CreatingANewOrderPutsItOnTopOfTheList)
{
    const OrderPtr order = OpenNew("bergmann");
    // The blanks at both ends must be gone after the save, in the order object as well as at the
    // service.
    Detail()->efName()->setText(QStringLiteral("  Winter shoes  "));
    Detail()->efCount()->setText(QStringLiteral("12"));
    for (QCheckBox* box : {Detail()->cbClipping(), Detail()->cbMasking(), Detail()->cbAlphaMask(),
                           Detail()->cbColorCorrection(), Detail()->cbComposing(), Detail()->cbVectorizing()})
        box->setChecked(true);
    Click(Detail()->pbSave());
    EXPECT_EQ(Refused(), QString());
    ASSERT_EQ(Requests(QStringLiteral("CreateOrder")).size(), 1);
    EXPECT_TRUE(order->IsPersistend());
    // The number comes with the creation. A lower bound is enough here and does not tie the test
    // to how many numbers were given out before.
    EXPECT_GE(order->Number()->Text().toInt(), 4801);
    EXPECT_EQ(order->Name()->Text(), QStringLiteral("Winter shoes"));
    EXPECT_EQ(Stored(order, "Name"), QStringLiteral("Winter shoes"));
    // The service keeps the six boxes as text, with "t" for a checked one. The box cbVectorizing
    // belongs to the field StrVectorization, so the names cannot be derived from each other.
    for (const char* flag : {"StrClipping", "StrMasking", "StrAlphaMask", "StrColorCorrection",
                             "StrComposing", "StrVectorization"})
        EXPECT_EQ(Stored(order, flag), QStringLiteral("t")) << flag;
    EXPECT_EQ(Detail()->OrderStatus(), 4);
    ExpectStateShown(Detail(), 4);
    EXPECT_TRUE(Detail()->cbVectorizing()->isChecked());
    // The top row holds the very object that the page edited, so later changes on the page concern
    // the order the list shows.
    EXPECT_EQ(List()->RowOrder(0), order);
    EXPECT_EQ(List()->SelectedOrder(), order);
}

// A refused creation leaves the page in state 1 with Save enabled, so the user can press it again
// with the same input. The order stays unsaved and gets no row.
TEST_F(OrderDetail, ARefusedCreationKeepsTheInputAndTheList)
{
    FakeMessageDialog messages;
    const OrderPtr order = OpenNew("bergmann");
    const int rows = List()->RowCount();
    Detail()->efName()->setText(QStringLiteral("Winter shoes"));
    Refuse("CreateOrder");
    Click(Detail()->pbSave());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, Faulted(DisplayedText("MessageBox_Error214")));
    EXPECT_EQ(Detail()->OrderStatus(), 1);
    EXPECT_EQ(Detail()->efName()->text(), QStringLiteral("Winter shoes"));
    EXPECT_FALSE(order->IsPersistend());
    EXPECT_EQ(List()->RowCount(), rows);
    EXPECT_TRUE(Detail()->pbSave()->isEnabled());
}

// A creation depends on the service's time. When that cannot be had, the page says so with a
// message of its own, sends no CreateOrder and stays in state 1.
TEST_F(OrderDetail, WithoutTheServiceTimeNothingIsCreated)
{
    FakeMessageDialog messages;
    OpenNew("bergmann");
    WithData([](FakeData& d) { d.serverTimeOverride = QString(); });
    Detail()->efName()->setText(QStringLiteral("Winter shoes"));
    Click(Detail()->pbSave());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, DisplayedText("MessageBox_NoServerTime"));
    EXPECT_TRUE(Requests(QStringLiteral("CreateOrder")).isEmpty());
    EXPECT_EQ(Detail()->OrderStatus(), 1);
}

TEST_F(OrderDetail, RefusedChecksMarkTheirCaptionsAndTheNextSaveClearsThem)
{
    OpenNew("bergmann");
    // Blanks alone count as no name. The check runs in the client, so the caption is marked and
    // not a single request is made.
    Detail()->efName()->setText(QStringLiteral("   "));
    Click(Detail()->pbSave());
    EXPECT_EQ(Colour("stName"), QColor::fromRgb(OrderDetailRules::kErrorLight));
    EXPECT_EQ(Colour("stCount"), QColor::fromRgb(OrderDetailRules::kNormalLight));
    EXPECT_TRUE(Service().Log().isEmpty());
    EXPECT_EQ(Detail()->OrderStatus(), 1);
    Detail()->efName()->setText(QStringLiteral("Winter"));
    Refuse("CreateOrder");
    FakeMessageDialog messages;
    Click(Detail()->pbSave());
    EXPECT_EQ(Colour("stName"), QColor::fromRgb(OrderDetailRules::kNormalLight));
}

// A name of this seller is framed by two marks. "#123456x" lacks the closing one, and "#12345#"
// has both but only five digits between them; "#123456#" has six and is accepted, which brings the
// page to state 4.
TEST_F(OrderDetail, TheInHouseSellersNamesNeedTheirMarks)
{
    OpenNew("harbor");
    for (const char* refused : {"#123456x", "#12345#"}) {
        Detail()->efName()->setText(QLatin1String(refused));
        Click(Detail()->pbSave());
        EXPECT_EQ(Colour("stName"), QColor::fromRgb(OrderDetailRules::kErrorLight)) << refused;
    }
    Detail()->efName()->setText(QStringLiteral("#123456#"));
    Click(Detail()->pbSave());
    EXPECT_EQ(Detail()->OrderStatus(), 4);
}

// A save of a changed order sends one update for each field that differs, and none for the others.
// The second half saves without an edit and must send no update.
TEST_F(OrderDetail, AChangeSendsTheChangedFieldsCaseOnlyEditsIncluded)
{
    const OrderPtr order = Open("bergmann", "4701");
    Click(Detail()->pbChange());
    EXPECT_EQ(Detail()->OrderStatus(), 3);
    ExpectStateShown(Detail(), 3);
    // Differs from the old name in case only; a comparison that ignores case would find no change
    // and send nothing.
    const QString upper = order->Name()->Text().toUpper();
    Detail()->efName()->setText(upper);
    Detail()->cbMasking()->setChecked(!order->Masking());
    Detail()->cbVectorizing()->setChecked(!order->Vectorization());
    Click(Detail()->pbSave());
    EXPECT_EQ(Refused(), QString());
    EXPECT_EQ(UpdateNames().join(' '), QStringLiteral("Name Masking Vectorization"));
    EXPECT_EQ(Stored(order, "Name"), upper);
    EXPECT_EQ(order->Name()->Text(), upper);
    EXPECT_EQ(Detail()->OrderStatus(), 4);
    EXPECT_EQ(List()->RowOrder(RowOf("4701")), order);

    // The updates of the first save are still in the log and would hide the result of the second.
    Service().ClearLog();
    Click(Detail()->pbChange());
    Click(Detail()->pbSave());
    EXPECT_TRUE(Updates().isEmpty()) << "nothing changed, nothing sent";
    EXPECT_EQ(Detail()->OrderStatus(), 4);
}

// Shows where the input and the order part: after a refusal the fields keep what the user typed,
// while the order object and the service keep the old values.
TEST_F(OrderDetail, ARefusedChangeStopsAndKeepsWhatTheServiceHolds)
{
    FakeMessageDialog messages;
    const OrderPtr order = Open("bergmann", "4701");
    const QString name = order->Name()->Text();
    const QString info = order->Info()->Text();
    Click(Detail()->pbChange());
    Detail()->efName()->setText(QStringLiteral("Renamed"));
    Detail()->efInfo()->setPlainText(QStringLiteral("New info"));
    // Only the first update is refused. If the page went on after it, Info would be accepted and
    // would show up in the names below.
    Refuse("UpdateOrder", 1);
    Click(Detail()->pbSave());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              Faulted(QStringLiteral("Der Dienst hat die Änderung nicht angenommen.\nIhre Eingaben bleiben "
                                     "erhalten, damit Sie es erneut versuchen können.")));
    EXPECT_EQ(UpdateNames(), QStringList({"Name"})) << "the sequence stops";
    EXPECT_EQ(order->Name()->Text(), name);
    EXPECT_EQ(order->Info()->Text(), info);
    EXPECT_EQ(Detail()->OrderStatus(), 3);
    EXPECT_EQ(Detail()->efName()->text(), QStringLiteral("Renamed"));

    // Cancel fills the label from the order and not from the field, so the old name is back
    // although "Renamed" was still in the field a moment ago.
    Click(Detail()->pbCancel());
    EXPECT_EQ(Detail()->OrderStatus(), 4);
    EXPECT_EQ(Detail()->Label(QStringLiteral("stNameValue"))->text(),
              order->Number()->Text() + QStringLiteral(" - ") + name);
}

// State 3 is reached by Change and state 1 by a new order; both must put the focus on the name.
TEST_F(OrderDetail, TheNameFieldTakesTheFocusInBothEditStates)
{
    const OrderPtr order = Open("bergmann", "4701");
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    // The focus is set elsewhere first, so that the name field cannot pass the check just because
    // it already had it.
    Detail()->pbChange()->setFocus();
    Click(Detail()->pbChange());
    ASSERT_EQ(Detail()->OrderStatus(), 3);
    EXPECT_EQ(QApplication::focusWidget(), Detail()->efName());
    Click(Detail()->pbCancel());
    ASSERT_EQ(Detail()->OrderStatus(), 4);
    // The same again before the new order: Cancel may have left the focus anywhere, and the
    // assertion makes sure that it really starts on the button.
    Detail()->pbChange()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Detail()->pbChange());
    Window()->JobListPanel1_ShowOrderDetail(Order::Create());
    ASSERT_EQ(Detail()->OrderStatus(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Detail()->efName());
}

// The text field gives line ends back as LF only. Compared as it stands, an info stored with CR LF
// or CR would look changed and would be sent although nobody edited it. The four texts cover CR
// LF, a lone CR, LF, and empty lines with a break at the end.
TEST_F(OrderDetail, AnInfoWithOtherLineEndsIsSentOnlyWhenTheUserChangedIt)
{
    const OrderPtr order = Open("bergmann", "4701");
    for (const char* info : {"one\r\ntwo", "one\rtwo", "one\ntwo", "one\r\n\r\ntwo\r\n"}) {
        SCOPED_TRACE(QString::fromLatin1(info).toHtmlEscaped().toStdString());
        // The service holds it so, as the page shows it: the save reads the job first.
        WithData([&](FakeData& d) {
            d.Order(order->OrderID()->Text())->Set(QStringLiteral("Info"), QLatin1String(info));
        });
        order->Info()->SetValue(QLatin1String(info));
        Window()->JobListPanel1_ShowOrderDetail(order);
        // Opening the page again sends requests of its own; only what the save sends is of
        // interest.
        Service().ClearLog();
        Click(Detail()->pbChange());
        Click(Detail()->pbSave());
        EXPECT_TRUE(Updates().isEmpty()) << "nothing edited, nothing sent";
        EXPECT_EQ(order->Info()->Text(), QLatin1String(info));
    }
    // The loop leaves its last text in place, "one", an empty line, "two" and a final break. The
    // field shows it as "one\n\ntwo\n", so typing at the end gives "one\n\ntwo\n three", and this
    // time the text is sent, with the field's own line ends.
    Click(Detail()->pbChange());
    QTextEdit* field = Detail()->efInfo();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral(" three"));
    Click(Detail()->pbSave());
    ASSERT_EQ(UpdateNames(), QStringList({"Info"}));
    EXPECT_EQ(Updates()[0].second, QStringLiteral("one\n\ntwo\n three"));
    EXPECT_EQ(Stored(order, "Info"), QStringLiteral("one\n\ntwo\n three"));
}

// Cancelling an edit reads the order's folder again, and that read is what goes wrong here. The
// first half has no service to answer, which the user must be told; in the second the service
// answers but the folder is gone, which is no failure and only takes away the button for adding
// files.
TEST_F(OrderDetail, AFolderThatCannotBeReadIsToldAMissingOneIsNot)
{
    FakeMessageDialog messages;
    Open("bergmann", "4701");
    ASSERT_TRUE(Detail()->FileBrowserPanel1()->pbControl(3)->isEnabled()) << "files can be added";
    Click(Detail()->pbChange());
    // The base URL is global. It is kept so that the second half, and the tests that follow, can
    // reach the fake service again.
    const QString base = WebServices::WebServiceBaseURL();
    WebServices::SetWebServiceBaseURL(
        QStringLiteral("https://127.0.0.1:%1/").arg(vt::test::FreeLoopbackPort()));
    Click(Detail()->pbCancel());
    // The state changes even though the folder could not be read: the edit is over either way.
    EXPECT_EQ(Detail()->OrderStatus(), 4);
    ASSERT_EQ(messages.shown.size(), 1);
    // The port in the middle of the message differs from run to run, so only the beginning and the
    // end are compared.
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        QStringLiteral("Fehler: Keine Verbindung zum Host 'https://127.0.0.1:")))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[0].text.endsWith('\n' + DisplayedText("MessageBox_FolderNotRead")));
    WebServices::SetWebServiceBaseURL(base);

    messages.shown.clear();
    WithData([](FakeData& d) {
        const FakeRecord* order = d.Find(d.orders, "Number", QStringLiteral("4701"));
        // The folder is removed at the service alone, behind the page's back, and is noticed by
        // the next read.
        d.Remove(order->Get("CustomerID"), QStringLiteral("NEW\\4701"));
    });
    Click(Detail()->pbChange());
    Click(Detail()->pbCancel());
    EXPECT_TRUE(messages.shown.isEmpty()) << "a folder that is not there is no failure";
    EXPECT_FALSE(Detail()->FileBrowserPanel1()->pbControl(3)->isEnabled());
}

// Follows a release from the calendar to the mail. It is started once with each of the two release
// buttons: the one at the top is cancelled, the other one goes through.
TEST_F(OrderDetail, AReleaseSendsTheFieldsInOrderAndMailsTheSeller)
{
    const OrderPtr order = Open("bergmann", "4701");
    order->ProductionReleaseValide(true); // left from an earlier window
    {
        FormCalendarAnswer cancel(FormCalendarAnswer::Answer::Cancel);
        Click(Detail()->pbOrder());
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_TRUE(Updates().isEmpty()) << "a stale confirmation does not release";
    EXPECT_TRUE(OnDetailPage());
    EXPECT_EQ(Detail()->OrderStatus(), 4);

    Service().ClearLog();
    FormCalendarAnswer release(FormCalendarAnswer::Answer::Release);
    Click(Detail()->bbOrder());
    EXPECT_EQ(Refused(), QString());
    const auto updates = Updates();
    // This decides whether Sighted and SightedBy are part of the sequence, so it is settled before
    // the sequence and its positions are used.
    ASSERT_TRUE(order->AutoSighted());
    ASSERT_EQ(UpdateNames().join(' '), QStringLiteral("Express RequestedDeliver ProductionRelease "
                                                      "ProductionReleaseBy Sighted SightedBy"));
    // Positions 2 to 5 are the release's time, its user, the sighting's time and its user. The
    // time sent is the one the order holds, and the sighting repeats both values of the release.
    EXPECT_EQ(updates[2].second, order->StrProductionRelease()->Text());
    EXPECT_EQ(updates[4].second, updates[2].second);
    EXPECT_EQ(updates[5].second, updates[3].second);
    EXPECT_EQ(Stored(order, "ProductionReleaseByID"), Globals::Customers()->BaseCustomer()->UserID()->Text());
    EXPECT_EQ(order->Status(), QStringLiteral("INPROCESS"));
    const auto mails = Requests(QStringLiteral("SendMail"));
    ASSERT_EQ(mails.size(), 1);
    const QString subject = Param(mails[0], "subject");
    EXPECT_EQ(subject, QStringLiteral("Vantorel - New Job - ") +
                           Globals::Customers()->BaseCustomer()->CompanyCode()->Text() +
                           QStringLiteral(" - 4701 - ") + order->Name()->Text());
    // The body ends with the order's id, the last part of its link.
    EXPECT_TRUE(Param(mails[0], "body").endsWith(order->OrderID()->Text()));
    EXPECT_FALSE(OnDetailPage());
    EXPECT_EQ(List()->SelectedOrder(), order);
}

// The fields take no character that the service cannot carry, nor the name one that the
// seller mail's one line cannot: what the user sees after a paste is what is stored, and the
// mail names the job as the order does (DEL included).
TEST_F(OrderDetail, PastedTextShowsWhatIsStoredAndTheMailNamesTheStoredName)
{
    const OrderPtr order = Open("bergmann", "4701");
    Click(Detail()->pbChange());
    // Selects the whole text first, so the paste replaces it. Keys are used instead of setText
    // because the cleaning has to work on the way a user brings text in.
    const auto paste = [](QWidget* field, const QString& text) {
        QApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    // The characters 1, 2 and 31 cannot be carried and are dropped, the tab because the name has
    // to fit one line. DEL (127) stays, so 22 pasted characters become 18.
    paste(Detail()->efName(), QStringLiteral("Schuhe\x01\x02 Sommer\t\x1f\x7f neu"));
    const QString name = QStringLiteral("Schuhe Sommer\x7f neu");
    EXPECT_EQ(Detail()->efName()->text(), name);
    // The cleaning shortens the text under the cursor. It must end up behind the last kept
    // character, at 18, where a user goes on typing.
    EXPECT_EQ(Detail()->efName()->cursorPosition(), name.size()) << "the cursor after the paste";
    // The info may have several lines, so its line break and its tab stay; only the characters 1
    // and 27 go.
    paste(Detail()->efInfo(), QStringLiteral("Zeile\x01 eins\nZeile\tzwei\x1b"));
    const QString info = QStringLiteral("Zeile eins\nZeile\tzwei");
    EXPECT_EQ(Detail()->efInfo()->toPlainText(), info);
    Click(Detail()->pbSave());
    EXPECT_EQ(Refused(), QString());
    EXPECT_EQ(Stored(order, "Name"), name);
    EXPECT_EQ(Stored(order, "Info"), info);

    Service().ClearLog();
    FormCalendarAnswer release(FormCalendarAnswer::Answer::Release);
    Click(Detail()->bbOrder());
    const auto mails = Requests(QStringLiteral("SendMail"));
    ASSERT_EQ(mails.size(), 1);
    // The subject is compared with the name read from the service, not with the text expected
    // above, so the mail and the stored order cannot drift apart.
    EXPECT_TRUE(Param(mails[0], "subject").endsWith(QStringLiteral(" - 4701 - ") + Stored(order, "Name")))
        << Param(mails[0], "subject").toStdString();
}

// A release waits for service calls, and a wait turns the event loop, so the main window can be
// deleted while the release is still on the stack. Afterwards the code may use neither the page
// nor the window. Gone before the calendar, nothing is released; gone once the updates are under
// way, the release still goes through to the mail.
TEST_F(OrderDetail, AMainWindowThatGoesWhileTheReleaseWaitsIsNotTouchedAgain)
{
    const struct {
        const char* name;
        const char* uid; // another user each row, so that the login brings up a new main window
        const char* number;
        const char* slowAction;
        bool afterCalendar; // the slow call is the first one after the delivery date was chosen
        bool mailed;
    } cases[] = {
        {"while the service's time is asked", "harbor", "4710", "GetServerUTCTime", false, false},
        {"while the release is sent", "bergmann", "4701", "UpdateOrder", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.uid, c.number);
        // Holds the chosen call for 400 ms, long enough for the timer of zero length to fire
        // inside its wait.
        FakeInjection slow = FakeInjection::Delay(400);
        slow.action = QLatin1String(c.slowAction);
        slow.times = 1;
        Service().Inject(slow);
        // The window goes from the slow call's wait, as a timer's handler could make it go.
        const QPointer<FormJobList> window(Window());
        bool chosen = false;
        bool posted = false;
        // The receiver of both the connection and the timer. It ends with the round, so a handler
        // of this round, which refers to its local variables, cannot run in the next one.
        QObject context;
        QObject::connect(ServiceCalls::Instance(), &ServiceCalls::RunningChanged, &context,
                         [&](bool running) {
                             // Picks the moment by whether the calendar has been answered: in the
                             // first row a call that starts before that, in the second one that
                             // starts after it. The flag "posted" keeps later calls from queueing
                             // a second deletion.
                             if (running && !posted && chosen == c.afterCalendar) {
                                 posted = true;
                                 // The signal is sent from inside the call's own code, so the
                                 // window is not deleted right here but from the event loop, which
                                 // the call's wait turns.
                                 QTimer::singleShot(0, &context, [window] { delete window.data(); });
                             }
                         });
        FormCalendarAnswer release(FormCalendarAnswer::Answer::Release,
                                   [&](FormCalendar&) { chosen = true; });
        // Returns when the panel it was called on is gone. The checks after it therefore ask only
        // the service and the guarded pointer.
        Detail()->OrderProductionRelease();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), c.mailed ? 1 : 0);
        if (!c.mailed) {
            EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty()) << "nothing released";
        }
    }
}

// Tries openings from different states, with the focus on different controls beforehand, and
// expects Back to have it afterwards.
TEST_F(OrderDetail, AnOpenedOrderHasTheFocusOnBackWhereverItWasBefore)
{
    // Whatever had the focus on the page before (a button the new state hides or disables, one
    // that acts on the order, the list), an opened order starts at Back, where Space brings the
    // list again.
    LogInAs(QStringLiteral("bergmann"));
    Window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    // The focus widget is known only for the active window, and the inner loop asserts on it
    // before the opening that is tested.
    QApplication::setActiveWindow(Window());
    const auto open = [&](const char* number) {
        const OrderPtr order = List()->RowOrder(RowOf(QLatin1String(number)));
        EXPECT_NE(order, nullptr) << number;
        Window()->JobListPanel1_ShowOrderDetail(order);
        QApplication::processEvents();
    };
    for (const char* before : {"4701", "4703", "4705"}) {
        for (const char* from : {"bbOrder", "pbOrder", "bbProductionFinish", "pbSave", "list"}) {
            for (const char* number : {"4705", "4703", "4701"}) {
                // Opened again in each turn, because the turn before left another order, and with
                // it perhaps another state, on the page.
                open(before);
                QWidget* start = QLatin1String(from) == QLatin1String("list")
                                     ? static_cast<QWidget*>(List())
                                     : Detail()->Control(QLatin1String(from));
                ASSERT_NE(start, nullptr) << from;
                // A control that this state hides or disables cannot take the focus, so the
                // combination is left out instead of failing at the assertion below.
                if (!start->isVisible() || !start->isEnabled())
                    continue;
                SCOPED_TRACE(std::string(before) + ", focus on " + from + ", then " + number);
                start->setFocus(Qt::OtherFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), start);
                open(number);
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                EXPECT_EQ(focus, Detail()->pbBack()) << focus->objectName().toStdString();
            }
        }
    }
}

// A release is a row of single updates, so a refusal in the middle leaves the service with the
// earlier ones taken. The page then sends the old values back, the last one first, and the order
// must end as it began: still new, with the old date and express flag in the order, on the page,
// in the list and at the service.
TEST_F(OrderDetail, ARefusalBeforeTheReleaseIsTakenPutsEveryValueBack)
{
    FakeMessageDialog messages;
    const OrderPtr order = Open("bergmann", "4701");
    const QString express = order->StrExpress()->Text();
    const QString delivery = order->StrRequestedDeliver()->Text();
    const QString shownDelivery = order->RequestedDeliver().DateTimeDisplayString();
    // The sequences below need an order that is not express: the earlier date then changes the
    // flag to "t", and putting it back is a real change.
    ASSERT_EQ(express, QStringLiteral("f"));
    // Third row as an example: Express and RequestedDeliver are taken and ProductionRelease is
    // refused, so RequestedDeliver and then Express are sent once more with their old values. In
    // the last row the release time has been taken too; there was no time before it to send back,
    // so it stays at the service and the message names it.
    const struct Case {
        const char* refused;
        const char* sent; // what reaches the service, the values sent back included
        const char* kept; // taken without a value before to send back; nullptr: none
    } cases[] = {
        {"Express", "Express", nullptr},
        {"RequestedDeliver", "Express RequestedDeliver Express", nullptr},
        {"ProductionRelease", "Express RequestedDeliver ProductionRelease RequestedDeliver Express", nullptr},
        {"ProductionReleaseBy",
         "Express RequestedDeliver ProductionRelease ProductionReleaseBy RequestedDeliver Express",
         "Bestellt"}, // the order date's caption
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        Service().ClearLog();
        messages.shown.clear();
        // Used up by the one update it refuses. The next row sends the same field again and needs
        // it to be taken, and nothing clears the injections in between.
        RefuseField(c.refused);
        // Two days earlier than proposed: an express date.
        FormCalendarAnswer release(FormCalendarAnswer::Answer::Release, [&](FormCalendar& w) {
            QTest::keyClick(w.Calendar1(), Qt::Key_Left);
            QTest::keyClick(w.Calendar1(), Qt::Key_Left);
            // Checked while the calendar is still open: the order object already carries the new
            // flag before anything is sent, so the page has to undo it in the client as well.
            EXPECT_EQ(order->StrExpress()->Text(), QStringLiteral("t"));
        });
        Click(Detail()->pbOrder());
        ASSERT_EQ(release.shown, 1);
        EXPECT_EQ(UpdateNames().join(' '), QLatin1String(c.sent));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text,
                  Faulted(c.kept ? DisplayedText("MessageBox_ReleaseNotPutBack").replace("{fields}", c.kept)
                                 : DisplayedText("MessageBox_UpdateFailed")));
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
        // Not compared with a fixed value: in the last row the service keeps the time of the
        // release, and the order must then show it too.
        EXPECT_EQ(order->StrProductionRelease()->Text(), Stored(order, "StrProductionRelease"));

        EXPECT_EQ(order->StrExpress()->Text(), express);
        EXPECT_EQ(order->StrRequestedDeliver()->Text(), delivery);
        EXPECT_FALSE(order->ProductionReleaseValide());
        EXPECT_EQ(order->Status(), QStringLiteral("NEW"));
        EXPECT_EQ(Stored(order, "StrExpress"), express);
        EXPECT_EQ(Stored(order, "StrRequestedDeliver"), delivery);
        // The user's reference is what was not taken. Without it the order stays NEW, even in the
        // last row where the time is stored.
        EXPECT_FALSE(Order::IsSetReference(Stored(order, "ProductionReleaseByID")));

        EXPECT_TRUE(OnDetailPage());
        EXPECT_EQ(Detail()->OrderStatus(), 4);
        EXPECT_EQ(Detail()->Label(QStringLiteral("stDeliverDateValue"))->text(), shownDelivery);
        // Column 4 of the list holds the delivery date; the row must be refreshed together with
        // the page.
        const QModelIndex cell = List()->model()->index(RowOf("4701"), 4);
        EXPECT_EQ(cell.data().toString(), shownDelivery) << "the list row";
    }
    EXPECT_EQ(Refused(), QString());
}

// A release that did not reach the service is told by the connection's message with the
// warning icon, not as a refusal; the order is still new and shows the values it had.
TEST_F(OrderDetail, AReleaseThatDidNotReachTheServiceNamesTheConnection)
{
    const OrderPtr order = Open("bergmann", "4701");
    const QString delivery = order->StrRequestedDeliver()->Text();
    const QString base = WebServices::WebServiceBaseURL();
    // A free port on which nothing listens, so that a connection to it fails.
    const int closedPort = vt::test::FreeLoopbackPort();
    ASSERT_NE(closedPort, 0);
    const struct {
        const char* what;
        bool gone;        // nothing answers from the release on
        const char* part; // of the connection's message
        const char* sent; // what reaches the service
    } cases[] = {
        {"the service goes before the release", true, "Fehler: Keine Verbindung zum Host '", ""},
        {"a gateway answers the delivery date with 503", false,
         "Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).",
         "Express RequestedDeliver"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMessageDialog messages;
        Service().ClearLog();
        if (!c.gone) {
            FakeInjection gateway = FakeInjection::HttpError(503);
            gateway.action = QStringLiteral("UpdateOrder");
            // Narrowed to one value of one parameter: Express still goes through, and the second
            // update of the release is the one that meets the 503.
            gateway.paramName = QStringLiteral("propertyName");
            gateway.paramValue = QStringLiteral("RequestedDeliver");
            Service().Inject(gateway);
        }
        FormCalendarAnswer release(FormCalendarAnswer::Answer::Release, [&](FormCalendar&) {
            // The address is changed only when the calendar answers. Whatever the page asked at
            // the press has been answered by then, so the failure falls into the release itself.
            if (c.gone)
                WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
        });
        Click(Detail()->pbOrder());
        // Put back before the first assertion that can leave the test, since the address would
        // otherwise stay wrong for the tests after it.
        WebServices::SetWebServiceBaseURL(base);
        Service().ClearInjections();
        ASSERT_EQ(release.shown, 1);
        EXPECT_EQ(UpdateNames().join(' '), QLatin1String(c.sent));
        // The release's message comes last (a page whose folder cannot be read again says so first).
        ASSERT_FALSE(messages.shown.isEmpty());
        const MessageBoxRequest& told = messages.shown.last();
        EXPECT_TRUE(told.text.contains(QLatin1String(c.part))) << told.text.toStdString();
        EXPECT_EQ(told.icon, MessageBoxRequest::Icon::Warning);
        // Looks through all messages and not only the last, because the text for a refusal must
        // not appear anywhere.
        for (const MessageBoxRequest& m : messages.shown)
            EXPECT_NE(m.text, DisplayedText("MessageBox_UpdateFailed")) << "no refusal is told";
        EXPECT_EQ(order->Status(), QStringLiteral("NEW"));
        EXPECT_EQ(order->StrRequestedDeliver()->Text(), delivery);
        EXPECT_EQ(Stored(order, "StrRequestedDeliver"), delivery);
        EXPECT_EQ(Detail()->OrderStatus(), 4);
    }
    EXPECT_EQ(Refused(), QString());
}

// One step further than the test of a refused release: the service also refuses to take an old
// value back. The page has to show what is really stored, even if it is not what the order had
// before, and the message has to name it.
TEST_F(OrderDetail, ARefusedPutBackShowsWhatTheServiceKeptAndNamesIt)
{
    FakeMessageDialog messages;
    const OrderPtr order = Open("bergmann", "4701");
    const QString delivery = order->StrRequestedDeliver()->Text();
    ASSERT_EQ(order->StrExpress()->Text(), QStringLiteral("f"));
    // The rows refuse the old date, the old express flag, and both. All three name the delivery
    // caption only.
    const struct Case {
        QStringList backRefused; // the values whose send-back the service refuses
        const char* kept;        // by the page's caption: the express flag follows from the delivery date
    } cases[] = {
        {{delivery}, "Lieferung"},
        {{QStringLiteral("f")}, "Lieferung"},
        {{delivery, QStringLiteral("f")}, "Lieferung"},
    };
    // The page reads the order again to show what the service kept; when that read fails too,
    // it shows the values the service took, as sent.
    for (const bool readBackFails : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kept);
            SCOPED_TRACE(readBackFails ? "the read-back fails" : "the read-back answers");
            // Each round starts from the order as the sample has it.
            WithData([&](FakeData& d) {
                FakeRecord* stored = d.Order(order->OrderID()->Text());
                stored->Set("StrExpress", "f");
                stored->Set("StrRequestedDeliver", delivery);
            });
            // The reset went straight into the service's data, so the list is loaded again and the
            // order taken from its row. From here on the round works with that object and not with
            // the one opened at the start.
            Window()->JobListPanel1()->GetOrdersFromServer();
            const OrderPtr shown = List()->RowOrder(RowOf("4701"));
            Window()->JobListPanel1_ShowOrderDetail(shown);
            Service().ClearLog();
            messages.shown.clear();
            RefuseField("ProductionRelease");
            // Matched by the value and not by the field's name. The release first sends "t" and a
            // new date, which pass; only the old "f" and the old date, sent back afterwards, meet
            // the refusal.
            for (const QString& value : c.backRefused) {
                FakeInjection back = FakeInjection::Fault(QStringLiteral("refused"));
                back.action = QStringLiteral("UpdateOrder");
                back.paramName = QStringLiteral("propertyValue");
                back.paramValue = value;
                Service().Inject(back);
            }
            if (readBackFails) {
                FakeInjection readBack = FakeInjection::HttpError(503);
                readBack.action = QStringLiteral("GetOrderByID");
                readBack.skip = 2; // the reads at the press and right before the release go through
                Service().Inject(readBack);
            }
            // Two days earlier than proposed: an express date.
            FormCalendarAnswer release(FormCalendarAnswer::Answer::Release, [&](FormCalendar& w) {
                QTest::keyClick(w.Calendar1(), Qt::Key_Left);
                QTest::keyClick(w.Calendar1(), Qt::Key_Left);
            });
            Click(Detail()->pbOrder());
            Service().ClearInjections();
            ASSERT_EQ(release.shown, 1);
            // The same sequence for the three rows: when the date is refused on its way back, the
            // express flag is still tried.
            EXPECT_EQ(UpdateNames().join(' '),
                      QStringLiteral("Express RequestedDeliver ProductionRelease RequestedDeliver Express"));
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text,
                      Faulted(DisplayedText("MessageBox_ReleaseNotPutBack").replace("{fields}", c.kept)));
            EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
            ASSERT_FALSE(Service().Log().isEmpty());
            EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "read first";
            EXPECT_EQ(Requests(QStringLiteral("GetOrderByID")).size(), 3)
                << "the page read the order at the press, right before the release and again after it";

            // The page and the list show what the service holds, the values it kept included.
            const QString heldDelivery = Stored(shown, "StrRequestedDeliver");
            // Both sides are true or both are false. If only "f" is refused, the old date goes
            // back and the two dates are equal; if the old date is refused, the new one stays at
            // the service.
            EXPECT_EQ(heldDelivery != delivery, c.backRefused.contains(delivery));
            EXPECT_EQ(shown->StrRequestedDeliver()->Text(), heldDelivery);
            EXPECT_EQ(shown->StrExpress()->Text(), Stored(shown, "StrExpress"));
            EXPECT_EQ(shown->Status(), QStringLiteral("NEW"));
            EXPECT_TRUE(OnDetailPage());
            // The stored text is moved by the GMT offset before it is shown, so the expected label
            // is built the same way from the value read from the service.
            const QString heldShown = CustomDateTime(heldDelivery).AddGMTOffset().DateTimeDisplayString();
            EXPECT_EQ(Detail()->Label(QStringLiteral("stDeliverDateValue"))->text(), heldShown);
            EXPECT_EQ(List()->model()->index(RowOf("4701"), 4).data().toString(), heldShown)
                << "the list row";
        }
}

// ProductionReleaseBy is the point of no return. A refusal before it undoes the release, as the
// tests above show; a refusal after it is only reported, the order stays in process and the mail
// is still tried. One message sums up whatever failed.
TEST_F(OrderDetail, OnceTheReleaseIsTakenTheRestRunsTheSellerIsMailedAndOneMessageTellsWhatFailed)
{
    FakeMessageDialog messages;
    LogInAs(QStringLiteral("bergmann"));
    const struct Case {
        const char* name;
        QStringList refused;
        const char* message;
        // With Sighted refused, SightedBy is not sent at all, which is why the row that refuses
        // both sends no more than the first row.
        const char* sighting; // what is sent after the release: a user goes only after its time
    } cases[] = {
        // Named by the caption of what they move on the page: the status.
        {"Sighted", {"Sighted"}, "Status", "Sighted"},
        {"SightedBy", {"SightedBy"}, "Status", "Sighted SightedBy"},
        {"both", {"Sighted", "SightedBy"}, "Status", "Sighted"},
        {"the mail", {"SendMail"}, nullptr, "Sighted SightedBy"},
        {"Sighted and the mail", {"Sighted", "SendMail"}, "Status", "Sighted"},
    };
    int number = 4790;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts up before use, so the rounds work on 4791 to 4795. Each needs its own order,
        // because the one before is in process after its release.
        AddOrder(QStringLiteral("4701"), ++number);
        // The order was added at the service; the list knows its row only after a refresh.
        Click(Panel()->pbRefresh());
        const OrderPtr order = List()->RowOrder(RowOf(QString::number(number)));
        ASSERT_NE(order, nullptr);
        Window()->JobListPanel1_ShowOrderDetail(order);
        Service().ClearLog();
        messages.shown.clear();
        bool mailRefused = false;
        for (const QString& refused : c.refused) {
            if (refused == QLatin1String("SendMail")) {
                Refuse("SendMail", 1);
                mailRefused = true;
            } else {
                RefuseField(refused.toLatin1().constData());
            }
        }
        FormCalendarAnswer release(FormCalendarAnswer::Answer::Release);
        Click(Detail()->pbOrder());

        EXPECT_EQ(UpdateNames().join(' '),
                  QStringLiteral("Express RequestedDeliver ProductionRelease ProductionReleaseBy ") +
                      QLatin1String(c.sighting));
        EXPECT_EQ(Requests(QStringLiteral("SendMail")).size(), 1) << "the seller is told all the same";
        QString expected;
        // Three forms of the message: a refused field with the fault in front, the same with a
        // line about the mail added, or the mail alone with a text of its own and no fault in
        // front.
        if (c.message) {
            expected = Faulted(
                DisplayedText("MessageBox_ReleasePartlyTaken").replace("{fields}", QLatin1String(c.message)));
            if (mailRefused)
                expected += QLatin1Char('\n') + DisplayedText("MessageBox_SellerMailNotSent");
        } else {
            expected = DisplayedText("MessageBox_MailFailed");
        }
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, expected);
        EXPECT_EQ(order->Status(), QStringLiteral("INPROCESS"));
        EXPECT_TRUE(Order::IsSetReference(Stored(order, "ProductionReleaseByID")));

        // The page as opening the order in production sets it up.
        EXPECT_TRUE(OnDetailPage());
        EXPECT_EQ(Detail()->OrderStatus(), 5);
        ExpectStateShown(Detail(), 5);
        EXPECT_FALSE(Detail()->FileBrowserPanel1()->UploadMode()) << "nothing can be added any more";
        EXPECT_FALSE(Detail()->FileBrowserPanel1()->pbControl(3)->isVisibleTo(Detail()));
        EXPECT_EQ(Caption(Detail()->FileBrowserPanel1()->pbControl(1)), DisplayedText("Label_SaveOnDesktop"));
        // Column 5 of the list shows the status in the customer's words.
        EXPECT_EQ(List()->model()->index(RowOf(QString::number(number)), 5).data().toString(),
                  order->CustomerStatus());
        Service().ClearInjections();
    }
}

// For the in-house seller a release also looks into the order's folder: it sends the number of
// files as the quantity when there is none yet, and a list of the files at the end.
TEST_F(OrderDetail, TheInHouseReleaseCountsTheFolderListsItsFilesAndMailsTheSeller)
{
    // Spring catalogue without a quantity; its NEW folder holds six pictures, one more in a
    // sub-folder and a hidden file.
    QString folder;
    WithData([&](FakeData& d) {
        FakeRecord* record = d.Find(d.orders, "Number", QStringLiteral("4710"));
        // A quantity of zero is what makes the release count the files itself.
        record->Set("Quantity", "0");
        folder = QStringLiteral("NEW\\4710\\4710_HLI");
        const QString customer = record->Get("CustomerID");
        d.MakeFolder(customer, folder + "\\Details");
        d.AddFile(customer, folder + "\\Details\\IMG_2400.jpg", 1000);
        d.AddFile(customer, folder + "\\.hidden.jpg", 10);
    });
    const OrderPtr order = Open("harbor", "4710");
    ASSERT_TRUE(Globals::IsOrvenwaldSaller());
    FormCalendarAnswer release(FormCalendarAnswer::Answer::Release);
    Click(Detail()->bbOrder());
    EXPECT_EQ(Refused(), QString());

    const auto updates = Updates();
    ASSERT_EQ(UpdateNames().join(' '), QStringLiteral("Quantity Express RequestedDeliver ProductionRelease "
                                                      "ProductionReleaseBy Sighted SightedBy NewFiles"));
    // Six pictures and the one in Details make 7. The sub-folder itself and the hidden file do not
    // count.
    EXPECT_EQ(updates[0].second, QStringLiteral("7"));
    EXPECT_EQ(Stored(order, "Quantity"), QStringLiteral("7"));
    // Since each line is ended by CR LF and not just separated by it, seven files split into eight
    // parts, the last of them empty.
    const QStringList files = updates[7].second.split(QStringLiteral("\r\n"));
    ASSERT_EQ(files.size(), 8) << "seven lines, each ended by CR LF";
    EXPECT_EQ(files.last(), QString());
    // The paths are relative to the order's folder and begin with a backslash, and files in a
    // sub-folder carry its name.
    EXPECT_TRUE(files.contains(QStringLiteral("\\IMG_2301.jpg"))) << files.join('|').toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("\\Details\\IMG_2400.jpg"))) << files.join('|').toStdString();

    QList<FakeMail> mails;
    WithData([&](FakeData& d) { mails = d.mails; });
    ASSERT_EQ(mails.size(), 1);
    const CustomerPtr base = Globals::Customers()->BaseCustomer();
    // The id is compared in lower case, because the spelling of a GUID may differ in case and
    // still mean the same one.
    EXPECT_EQ(mails[0].sallerGuid.toLower(), base->SallerID()->Text().toLower());
    EXPECT_EQ(mails[0].fromAddress, base->Mail()->Text());
    EXPECT_EQ(mails[0].toAddress, base->NewMailToSeller()->Text());
    EXPECT_EQ(mails[0].subject, QStringLiteral("Vantorel - New Job - HLI - 4710 - Spring catalogue"));
    // The lines of the mail's body are separated by a single CR, unlike the file list with its CR
    // LF.
    const QChar cr(13);
    EXPECT_EQ(mails[0].body,
              "Company:   " + base->CompanyName()->Text() + cr + "Number:   4710" + cr +
                  "Name:     Spring catalogue" + cr + "Amount:   7" + cr +
                  "Send:     " + order->ProductionRelease().DateTimeDisplayString() + cr +
                  "Delivery: " + order->RequestedDeliver().DateTimeDisplayString() + cr +
                  "Todo:     Clipping, Colorcorrection" + cr +
                  "Link:     https://jobs.orvenwald.com/Seller.aspx?orderID=" + order->OrderID()->Text());
    // Position 3 here and not 2 as for the other customer, because Quantity is sent first.
    EXPECT_EQ(updates[3].second, order->StrProductionRelease()->Text());
    EXPECT_FALSE(OnDetailPage());
}

TEST_F(OrderDetail, AClickOnBackDuringASlowReleaseHasNoEffectDuringItOrAfter)
{
    // Records the menus that are opened, so that a click which reaches the list's buttons by
    // mistake can be noticed.
    FakePopupMenu menus;
    const OrderPtr order = Open("bergmann", "4701");
    QApplication::setActiveWindow(Window());
    // The user clicks the page's Back while the first step of the release waits: the service
    // holds it until the click has met the wait. On the list page that follows, the same spot
    // holds the list's own buttons.
    HeldCalls held;
    // The gate catches the next UpdateOrder at the service and keeps it until it is opened, so the
    // click falls into the wait whatever the speed of the machine.
    const auto gate = held.Next(Service(), QStringLiteral("UpdateOrder"));
    bool clickedDuringCall = false;
    QTimer whileHeld;
    // Looks every few milliseconds whether the update has arrived at the gate, and then acts once.
    QObject::connect(&whileHeld, &QTimer::timeout, [&] {
        if (clickedDuringCall || gate->Held() == 0)
            return;
        // Records whether a call was really running at the moment of the click. The assertion
        // after the release then proves that the test met the situation it is about.
        clickedDuringCall = ServiceCalls::Any();
        vt::test::QueueClick(Detail()->pbBack());
        // The gate opens only after the event loop has had a turn, so the queued click is met
        // while the call still waits. Opened at once, the call could end before the click was
        // looked at.
        HeldCalls::OpenAfterATurn(Window(), gate);
    });
    FormCalendarAnswer release(FormCalendarAnswer::Answer::Release,
                               [&](FormCalendar&) { whileHeld.start(5); });
    Click(Detail()->bbOrder());
    whileHeld.stop();
    ASSERT_TRUE(clickedDuringCall);
    EXPECT_EQ(Refused(), QString());
    EXPECT_EQ(order->Status(), QStringLiteral("INPROCESS"));
    EXPECT_FALSE(OnDetailPage()) << "the release itself returns to the list";
    Service().ClearLog();

    // If the click had been kept and not discarded, it would be delivered now, on the list page.
    // The short wait gives a late effect the time to show.
    vt::test::DeliverQueuedInput();
    QTest::qWait(50);
    EXPECT_TRUE(menus.calls.isEmpty()) << "no menu of the list opened";
    EXPECT_TRUE(Service().Log().isEmpty()) << "nothing was asked of the service after the release";
    EXPECT_FALSE(OnDetailPage());
    EXPECT_EQ(List()->SelectedOrder(), order);
}

// A drop starts its upload from a timer, and a release waits in service calls that let timers
// fire. An upload begun in there would change the folder while it is counted, listed and mailed,
// so it has to wait until the release has ended.
TEST_F(OrderDetail, FilesDroppedJustBeforeAReleaseAreNotUploadedInsideIt)
{
    QString folder;
    QString customer;
    WithData([&](FakeData& d) {
        FakeRecord* record = d.Find(d.orders, "Number", QStringLiteral("4710"));
        record->Set("Quantity", "0");
        folder = QStringLiteral("NEW\\4710\\4710_HLI");
        customer = record->Get("CustomerID");
    });
    const OrderPtr order = Open("harbor", "4710");
    ASSERT_TRUE(Globals::IsOrvenwaldSaller());
    const int filesBefore = FilesUnder(customer, folder);
    ASSERT_GT(filesBefore, 0);

    // A picture dropped on the order's folder while the user releases the order: its upload
    // waits for a moment, and that moment ends while the release lists the folder. The test
    // holds the listing until the drop's timer has fired.
    QTemporaryDir local;
    const QString dropped = local.filePath(QStringLiteral("late.jpg"));
    {
        QFile f(dropped);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture");
    }
    FileBrowserPanel* files = Detail()->FileBrowserPanel1();
    bool dropStarted = false;
    bool firedInListing = false;
    bool listing = false;
    QObject context;
    FormCalendarAnswer release(FormCalendarAnswer::Answer::Release, [&](FormCalendar&) {
        // Drops the file while the calendar is open, just before the release goes on. The timer
        // must be running afterwards, or the test would prove nothing.
        files->fileBrowser_DropObject({QUrl::fromLocalFile(dropped)});
        dropStarted = files->DropFileStarter()->isActive();
        listing = true; // the next call is the folder's listing
    });
    QObject::connect(ServiceCalls::Instance(), &ServiceCalls::RunningChanged, &context, [&](bool running) {
        if (!running || !listing)
            return;
        listing = false;
        QTimer::singleShot(0, &context, [&] {
            // Waits in a nested event loop inside the running call, which cannot return to the
            // release before this does. The drop's timer is thus made to fire during the listing;
            // 60000 ms is only the limit for giving up. The second condition makes sure that the
            // call was still running.
            firedInListing = QTest::qWaitFor([&] { return !files->DropFileStarter()->isActive(); }, 60000) &&
                             ServiceCalls::Any();
        });
    });
    // A local listing can end before its wait turns the event loop at all: the first listing
    // answers late enough for the test's hold to begin inside it.
    FakeInjection late = FakeInjection::Delay(200);
    late.action = QStringLiteral("GetFilesList");
    late.times = 1;
    Service().Inject(late);
    Click(Detail()->bbOrder());
    EXPECT_EQ(Refused(), QString());
    ASSERT_TRUE(dropStarted);
    ASSERT_TRUE(firedInListing) << "the drop's timer did not fire while the listing was held (hung)";
    vt::test::DeliverQueuedInput(); // the drop's work, once the release has ended

    const QStringList actions = [&] {
        QStringList out;
        for (const FakeLogEntry& e : Service().Log())
            out << e.action;
        return out;
    }();
    // The mail is the last step of the release, so what stands before it in the log was sent
    // during the release. Only the five actions that belong to a release may be there; an upload
    // would bring in another one.
    const qsizetype lastRelease = actions.lastIndexOf(QStringLiteral("SendMail"));
    ASSERT_GE(lastRelease, 0) << actions.join(' ').toStdString();
    for (qsizetype i = 0; i < lastRelease; ++i)
        EXPECT_TRUE(actions[i] == "UpdateOrder" || actions[i] == "GetServerUTCTime" ||
                    actions[i] == "GetFilesList" || actions[i] == "GetOrderByID" ||
                    actions[i] == "GetUserByID")
            << "the upload ran inside the release: " << actions.join(' ').toStdString();

    // What the release counted, listed and mailed is what the folder holds.
    const int filesAfter = FilesUnder(customer, folder);
    // Compared with the folder as it is after the drop's work, not with the count from before: a
    // file that came in too late to be counted would make the two differ.
    EXPECT_EQ(Stored(order, "Quantity"), QString::number(filesAfter));
    const auto updates = Updates();
    QString newFiles;
    for (const auto& u : updates)
        if (u.first == QLatin1String("NewFiles"))
            newFiles = u.second;
    // One CR LF for each file, so the number of line ends is the number of files listed.
    EXPECT_EQ(newFiles.count(QStringLiteral("\r\n")), filesAfter);
    // The dropped picture may be in the list only if the folder has gained a file, and must be in
    // it if so.
    EXPECT_EQ(newFiles.contains(QStringLiteral("late.jpg")), filesAfter > filesBefore);
    QList<FakeMail> mails;
    WithData([&](FakeData& d) { mails = d.mails; });
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].body.contains(QStringLiteral("Amount:   %1").arg(filesAfter)));
}

// The files are read before the first update is sent, so a folder that cannot be read stops the
// release while there is still nothing to undo.
TEST_F(OrderDetail, AReleaseWhoseFolderCannotBeListedSendsNothingAndSaysSo)
{
    // The in-house release counts the folder when the order has no quantity yet, and lists its
    // new files; the folder's first listing fails this time, in whichever walk comes first.
    const struct Case {
        const char* walk;
        const char* quantity;
    } cases[] = {
        {"the count walk (no quantity yet)", "0"},
        {"the new-files walk (the quantity is known)", "3"},
    };
    LogInAs(QStringLiteral("harbor"));
    ASSERT_TRUE(Globals::IsOrvenwaldSaller());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walk);
        // Changes the stored order directly. The reload below brings the new quantity into the
        // client, and the assertion after opening confirms it.
        WithData([&c](FakeData& d) {
            d.Find(d.orders, "Number", QStringLiteral("4710"))->Set("Quantity", c.quantity);
        });
        FakeMessageDialog messages;
        Window()->JobListPanel1()->GetOrdersFromServer();
        const OrderPtr order = List()->RowOrder(RowOf("4710"));
        ASSERT_NE(order, nullptr);
        Window()->JobListPanel1_ShowOrderDetail(order);
        ASSERT_EQ(order->Quantity()->Text(), QLatin1String(c.quantity));
        const QString deliverBefore = order->StrRequestedDeliver()->Text();
        Service().ClearLog();
        FakeInjection failed = FakeInjection::HttpError(500);
        failed.action = QStringLiteral("GetFilesList");
        // Only the first listing fails. A page that went on with the release would find the next
        // ones answered and would send its updates, which the checks below would notice.
        failed.times = 1;
        Service().Inject(failed);
        FormCalendarAnswer release(FormCalendarAnswer::Answer::Release);
        Click(Detail()->bbOrder());
        Service().ClearInjections();

        ASSERT_EQ(release.shown, 1);
        EXPECT_FALSE(Requests(QStringLiteral("GetFilesList")).isEmpty()) << "the walk met the failure";
        EXPECT_TRUE(Requests(QStringLiteral("UpdateOrder")).isEmpty())
            << "no count or list of an unread folder";
        EXPECT_TRUE(Requests(QStringLiteral("SendMail")).isEmpty());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral("Error: '127.0.0.1' answered with an error (HTTP status 500).\n") +
                      DisplayedText("MessageBox_FolderNotRead"));
        EXPECT_EQ(order->Status(), QStringLiteral("NEW"));
        EXPECT_EQ(Stored(order, "Quantity"), QLatin1String(c.quantity));
        // The calendar has put its date into the order by then, so the page must take it back
        // although nothing was sent.
        EXPECT_EQ(order->StrRequestedDeliver()->Text(), deliverBefore)
            << "the page keeps what the service holds";
        EXPECT_TRUE(OnDetailPage());
    }
}

TEST_F(OrderDetail, WithoutTheServiceTimeNoWindowOpens)
{
    FakeMessageDialog messages;
    Open("bergmann", "4701");
    WithData([](FakeData& d) { d.serverTimeOverride = QStringLiteral("garbage"); });
    FormCalendarAnswer release(FormCalendarAnswer::Answer::Release);
    Click(Detail()->pbOrder());
    EXPECT_EQ(release.shown, 0);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, DisplayedText("MessageBox_NoServerTime"));
    EXPECT_TRUE(Updates().isEmpty());
}

TEST_F(OrderDetail, ReleaseButtonsWaitWhileAFileActionRuns)
{
    Open("bergmann", "4701");
    // The flag is shared by the whole process and is cleared right after the clicks, before the
    // check, so that it cannot reach into another test.
    AppFlags::DisableAction() = true;
    FormCalendarAnswer release(FormCalendarAnswer::Answer::Cancel);
    Click(Detail()->bbOrder());
    Click(Detail()->pbOrder());
    AppFlags::DisableAction() = false;
    EXPECT_EQ(release.shown, 0);
}

// One button, two steps: in this login it first marks the job as checked, which changes the status
// and the caption but stays on the page, and with the next press finishes it, which goes back to
// the list and takes the row away.
TEST_F(OrderDetail, TheInHouseSellerProofsFirstThenFinishes)
{
    const OrderPtr order = Open("harbor", "4712");
    ASSERT_EQ(Detail()->OrderStatus(), 6);
    EXPECT_EQ(Detail()->bbProductionFinish()->text(), DisplayedText("Label_JobChecked"));
    Click(Detail()->bbProductionFinish());
    EXPECT_EQ(Refused(), QString());
    EXPECT_EQ(UpdateNames(), QStringList({"SellerChecked", "SellerCheckedBy"}));
    EXPECT_EQ(order->Status(), QStringLiteral("PROOFED"));
    EXPECT_TRUE(OnDetailPage());
    EXPECT_EQ(Detail()->bbProductionFinish()->text(), DisplayedText("Label_ProductionFinish"));

    // Without this the second comparison would also find the two updates of the proof.
    Service().ClearLog();
    Click(Detail()->bbProductionFinish());
    EXPECT_EQ(UpdateNames(), QStringList({"ProductionFinish", "ProductionFinishBy"}));
    EXPECT_FALSE(OnDetailPage());
    EXPECT_EQ(RowOf("4712"), -1);
    EXPECT_EQ(List()->SelectedOrder(), nullptr);
}

// The button at the top skips the proof: the job that the other button would first mark as checked
// goes straight to FINISH.
TEST_F(OrderDetail, TheTopFinishButtonFinishesAtOnce)
{
    const OrderPtr order = Open("harbor", "4712");
    AppFlags::DisableAction() = true;
    Click(Detail()->pbProductionFinish());
    Click(Detail()->bbProductionFinish());
    AppFlags::DisableAction() = false;
    // One look at the log covers both clicks, since neither may have asked the service anything,
    // not even for the time.
    EXPECT_TRUE(Service().Log().isEmpty()) << "both wait while a file action runs";
    Click(Detail()->pbProductionFinish());
    EXPECT_EQ(UpdateNames(), QStringList({"ProductionFinish", "ProductionFinishBy"}));
    EXPECT_EQ(order->Status(), QStringLiteral("FINISH"));
    EXPECT_FALSE(OnDetailPage());
}

// With this login the lower button finishes at once, without a proof before it. A refusal must
// leave the status, the state, the page and the row as they were.
TEST_F(OrderDetail, ARefusedFinishIsShownAndTheOrderStays)
{
    FakeMessageDialog messages;
    const OrderPtr order = Open("bergmann", "4703");
    EXPECT_EQ(Detail()->bbProductionFinish()->text(), DisplayedText("Label_ProductionFinish"));
    Refuse("UpdateOrder");
    Click(Detail()->bbProductionFinish());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, Faulted(DisplayedText("MessageBox_UpdateFailed")));
    EXPECT_EQ(order->Status(), QStringLiteral("READY"));
    EXPECT_TRUE(OnDetailPage());
    EXPECT_EQ(Detail()->OrderStatus(), 6);
    EXPECT_GE(RowOf("4703"), 0);
}

// How the service answered a change decides what the message names: only the service's own
// refusal (a fault) says that the change was not taken; an answer that never came, a
// gateway's error and a page that is not the service's answer name the connection, with the
// warning icon. Each change of the page: finish, proofed, a changed field. Where no service
// answers, the read of the job right before the change fails: nothing is sent, and the user reads
// so after the cause.
TEST_F(OrderDetail, AChangeThatDidNotReachTheServiceNamesTheConnectionNotARefusal)
{
    const int closedPort = vt::test::FreeLoopbackPort();
    ASSERT_NE(closedPort, 0);
    enum class Answer { None, Gateway503, Fault500, Fault200, NotSoap, Refusal };
    // The words a user reads, in German (bergmann) and in English (harbor).
    struct Words {
        // Both sets are filled by position, so the German and the English list have to follow the
        // order of these members.
        QString notSaved, notTaken, fault, noAnswer, gateway, notSoap;
        QString inputKept;     // after a save, instead of the page showing the service's state
        QString notReadBefore; // the job could not be read right before the change
    };
    const Words german{
        QStringLiteral(
            "Die Änderung wurde nicht gespeichert.\nDer Auftrag zeigt den Stand des Dienstes. Bitte "
            "versuchen Sie es erneut."),
        QStringLiteral(
            "Der Dienst hat die Änderung nicht angenommen.\nDer Auftrag zeigt den Stand des Dienstes. "
            "Bitte versuchen Sie es erneut."),
        QStringLiteral("Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: "),
        QStringLiteral("Fehler: Keine Verbindung zum Host 'https://127.0.0.1:%1/'\n").arg(closedPort),
        QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\n"),
        QStringLiteral(
            "Fehler: Die Antwort von '127.0.0.1' konnte nicht gelesen werden. Bitte versuchen Sie es "
            "später erneut; wenn es wieder geschieht, wenden Sie sich bitte an Ihren "
            "Netzwerkadministrator.\n"),
        QStringLiteral("Ihre Eingaben bleiben erhalten, damit Sie es erneut versuchen können."),
        QStringLiteral(
            "Der Auftrag ließ sich direkt vor der Änderung nicht vom Dienst lesen, daher wurde nichts "
            "gesendet. Bitte versuchen Sie es später erneut.")};
    const Words english{
        QStringLiteral("The change was not saved.\nThe job shows what the service holds. Please try again."),
        QStringLiteral(
            "The service did not take the change.\nThe job shows what the service holds. Please try "
            "again."),
        QStringLiteral("Error: the service at '127.0.0.1' answered with an error: "),
        QStringLiteral("Error: Could not connect host 'https://127.0.0.1:%1/'\n").arg(closedPort),
        QStringLiteral("Error: '127.0.0.1' answered with an error (HTTP status 503).\n"),
        QStringLiteral(
            "Error: the answer of '127.0.0.1' could not be read. Please try again later; if it happens "
            "again, please contact your network administrator.\n"),
        QStringLiteral("Your input is kept, so that you can try again."),
        QStringLiteral("The job could not be read from the service right before the change, so nothing was "
                       "sent. Please try again later.")};
    const struct Case {
        const char* what;
        Answer answer;
        // Builds the expected message from a set of words, so that one row serves both languages
        // and also the reworded set for a kept input.
        std::function<QString(const Words&)> says;
    } cases[] = {
        {"no answer", Answer::None, [](const Words& w) { return w.noAnswer + w.notReadBefore; }},
        {"503 without an envelope", Answer::Gateway503,
         [](const Words& w) { return w.gateway + w.notSaved; }},
        {"500 with a fault", Answer::Fault500,
         [](const Words& w) {
             return w.fault + QStringLiteral("Server was unable to process request.\n") + w.notTaken;
         }},
        {"200 with a fault", Answer::Fault200,
         [](const Words& w) { return w.fault + QStringLiteral("refused\n") + w.notTaken; }},
        {"a page that is not SOAP", Answer::NotSoap, [](const Words& w) { return w.notSoap + w.notSaved; }},
        {"the service's refusal", Answer::Refusal,
         [](const Words& w) { return w.fault + QStringLiteral("unknown order\n") + w.notTaken; }},
    };
    // Prepares the answer to the next change. The missing answer is made by pointing the client to
    // the closed port, so it returns without an injection; the caller undoes both ways after the
    // action.
    const auto answerWith = [&](Answer answer) {
        FakeInjection i;
        switch (answer) {
        case Answer::None:
            WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
            return;
        case Answer::Gateway503:
            i = FakeInjection::HttpError(503);
            break;
        case Answer::Fault500:
            // A fault that comes with HTTP 500 is still the service's own answer. The fault in the
            // envelope decides, not the HTTP status, whereas the 503 above has no envelope and
            // counts as a failed connection.
            i = FakeInjection::Fault(QStringLiteral("Server was unable to process request."), "soap:Server",
                                     "soap", 500);
            break;
        case Answer::Fault200:
            i = FakeInjection::Fault(QStringLiteral("refused"));
            break;
        case Answer::NotSoap:
            i = FakeInjection::Raw("<html><body>Welcome to the network</body></html>");
            i.contentType = QStringLiteral("text/html");
            break;
        case Answer::Refusal:
            i = FakeInjection::Fault(QStringLiteral("unknown order"), "soap:Client", "soap", 500);
            break;
        }
        // Limited to the update, so that the read of the job right before it is answered and the
        // failure falls on the change itself.
        i.page = QStringLiteral("OrderServices.asmx");
        i.action = QStringLiteral("UpdateOrder");
        Service().Inject(i);
    };
    const QString base = WebServices::WebServiceBaseURL();

    // The functions look up the page when they run and not when the table is built, because a
    // login with another user may bring a new window. "after" leads back to the state from before
    // the action: a failed save stays in editing and needs a Cancel, the other two need nothing.
    const struct Action {
        const char* what;
        const char* uid;
        const char* number;
        std::function<void()> run;
        std::function<void()> after;
    } actions[] = {
        {"finish", "bergmann", "4703", [&] { Click(Detail()->bbProductionFinish()); }, [] {}},
        {"proofed", "harbor", "4712", [&] { Click(Detail()->bbProductionFinish()); }, [] {}},
        {"a changed name", "bergmann", "4701",
         [&] {
             Click(Detail()->pbChange());
             Detail()->efName()->setText(QStringLiteral("Renamed"));
             Click(Detail()->pbSave());
         },
         [&] { Click(Detail()->pbCancel()); }},
    };
    for (const Action& a : actions) {
        const OrderPtr order = Open(a.uid, a.number);
        ASSERT_NE(order, nullptr);
        // Taken once for each action. A failed change must leave both as they were, and that is
        // also what lets the six cases run one after another on the same order.
        const QString status = order->Status();
        const int state = Detail()->OrderStatus();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(a.what) + ", " + c.what);
            FakeMessageDialog messages;
            answerWith(c.answer);
            a.run();
            Service().ClearInjections();
            WebServices::SetWebServiceBaseURL(base);
            ASSERT_EQ(messages.shown.size(), 1);
            const MessageBoxRequest& shown = messages.shown[0];
            // A copy, because the next lines may change it for one action without touching the set
            // the other actions use.
            Words words = QLatin1String(a.uid) == QLatin1String("harbor") ? english : german;
            if (QLatin1String(a.what) == QLatin1String("a changed name")) {
                // The edit keeps the input: the page does not show the service's state.
                const qsizetype cut = words.notSaved.indexOf(QLatin1Char('\n')) + 1;
                words.notSaved = words.notSaved.left(cut) + words.inputKept;
                words.notTaken =
                    words.notTaken.left(words.notTaken.indexOf(QLatin1Char('\n')) + 1) + words.inputKept;
            }
            EXPECT_EQ(shown.text, c.says(words));
            EXPECT_EQ(shown.icon, MessageBoxRequest::Icon::Warning);
            // A fault can arrive with HTTP 200, and that number would tell the user nothing about
            // what went wrong.
            EXPECT_FALSE(shown.text.contains(QLatin1String("HTTP status 200")));
            EXPECT_EQ(order->Status(), status);
            a.after();
            EXPECT_EQ(Detail()->OrderStatus(), state);
        }
    }
    EXPECT_EQ(Refused(), QString());
}

// A finish or proof whose time the service stored but not its user: the message names the
// button pressed and says that the service keeps the time, by the cause of the second call;
// the page shows what the service holds (the job keeps its status, the time stays).
TEST_F(OrderDetail, AFinishOrProofCutOffAfterItsTimeSaysWhatTheServiceKeeps)
{
    enum class Answer { Dropped, Gateway503, Fault200 };
    // The update and the record name the user differently: what is sent as ProductionFinishBy is
    // stored in ProductionFinishByID. Both names are needed, one to hit the call and one to read
    // the result.
    const struct Action {
        const char* what;
        const char* uid;
        const char* number;
        const char* userName; // the second call's property
        const char* timeField;
        const char* userField;
    } actions[] = {
        {"finish", "bergmann", "4703", "ProductionFinishBy", "StrProductionFinish", "ProductionFinishByID"},
        {"proofed", "harbor", "4712", "SellerCheckedBy", "StrSellerChecked", "SellerCheckedByID"},
    };
    const struct Case {
        const char* what;
        Answer answer;
        QString german;  // bergmann
        QString english; // harbor
    } cases[] = {
        {"a dropped connection", Answer::Dropped,
         QStringLiteral("Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam.\n"
                        "\"Ausblenden\" wurde nur zum Teil gespeichert: Der Dienst behält nun den Zeitpunkt, "
                        "aber nicht, wer es ausgeführt hat.\nDer Auftrag zeigt den Stand des Dienstes. Bitte "
                        "versuchen Sie es erneut."),
         QStringLiteral(
             "Error: the connection to '127.0.0.1' broke off before its answer came.\n\"Checked\" "
             "was saved only in part: the service now keeps its time, but not who did it.\nThe job "
             "shows what the service holds. Please try again.")},
        {"a gateway's 503", Answer::Gateway503,
         QStringLiteral(
             "Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\n\"Ausblenden\" "
             "wurde nur zum Teil gespeichert: Der Dienst behält nun den Zeitpunkt, aber nicht, wer es "
             "ausgeführt hat.\nDer Auftrag zeigt den Stand des Dienstes. Bitte versuchen Sie es "
             "erneut."),
         QStringLiteral(
             "Error: '127.0.0.1' answered with an error (HTTP status 503).\n\"Checked\" was saved "
             "only in part: the service now keeps its time, but not who did it.\nThe job shows what "
             "the service holds. Please try again.")},
        {"a fault with HTTP 200", Answer::Fault200,
         QStringLiteral(
             "Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: refused\nDer Dienst "
             "hat \"Ausblenden\" nur zum Teil angenommen: Er behält nun den Zeitpunkt, aber nicht, wer "
             "es ausgeführt hat.\nDer Auftrag zeigt den Stand des Dienstes. Bitte versuchen Sie es "
             "erneut."),
         QStringLiteral("Error: the service at '127.0.0.1' answered with an error: refused\nThe service took "
                        "\"Checked\" only in part: it now keeps its time, but not who did it.\nThe job shows "
                        "what the service holds. Please try again.")},
    };
    for (const Action& a : actions) {
        const OrderPtr order = Open(a.uid, a.number);
        ASSERT_NE(order, nullptr);
        const QString status = order->Status();
        const int state = Detail()->OrderStatus();
        const QString statusShown = Detail()->Label(QStringLiteral("stStatusValue"))->text();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(a.what) + ", " + c.what);
            FakeMessageDialog messages;
            FakeInjection i = c.answer == Answer::Dropped ? FakeInjection::Drop()
                              : c.answer == Answer::Gateway503
                                  ? FakeInjection::HttpError(503)
                                  : FakeInjection::Fault(QStringLiteral("refused"));
            i.action = QStringLiteral("UpdateOrder");
            // Hits only the second of the two updates, chosen by its name. The first, which
            // carries the time, goes through as usual.
            i.paramName = QStringLiteral("propertyName");
            i.paramValue = QLatin1String(a.userName);
            Service().Inject(i);
            Click(Detail()->bbProductionFinish());
            Service().ClearInjections();
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text,
                      QLatin1String(a.uid) == QLatin1String("harbor") ? c.english : c.german);
            EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
            QString storedTime, storedUser;
            WithData([&](FakeData& d) {
                storedTime = d.Order(order->OrderID()->Text())->Get(QLatin1String(a.timeField));
                storedUser = d.Order(order->OrderID()->Text())->Get(QLatin1String(a.userField));
            });
            // The time is there and the user is not: the half-done state the message describes.
            // The order object must agree with the service on both, and the status stays because
            // the user is missing. The next case starts from here, with the time already stored.
            EXPECT_FALSE(storedTime.isEmpty());
            EXPECT_EQ(order->FindProperty(QLatin1String(a.timeField))->Text(), storedTime);
            EXPECT_FALSE(Order::IsSetReference(storedUser));
            EXPECT_FALSE(Order::IsSetReference(order->FindProperty(QLatin1String(a.userField))->Text()));
            EXPECT_EQ(order->Status(), status);
            EXPECT_TRUE(OnDetailPage());
            EXPECT_EQ(Detail()->OrderStatus(), state);
            EXPECT_EQ(Detail()->Label(QStringLiteral("stStatusValue"))->text(), statusShown);
        }
    }
    EXPECT_EQ(Refused(), QString());
}

// The first click is still inside its service call when the second one comes. Were it not ignored,
// the same new order would be created twice.
TEST_F(OrderDetail, ASecondPressWhileASaveRunsIsIgnored)
{
    OpenNew("bergmann");
    Detail()->efName()->setText(QStringLiteral("Winter shoes"));
    // The second press comes while the service holds the save's call.
    HeldCalls held;
    const auto gate = held.Next(Service(), QStringLiteral("CreateOrder"));
    bool pressed = false;
    QTimer whileHeld;
    QObject::connect(&whileHeld, &QTimer::timeout, [&] {
        if (pressed || gate->Held() == 0)
            return;
        // Set before the click, since handling the click could turn the event loop and let this
        // timer fire again.
        pressed = true;
        Click(Detail()->pbSave());
        // Lets the event loop turn once before the held call is answered, so the second press is
        // fully dealt with while the save still runs.
        HeldCalls::OpenAfterATurn(Detail(), gate);
    });
    whileHeld.start(5);
    Click(Detail()->pbSave());
    whileHeld.stop();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(Requests(QStringLiteral("CreateOrder")).size(), 1);
    EXPECT_EQ(Detail()->OrderStatus(), 4);
}

// The field has its tip only while the mouse is over it: entering sets it, and a press or leaving
// empties it again.
TEST_F(OrderDetail, FieldToolTipsShowOnEntryAndGoOnLeaveOrPress)
{
    OpenNew("bergmann");
    QLineEdit* name = Detail()->efName();
    const QString tip =
        TextDictionary::ForDisplay(Globals::TextItems().GetToolTip(QStringLiteral("Label_TextName")));
    // The events are sent by hand, so the test does not depend on where the real mouse pointer is.
    // The same event serves the three entries.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(name, &enter);
    EXPECT_EQ(name->toolTip(), tip);
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_EQ(name->toolTip(), QString());
    QApplication::sendEvent(name, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(name, &leave);
    EXPECT_EQ(name->toolTip(), QString());
    QApplication::sendEvent(Detail()->efInfo(), &enter);
    EXPECT_EQ(Detail()->efInfo()->toolTip(),
              TextDictionary::ForDisplay(Globals::TextItems().GetToolTip(QStringLiteral("Label_TextInfo"))));
}

// Back must work for an order that is already in production, and the list must still have it
// selected.
TEST_F(OrderDetail, BackReturnsToTheListWithTheOrderSelected)
{
    const OrderPtr order = Open("bergmann", "4702");
    Click(Detail()->pbBack());
    EXPECT_FALSE(OnDetailPage());
    EXPECT_EQ(List()->SelectedOrder(), order);
}

// Captions get their colour from the rules, with one set for a light and one for a dark window,
// while the value labels have none and follow the palette.
TEST_F(OrderDetail, InDarkModeCaptionsTurnWhiteAndOtherLabelsFollowThePalette)
{
    // The palette belongs to the application and outlives the test, so the old one is kept and set
    // again at the end.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    QApplication::setPalette(dark);
    // Opened after the palette has changed, so the page sets its caption colours with the dark
    // window already in force.
    OpenNew("bergmann");
    EXPECT_EQ(Colour("stName"), QColor::fromRgb(OrderDetailRules::kNormalDark));
    EXPECT_EQ(Colour("stVectorizing"), QColor::fromRgb(OrderDetailRules::kNormalDark));
    EXPECT_EQ(Colour("stStatusValue"), QColor(0xee, 0xee, 0xee)) << "no colour of its own";
    // Without a name the check fails in the client; only the caption of the name changes, and to
    // the error colour of the dark set.
    Detail()->efName()->clear();
    Click(Detail()->pbSave());
    EXPECT_EQ(Colour("stName"), QColor::fromRgb(OrderDetailRules::kErrorDark));
    EXPECT_EQ(Colour("stCount"), QColor::fromRgb(OrderDetailRules::kNormalDark));
    // Called directly, without another save, to show that a change of state resets the mark by
    // itself.
    Detail()->SwitchStatus();
    EXPECT_EQ(Colour("stName"), QColor::fromRgb(OrderDetailRules::kNormalDark))
        << "the next state takes it back";
    QApplication::setPalette(before);
}
