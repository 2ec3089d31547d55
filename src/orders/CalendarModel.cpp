/*
 * Keeps the state of a month calendar with an hour and minute editor, changes it on mouse, wheel
 * and key input, and draws it on a CalendarSurface. m_DisplayDate gives the month on show,
 * mSelectedDate the chosen day and time. INIT must come first: before it, input changes nothing
 * and Paint draws nothing. Input handlers put new date objects in place of the old ones and report
 * through the two callbacks. Painting changes state too: it renews the current time and places the
 * editor beside the selected day.
 */
#include "orders/CalendarModel.h"

#include "orders/CalendarSurface.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QDateTime>

namespace {

// Day, hour and minute changes carry into the larger units on the wall clock
// (23:40 plus an hour is 00:40 of the next day), whatever the zone does that night.
CustomDateTime Shifted(const CustomDateTime& d, qint64 days, qint64 hours, qint64 minutes)
{
    // UTC has no clock changes, so the seconds added never skip or repeat an hour. Negative steps
    // borrow in the same way: 00:02 minus five minutes is 23:57 of the day before.
    const QDateTime moved =
        QDateTime(d.Date(), d.Time(), Qt::UTC).addDays(days).addSecs(hours * 3600 + minutes * 60);
    return CustomDateTime(moved.date(), moved.time());
}

// Replaces one field and keeps the date, the seconds and the milliseconds. Nothing carries here,
// so the value must be in range already (0 to 23, or 0 to 59): QTime is invalid otherwise.
CustomDateTime WithField(const CustomDateTime& d, bool hour, int value)
{
    const QTime t = d.Time();
    return CustomDateTime(d.Date(), hour ? QTime(value, t.minute(), t.second(), t.msec())
                                         : QTime(t.hour(), value, t.second(), t.msec()));
}

QString TwoDigits(int value)
{
    return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

using Globals::Text;

constexpr QRgb Rgb(QRgb rgb)
{
    // The colours are written without alpha; this makes them opaque.
    return 0xFF000000u | rgb;
}

// Hit areas; every comparison is strict, so the edges belong to no area.
bool Inside(qint64 v, qint64 low, qint64 high)
{
    return low < v && v < high;
}

} // namespace

// The drawing colours of one paint.
struct CalendarModel::Colors {
    QRgb text, today, selection, selectedText, weekend, editorFill, editorBorder, editorHighlight;

