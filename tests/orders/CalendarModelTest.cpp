/*
 * Drives the calendar model through its keys, mouse presses, wheel and painting, with no real
 * window. The fixture fixes the clock, language and locale, counts the selection events and
 * repaint requests, and paints onto a surface that records each drawing call. INIT has to come
 * first; after it the model holds a selected date, a date whose month is on show, the current date
 * and the state of a small time editor. Tests put the model into a state with real input, reset
 * the counters, perform one action and compare all of these. Several tests compare pointers,
 * because whether a date object is replaced or kept is part of the expected behaviour.
 */
#include "orders/CalendarModel.h"

#include "orders/CalendarSurface.h"
#include "settings/SharedPreferences.h"
#include "support/DateTimeText.h"
#include "support/GlobalsFixture.h"
#include "support/LocalTimeZone.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using vt::test::At;

// Makes a new object on each call, so a test that compares pointers has to keep the one it passed
// in.
CustomDateTimePtr Ptr(const CustomDateTime& value)
{
    return std::make_shared<CustomDateTime>(value);
}

// Leaves out the day, because most tests care about which month is on show and not about the date
// that represents it. The pointer must not be null.
QString Month(const CustomDateTimePtr& d)
{
    return d->Date().toString(QStringLiteral("yyyy-MM"));
}

// Gives the same form as the strings in the tables. A date that stands for nothing selected comes
// out as "0001-01-01T00:00:00".
QString Text(const CustomDateTimePtr& d)
{
    return d->Date().toString(Qt::ISODate) + QLatin1Char('T') +
           d->Time().toString(QStringLiteral("HH:mm:ss"));
}

// Records what a paint draws; every character is 6 pixels wide.
struct RecordingSurface : CalendarSurface {
    // One record type serves all drawing calls, so fields unused by a kind keep their defaults.
    // Colour, bold and italic are copied from the surface at the time of the call.
    struct Op {
        char kind; // 'T' text, 'F' fill, 'R' frame, 'P' polygon
        QString text;
        double x = 0, y = 0;
        qint64 w = 0, h = 0;
        QRgb colour = 0;
        bool bold = false, italic = false;
    };
    std::vector<Op> ops;
    // The current drawing state. The model sets it before it draws, and it stays in force until it
    // is set again, so a bold left on would show up in later records.
    QRgb colour = 0;
    bool bold = false, italic = false;

    void SetColor(QRgb rgb) override { colour = rgb; }
    void SetTextSize(double points) override { EXPECT_EQ(points, 10); }
    void SetBold(bool b) override { bold = b; }
    void SetItalic(bool i) override { italic = i; }
    // A fixed width makes positions predictable: "January 2026" has 12 characters and measures 72.
    double TextWidth(const QString& text) override { return 6.0 * text.size(); }
    void DrawText(const QString& text, double x, double baseline) override
    {
        ops.push_back({'T', text, x, baseline, 0, 0, colour, bold, italic});
    }
    void FillRect(qint64 x, qint64 y, qint64 w, qint64 h) override
    {
        ops.push_back({'F', {}, double(x), double(y), w, h, colour, bold, italic});
    }
    void DrawRect(qint64 x, qint64 y, qint64 w, qint64 h) override
    {
        ops.push_back({'R', {}, double(x), double(y), w, h, colour, bold, italic});
    }
    void FillPolygon(const std::array<qint64, 7>& p) override
    {
        // The polygon is packed into the fields at hand: text holds p[1], x holds p[3], y holds
        // p[5], w holds p[2] and h holds p[6]. The elements p[0] and p[4] are not kept.
        ops.push_back(
            {'P', QString::number(p[1]), double(p[3]), double(p[5]), p[2], p[6], colour, bold, italic});
    }

    // The texts drawn at a baseline.
    std::vector<Op> TextsAt(double baseline) const
    {
        std::vector<Op> out;
        for (const Op& op : ops)
            if (op.kind == 'T' && op.y == baseline)
                out.push_back(op);
        return out;
    }
    // Returns the first match in drawing order, or null. The pointer leads into ops, so it is
    // valid while the surface lives and records nothing more; keep the surface in a variable if
    // the record is to be read.
    const Op* FindText(const QString& text, double baseline) const
    {
        for (const Op& op : ops)
            if (op.kind == 'T' && op.text == text && op.y == baseline)
                return &op;
        return nullptr;
    }
    // The position and size must match exactly. A null result is also used to prove that something
    // was not drawn.
    const Op* FindFill(qint64 x, qint64 y, qint64 w, qint64 h) const
    {
        for (const Op& op : ops)
            if (op.kind == 'F' && op.x == x && op.y == y && op.w == w && op.h == h)
                return &op;
        return nullptr;
    }
    // Day number -> (column, row) of every day drawn in the grid.
    std::map<int, std::pair<int, int>> Grid() const
    {
        // Left edges of the seven columns and top edges of the six rows, written out here so that
        // the grid is checked independently of the model's own arrays.
        const qint64 xs[] = {5, 25, 45, 65, 85, 105, 125};
        const qint64 ys[] = {34, 52, 70, 88, 106, 124};
        std::map<int, std::pair<int, int>> grid;
        for (const Op& op : ops) {
            // Weekday names, the month heading and the date line don't convert to a number and
            // give 0, so they drop out here.
            if (op.kind != 'T' || op.text.toInt() <= 0)
                continue;
            // A text counts as a day only if it stands exactly where a cell would put it: 13 below
            // the top and centred in 20 pixels. One digit is therefore 7 from the left edge and
            // two digits are 4, so "12" in the first column is at x 9. A day drawn elsewhere is
            // missing from the map.
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 7; ++c)
                    if (op.y == ys[r] + 13 && op.x == xs[c] + (20 - 6.0 * op.text.size()) / 2)
                        grid[op.text.toInt()] = {c + 1, r + 1};
        }
        return grid;
    }
};

// Colours are opaque, with alpha in the top byte. The two names ending in Dark, for today and for
// grey, are what dark mode is expected to use in place of the plain ones.
constexpr QRgb kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kToday = 0xFFAF180Fu, kTodayDark = 0xFFFC5153u,
               kGrey = 0xFF444444u, kGreyDark = 0xFF888888u, kHighlight = 0xFF3070D0u, kBorder = 0xFFBBBBBBu;

