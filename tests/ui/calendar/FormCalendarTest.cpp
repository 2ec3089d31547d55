/*
 * Opens the delivery date window through FormCalendar::ChooseDeliveryDate and checks what it shows
 * and what it writes to the order. The answer has to be prepared first, by a FormCalendarAnswer or
 * a function given to SetModalRunner, because ChooseDeliveryDate returns only when the window has
 * been dealt with. The prepared lambda looks at the open window and operates it; the order is
 * checked after the call. The window works in Berlin time while the order stores UTC, so the
 * stored hours differ from the shown ones.
 */
#include "ui/calendar/FormCalendar.h"

#include "orders/Order.h"
#include "support/FocusKeys.h"
#include "support/FormCalendarAnswer.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/calendar/Calendar.h"
#include "ui/calendar/CalendarTestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace calendartest;
using Answer = FormCalendarAnswer::Answer;

namespace {

// Needs 24 hours, at least 12; no wish hour; no weekend deliveries.
OrderPtr MakeOrder()
{
    auto order = std::make_shared<Order>();
    order->DefaultProductionTime()->SetValue(QStringLiteral("24"));
    order->MinProductionTime()->SetValue(QStringLiteral("12"));
    order->ProductionWishTime()->SetValue(QStringLiteral("0"));
    // An old date that no test picks: finding it afterwards proves that nothing was written.
    order->StrRequestedDeliver()->SetValue(QStringLiteral("20250101090000"));
    order->Express(false);
    return order;
}

// A click on a day of January 2026 in the window's calendar (rows of 18, columns of 20).
void ClickDay(FormCalendar& w, int column, int row, Qt::MouseButton button = Qt::LeftButton)
{
    // Columns count from Monday and rows from the week of the 1st, both starting at 1. Column 3,
    // row 3 gives the point (55, 75), which is Wednesday the 14th. The sums hold for January 2026
    // only, where the third row starts with Monday the 12th.
    QTest::mouseClick(w.Calendar1(), button, {}, QPoint(5 + 20 * (column - 1) + 10, 34 + 18 * (row - 1) + 5));
}

// A wheel turn delivered to the window at a point of it (over the label, say).
void WheelOver(QWidget* window, QPoint point, QPoint angleDelta)
{
    const QPointF at(point);
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the effect can be checked on the next line and the event may
    // live on the stack.
    QApplication::sendEvent(window, &event);
}

QRgb InfoColour(const FormCalendar& w)
{
    return w.stRequestedDeliverInfo()->palette().color(QPalette::WindowText).rgb();
}

QString Expected(const char* key)
{
    // The text is fetched at the moment of the call, so the language test calls it after setting
    // the language.
    return TextDictionary::ForDisplay(Globals::TextItems().GetText(QString::fromLatin1(key)));
}

class FormCalendarTest : public CalendarFixture {
  protected:
    void TearDown() override
    {
        // Closed windows wait for a deferred delete, which no event loop handles here. It is
        // forced before the base class takes away the clock and the service.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CalendarFixture::TearDown();
    }
    OrderPtr order = MakeOrder();
};

} // namespace

