#pragma once

#include "model/CustomDateTime.h"

#include <QRgb>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>

class CalendarSurface;
using CustomDateTimePtr = std::shared_ptr<CustomDateTime>;

// Everything of the month calendar but the widget: its state, what a paint draws, and what
// keys, presses and wheel turns do. One month is shown as six week rows of seven columns
// (Monday first) with the month header and arrows, the today link, the date line with the
// selected date and time, and a small hour/minute editor (time mode).
//
// Dates are shared and never changed in place: every change stores a new object, and the
// selection reported to the host is the very object SelectedDate() returns. A selection in
// year 1 counts as none. Coordinates are pixels from the control's top-left corner.
class CalendarModel {
  public:
    // Key codes KeyDown() acts on (besides "a", "h" and the digits).
    static constexpr int kKeyEnter = 3;
    static constexpr int kKeyReturn = 13;
    static constexpr int kKeyLeft = 28;
    static constexpr int kKeyRight = 29;
    static constexpr int kKeyUp = 30;
    static constexpr int kKeyDown = 31;

    static constexpr int kWidth = 150;
    static constexpr int kHeight = 165;

    CalendarModel();

    // Makes date the selection and now (local wall-clock time) today's moment; shows now's
    // month, reloads the names in the current language and the geometry, makes the hour the
    // active field, then reports the selection once and asks for a repaint.
    void INIT(CustomDateTimePtr date, const CustomDateTime& now);
    // The selection object itself; null before INIT.
    CustomDateTimePtr SelectedDate() const { return mSelectedDate; }
    // Leaves time mode and asks for a repaint (also on the loss of the focus).
    void TimeModeOFF();

    // Input. Each returns whether it acted on the event: a key always counts as handled, a
    // press or a wheel turn only when it did something. The host requests the focus itself.
    bool MouseDown(qint64 x, qint64 y, bool contextual);
    // A negative vertical delta adds one unit to the active field, a positive one subtracts
    // one; any horizontal delta switches the active field first. x and y are not used.
    bool DoMouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY);
    bool KeyDown(int code);

    // Draws the whole control; renews today's moment from the computer's clock first.
    void Paint(CalendarSurface& g, bool darkMode);

    // The selection reports to the host, and the repaint requests to the widget.
    using DateSelectedHandler = std::function<void(const CustomDateTimePtr& date)>;
    void SetDateSelectedHandler(DateSelectedHandler handler) { m_DateSelected = std::move(handler); }
    void SetRepaintHandler(std::function<void()> handler) { m_Repaint = std::move(handler); }

    qint64 Width() const { return m_Width; }
    void SetWidth(qint64 width) { m_Width = width; }

    // Framework weekday (1 Sunday ... 7 Saturday) to column (1 Monday ... 7 Sunday); 0 else.
    static int KorrDayOfWeek(int dayOfWeek);
    // QDate's weekday (1 Monday ... 7 Sunday) in the framework's numbering.
    static int DayOfWeek(const QDate& date);

    // State, for the widget and for tests.
    bool Inited() const { return m_Inited; }
    CustomDateTimePtr DisplayDate() const { return m_DisplayDate; }
    CustomDateTimePtr NowDate() const { return m_NowDate; }
    bool TimeMode() const { return m_TimeMode; }
    bool TimeModeHourSelected() const { return m_TimeModeHourSelected; }
    bool TimeModeOnBotton() const { return m_TimeModeOnBotton; }
    qint64 TimeModeX() const { return m_TimeModeX; }
    qint64 TimeModeY() const { return m_TimeModeY; }
    const std::array<QString, 8>& Days() const { return m_Days; }
    const std::array<QString, 13>& Months() const { return m_Month; }
    const std::array<qint64, 8>& DayXPos() const { return m_DayXPos; }
    const std::array<qint64, 7>& DayYPos() const { return m_DayYPos; }

  private:
    struct Colors;
    void INIT_Parameters();
    bool HasSelection() const;
    void LeaveTimeMode();
    void Repaint();
    void RaiseDateSelected();
    // m_DisplayDate := a new date one second before d.
    void ShowDate(const CustomDateTime& d);
    void Commit(const CustomDateTime& working);
    void StartFromNow();
    bool DayPress(qint64 x, qint64 y, bool contextual);
    // The day of the month on show in a grid cell (column 1..7, row 1..6); null for a blank cell.
    QDate DayInCell(int column, int row) const;
    void DigitEntry(int digit, CustomDateTime& working) const;
    void PaintDayCell(CalendarSurface& g, const Colors& c, const QDate& d, qint64 column, qint64 row);
    void PaintEditor(CalendarSurface& g, const Colors& c, const QString& hour, const QString& minute);

    CustomDateTimePtr mSelectedDate;
    CustomDateTimePtr m_DisplayDate;
    CustomDateTimePtr m_NowDate;
    bool m_Inited = false;
    std::array<QString, 8> m_Days;
    std::array<QString, 13> m_Month;
    std::array<qint64, 8> m_DayXPos{};
    std::array<qint64, 7> m_DayYPos{};
    std::array<qint64, 7> m_ButtonLeft{};
    std::array<qint64, 7> m_ButtonRight{};
    bool m_TimeMode = false;
    bool m_TimeModeHourSelected = false;
    bool m_TimeModeOnBotton = false;
    qint64 m_TimeModeX = 0;
    qint64 m_TimeModeY = 0;
    qint64 m_Width = kWidth;

    DateSelectedHandler m_DateSelected;
    std::function<void()> m_Repaint;
};