// A calendar whose now is Monday 12 January 2026, 09:00, with its events counted.
class CalendarModelTest : public GlobalsFixture {
  protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // The language has to be set before INIT, which is when the model takes its month and
        // weekday names.
        SharedPreferences().SetLanguageID(QStringLiteral("en-US"));
        SetClock(kNow);
        // Dates are formatted by this locale and not by the language, so English names appear
        // together with "14.01.26".
        CustomDateTime::SetDisplayLocale(QLocale(QLocale::German, QLocale::Germany));
        // The handlers are set before any INIT, so the event and repaint that INIT causes are
        // counted too. Init clears them again.
        model.SetDateSelectedHandler([this](const CustomDateTimePtr& d) {
            ++events;
            reported = d;
        });
        model.SetRepaintHandler([this] { ++repaints; });
    }
    // The clock and the display locale belong to the class and not to this object, so they would
    // carry over into the next test.
    void TearDown() override
    {
        CustomDateTime::SetClock({});
        CustomDateTime::SetDisplayLocale(std::nullopt);
        GlobalsFixture::TearDown();
    }
    // Converts the text once and captures the result by value, so the clock stands still until it
    // is set again.
    static void SetClock(const char* local)
    {
        const CustomDateTime now = At(local);
        CustomDateTime::SetClock([now] { return now.ToQDateTime(); });
    }
    // A fresh start for each row of a table: INIT itself leaves an open editor open.
    void Init(const CustomDateTime& selected)
    {
        // The selection and now are separate arguments, and the month on show comes from now.
        model.INIT(Ptr(selected), At(kNow));
        model.TimeModeOFF();
        events = 0;
        repaints = 0;
        reported = nullptr;
    }
    // More than a read: painting also renews the model's current date from the clock, so a test
    // that gave INIT another now has to mind when it paints.
    RecordingSurface Paint(bool dark = false)
    {
        RecordingSurface g;
        model.Paint(g, dark);
        return g;
    }

    static constexpr const char* kNow = "2026-01-12T09:00:00";
    // Declared before the model, so it is constructed earlier and destroyed later.
    LocalTimeZone zone{"Europe/Berlin"};
    CalendarModel model;
    int events = 0;
    int repaints = 0;
    CustomDateTimePtr reported;
};

} // namespace

// Until INIT there is nothing to draw or select. Input must neither raise an event nor ask for a
// repaint, and the mouse and wheel report that they did not handle it.
TEST_F(CalendarModelTest, NothingHappensBeforeInit)
{
    EXPECT_EQ(model.SelectedDate(), nullptr);
    EXPECT_TRUE(model.KeyDown('h')) << "a key counts as handled";
    EXPECT_FALSE(model.MouseDown(30, 60, false));
    EXPECT_FALSE(model.MouseDown(8, 7, false));
    EXPECT_FALSE(model.DoMouseWheel(0, 0, 0, -1));
    EXPECT_TRUE(Paint().ops.empty());
    EXPECT_EQ(model.NowDate(), nullptr) << "the paint does not renew now before INIT";
    EXPECT_EQ(events + repaints, 0);
    EXPECT_FALSE(model.Inited());
}

TEST_F(CalendarModelTest, InitReportsTheGivenObjectOnceAndShowsNowsMonth)
{
    const CustomDateTimePtr date = Ptr(At("2026-02-20T14:00:00"));
    // Read inside the handler, to prove that the selection is already in place when the event is
    // raised. A listener may therefore ask the model and need not rely on the argument.
    CustomDateTimePtr readDuringEvent;
    model.SetDateSelectedHandler([&](const CustomDateTimePtr& d) {
        ++events;
        reported = d;
        readDuringEvent = model.SelectedDate();
    });
    model.INIT(date, At(kNow));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(reported, date) << "the very object";
    EXPECT_EQ(readDuringEvent, date);
    EXPECT_EQ(model.SelectedDate(), date);
    // Right after INIT the two share one object; a later paint replaces the current date and
    // leaves the month on show alone.
    EXPECT_EQ(model.DisplayDate(), model.NowDate()) << "one object for both";
    EXPECT_EQ(Month(model.DisplayDate()), "2026-01") << "now's month, not the selection's";
    EXPECT_TRUE(model.TimeModeHourSelected());
    EXPECT_EQ(repaints, 1);
    // Index 0 is filler in the position and name arrays, so columns, rows and months are counted
    // from 1. Columns are 20 wide and rows 18 high.
    EXPECT_EQ(model.DayXPos(), (std::array<qint64, 8>{0, 5, 25, 45, 65, 85, 105, 125}));
    EXPECT_EQ(model.DayYPos(), (std::array<qint64, 7>{0, 34, 52, 70, 88, 106, 124}));
    EXPECT_EQ(model.Days(), (std::array<QString, 8>{"", "Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"}));
    EXPECT_EQ(model.Months()[3], "March");

    // The arrows as drawn: two triangles.
    const RecordingSurface g = Paint();
    std::vector<RecordingSurface::Op> polygons;
    for (const auto& op : g.ops)
        if (op.kind == 'P')
            polygons.push_back(op);
    ASSERT_EQ(polygons.size(), 2u);
    // The text field carries p[1] of the recorded polygon, so this checks a coordinate and not a
    // label.
    EXPECT_EQ(polygons[0].text, "5");
    EXPECT_EQ(polygons[0].x, 11);
    EXPECT_EQ(polygons[0].h, 10);
    EXPECT_EQ(polygons[1].text, "145");
    EXPECT_EQ(polygons[1].x, 139);
}

// A change of language takes effect with the next INIT, so each language needs its own call. The
// heading and the today link follow it as well.
TEST_F(CalendarModelTest, NamesFollowTheLanguageAtInit)
{
    SharedPreferences().SetLanguageID(QStringLiteral("pt-PT"));
    Init(At("2026-01-14T10:30:00"));
    // Two pairs of weekdays share an abbreviation in Portuguese, so a column can't be found by its
    // name.
    EXPECT_EQ(model.Days(), (std::array<QString, 8>{"", "Se", "Te", "Qu", "Qu", "Se", "Sá", "Do"}));
    EXPECT_EQ(model.Months()[3], "Março");
    SharedPreferences().SetLanguageID(QStringLiteral("de-DE"));
    Init(At("2026-01-14T10:30:00"));
    EXPECT_EQ(model.Months()[12], "Dezember");
    EXPECT_NE(Paint().FindText("Januar 2026", 9), nullptr);
    EXPECT_NE(Paint().FindText("[heute]", 137), nullptr);
}

