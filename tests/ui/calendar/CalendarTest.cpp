/*
 * Drives the calendar widget with simulated clicks, keys, wheel turns and focus changes and checks
 * the result in three places: the pixels of a rendered image, the state in its model and the date
 * passed to the selection handler. Expected positions are fixed pixel coordinates for January
 * 2026, with today on the 12th unless a test changes the service or the clock. Init has to come
 * before any input that should have an effect, since the widget stays blank and ignores clicks and
 * keys until it has a date.
 */
#include "ui/calendar/Calendar.h"

#include "ui/calendar/CalendarTestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace calendartest;

namespace {

// events counts the handler's calls and reported keeps the last date it was given, so a test can
// tell whether a change was announced and not just made in the model.
class CalendarTest : public CalendarFixture {
  protected:
    void Init(const char* selected)
    {
        // Set before INIT, because INIT already announces the first selection; the mouse test
        // expects that event to be counted.
        calendar.SetDateSelectedHandler([this](Calendar& c, const CustomDateTimePtr& d) {
            EXPECT_EQ(&c, &calendar);
            ++events;
            reported = d;
        });
        calendar.INIT(std::make_shared<CustomDateTime>(At(selected)));
    }
    // The window shows through the calendar: its background is the desktop's window colour.
    QImage Render()
    {
        calendar.setPalette(QApplication::palette());
        // RGB32 pixels read back with full alpha, so they compare equal to the qRgb values in the
        // table of colours.
        return calendar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Turns the wheel over the middle of the calendar. Qt counts the angle in eighths of a degree,
    // so 120 is one notch of 15 degrees, with y for the ordinary wheel and x for a sideways turn.
    // sendEvent returns after the event is handled, so a check can follow at once.
    void Wheel(QPoint angleDelta)
    {
        QWheelEvent event(QPointF(75, 80), calendar.mapToGlobal(QPointF(75, 80)), QPoint(), angleDelta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&calendar, &event);
    }

    Calendar calendar;
    int events = 0;
    CustomDateTimePtr reported;
};

// Cells of January 2026 (it starts on a Thursday): x = 5 + 20 (column - 1), y = 34 + 18 (row - 1).
QRect Cell(int column, int row)
{
    // Column 1 is Monday. The 1st sits in column 4 of row 1, so the 14th lies 16 cells after the
    // first cell: row 3, column 3, with its corner at x = 45, y = 70.
    return QRect(5 + 20 * (column - 1), 34 + 18 * (row - 1), 20, 18);
}

struct Scheme {
    bool dark;
    QRgb background, text, today, selection, weekend;
};

// Entry 0 is light mode, which the tests that do not switch modes use directly. In both modes the
// selection square and the weekend numbers share one grey.
const Scheme kSchemes[] = {
    {false, qRgb(0xEC, 0xEC, 0xEC), qRgb(0, 0, 0), qRgb(0xAF, 0x18, 0x0F), qRgb(0x44, 0x44, 0x44),
     qRgb(0x44, 0x44, 0x44)},
    {true, qRgb(0x20, 0x20, 0x24), qRgb(0xFF, 0xFF, 0xFF), qRgb(0xFC, 0x51, 0x53), qRgb(0x88, 0x88, 0x88),
     qRgb(0x88, 0x88, 0x88)},
};

} // namespace

TEST_F(CalendarTest, OpensAtItsOwnSizeAndDrawsNothingBeforeInit)
{
    EXPECT_EQ(calendar.size(), QSize(150, 165));
    EXPECT_EQ(calendar.focusPolicy(), Qt::StrongFocus);
    const QImage image = Render();
    EXPECT_TRUE(AllOf(image, image.rect(), kSchemes[0].background));
    // The click lands where the 6th would be; neither it nor the key may create a selection.
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, QPoint(30, 60));
    QTest::keyClick(&calendar, Qt::Key_Right);
    EXPECT_EQ(calendar.SelectedDate(), nullptr);
}

