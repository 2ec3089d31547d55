#pragma once

#include "orders/CalendarModel.h"

#include <QWidget>
#include <functional>

class QWheelEvent;

// The month-calendar control with which a delivery day and hour are picked. It paints and
// takes input; what that means lives in CalendarModel. Its size is fixed at 150 x 165.
class Calendar : public QWidget {
    Q_OBJECT

  public:
    explicit Calendar(QWidget* parent = nullptr);

    // Takes the service's time as today (the computer's clock when the service cannot tell
    // it; pending events are handled meanwhile), makes date the selection and reports it.
    void INIT(CustomDateTimePtr date);
    // The selection object; null before INIT.
    CustomDateTimePtr SelectedDate() const { return m_model.SelectedDate(); }
    void TimeModeOFF();
    // A wheel turn in the control's terms: a negative vertical delta adds one unit.
    bool DoMouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY);
    // The four DoMouseWheel arguments of a Qt wheel event (turning away from the user adds).
    static std::array<qint64, 4> WheelArguments(const QWheelEvent& event);

    // Raised with the selection object whenever the selection is reported.
    using DateSelectedHandler = std::function<void(Calendar& calendar, const CustomDateTimePtr& date)>;
    void SetDateSelectedHandler(DateSelectedHandler handler);

    const CalendarModel& Model() const { return m_model; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    CalendarModel m_model;
    DateSelectedHandler m_dateSelected;
};