// Return opens the editor on the hour and Left moves to the minute. The arrow press closes the
// editor, but reopening it finds the minute still active. INIT then resets the active field and
// the month on show while leaving the editor open, which is why the Init helper calls TimeModeOFF.
TEST_F(CalendarModelTest, SecondInitKeepsAnOpenEditorAndMakesTheHourActive)
{
    Init(At("2026-01-14T10:30:00"));
    model.KeyDown(CalendarModel::kKeyReturn);
    model.KeyDown(CalendarModel::kKeyLeft);
    ASSERT_FALSE(model.TimeModeHourSelected());
    model.MouseDown(140, 7, false); // next month; leaves time mode
    model.KeyDown(CalendarModel::kKeyReturn);
    ASSERT_TRUE(model.TimeMode());
    EXPECT_FALSE(model.TimeModeHourSelected()) << "the last choice persists";
    model.INIT(Ptr(At("2026-03-01T08:00:00")), At(kNow));
    EXPECT_TRUE(model.TimeMode());
    EXPECT_TRUE(model.TimeModeOnBotton());
    EXPECT_TRUE(model.TimeModeHourSelected());
    EXPECT_EQ(Month(model.DisplayDate()), "2026-01");
}

// Turns a week counted from Sunday as 1 into one counted from Monday as 1: Sunday goes from 1 to 7
// and Monday from 2 to 1. Numbers outside 1 to 7 give 0, the filler index of the column arrays.
TEST_F(CalendarModelTest, KorrDayOfWeek)
{
    const int expected[] = {0, 7, 1, 2, 3, 4, 5, 6, 0};
    for (int day = 0; day <= 8; ++day)
        EXPECT_EQ(CalendarModel::KorrDayOfWeek(day), expected[day]) << day;
    EXPECT_EQ(CalendarModel::KorrDayOfWeek(-1), 0);
}

// A month starting on each weekday; every drawn day, pressed, selects itself.
TEST_F(CalendarModelTest, GridOfAMonthStartingOnEachWeekday)
{
    // The last place follows from the first column and the length. August 2026 starts in column 6,
    // so row 1 holds the 1st and 2nd, rows 2 to 5 hold the 3rd to the 30th, and the 31st falls in
    // row 6, column 1.
    const struct Case {
        const char* month; // any moment in it
        int firstColumn;
        int days;
        int lastColumn, lastRow;
    } cases[] = {
        {"2026-06-15T12:00:00", 1, 30, 2, 5}, // Monday
        {"2026-09-15T12:00:00", 2, 30, 3, 5}, // Tuesday
        {"2026-04-15T12:00:00", 3, 30, 4, 5}, // Wednesday
        {"2026-01-15T12:00:00", 4, 31, 6, 5}, // Thursday
        {"2026-05-15T12:00:00", 5, 31, 7, 5}, // Friday
        {"2026-08-15T12:00:00", 6, 31, 1, 6}, // Saturday
        {"2026-03-15T12:00:00", 7, 31, 2, 6}, // Sunday, days 30 and 31 in row 6
        {"2027-02-15T12:00:00", 1, 28, 7, 4}, // Monday, February fills rows 1 to 4 exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month);
        const CustomDateTime inMonth = At(c.month);
        // The month under test is passed as now, because that is the month INIT shows. The paint
        // sets the current date back to January, yet this month stays on show for the presses
        // below.
        model.INIT(Ptr(At("1999-01-01T00:00:00")), inMonth); // nothing of it on show
        const auto grid = Paint().Grid();
        // Must hold before the lookups below, since at() throws for a day that is not in the map.
        ASSERT_EQ(int(grid.size()), c.days) << "no day of a neighbouring month";
        EXPECT_EQ(grid.begin()->first, 1);
        EXPECT_EQ(grid.at(1), std::make_pair(c.firstColumn, 1));
        EXPECT_EQ(grid.at(c.days), std::make_pair(c.lastColumn, c.lastRow));
        // The map runs in order of the day numbers, so the expected place can advance one column
        // at a time and wrap after column 7.
        int expectedColumn = c.firstColumn, expectedRow = 1;
        for (const auto& [day, place] : grid) {
            EXPECT_EQ(place, std::make_pair(expectedColumn, expectedRow)) << day;
            if (++expectedColumn > 7) {
                expectedColumn = 1;
                ++expectedRow;
            }
            // A press in the middle of the cell selects that day (the today link takes
            // the overlapping part of row 5, so press its upper half there).
            const qint64 x = model.DayXPos()[place.first] + 10;
            const qint64 y = model.DayYPos()[place.second] + (place.second == 5 ? 5 : 9);
            ASSERT_TRUE(model.MouseDown(x, y, false)) << day;
            EXPECT_EQ(model.SelectedDate()->Date(), QDate(inMonth.Year(), inMonth.Month(), day));
        }
    }
}