TEST_F(CalendarTest, DrawsTodaySelectionWeekendsAndBlankCellsInLightAndDarkMode)
{
    for (const Scheme& s : kSchemes) {
        SCOPED_TRACE(s.dark ? "dark" : "light");
        UseDarkMode(s.dark);
        Init("2026-01-14T10:30:00");
        const QImage image = Render();

        // The selected 14th (Wednesday, row 3): the square's corners.
        EXPECT_EQ(image.pixel(46, 71), s.selection);
        EXPECT_EQ(image.pixel(62, 85), s.selection);
        EXPECT_EQ(image.pixel(45, 71), s.background) << "the square starts one pixel into the cell";
        // Today, the 12th (Monday): its number in today's colour.
        EXPECT_GT(CountNear(image, Cell(1, 3), s.today, 50), 3);
        // The pixels of a number depend on the font and its smoothing, so these checks ask for a
        // few pixels near the right colour and none near the wrong one.
        EXPECT_EQ(CountNear(image, Cell(1, 3), s.text, 60), 0);
        // A weekday (the 13th) in the text colour, a Saturday (the 17th) in the weekend colour.
        EXPECT_GT(CountNear(image, Cell(2, 3), s.text, 60), 3);
        EXPECT_GT(CountNear(image, Cell(6, 3), s.weekend, 24), 3);
        EXPECT_EQ(CountNear(image, Cell(6, 3), s.text, 60), 0);
        // Cells before the 1st and after the 31st stay empty.
        EXPECT_TRUE(AllOf(image, QRect(5, 34, 60, 18), s.background));
        // The 31st is a Saturday in row 5, column 6, which leaves column 7 blank at x = 5 + 6 * 20
        // = 125, y = 34 + 4 * 18 = 106.
        EXPECT_TRUE(AllOf(image, QRect(125, 106, 20, 16), s.background));
        EXPECT_TRUE(AllOf(image, QRect(5, 125, 80, 17), s.background)) << "row 6 is empty in January 2026";
        // The three rules and the arrows.
        for (int y : {13, 31, 143}) {
            // Both ends of the 150 pixel width are probed, since a rule has to reach from edge to
            // edge; the pixel below it must be background again.
            EXPECT_EQ(image.pixel(0, y), s.text) << y;
            EXPECT_EQ(image.pixel(149, y), s.text) << y;
            EXPECT_EQ(image.pixel(75, y + 1), s.background) << y;
        }
        EXPECT_EQ(image.pixel(9, 6), s.text);
        EXPECT_EQ(image.pixel(141, 6), s.text);
        // The date line holds the selected date and time.
        EXPECT_GT(CountNear(image, QRect(8, 146, 60, 16), s.text, 60), 10);
        EXPECT_GT(CountNear(image, QRect(100, 146, 45, 16), s.text, 60), 5);
    }
}

TEST_F(CalendarTest, TodaySelectedIsTodaysColourOnTheSquare)
{
    Init("2026-01-12T10:30:00");
    const QImage image = Render();
    EXPECT_EQ(image.pixel(6, 71), kSchemes[0].selection);
    EXPECT_GT(CountNear(image, Cell(1, 3), kSchemes[0].today, 50), 3);
    EXPECT_EQ(CountNear(image, QRect(6, 71, 17, 15), qRgb(0xFF, 0xFF, 0xFF), 40), 0)
        << "not the selected-text colour";
}

TEST_F(CalendarTest, EditorInTheDateLine)
{
    for (const bool dark : {false, true}) {
        UseDarkMode(dark);
        Init("2026-01-14T10:30:00");
        QTest::keyClick(&calendar, Qt::Key_Return);
        ASSERT_TRUE(calendar.Model().TimeMode());
        const QImage image = Render();
        EXPECT_EQ(image.pixel(107, 145), qRgb(0xBB, 0xBB, 0xBB)) << "border";
        EXPECT_EQ(image.pixel(108, 146), dark ? qRgb(0, 0, 0) : qRgb(0xFF, 0xFF, 0xFF)) << "fill";
        // Time mode starts with the hour active, so its field is highlighted while the minute
        // field, 18 pixels further right, keeps the plain fill.
        EXPECT_EQ(image.pixel(109, 147), dark ? qRgb(0x47, 0x85, 0xE1) : qRgb(0x30, 0x70, 0xD0)) << "hour";
        EXPECT_EQ(image.pixel(127, 147), dark ? qRgb(0, 0, 0) : qRgb(0xFF, 0xFF, 0xFF))
            << "minute not active";
        QTest::keyClick(&calendar, Qt::Key_Return);
    }
}