TEST_F(FormCalendarTest, LayoutAndTextsInEveryLanguage)
{
    // The pt-PT row expects the English title next to Portuguese buttons.
    const struct Case {
        const char* language;
        const char* title;
        const char* cancel;
        const char* release;
    } cases[] = {
        {"de-DE", "Liefertermin", "Abbrechen", "Bestellen"},
        {"en-US", "Delivery Date", "Cancel", "Order"},
        {"pt-PT", "Delivery Date", "Cancelar", "Pedido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SharedPreferences().SetLanguageID(QString::fromLatin1(c.language));
        // A new answer for each language, so that shown is 1 in each pass.
        FormCalendarAnswer answer(Answer::Cancel, [&](FormCalendar& w) {
            EXPECT_EQ(w.windowTitle(), c.title);
            EXPECT_EQ(w.bbCancel()->text(), c.cancel);
            EXPECT_EQ(w.bbReleaseOrder()->text(), c.release);
            EXPECT_EQ(w.size(), QSize(238, 322));
            EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "not resizable";
            EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
            EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
            EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
            EXPECT_TRUE(w.isModal());
            EXPECT_EQ(w.Calendar1()->geometry(), QRect(44, 110, 150, 165));
            EXPECT_EQ(w.stRequestedDeliverInfo()->geometry(), QRect(10, 13, 218, 85));
            EXPECT_EQ(w.bbCancel()->geometry(), QRect(14, 290, 76, 18));
            EXPECT_EQ(w.bbReleaseOrder()->geometry(), QRect(147, 290, 76, 18));
            EXPECT_FALSE(w.bbCancel()->isDefault() || w.bbCancel()->autoDefault());
            EXPECT_FALSE(w.bbReleaseOrder()->isDefault() || w.bbReleaseOrder()->autoDefault());
            // The default date needs exactly the default time: the neutral text, whole.
            QLabel* info = w.stRequestedDeliverInfo();
            EXPECT_EQ(info->text(), Expected("Label_RequestDeliverInfo"));
            EXPECT_TRUE(info->wordWrap());
            EXPECT_TRUE(info->alignment() & Qt::AlignHCenter);
            // Lays the text out in the label's real width with 10000 pixels of height to spare,
            // which yields the height the wrapped text needs. It must fit into the label's 85
            // pixels.
            const QRect needed = QFontMetrics(info->font())
                                     .boundingRect(QRect(0, 0, info->width(), 10000),
                                                   Qt::TextWordWrap | Qt::AlignHCenter, info->text());
            EXPECT_LE(needed.height(), info->height()) << "the text is not cut";
            // QFontInfo tells the size of the font really used, where QFont would only repeat the
            // requested one.
            EXPECT_EQ(QFontInfo(info->font()).pixelSize(), 11);
            EXPECT_EQ(InfoColour(w), qRgb(0, 0, 0));
        });
        EXPECT_FALSE(FormCalendar::ChooseDeliveryDate(order));
        EXPECT_EQ(answer.shown, 1);
    }
}

TEST_F(FormCalendarTest, ReleaseWithoutTouchingWritesTheDefaultDateInUtc)
{
    FormCalendarAnswer answer(Answer::Release, [](FormCalendar& w) {
        EXPECT_EQ(Text(*w.mNowDate()), "2026-01-12T09:00:00") << "the service's 08:00 UTC in local time";
        // Now plus the default 24 hours: Monday 09:00 becomes Tuesday 09:00, a working day, so
        // nothing is moved.
        EXPECT_EQ(Text(*w.Calendar1()->SelectedDate()), "2026-01-13T09:00:00");
    });
    EXPECT_TRUE(FormCalendar::ChooseDeliveryDate(order));
    EXPECT_EQ(answer.shown, 1);
    EXPECT_TRUE(order->ProductionReleaseValide());
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), "20260113080000") << "Tuesday 09:00 at GMT+1";
    EXPECT_FALSE(order->Express());
    EXPECT_EQ(service->calls, 2) << "the caller's now and the calendar's today";
}

TEST_F(FormCalendarTest, APickedDayIsReleased)
{
    FormCalendarAnswer answer(Answer::Release, [](FormCalendar& w) {
        // The picked day keeps the hour of the proposal. It leaves 48 hours, more than the 24
        // needed, so the text stays black.
        ClickDay(w, 3, 3); // Wednesday the 14th, 09:00 like the proposal
        EXPECT_EQ(InfoColour(w), qRgb(0, 0, 0));
    });
    EXPECT_TRUE(FormCalendar::ChooseDeliveryDate(order));
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), "20260114080000");
}

TEST_F(FormCalendarTest, CancelLeavesTheDateButKeepsTheExpressVerdict)
{
    FormCalendarAnswer answer(Answer::Cancel, [](FormCalendar& w) {
        // The 12th at 09:00 is now itself: 0 hours are left, below the minimum of 12, which gives
        // the error and not the warning. The verdict goes into the order as soon as the day is
        // picked, so Cancel later does not take it back.
        ClickDay(w, 1, 3); // today: no production time at all
        EXPECT_EQ(w.stRequestedDeliverInfo()->text(),
                  "Error: a productiontime less than 12 hours is not possible!");
        EXPECT_EQ(InfoColour(w), qRgb(0xAF, 0x18, 0x0F));
        EXPECT_TRUE(w.bbReleaseOrder()->isEnabled()) << "a short date can still be released";
        EXPECT_TRUE(w.mOrder()->Express());
    });
    EXPECT_FALSE(FormCalendar::ChooseDeliveryDate(order));
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), "20250101090000");
    EXPECT_FALSE(order->ProductionReleaseValide());
    EXPECT_TRUE(order->Express()) << "the last verdict stays";
}

TEST_F(FormCalendarTest, ATooShortDateCanBeReleased)
{
    // The same pick as in the cancel test, but released: the error only informs, and the date is
    // stored with Express set.
    FormCalendarAnswer answer(Answer::Release, [](FormCalendar& w) { ClickDay(w, 1, 3); });
    EXPECT_TRUE(FormCalendar::ChooseDeliveryDate(order));
    EXPECT_TRUE(order->ProductionReleaseValide());
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), "20260112080000");
    EXPECT_TRUE(order->Express());
}