// Each row starts afresh, presses one key and checks the whole visible state. A typed digit joins
// the old value if the result fits the field: 1 then 7 gives 17, but 14 then 5 would be 145, so
// the hour becomes 5. Where a key shows the selection, the month is that of one second before it,
// so 1 March at midnight shows February. Stepping the hour or minute by arrow key leaves the month
// on show alone. Switching the field raises an event although the selection is unchanged.
TEST_F(CalendarModelTest, KeyTable)
{
    // State of the model before the key: the editor closed, or open with the hour or the minute
    // active.
    enum Mode { Day, Hour, Minute };
    const struct Case {
        const char* name;
        const char* selected; // nullptr: nothing selected
        Mode mode;
        int key;
        const char* after; // the selection afterwards
        const char* shown; // month on show afterwards; nullptr: as before the key
        int events;
        bool timeMode;
        bool hourSelected;
    } cases[] = {
        {"a shows the selection", "2026-03-10T10:00:00", Day, 'a', "2026-03-10T10:00:00", "2026-03", 0, false,
         true},
        {"a shows the month of the second before", "2026-03-01T00:00:00", Day, 'a', "2026-03-01T00:00:00",
         "2026-02", 0, false, true},
        {"a with nothing selected", nullptr, Day, 'a', "0001-01-01T00:00:00", nullptr, 0, false, true},
        {"a in time mode", "2026-03-10T10:00:00", Hour, 'a', "2026-03-10T10:00:00", "2026-03", 0, true, true},
        {"h shows today's month", "2026-03-10T10:00:00", Day, 'h', "2026-03-10T10:00:00", "2026-01", 0, false,
         true},
        {"A is not a", "2026-03-10T10:00:00", Day, 'A', "2026-03-10T10:00:00", nullptr, 0, false, true},
        {"H is not h", "2026-03-10T10:00:00", Day, 'H', "2026-03-10T10:00:00", nullptr, 0, false, true},
        {"Tab", "2026-01-14T10:00:00", Day, 9, "2026-01-14T10:00:00", nullptr, 0, false, true},
        {"Escape", "2026-01-14T10:00:00", Day, 27, "2026-01-14T10:00:00", nullptr, 0, false, true},
        {"plus", "2026-01-14T10:00:00", Hour, '+', "2026-01-14T10:00:00", nullptr, 0, true, true},
        {"Return opens the editor", "2026-03-10T10:00:00", Day, 13, "2026-03-10T10:00:00", "2026-03", 0, true,
         true},
        {"Enter opens the editor", "2026-03-10T10:00:00", Day, 3, "2026-03-10T10:00:00", "2026-03", 0, true,
         true},
        {"Return closes the editor", "2026-01-14T10:00:00", Minute, 13, "2026-01-14T10:00:00", nullptr, 0,
         false, false},
        {"Return with nothing selected", nullptr, Day, 13, "0001-01-01T00:00:00", nullptr, 0, false, true},
        {"Up a week back over the year", "2026-01-03T10:00:00", Day, CalendarModel::kKeyUp,
         "2025-12-27T10:00:00", "2025-12", 1, false, true},
        {"Down a week", "2026-01-28T10:00:00", Day, CalendarModel::kKeyDown, "2026-02-04T10:00:00", "2026-02",
         1, false, true},
        {"Left a day onto a month's first midnight", "2026-02-02T00:00:00", Day, CalendarModel::kKeyLeft,
         "2026-02-01T00:00:00", "2026-01", 1, false, true},
        {"Right a day", "2026-01-31T10:00:00", Day, CalendarModel::kKeyRight, "2026-02-01T10:00:00",
         "2026-02", 1, false, true},
        {"Right with nothing selected starts from now", nullptr, Day, CalendarModel::kKeyRight,
         "2026-01-13T09:00:00", "2026-01", 1, false, true},
        {"Up with nothing selected starts from now", nullptr, Day, CalendarModel::kKeyUp,
         "2026-01-05T09:00:00", "2026-01", 1, false, true},
        {"hour up into the next month, grid stays", "2026-01-31T23:30:00", Hour, CalendarModel::kKeyUp,
         "2026-02-01T00:30:00", nullptr, 1, true, true},
        {"hour down", "2026-01-14T00:30:00", Hour, CalendarModel::kKeyDown, "2026-01-13T23:30:00", nullptr, 1,
         true, true},
        {"minute up by five", "2026-01-14T10:58:00", Minute, CalendarModel::kKeyUp, "2026-01-14T11:03:00",
         nullptr, 1, true, false},
        {"minute down over midnight", "2026-01-14T00:02:00", Minute, CalendarModel::kKeyDown,
         "2026-01-13T23:57:00", nullptr, 1, true, false},
        {"Left switches the field", "2026-01-14T10:00:00", Hour, CalendarModel::kKeyLeft,
         "2026-01-14T10:00:00", nullptr, 1, true, false},
        {"Right switches the field back", "2026-01-14T10:00:00", Minute, CalendarModel::kKeyRight,
         "2026-01-14T10:00:00", nullptr, 1, true, true},
        {"hour 14 then 5 gives 5", "2026-01-14T14:00:00", Hour, '5', "2026-01-14T05:00:00", "2026-01", 1,
         true, true},
        {"hour 1 then 7 gives 17", "2026-01-14T01:00:00", Hour, '7', "2026-01-14T17:00:00", "2026-01", 1,
         true, true},
        {"hour 20 then 3 gives 3", "2026-01-14T20:00:00", Hour, '3', "2026-01-14T03:00:00", "2026-01", 1,
         true, true},
        {"hour 2 then 3 gives 23", "2026-01-14T02:00:00", Hour, '3', "2026-01-14T23:00:00", "2026-01", 1,
         true, true},
        {"minute 38 then 2 gives 2", "2026-01-14T10:38:00", Minute, '2', "2026-01-14T10:02:00", "2026-01", 1,
         true, false},
        {"minute 3 then 8 gives 38", "2026-01-14T10:03:00", Minute, '8', "2026-01-14T10:38:00", "2026-01", 1,
         true, false},
        {"minute 5 then 9 gives 59", "2026-01-14T10:05:00", Minute, '9', "2026-01-14T10:59:00", "2026-01", 1,
         true, false},
        {"digit shows the selection's month", "2026-03-10T10:00:00", Hour, '0', "2026-03-10T00:00:00",
         "2026-03", 1, true, true},
        {"digits in day mode", "2026-01-14T10:00:00", Day, '7', "2026-01-14T10:00:00", nullptr, 0, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A default date stands for nothing selected; it is a real object in year 1 and not a null
        // pointer.
        Init(c.selected ? At(c.selected) : CustomDateTime());
        // The mode is reached by the keys themselves. INIT has made the hour active, so a single
        // Left is enough to get to the minute.
        if (c.mode != Day) {
            model.KeyDown(CalendarModel::kKeyReturn);
            if (c.mode == Minute)
                model.KeyDown(CalendarModel::kKeyLeft);
            ASSERT_TRUE(model.TimeMode());
            // Back to now's month, so that a key that shows the selection is seen.
            model.KeyDown('h');
            events = 0;
            repaints = 0;
        }
        // Holding both pointers keeps the old objects alive, so a new object can't reuse an old
        // address and pass for the same one.
        const CustomDateTimePtr before = model.SelectedDate();
        const CustomDateTimePtr shownBefore = model.DisplayDate();
        EXPECT_TRUE(model.KeyDown(c.key));
        EXPECT_EQ(Text(model.SelectedDate()), c.after);
        if (c.shown) {
            EXPECT_EQ(Month(model.DisplayDate()), c.shown);
        } else {
            // Where no month is named, the key must keep the very same object, which is stricter
            // than finding the same month.
            EXPECT_EQ(model.DisplayDate(), shownBefore);
        }
        EXPECT_EQ(events, c.events);
        if (c.events) {
            EXPECT_EQ(reported, model.SelectedDate());
        }
        EXPECT_EQ(model.TimeMode(), c.timeMode);
        EXPECT_EQ(model.TimeModeOnBotton(), c.timeMode);
        EXPECT_EQ(model.TimeModeHourSelected(), c.hourSelected);
        // Derived from the texts, so the table needs no column for it. Switching fields raises an
        // event but leaves the text, and with it the object, as it was.
        const bool changed = Text(model.SelectedDate()) != (c.selected ? c.selected : "0001-01-01T00:00:00");
        EXPECT_EQ(model.SelectedDate() == before, !changed) << "a changed selection is a new object";
        // A key that raises an event, shows a month or opens or closes the editor asks for exactly
        // one repaint. Tab, or "a" with nothing selected, does none of these and must ask for
        // none.
        const bool acted = c.events || c.shown || c.timeMode != (c.mode != Day);
        EXPECT_EQ(repaints, acted ? 1 : 0);
    }
}

// The editor is 37 wide and keeps 6 pixels from the right edge: 150 - 37 - 6 = 107, and after
// widening 200 - 37 - 6 = 157. Return closes the open editor and Enter opens it again at the new
// place.
TEST_F(CalendarModelTest, KeysOpenTheEditorInTheDateLine)
{
    Init(At("2026-01-14T10:00:00"));
    model.KeyDown(CalendarModel::kKeyReturn);
    EXPECT_EQ(model.TimeModeX(), 107);
    EXPECT_EQ(model.TimeModeY(), 145);
    model.SetWidth(200);
    model.KeyDown(CalendarModel::kKeyReturn);
    model.KeyDown(CalendarModel::kKeyEnter);
    EXPECT_EQ(model.TimeModeX(), 157) << "six pixels before the right edge";
}

// Presses that hit nothing return false but still repaint and end time mode. Cell edges belong to
// no cell: x 25 lies between columns 1 and 2 and selects nothing, while 26 selects in column 2.
// The today link lies over part of row 5 and goes before the days, so a press at (110, 123) does
// not select the 31st. A contextual press selects the day and opens the editor beside it.
TEST_F(CalendarModelTest, MouseTable)
{
    // State before the press, reached by other presses so that the rows start from states a user
    // can produce.
    enum Prep { None, NextMonth, EditorInDateLine, EditorBesideDay };
    // January 2026 starts on a Thursday: row 2 holds 5 to 11, row 5 holds 26 to 31.
    const struct Case {
        const char* name;
        Prep prep;
        qint64 x, y;
        bool contextual;
        bool result;
        const char* selected;
        const char* shown;
        int events;
        bool timeMode, onBottom;
    } cases[] = {
        {"today link", NextMonth, 101, 123, false, true, "2026-01-14T10:30:00", "2026-01", 0, false, false},
        {"today link over day 31", None, 110, 123, false, true, "2026-01-14T10:30:00", "2026-01", 0, false,
         false},
        {"left of the today link is day 30", None, 100, 123, false, true, "2026-01-30T10:30:00", "2026-01", 1,
         false, false},
        {"today link leaves time mode", EditorInDateLine, 144, 136, false, true, "2026-01-14T10:30:00",
         "2026-01", 0, false, false},
        {"date-line time opens the editor", None, 120, 150, false, true, "2026-01-14T10:30:00", "2026-01", 0,
         true, true},
        {"date-line time flips the field", EditorInDateLine, 149, 157, false, true, "2026-01-14T10:30:00",
         "2026-01", 0, true, true},
        {"date-line time flips beside the day too", EditorBesideDay, 101, 148, false, true,
         "2026-01-14T10:30:00", "2026-01", 0, true, false},
        {"date-line date shows the selection", NextMonth, 50, 150, false, true, "2026-01-14T10:30:00",
         "2026-01", 0, false, false},
        {"date-line date at x 100", EditorInDateLine, 100, 157, false, true, "2026-01-14T10:30:00", "2026-01",
         0, false, false},
        {"date-line left edge", EditorInDateLine, 10, 150, false, false, "2026-01-14T10:30:00", "2026-01", 0,
         false, false},
        {"date-line bottom edge", None, 50, 158, false, false, "2026-01-14T10:30:00", "2026-01", 0, false,
         false},
        {"left arrow", None, 8, 7, false, true, "2026-01-14T10:30:00", "2025-12", 0, false, false},
        {"left arrow leaves time mode", EditorInDateLine, 3, 13, false, true, "2026-01-14T10:30:00",
         "2025-12", 0, false, false},
        {"right arrow", None, 140, 7, false, true, "2026-01-14T10:30:00", "2026-02", 0, false, false},
        {"arrow edge", None, 14, 7, false, false, "2026-01-14T10:30:00", "2026-01", 0, false, false},
        {"right arrow edge", None, 148, 7, false, false, "2026-01-14T10:30:00", "2026-01", 0, false, false},
        {"a day", None, 30, 60, false, true, "2026-01-06T10:30:00", "2026-01", 1, false, false},
        {"the selected day again", None, 55, 80, false, true, "2026-01-14T10:30:00", "2026-01", 1, false,
         false},
        {"a day beside x 25", None, 26, 60, false, true, "2026-01-06T10:30:00", "2026-01", 1, false, false},
        {"cell edge x 25", None, 25, 60, false, false, "2026-01-14T10:30:00", "2026-01", 0, false, false},
        {"cell edge y 52", None, 30, 52, false, false, "2026-01-14T10:30:00", "2026-01", 0, false, false},
        {"blank cell before the 1st", None, 10, 40, false, false, "2026-01-14T10:30:00", "2026-01", 0, false,
         false},
        {"blank cell after the 31st", None, 135, 115, false, false, "2026-01-14T10:30:00", "2026-01", 0,
         false, false},
        {"contextual press on a day", None, 30, 60, true, true, "2026-01-06T10:30:00", "2026-01", 1, true,
         false},
        {"plain press ends the editor", EditorInDateLine, 30, 60, false, true, "2026-01-06T10:30:59",
         "2026-01", 1, false, false},
        {"press on the weekday row", EditorBesideDay, 75, 20, false, false, "2026-01-14T10:30:00", "2026-01",
         0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Init(At("2026-01-14T10:30:00"));
        if (c.prep == NextMonth)
            model.MouseDown(140, 7, false);
        // This press also sets the month on show to one second before the selection, 10:29:59. A
        // day pressed next takes its seconds from there, so the row that ends the editor expects
        // 10:30:59.
        if (c.prep == EditorInDateLine)
            model.MouseDown(120, 150, false);
        if (c.prep == EditorBesideDay)
            model.MouseDown(55, 80, true); // the 14th, contextual
        // The preparing presses raise events and repaints of their own, which must not count for
        // the row.
        events = 0;
        repaints = 0;
        EXPECT_EQ(model.MouseDown(c.x, c.y, c.contextual), c.result);
        EXPECT_EQ(Text(model.SelectedDate()), c.selected);
        EXPECT_EQ(Month(model.DisplayDate()), c.shown);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(model.TimeMode(), c.timeMode);
        EXPECT_EQ(model.TimeModeOnBotton(), c.onBottom);
        EXPECT_EQ(repaints, 1) << "every press repaints";
    }
}

// The first press on the time opens the editor with the hour active; further presses switch
// between the fields and don't close it.
TEST_F(CalendarModelTest, DatelineFlipsTheActiveFieldAndPlacesTheEditor)
{
    Init(At("2026-01-14T10:30:00"));
    model.MouseDown(120, 150, false);
    EXPECT_TRUE(model.TimeModeHourSelected());
    EXPECT_EQ(model.TimeModeX(), 107);
    EXPECT_EQ(model.TimeModeY(), 145);
    model.MouseDown(120, 150, false);
    EXPECT_FALSE(model.TimeModeHourSelected());
    model.MouseDown(120, 150, false);
    EXPECT_TRUE(model.TimeModeHourSelected());
}

// March 2026 starts on a Sunday, so row 6 holds the 30th and 31st in columns 1 and 2 and is blank
// from column 3 on.
TEST_F(CalendarModelTest, RowSixColumnThreeOfMarchIsBlank)
{
    Init(At("2026-01-14T10:30:00"));
    model.MouseDown(140, 7, false);
    model.MouseDown(140, 7, false);
    ASSERT_EQ(Month(model.DisplayDate()), "2026-03");
    EXPECT_FALSE(model.MouseDown(55, 134, false)) << "row 6, column 3";
    EXPECT_TRUE(model.MouseDown(35, 134, false)) << "row 6, column 2 is the 31st";
    EXPECT_EQ(model.SelectedDate()->Day(), 31);
}

// A pressed day keeps the hour and minute of the selection but takes the seconds from the date
// that represents the month on show.
TEST_F(CalendarModelTest, DayPressTakesTheSecondsOfTheMonthOnShow)
{
    Init(At("2026-01-14T10:30:00"));
    // The month on show becomes 08:59:59 of today, so the 6th gets 10:30 from the old selection
    // and 59 seconds from here.
    model.MouseDown(101, 123, false); // today link: one second before 09:00:00
    model.MouseDown(30, 60, false);
    EXPECT_EQ(Text(model.SelectedDate()), "2026-01-06T10:30:59");

    Init(At("2026-01-14T10:30:00"));
    model.MouseDown(50, 150, false); // the date line on a whole minute
    model.MouseDown(30, 60, false);
    EXPECT_EQ(Text(model.SelectedDate()), "2026-01-06T10:30:59");

    // With nothing selected the press on the date line changes nothing. The month on show still
    // carries the whole minute of now, and hour and minute come from the year-1 value's midnight.
    Init(CustomDateTime()); // nothing selected: the year-1 value's time of day
    model.MouseDown(50, 150, false);
    EXPECT_FALSE(model.TimeMode());
    model.MouseDown(30, 60, false);
    EXPECT_EQ(Text(model.SelectedDate()), "2026-01-06T00:00:00");
}

// One second before 1 March at midnight is 28 February. The test must not paint before the link is
// pressed, since that would replace the now given to INIT with the fixture's clock in January.
TEST_F(CalendarModelTest, TodayLinkOnTheFirstAtMidnightShowsThePreviousMonth)
{
    model.INIT(Ptr(At("2026-03-05T10:00:00")), At("2026-03-01T00:00:00"));
    model.MouseDown(140, 7, false);
    model.MouseDown(101, 123, false);
    EXPECT_EQ(Month(model.DisplayDate()), "2026-02");
}

// Going from 31 January to February cuts the day to 28, and the lost days don't come back: two
// steps back lead through 28 January to 28 December.
TEST_F(CalendarModelTest, MonthStepsKeepTheLastDayOfShorterMonths)
{
    model.INIT(Ptr(At("2026-03-05T10:00:00")), At("2026-01-31T12:00:00"));
    model.MouseDown(140, 7, false);
    EXPECT_EQ(model.DisplayDate()->Date(), QDate(2026, 2, 28));
    model.MouseDown(8, 7, false);
    model.MouseDown(8, 7, false);
    EXPECT_EQ(model.DisplayDate()->Date(), QDate(2025, 12, 28));
}

// Outside the size of the movement, its sign decides: a negative dy adds and a positive one
// subtracts. The minute moves by one here, against five with the arrow keys. Sideways movement
// switches the field before the step is made, so the step falls on the new field. The month on
// show is the selection's own, with no second taken off: 1 February at midnight shows February.
TEST_F(CalendarModelTest, WheelTable)
{
    const struct Case {
        const char* name;
        const char* selected;
        bool minute;
        qint64 dx, dy;
        const char* after;
        const char* shown;
        bool hourAfter;
    } cases[] = {
        {"up adds an hour", "2026-01-14T10:30:00", false, 0, -120, "2026-01-14T11:30:00", "2026-01", true},
        {"down takes an hour", "2026-01-14T10:30:00", false, 0, 120, "2026-01-14T09:30:00", "2026-01", true},
        {"size ignored", "2026-01-14T10:30:00", false, 0, -3, "2026-01-14T11:30:00", "2026-01", true},
        {"hour over midnight", "2026-01-14T23:40:00", false, 0, -1, "2026-01-15T00:40:00", "2026-01", true},
        {"minute over the month", "2026-01-31T23:59:00", true, 0, -1, "2026-02-01T00:00:00", "2026-02",
         false},
        {"minute back over the year", "2026-01-01T00:00:00", true, 0, 1, "2025-12-31T23:59:00", "2025-12",
         false},
        {"sideways flips then steps", "2026-01-14T10:30:00", false, 5, -1, "2026-01-14T10:31:00", "2026-01",
         false},
        {"sideways alone flips", "2026-03-14T10:30:00", true, -5, 0, "2026-03-14T10:30:00", "2026-03", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Init(At(c.selected));
        model.KeyDown(CalendarModel::kKeyReturn);
        if (c.minute)
            model.KeyDown(CalendarModel::kKeyLeft);
        // Goes back to January, so a row with another month proves that the wheel brought the
        // selection's month on show.
        model.KeyDown('h');
        events = 0;
        const CustomDateTimePtr before = model.SelectedDate();
        EXPECT_TRUE(model.DoMouseWheel(0, 0, c.dx, c.dy));
        EXPECT_EQ(Text(model.SelectedDate()), c.after);
        EXPECT_EQ(Month(model.DisplayDate()), c.shown) << "the month on show follows the selection";
        // The two must not share one object, or a change made to one would reach the other.
        EXPECT_NE(model.DisplayDate(), model.SelectedDate()) << "a copy";
        EXPECT_EQ(model.TimeModeHourSelected(), c.hourAfter);
        // Switching the field and stepping it in one movement still counts as a single event.
        EXPECT_EQ(events, 1);
        EXPECT_EQ(reported, model.SelectedDate());
        EXPECT_EQ(model.SelectedDate() == before, c.dy == 0);
    }
}

// Without the editor the wheel is left to others: it returns false, and the sideways part must not
// switch the field either. Closing the editor by TimeModeOFF has to restore this state.
TEST_F(CalendarModelTest, WheelOutsideTimeModeDoesNothing)
{
    Init(At("2026-01-14T10:30:00"));
    EXPECT_FALSE(model.DoMouseWheel(0, 0, 1, -1));
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(model.TimeModeHourSelected());
    model.KeyDown(CalendarModel::kKeyReturn);
    model.TimeModeOFF();
    EXPECT_FALSE(model.TimeMode());
    EXPECT_FALSE(model.TimeModeOnBotton());
    EXPECT_FALSE(model.DoMouseWheel(0, 0, 0, -1));
    EXPECT_EQ(events, 0);
}

TEST_F(CalendarModelTest, PaintMarksTodaySelectionAndWeekends)
{
    Init(At("2026-01-14T07:05:00"));
    const RecordingSurface g = Paint();
    // Header centred, weekday names, the rules.
    const auto* header = g.FindText("January 2026", 9);
    ASSERT_NE(header, nullptr);
    // The heading is 72 wide, so centring it in 150 puts it at x 39.
    EXPECT_EQ(header->x, (150 - 72) / 2.0);
    EXPECT_EQ(g.FindText("Mo", 27)->colour, kBlack);
    EXPECT_EQ(g.FindText("Fr", 27)->colour, kBlack);
    EXPECT_EQ(g.FindText("Sa", 27)->colour, kGrey);
    EXPECT_EQ(g.FindText("Su", 27)->x, 125 + (20 - 12) / 2.0);
    // The horizontal rules are drawn as frames one pixel high. They are counted and not looked up
    // one by one, so a rule drawn twice would fail as well.
    int rules = 0;
    for (const auto& op : g.ops)
        if (op.kind == 'R' && op.x == 0 && op.w == 150 && op.h == 1 &&
            (op.y == 13 || op.y == 31 || op.y == 143))
            ++rules;
    EXPECT_EQ(rules, 3);

    // Today (the 12th, Monday, row 3), the selection (the 14th, Wednesday), a weekend day.
    const auto* today = g.FindText("12", 83);
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->colour, kToday);
    EXPECT_FALSE(today->bold);
    // Days of row 3 have baseline 83, the row's top at 70 plus 13.
    const auto* selected = g.FindText("14", 83);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->colour, kWhite);
    EXPECT_TRUE(selected->bold);
    // The square is set one pixel in from the cell's corner at (45, 70) and measures 17 by 15
    // inside a cell of 20 by 18.
    const auto* square = g.FindFill(46, 71, 17, 15);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->colour, kGrey);
    EXPECT_EQ(g.FindText("17", 83)->colour, kGrey);
    EXPECT_EQ(g.FindText("13", 83)->colour, kBlack);
    EXPECT_FALSE(g.FindText("13", 83)->bold) << "bold ends with the selected cell";

    // Today link and date line.
    const auto* link = g.FindText("[today]", 137);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->italic);
    // The link has 7 characters, so it is 42 wide and ends 12 pixels before the right edge,
    // starting at x 96.
    EXPECT_EQ(link->x, 150 - 42 - 12);
    const auto line = g.TextsAt(158);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].text, "14.01.26");
    EXPECT_EQ(line[0].x, 8);
    EXPECT_TRUE(line[0].bold);
    EXPECT_EQ(line[1].text, "07:05");
    // The time is 30 wide and ends 10 pixels before the right edge, at x 110 to 140.
    EXPECT_EQ(line[1].x, 150 - 30 - 10);

    // The paint renews today from the computer's clock.
    SetClock("2026-01-13T00:00:01");
    // No INIT in between: the new day has to come from the clock alone, and the 12th must lose its
    // colour.
    const RecordingSurface next = Paint();
    EXPECT_EQ(next.FindText("13", 83)->colour, kToday);
    EXPECT_EQ(next.FindText("12", 83)->colour, kBlack);
    EXPECT_EQ(Text(model.NowDate()), "2026-01-13T00:00:01");
}

