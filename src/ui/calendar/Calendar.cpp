/*
 * Puts a CalendarModel on screen as a widget: paint, mouse, wheel and key events are turned into
 * plain numbers and handed to the model. The model answers through two handlers set in the
 * constructor, one asking for a repaint and one passing a reported selection to the owner's
 * handler. INIT supplies today and the first selection.
 */
#include "ui/calendar/Calendar.h"

#include "platform/DarkMode.h"
#include "services/ServerClock.h"
#include "ui/calendar/PainterCalendarSurface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

Calendar::Calendar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Calendar"));
    setFixedSize(CalendarModel::kWidth, CalendarModel::kHeight);
    setFocusPolicy(Qt::StrongFocus);
    // No background of its own: the window shows through.
    setAutoFillBackground(false);
    // Read after setFixedSize, which has already set the width; earlier, width() would give Qt's
    // default for an unshown widget.
    m_model.SetWidth(width());
    m_model.SetRepaintHandler([this] { update(); });
    // m_dateSelected is looked up at each report, so the owner may set it after construction, but
    // must do so before INIT to receive the report of the first date.
    m_model.SetDateSelectedHandler([this](const CustomDateTimePtr& date) {
        if (m_dateSelected)
            m_dateSelected(*this, date);
    });
}

void Calendar::SetDateSelectedHandler(DateSelectedHandler handler)
{
    m_dateSelected = std::move(handler);
}

void Calendar::INIT(CustomDateTimePtr date)
{
    // The service call handles events; the control may be gone when it returns.
    QPointer<Calendar> self(this);
    const CustomDateTime now = ServerClock::LocalNow();
    if (!self)
        return;
    m_model.INIT(std::move(date), now);
}

void Calendar::TimeModeOFF()
{
    m_model.TimeModeOFF();
}

bool Calendar::DoMouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY)
{
    return m_model.DoMouseWheel(x, y, deltaX, deltaY);
}

std::array<qint64, 4> Calendar::WheelArguments(const QWheelEvent& event)
{
    const QPoint position = event.position().toPoint();
    const QPoint delta = event.angleDelta();
    // One wheel notch away from the user is 120 in Qt and becomes -120 here, which the model takes
    // as adding.
    return {position.x(), position.y(), delta.x(), -delta.y()};
}

void Calendar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    PainterCalendarSurface surface(painter, font());
    // The mode is asked at each paint, so a change shows with the next repaint.
    m_model.Paint(surface, DarkMode::IsDarkMode());
}

void Calendar::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    m_model.MouseDown(p.x(), p.y(), event->button() == Qt::RightButton);
    // Keeps the press from the parent: FormCalendar's handler would call TimeModeOFF right after
    // this click.
    event->accept();
}

void Calendar::wheelEvent(QWheelEvent* event)
{
    const auto [x, y, dx, dy] = WheelArguments(*event);
    event->setAccepted(DoMouseWheel(x, y, dx, dy));
}

void Calendar::keyPressEvent(QKeyEvent* event)
{
    // Escape changes nothing in the calendar; it goes on to the window, whose Cancel it is.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    // Stays 0 for a key with neither a mapping nor printable text, such as F5; KeyDown is called
    // all the same.
    int code = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        code = CalendarModel::kKeyUp;
        break;
    case Qt::Key_Down:
        code = CalendarModel::kKeyDown;
        break;
    case Qt::Key_Left:
        code = CalendarModel::kKeyLeft;
        break;
    case Qt::Key_Right:
        code = CalendarModel::kKeyRight;
        break;
    case Qt::Key_Return:
        code = CalendarModel::kKeyReturn;
        break;
    case Qt::Key_Enter:
        code = CalendarModel::kKeyEnter;
        break;
    default:
        // Printable characters only: Ctrl+C must not arrive as the Enter code 3.
        if (!event->text().isEmpty() && event->text().at(0).unicode() >= 32)
            code = event->text().at(0).unicode();
        break;
    }
    // Every key given to the calendar is its own.
    m_model.KeyDown(code);
    event->accept();
}

void Calendar::focusOutEvent(QFocusEvent* event)
{
    // Also reached when the whole window loses activation, not just when Tab moves on.
    m_model.TimeModeOFF();
    QWidget::focusOutEvent(event);
}