TEST_F(FormCalendarTest, WheelOverTheLabelEditsTheHourAndABackgroundClickEndsEditing)
{
    FormCalendarAnswer answer(Answer::Release, [](FormCalendar& w) {
        ClickDay(w, 2, 3, Qt::RightButton); // Tuesday the 13th, editor beside it
        // A failing ASSERT leaves only this lambda; the window is still answered and the test body
        // goes on.
        ASSERT_TRUE(w.Calendar1()->Model().TimeMode());
        EXPECT_EQ(InfoColour(w), qRgb(0, 0, 0)) << "exactly 24 hours";
        // One notch down takes an hour off, from 09:00 to 08:00. The 23 hours left are below the
        // default 24 but not below the minimum 12, so a warning appears instead of the error.
        WheelOver(&w, w.stRequestedDeliverInfo()->geometry().center(), QPoint(0, -120)); // 23 hours
        EXPECT_EQ(Text(*w.Calendar1()->SelectedDate()), "2026-01-13T08:00:00");
        EXPECT_EQ(w.stRequestedDeliverInfo()->text(),
                  "Warning: a productiontime less than 24 hours can not be guaranted. Please contact your "
                  "Vantorel contact-person.");
        EXPECT_EQ(InfoColour(w), qRgb(0xBD, 0x78, 0x00));
        // The calendar starts at x = 44, so this point lies on the window's bare background.
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 200));
        EXPECT_FALSE(w.Calendar1()->Model().TimeMode());
        // Had editing still been on, this notch up would have brought the hour back to 09:00.
        WheelOver(&w, QPoint(5, 200), QPoint(0, 120));
        EXPECT_EQ(Text(*w.Calendar1()->SelectedDate()), "2026-01-13T08:00:00") << "no editing now";
    });
    EXPECT_TRUE(FormCalendar::ChooseDeliveryDate(order));
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), "20260113070000");
    EXPECT_TRUE(order->Express());
}

TEST_F(FormCalendarTest, DarkModeColours)
{
    // The palette has to be dark before the window is opened, since its first colour is checked
    // right away.
    UseDarkMode(true);
    FormCalendarAnswer answer(Answer::Cancel, [](FormCalendar& w) {
        EXPECT_EQ(InfoColour(w), qRgb(0xFF, 0xFF, 0xFF));
        ClickDay(w, 1, 3);
        EXPECT_EQ(InfoColour(w), qRgb(0xFC, 0x51, 0x53));
        ClickDay(w, 1, 4); // the 19th: enough time again
        EXPECT_EQ(InfoColour(w), qRgb(0xFF, 0xFF, 0xFF));
        EXPECT_EQ(w.stRequestedDeliverInfo()->text(), Expected("Label_RequestDeliverInfo"));
    });
    FormCalendar::ChooseDeliveryDate(order);
    // The verdict follows the last pick: the 19th has cleared what the 12th had set, and Cancel
    // keeps the cleared state.
    EXPECT_FALSE(order->Express());
}

// Summer time starts on Sunday 29 March 2026.
TEST_F(FormCalendarTest, ADateAfterTheSpringChangeIsConvertedWithItsOwnOffset)
{
    // Service time and local clock are moved together so that they still name the same moment.
    service->time = std::make_shared<CustomDateTime>(At("2026-03-27T09:00:00")); // Friday 10:00 CET
    SetClock("2026-03-27T10:00:00");
    FormCalendarAnswer answer(Answer::Release, [](FormCalendar& w) {
        // 24 hours after Friday would be Saturday, so the proposal moves on to Monday and keeps
        // 10:00 local time. Monday is at GMT+2, hence 08:00 UTC; Friday's offset of one hour would
        // wrongly give 09:00.
        EXPECT_EQ(Text(*w.Calendar1()->SelectedDate()), "2026-03-30T10:00:00");
    });
    EXPECT_TRUE(FormCalendar::ChooseDeliveryDate(order));
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), "20260330080000") << "10:00 CEST is 08:00 UTC";
}

TEST_F(FormCalendarTest, WithoutTheServiceTimeTheComputersClockIsNow)
{
    service->time = nullptr;
    // A week later than the fixture's date, so the expected values can come only from this clock.
    SetClock("2026-01-19T09:00:00");
    FormCalendarAnswer answer(Answer::Release, [](FormCalendar& w) {
        EXPECT_EQ(Text(*w.mNowDate()), "2026-01-19T09:00:00");
        EXPECT_EQ(Text(*w.Calendar1()->Model().NowDate()), "2026-01-19T09:00:00");
    });
    EXPECT_TRUE(FormCalendar::ChooseDeliveryDate(order));
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), "20260120080000");
}