// Today is also the selected day here, so both markings meet in one cell. Today's colour wins over
// white for the text, while the bold type and the square come from the selection.
TEST_F(CalendarModelTest, PaintInDarkMode)
{
    Init(At("2026-01-12T10:00:00")); // today selected
    const RecordingSurface g = Paint(true);
    const auto* today = g.FindText("12", 83);
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->colour, kTodayDark) << "today's colour on the selection square";
    EXPECT_TRUE(today->bold);
    EXPECT_EQ(g.FindFill(6, 71, 17, 15)->colour, kGreyDark);
    EXPECT_EQ(g.FindText("Mo", 27)->colour, kWhite);
    EXPECT_EQ(g.FindText("Sa", 27)->colour, kGreyDark);
    EXPECT_EQ(g.FindText("13", 83)->colour, kWhite);
}

// The year-1 value must not be printed as a date. The grid and the today link don't depend on a
// selection and are drawn as usual.
TEST_F(CalendarModelTest, NoSelectionLeavesTheDateLineEmpty)
{
    Init(CustomDateTime());
    const RecordingSurface g = Paint();
    EXPECT_TRUE(g.TextsAt(158).empty());
    EXPECT_NE(g.FindText("[today]", 137), nullptr);
    EXPECT_EQ(g.Grid().size(), 31u);
}