    explicit Colors(bool dark)
        : text(Rgb(dark ? 0xFFFFFF : 0x000000)), today(Rgb(dark ? 0xFC5153 : 0xAF180F)),
          selection(Rgb(dark ? 0x888888 : 0x444444)), selectedText(Rgb(dark ? 0x000000 : 0xFFFFFF)),
          weekend(Rgb(dark ? 0x888888 : 0x444444)), editorFill(Rgb(dark ? 0x000000 : 0xFFFFFF)),
          editorBorder(Rgb(0xBBBBBB)), editorHighlight(Rgb(dark ? 0x4785E1 : 0x3070D0))
    {
    }
};

CalendarModel::CalendarModel() = default;

// From a week counted from Sunday to one counted from Monday: Sunday 1 becomes 7, Monday 2 becomes
// 1, Saturday 7 becomes 6. A number outside 1 to 7 gives 0.
int CalendarModel::KorrDayOfWeek(int dayOfWeek)
{
    switch (dayOfWeek) {
    case 1:
        return 7;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return dayOfWeek - 1;
    default:
        return 0;
    }
}

// Qt counts Monday as 1 and Sunday as 7; the remainder moves Sunday to the front: 7 % 7 + 1 = 1,
// and Saturday is 6 % 7 + 1 = 7.
int CalendarModel::DayOfWeek(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

void CalendarModel::INIT(CustomDateTimePtr date, const CustomDateTime& now)
{
    m_NowDate = std::make_shared<CustomDateTime>(now);
    // The calendar opens on the current month, not on that of the date passed in.
    m_DisplayDate = m_NowDate;
    // Without a date an object is made all the same, since DayPress and Paint read mSelectedDate
    // without a null check.
    mSelectedDate = date ? std::move(date) : std::make_shared<CustomDateTime>();
    INIT_Parameters();
    // Set before the callbacks run, so that a handler calling back into the model finds it ready.
    m_Inited = true;
    RaiseDateSelected();
    Repaint();
}

void CalendarModel::INIT_Parameters()
{
    m_TimeModeHourSelected = true;
    static const char* const dayKeys[] = {"Label_Mo", "Label_Di", "Label_Mi", "Label_Do",
                                          "Label_Fr", "Label_Sa", "Label_So"};
    static const char* const monthKeys[] = {"Label_Januar",  "Label_Februar",  "Label_Maerz",
                                            "Label_April",   "Label_Mai",      "Label_Juni",
                                            "Label_Juli",    "Label_August",   "Label_September",
                                            "Label_Oktober", "Label_November", "Label_Dezember"};
    // Index 0 stays empty, as grid columns and QDate months count from 1.
    m_Days[0] = QString();
    for (int i = 1; i <= 7; ++i)
        m_Days[i] = Text(dayKeys[i - 1]);
    m_Month[0] = QString();
    for (int i = 1; i <= 12; ++i)
        m_Month[i] = Text(monthKeys[i - 1]);

    // The x, y pairs start at index 1. The left arrow has its tip at (5, 6) and its base from (11,
    // 1) to (11, 10); the right one mirrors it, with its tip at (145, 6) and its base at x 139.
    m_ButtonLeft = {0, 5, 6, 0, 0, 0, 0};
    m_ButtonLeft[3] = m_ButtonLeft[1] + 6;
    m_ButtonLeft[4] = m_ButtonLeft[2] - 5;
    m_ButtonLeft[5] = m_ButtonLeft[3];
    m_ButtonLeft[6] = m_ButtonLeft[2] + 4;
    m_ButtonRight = {0, 145, 6, 0, 0, 0, 0};
    m_ButtonRight[3] = m_ButtonRight[1] - 6;
    m_ButtonRight[4] = m_ButtonRight[2] - 5;
    m_ButtonRight[5] = m_ButtonRight[3];
    m_ButtonRight[6] = m_ButtonRight[2] + 4;
    // Left edges of the 20 wide columns and top edges of the 18 high rows, from index 1. Hit
    // testing and painting both measure from these.
    m_DayXPos = {0, 5, 25, 45, 65, 85, 105, 125};
    m_DayYPos = {0, 34, 52, 70, 88, 106, 124};
}

// No selection is a date of year 1 rather than only a null pointer, so its fields can still be
// read.
bool CalendarModel::HasSelection() const
{
    return mSelectedDate && mSelectedDate->Year() != 1;
}

void CalendarModel::Repaint()
{
    if (m_Repaint)
        m_Repaint();
}

void CalendarModel::RaiseDateSelected()
{
    if (m_DateSelected)
        m_DateSelected(mSelectedDate);
}

// Changes flags only; the callers repaint. Clearing m_TimeModeOnBotton also lets PaintDayCell
// place the editor again and brings the time back to the date line.
void CalendarModel::LeaveTimeMode()
{
    m_TimeModeOnBotton = false;
    m_TimeMode = false;
}

void CalendarModel::TimeModeOFF()
{
    LeaveTimeMode();
    Repaint();
}

void CalendarModel::ShowDate(const CustomDateTime& d)
{
    m_DisplayDate = std::make_shared<CustomDateTime>(d.AddSeconds(-1));
}

// A new object each time, so that whoever still holds the pointer given out by RaiseDateSelected
// does not see its date change.
void CalendarModel::Commit(const CustomDateTime& working)
{
    mSelectedDate = std::make_shared<CustomDateTime>(working);
}

void CalendarModel::StartFromNow()
{
    if (!HasSelection())
        mSelectedDate = std::make_shared<CustomDateTime>(*m_NowDate);
}

// ---- mouse and wheel ----

bool CalendarModel::MouseDown(qint64 x, qint64 y, bool contextual)
{
    if (!m_Inited)
        return false;
    // Tested before the grid, whose sixth row it overlaps. That row has days in its first two
    // columns at most: a month of 31 days starting on a Sunday puts 30 and 31 there.
    if (Inside(x, 100, 145) && Inside(y, 122, 137)) { // today link
        ShowDate(*m_NowDate);
        LeaveTimeMode();
        Repaint();
        return true;
    }
    const bool dateLine = Inside(y, 147, 158);
    if (dateLine && Inside(x, 100, 150)) { // the time in the date line
        // With the editor open, even beside a day, a press here switches between hour and minute.
        if (m_TimeMode) {
            m_TimeModeHourSelected = !m_TimeModeHourSelected;
            Repaint();
            return true;
        }
        if (HasSelection()) {
            ShowDate(*mSelectedDate);
            m_TimeMode = true;
            m_TimeModeOnBotton = true;
            // The editor is 37 wide and ends 6 before the right edge, as in KeyDown.
            m_TimeModeX = m_Width - 43;
            m_TimeModeY = 145;
            Repaint();
            return true;
        }
    }
    // x 100 counts as the date, since the strict test for the time begins at 101.
    if (dateLine && x > 10 && x <= 100 && HasSelection()) { // the date in the date line
        ShowDate(*mSelectedDate);
        LeaveTimeMode();
        Repaint();
        return true;
    }

    // A press that gets this far closes the editor, whatever it hits. This must come before
    // DayPress, which may open it again.
    LeaveTimeMode();
    if (Inside(x, 2, 14) && Inside(y, 0, 14)) {
        // Qt cuts the day to the length of the new month: 31 March less one month is 28 or 29
        // February. The time is kept because DayPress takes its seconds from it.
        m_DisplayDate =
            std::make_shared<CustomDateTime>(m_DisplayDate->Date().addMonths(-1), m_DisplayDate->Time());
        Repaint();
        return true;
    }
    if (Inside(x, 136, 148) && Inside(y, 0, 14)) {
        m_DisplayDate =
            std::make_shared<CustomDateTime>(m_DisplayDate->Date().addMonths(1), m_DisplayDate->Time());
        Repaint();
        return true;
    }
    // The outer box of the grid. A press on an empty cell or on an edge between cells selects
    // nothing and ends in the false below.
    if (Inside(x, m_DayXPos[1], m_DayXPos[7] + 20) && Inside(y, m_DayYPos[1], m_DayYPos[6] + 18)) {
        if (DayPress(x, y, contextual))
            return true;
    }
    Repaint();
    return false;
}

bool CalendarModel::DayPress(qint64 x, qint64 y, bool contextual)
{
    for (int row = 1; row <= 6; ++row) {
        for (int column = 1; column <= 7; ++column) {
            const QDate day = DayInCell(column, row);
            if (day.isValid() && Inside(x, m_DayXPos[column], m_DayXPos[column] + 20) &&
                Inside(y, m_DayYPos[row], m_DayYPos[row] + 18)) {
                // The day with the selection's time of day; the seconds of the month on show.
                const QTime shownTime = m_DisplayDate->Time();
                const QTime selected = mSelectedDate->Time();
                mSelectedDate = std::make_shared<CustomDateTime>(
                    day, QTime(selected.hour(), selected.minute(), shownTime.second(), shownTime.msec()));
                RaiseDateSelected();
                // The editor opens beside the day, not in the date line, because MouseDown has
                // just cleared m_TimeModeOnBotton.
                if (contextual)
                    m_TimeMode = true;
                Repaint();
                return true;
            }
        }
    }
    return false;
}

// In a month that starts on a Wednesday (3), row 1 column 3 adds 0 days and is the 1st, row 2
// column 1 adds 7 + 1 - 3 = 5 and is the 6th, and row 1 column 1 adds -2, falls into the month
// before and gives an invalid date. The offsets run from -6 to 41 days, so comparing months
// without the year is enough.
QDate CalendarModel::DayInCell(int column, int row) const
{
    const QDate shown = m_DisplayDate->Date();
    const QDate first(shown.year(), shown.month(), 1);
    // The first of the month stands in row 1 under its weekday (column 1 is Monday).
    const QDate day = first.addDays((row - 1) * 7 + column - KorrDayOfWeek(DayOfWeek(first)));
    return day.month() == shown.month() ? day : QDate();
}

bool CalendarModel::DoMouseWheel(qint64 /*x*/, qint64 /*y*/, qint64 deltaX, qint64 deltaY)
{
    if (!m_Inited || !m_TimeMode || !HasSelection())
        return false;
    // Done first, so that a deltaY in the same call already acts on the newly chosen field.
    if (deltaX != 0)
        m_TimeModeHourSelected = !m_TimeModeHourSelected;
    if (deltaY != 0) {
        // A negative deltaY moves the time on, a positive one back, by one hour or one minute
        // whatever its size.
        const qint64 step = deltaY < 0 ? 1 : -1;
        Commit(m_TimeModeHourSelected ? Shifted(*mSelectedDate, 0, step, 0)
                                      : Shifted(*mSelectedDate, 0, 0, step));
    }
    // A step can carry into another month: 31 January 23:40 plus an hour is 1 February 00:40, and
    // the view follows.
    m_DisplayDate = std::make_shared<CustomDateTime>(*mSelectedDate);
    RaiseDateSelected();
    Repaint();
    return true;
}

// ---- keys ----

void CalendarModel::DigitEntry(int digit, CustomDateTime& working) const
{
    const bool hour = m_TimeModeHourSelected;
    const int bound = hour ? 23 : 59;
    // The last digit of the old value moves left and the new one goes behind it: hour 12 and digit
    // 3 give 23. Hour 15 and digit 7 give 57, which is too large, so the hour becomes 07.
    QString text = QString::number(hour ? mSelectedDate->Hour() : mSelectedDate->Minute());
    if (text.size() > 1)
        text = text.right(1);
    text += QString::number(digit);
    // A single digit is within both bounds, so WithField gets a valid value either way.
    if (text.toInt() > bound)
        text = QStringLiteral("0") + QString::number(digit);
    working = WithField(working, hour, text.toInt());
}

// Returns true in every case, also for unknown keys and before INIT; the result does not tell
// whether anything changed.
bool CalendarModel::KeyDown(int code)
{
    if (!m_Inited)
        return true;
    CustomDateTime working = *mSelectedDate;
    auto report = [this] {
        RaiseDateSelected();
        Repaint();
    };
    // Reads mSelectedDate and not the copy in working, because StartFromNow may just have replaced
    // it. With nothing selected, Right thus selects tomorrow at the current time.
    auto dayStep = [&](qint64 days) {
        StartFromNow();
        Commit(Shifted(*mSelectedDate, days, 0, 0));
        ShowDate(*mSelectedDate);
        report();
    };
    // Minutes go in fives here, while the wheel moves them by one: 10:58 and a step up give 11:03.
    auto timeStep = [&](qint64 sign) {
        Commit(m_TimeModeHourSelected ? Shifted(working, 0, sign, 0) : Shifted(working, 0, 0, 5 * sign));
        report();
    };

    switch (code) {
    // This key and 'h' move only the view. The selection stays as it is, so RaiseDateSelected is
    // not called.
    case 'a':
        if (HasSelection()) {
            ShowDate(*mSelectedDate);
            Repaint();
        }
        break;
    case 'h':
        ShowDate(*m_NowDate);
        Repaint();
        break;
    case kKeyReturn:
    case kKeyEnter:
        if (!HasSelection())
            break;
        // Return opens the editor in the date line and, pressed again, closes it. Each change of
        // time is committed at once, so closing has nothing to save.
        if (!m_TimeMode) {
            ShowDate(*mSelectedDate);
            m_TimeMode = true;
            m_TimeModeOnBotton = true;
            m_TimeModeX = m_Width - 37 - 6;
            m_TimeModeY = 145;
        } else {
            LeaveTimeMode();
        }
        Repaint();
        break;
    // In the editor Up raises the value; in the grid it goes one row up, which is a week back.
    case kKeyUp:
        m_TimeMode ? timeStep(1) : dayStep(-7);
        break;
    case kKeyDown:
        m_TimeMode ? timeStep(-1) : dayStep(7);
        break;
    case kKeyLeft:
    case kKeyRight:
        if (m_TimeMode) {
            // There are only two fields, so Left and Right do the same.
            m_TimeModeHourSelected = !m_TimeModeHourSelected;
            report();
        } else {
            dayStep(code == kKeyLeft ? -1 : 1);
        }
        break;
    default:
        // Digits count only while the editor is open.
        if (code >= '0' && code <= '9' && m_TimeMode) {
            DigitEntry(code - '0', working);
            Commit(working);
            ShowDate(*mSelectedDate);
            report();
        }
        break;
    }
    return true;
}

// ---- drawing ----

void CalendarModel::Paint(CalendarSurface& g, bool darkMode)
{
    const Colors c(darkMode);
    if (!m_Inited)
        return;
    // The today mark, the today link, 'h' and StartFromNow all use the time of the latest paint.
    m_NowDate = std::make_shared<CustomDateTime>(CustomDateTime::Now());

    const QDate shown = m_DisplayDate->Date();
    const QString header = m_Month[shown.month()] + QLatin1Char(' ') + QString::number(shown.year());
    const QString hour = TwoDigits(mSelectedDate->Hour());
    const QString minute = TwoDigits(mSelectedDate->Minute());
    const double width = double(m_Width);

    g.SetColor(c.text);
    g.SetTextSize(10);
    g.DrawText(header, (width - g.TextWidth(header)) / 2, 9);
    g.FillPolygon(m_ButtonLeft);
    g.FillPolygon(m_ButtonRight);
    g.DrawRect(0, 13, m_Width, 1);

    for (int i = 1; i <= 7; ++i) {
        if (i > 5)
            g.SetColor(c.weekend);
        // Centred in the 20 wide column: a label 12 wide in column 1 starts at 5 + 4 = 9.
        g.DrawText(m_Days[i], double(m_DayXPos[i]) + (20 - g.TextWidth(m_Days[i])) / 2, 27);
    }
    g.SetColor(c.text);
    g.DrawRect(0, 31, m_Width, 1);

    for (int row = 1; row <= 6; ++row) {
        for (int column = 1; column <= 7; ++column) {
            const QDate day = DayInCell(column, row);
            if (day.isValid())
                PaintDayCell(g, c, day, column, row);
            // PaintDayCell leaves its bold type and colour set, so they are put back before the
            // next cell.
            g.SetTextSize(10);
            g.SetBold(false);
            g.SetColor(c.text);
        }
    }

    // After the grid, because PaintDayCell may just have set the editor's place and the editor
    // must lie on top of the days.
    if (m_TimeMode)
        PaintEditor(g, c, hour, minute);

    g.SetColor(c.text);
    g.DrawRect(0, 143, m_Width, 1);

    g.SetItalic(true);
    const QString today = Text("Label_Heute");
    g.DrawText(today, width - g.TextWidth(today) - 12, 137);
    g.SetItalic(false);

    if (mSelectedDate->Year() != 1) {
        g.SetBold(true);
        g.DrawText(mSelectedDate->ShortDate(), 8, 158);
        // An editor in the date line shows the time itself, in the same spot.
        if (!m_TimeModeOnBotton) {
            const QString time = hour + QLatin1Char(':') + minute;
            g.DrawText(time, width - g.TextWidth(time) - 10, 158);
        }
    }
}

void CalendarModel::PaintDayCell(CalendarSurface& g, const Colors& c, const QDate& d, qint64 column,
                                 qint64 row)
{
    const qint64 x = m_DayXPos[column];
    const qint64 y = m_DayYPos[row];
    if (d == mSelectedDate->Date()) {
        g.SetBold(true);
        g.SetColor(c.selection);
        g.FillRect(x + 1, y + 1, 17, 15);
        g.SetColor(c.selectedText);
        // At a width of 150, a day in column 5 (x 85) needs 85 + 18 + 37 = 140 and has the editor
        // at 103; one in column 6 (x 105) would need 160, so the editor goes to 70.
        if (!m_TimeModeOnBotton) {
            // The editor sits right of the day, or left of it where the control ends.
            m_TimeModeX = m_Width < x + 18 + 37 ? x - 35 : x + 18;
            m_TimeModeY = y;
        }
    } else if (column == 6 || column == 7) {
        g.SetColor(c.weekend);
    }
    // Tested last, so today keeps its own colour on a weekend and on the selection's background
    // too.
    if (d == m_NowDate->Date())
        g.SetColor(c.today);
    const QString number = QString::number(d.day());
    g.DrawText(number, double(x) + (20 - g.TextWidth(number)) / 2, double(y + 13));
}

void CalendarModel::PaintEditor(CalendarSurface& g, const Colors& c, const QString& hour,
                                const QString& minute)
{
    const qint64 x = m_TimeModeX;
    const qint64 y = m_TimeModeY;
    g.SetColor(c.editorFill);
    g.FillRect(x, y, 37, 17);
    // The colon is drawn with the field that is not chosen, so the highlight holds two digits
    // only.
    if (m_TimeModeHourSelected) {
        g.SetColor(c.editorHighlight);
        g.FillRect(x + 2, y + 2, 16, 13);
        g.SetColor(c.selectedText);
        g.DrawText(hour, double(x + 3), double(y + 13));
        g.SetColor(c.text);
        g.DrawText(QLatin1Char(':') + minute, double(x + 18), double(y + 13));
    } else {
        g.SetColor(c.editorHighlight);
        g.FillRect(x + 19, y + 2, 16, 13);
        g.SetColor(c.text);
        g.DrawText(hour + QLatin1Char(':'), double(x + 3), double(y + 13));
        g.SetColor(c.selectedText);
        g.DrawText(minute, double(x + 20), double(y + 13));
    }
    // The border comes last, as the fill covers the same rectangle.
    g.SetColor(c.editorBorder);
    g.DrawRect(x, y, 37, 17);
}