// Neither button is the default: Return on the calendar closes nothing. Escape is Cancel
// wherever the focus is, the calendar (which keeps every other key) included.
TEST_F(FormCalendarTest, EscapeCancelsAndReturnClosesNothing)
{
    for (const char* focus : {"Calendar1", "bbReleaseOrder"}) {
        SCOPED_TRACE(focus);
        bool closedByEscape = false;
        // A runner of its own instead of a FormCalendarAnswer, because here the key press itself
        // must close the window. The runner also has to show the window.
        FormCalendar::SetModalRunner([&](FormCalendar& w) {
            w.show();
            ClickDay(w, 3, 3);
            QTest::keyClick(w.Calendar1(), Qt::Key_Return);
            EXPECT_TRUE(w.isVisible()) << "Return";
            // Key_Enter is the key on the number pad, which Qt reports apart from Return.
            QTest::keyClick(w.Calendar1(), Qt::Key_Enter, Qt::KeypadModifier);
            EXPECT_TRUE(w.isVisible()) << "Enter";
            QWidget* target = w.findChild<QWidget*>(QLatin1String(focus));
            ASSERT_NE(target, nullptr);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
            // Being hidden is not enough: the result must also be Rejected, as with the Cancel
            // button.
            closedByEscape = !w.isVisible() && w.result() == QDialog::Rejected;
        });
        EXPECT_FALSE(FormCalendar::ChooseDeliveryDate(order));
        // The runner is static and refers to local variables of this pass, so it must be removed
        // before they go.
        FormCalendar::SetModalRunner({});
        EXPECT_TRUE(closedByEscape);
        EXPECT_EQ(order->StrRequestedDeliver()->Text(), "20250101090000") << "the picked day is not taken";
        EXPECT_FALSE(order->ProductionReleaseValide());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Return presses the button that has the focus (reached by Tab), as Space does.
TEST_F(FormCalendarTest, ReturnPressesTheFocusedButton)
{
    const struct {
        const char* button;
        bool released;
        const char* stored;
    } cases[] = {
        {"bbCancel", false, "20250101090000"},
        {"bbReleaseOrder", true, "20260114080000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A fresh order for each button, so that the stored date and flags come from this pass
        // alone.
        order = MakeOrder();
        FormCalendar::SetModalRunner([&](FormCalendar& w) {
            w.show();
            // Only an active window has a focus widget, which the Tab steps and the key press
            // below rely on.
            QApplication::setActiveWindow(&w);
            ClickDay(w, 3, 3); // Wednesday the 14th
            QWidget* button = w.findChild<QWidget*>(QLatin1String(c.button));
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(vt::test::TabTo(button));
            // The key goes to whatever holds the focus, not straight to the button, so the test
            // fails if Tab did not really lead there.
            QTest::keyClick(vt::test::FocusIn(&w), Qt::Key_Return);
            EXPECT_FALSE(w.isVisible()) << "the button closed the window";
        });
        EXPECT_EQ(FormCalendar::ChooseDeliveryDate(order), c.released);
        FormCalendar::SetModalRunner({});
        EXPECT_EQ(order->StrRequestedDeliver()->Text(), c.stored);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FormCalendarTest, OneWindowAtATimeAndAFreshOneAfterClosing)
{
    // QPointer turns null when the window is destroyed, which makes the deletion visible further
    // down.
    QPointer<FormCalendar> first;
    const OrderPtr other = MakeOrder();
    // Starts as true, so the check below also fails if the nested call was never made.
    bool nested = true;
    FormCalendarAnswer answer(Answer::Cancel, [&](FormCalendar& w) {
        first = &w;
        EXPECT_EQ(FormCalendar::Instance(), &w);
        // Called while the first window is still open: it returns false at once and leaves the
        // other order untouched.
        nested = FormCalendar::ChooseDeliveryDate(other);
    });
    FormCalendar::ChooseDeliveryDate(order);
    EXPECT_FALSE(nested) << "no second window while one is open";
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(other->StrRequestedDeliver()->Text(), "20250101090000");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the closed window is gone";
    // Without an order there is nothing to choose for: the call returns false and shows no window,
    // so the count stays at 1.
    EXPECT_FALSE(FormCalendar::ChooseDeliveryDate(nullptr));
    EXPECT_EQ(answer.shown, 1);
}

TEST_F(FormCalendarTest, PlacedOverTheMainWindow)
{
    QWidget main;
    main.setObjectName(QStringLiteral("FormJobList"));
    main.setGeometry(100, 80, 600, 400);
    main.show();
    FormCalendarAnswer answer(Answer::Cancel, [](FormCalendar& w) {
        // Centred across the main window and 23 pixels below its top: x = 100 + 181 = 281, y = 80
        // + 23 = 103.
        EXPECT_EQ(w.geometry().topLeft(), QPoint(100 + (600 - 238) / 2, 80 + 23));
    });
    FormCalendar::ChooseDeliveryDate(order);
    EXPECT_EQ(answer.shown, 1);
}