// On Monday to Friday the editor would start 18 pixels into the cell; for Friday that is 103 to
// 140. On Saturday it would reach 105 + 18 + 37 = 160, past the width of 150, so on the weekend it
// goes to the left and starts 35 before the cell.
TEST_F(CalendarModelTest, EditorBesideTheDayAndInTheDateLine)
{
    const struct Case {
        const char* selected;
        qint64 x, y;
    } cases[] = {
        {"2026-01-16T07:05:00", 85 + 18, 70},  // Friday: right of the day
        {"2026-01-17T07:05:00", 105 - 35, 70}, // Saturday: left of it
        {"2026-01-18T07:05:00", 125 - 35, 70}, // Sunday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        Init(At(c.selected));
        // The column is worked out from the weekday of the selection, and the press goes to its
        // middle in row 3. It selects the same day again and opens the editor beside it.
        model.MouseDown(model.DayXPos()[CalendarModel::KorrDayOfWeek(
                            CalendarModel::DayOfWeek(model.SelectedDate()->Date()))] +
                            10,
                        79, true);
        ASSERT_TRUE(model.TimeMode());
        const RecordingSurface g = Paint();
        EXPECT_EQ(model.TimeModeX(), c.x);
        EXPECT_EQ(model.TimeModeY(), c.y);
        const auto* box = g.FindFill(c.x, c.y, 37, 17);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->colour, kWhite);
        // The highlight covers the active half, starting 2 pixels in for the hour and 19 for the
        // minute.
        EXPECT_EQ(g.FindFill(c.x + 2, c.y + 2, 16, 13)->colour, kHighlight);
        const auto* hour = g.FindText("07", double(c.y + 13));
        ASSERT_NE(hour, nullptr);
        EXPECT_EQ(hour->x, c.x + 3);
        EXPECT_EQ(hour->colour, kWhite);
        // The colon goes with the inactive field: ":05" while the hour is active, and "07:" while
        // the minute is.
        EXPECT_EQ(g.FindText(":05", double(c.y + 13))->colour, kBlack);
        EXPECT_NE(g.FindText("07:05", 158), nullptr) << "time in the date line while the editor is beside";
    }

    // Minute active, editor in the date line: no time text there.
    Init(At("2026-01-14T07:05:00"));
    // Return opens the editor on the hour, and Right then switches to the minute just as Left
    // does.
    model.KeyDown(CalendarModel::kKeyReturn);
    model.KeyDown(CalendarModel::kKeyRight);
    const RecordingSurface g = Paint();
    EXPECT_EQ(g.FindFill(107 + 19, 145 + 2, 16, 13)->colour, kHighlight);
    EXPECT_EQ(g.FindText("07:", 158)->colour, kBlack);
    // The editor's text has baseline 145 + 13 = 158, the same as the date line, so its parts are
    // looked up there. The full time must then be missing, or it would be drawn under the editor.
    EXPECT_EQ(g.FindText("05", 158)->x, 107 + 20);
    EXPECT_EQ(g.FindText("05", 158)->colour, kWhite);
    EXPECT_EQ(g.FindText("07:05", 158), nullptr);
    bool border = false;
    for (const auto& op : g.ops)
        border |=
            op.kind == 'R' && op.x == 107 && op.y == 145 && op.w == 37 && op.h == 17 && op.colour == kBorder;
    EXPECT_TRUE(border);
}