TEST_F(CalendarTest, MouseClicksReachTheCalendar)
{
    Init("2026-01-14T10:30:00");
    EXPECT_EQ(events, 1);
    // The point (30, 60) is in column (30 - 5) / 20 + 1 = 2 and row (60 - 34) / 18 + 1 = 2, the
    // cell of the 6th. The time of day is kept.
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, QPoint(30, 60));
    EXPECT_EQ(events, 2);
    EXPECT_EQ(Text(*reported), "2026-01-06T10:30:00");
    EXPECT_EQ(reported, calendar.SelectedDate());
    EXPECT_FALSE(calendar.Model().TimeMode());

    QTest::mouseClick(&calendar, Qt::RightButton, {}, QPoint(55, 80));
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-14T10:30:00");
    EXPECT_TRUE(calendar.Model().TimeMode()) << "a contextual click opens the editor beside the day";
    EXPECT_FALSE(calendar.Model().TimeModeOnBotton());

    // A click on the right arrow shows February and also closes the open editor.
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, QPoint(140, 7));
    EXPECT_EQ(calendar.Model().DisplayDate()->Month(), 2);
    EXPECT_FALSE(calendar.Model().TimeMode());
}

TEST_F(CalendarTest, KeysReachTheCalendar)
{
    Init("2026-01-14T10:30:00");
    QTest::keyClick(&calendar, Qt::Key_Right);
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-15T10:30:00");
    QTest::keyClick(&calendar, Qt::Key_Down);
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-22T10:30:00");
    QTest::keyClick(&calendar, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(calendar.Model().TimeMode()) << "Ctrl+C is not Enter";
    QTest::keyClick(&calendar, Qt::Key_Enter);
    ASSERT_TRUE(calendar.Model().TimeMode());
    // Digits go to the active field, the hour at first; Left then changes to the minute.
    QTest::keyClicks(&calendar, "17");
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-22T17:30:00");
    QTest::keyClick(&calendar, Qt::Key_Left);
    QTest::keyClicks(&calendar, "45");
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-22T17:45:00");
    // Up takes the minute from 45 to 50, a larger step than a wheel notch, which takes it from 30
    // to 31 in the next test.
    QTest::keyClick(&calendar, Qt::Key_Up);
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-22T17:50:00");
    EXPECT_EQ(reported, calendar.SelectedDate());
}

TEST_F(CalendarTest, WheelStepsTheActiveFieldInTimeMode)
{
    Init("2026-01-14T10:30:00");
    Wheel(QPoint(0, 120));
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-14T10:30:00") << "outside time mode";
    QTest::keyClick(&calendar, Qt::Key_Return);
    Wheel(QPoint(0, 120)); // turned away from the user
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-14T11:30:00");
    Wheel(QPoint(0, -120));
    Wheel(QPoint(0, -120));
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-14T09:30:00");
    // A sideways turn changes no value but moves from the hour to the minute.
    Wheel(QPoint(120, 0));
    EXPECT_FALSE(calendar.Model().TimeModeHourSelected());
    Wheel(QPoint(0, 120));
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-14T09:31:00");
}

TEST_F(CalendarTest, LosingTheFocusClosesTheEditor)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    calendar.setParent(&window);
    layout->addWidget(&calendar);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus is given only within an active window, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Init("2026-01-14T10:30:00");
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, QPoint(120, 150)); // the time in the date line
    EXPECT_TRUE(calendar.hasFocus()) << "a press takes the focus";
    ASSERT_TRUE(calendar.Model().TimeMode());
    other->setFocus();
    EXPECT_FALSE(calendar.Model().TimeMode());
    // A QWidget deletes its children when it is destroyed. The calendar is a member of the
    // fixture, so it must leave the window before the window goes out of scope.
    calendar.setParent(nullptr);
}

TEST_F(CalendarTest, TodayComesFromTheServiceOrElseFromTheComputersClock)
{
    Init("2026-01-14T10:30:00");
    EXPECT_EQ(service->calls, 1);
    EXPECT_EQ(Text(*calendar.Model().NowDate()), "2026-01-12T09:00:00") << "08:00 UTC in Berlin";

    service->time = nullptr; // the call fails
    SetClock("2026-02-03T10:15:00");
    calendar.INIT(std::make_shared<CustomDateTime>(At("2026-01-14T10:30:00")));
    EXPECT_EQ(Text(*calendar.Model().NowDate()), "2026-02-03T10:15:00");
    // The month shown follows today, now in February, while the selected date stays in January.
    EXPECT_EQ(calendar.Model().DisplayDate()->Month(), 2);
    EXPECT_EQ(Text(*calendar.SelectedDate()), "2026-01-14T10:30:00");

    WebServices::SetOrderService(nullptr); // no service at all
    SetClock("2026-03-04T11:00:00");
    calendar.INIT(std::make_shared<CustomDateTime>(At("2026-01-14T10:30:00")));
    EXPECT_EQ(Text(*calendar.Model().NowDate()), "2026-03-04T11:00:00");
}