// Shows what happens when the hour carries the selection out of the month on show: the grid has no
// cell for it, so the editor stays where the last selected cell put it.
TEST_F(CalendarModelTest, SelectionOutsideTheMonthKeepsTheEditorWhereItWas)
{
    Init(At("2026-01-31T23:30:00"));
    // The 31st is in row 5, column 6. The press at y 110 is above the part of the cell that the
    // today link covers, and the editor goes to 105 - 35 = 70.
    model.MouseDown(115, 110, true); // Saturday the 31st, contextual
    Paint();
    ASSERT_EQ(model.TimeModeX(), 70);
    ASSERT_EQ(model.TimeModeY(), 106);
    model.KeyDown(CalendarModel::kKeyUp); // one hour on: 1 February, the grid stays on January
    EXPECT_EQ(Text(model.SelectedDate()), "2026-02-01T00:30:00");
    const RecordingSurface g = Paint();
    EXPECT_EQ(model.TimeModeX(), 70);
    EXPECT_EQ(model.TimeModeY(), 106);
    EXPECT_NE(g.FindFill(70, 106, 37, 17), nullptr) << "the editor is still drawn there";
    // This is the place where 1 February, a Sunday, would stand right after the 31st. Days of the
    // next month are not drawn, so no square may appear there.
    EXPECT_EQ(g.FindFill(126, 107, 17, 15), nullptr) << "no selected cell";
}
