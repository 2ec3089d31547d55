/*
 * Runs the modal window in which a delivery date is proposed, checked and released for an order.
 * ChooseDeliveryDate fetches the window and calls INIT, which stores the order and the reference
 * time and hands the default date to the calendar. Dates reported by the calendar come back to
 * CheckProductionTime, which updates the label and the order's express flag. Both buttons end the
 * run through done(), and mReleased becomes the caller's result. mRunning keeps a second run out
 * while one is under way.
 */
#include "ui/calendar/FormCalendar.h"

#include "orders/Order.h"
#include "orders/ProductionTimeRules.h"
#include "platform/DarkMode.h"
#include "services/ServerClock.h"
#include "texts/TextDictionary.h"
#include "ui/calendar/Calendar.h"
#include "ui/common/FormSupport.h"
#include "ui/common/ModalWindowSlot.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWheelEvent>

namespace {

// The parts are placed by hand: the label ends at y 98, the calendar runs from 110 to 275 (165
// high) and the buttons from 290 to 308. At x 44 the 150 wide calendar leaves 44 on both sides of
// 238. Changing one size means checking the others.
constexpr int kCalendarWidth = 238;
constexpr int kCalendarHeight = 322;
constexpr QRect kInfoRect(10, 13, 218, 85);
constexpr int kInfoPoints = 11;
// A long text in a long language gets a smaller font rather than being cut.
constexpr int kSmallestInfoPoints = 8;

using CalendarSlot = ModalWindowSlot<FormCalendar>;

using FormSupport::Text;

QPushButton* MakeButton(QWidget* parent, const char* name, int left, const char* key)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 290, 76, 18);
    button->setFont(FormSupport::SystemFont(10));
    // Neither is the default button: Return presses only the focused one (Escape is Cancel,
    // below).
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setText(Text(key));
    return button;
}

} // namespace

FormCalendar* FormCalendar::Instance()
{
    return CalendarSlot::Instance();
}

void FormCalendar::SetModalRunner(ModalRunner runner)
{
    CalendarSlot::SetRunner(std::move(runner));
}

bool FormCalendar::ChooseDeliveryDate(const OrderPtr& order)
{
    if (!order)
        return false;
    // Tested before the clock is asked, so a request during a run returns at once. The other
    // overload tests again, because events are handled during the clock call and a run can start
    // in them.
    if (CalendarSlot::Open() && CalendarSlot::Open()->mRunning)
        return false;
    return ChooseDeliveryDate(order, ServerClock::LocalNow());
}

bool FormCalendar::ChooseDeliveryDate(const OrderPtr& order, const CustomDateTime& now)
{
    if (!order || (CalendarSlot::Open() && CalendarSlot::Open()->mRunning))
        return false;
    // The window can be destroyed while INIT runs; the QPointer is then null and the result is
    // false.
    QPointer<FormCalendar> window = Instance();
    if (window->mRunning) // opened by someone else while the service was asked
        return false;
    window->INIT(order, now);
    return window && window->Released();
}

FormCalendar::FormCalendar() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormCalendar"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false); // deleted by INIT once it has returned
    setFixedSize(kCalendarWidth, kCalendarHeight);
    setSizeGripEnabled(false);
    // Holds only until Event_Open, called last in this constructor, sets the dictionary's title.
    setWindowTitle(QStringLiteral("Liefertermin"));

    mCalendar = new Calendar(this);
    mCalendar->setObjectName(QStringLiteral("Calendar1"));
    mCalendar->move(44, 110);
    // Connected before any INIT, so the proposed default date is checked just like a picked one.
    mCalendar->SetDateSelectedHandler(
        [this](Calendar& /*calendar*/, const CustomDateTimePtr& date) { CheckProductionTime(date); });

    mInfo = new QLabel(this);
    mInfo->setObjectName(QStringLiteral("stRequestedDeliverInfo"));
    mInfo->setGeometry(kInfoRect);
    mInfo->setWordWrap(true);
    mInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mInfo->setTextFormat(Qt::PlainText);
    mInfo->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = mInfo->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    mInfo->setPalette(palette);
    // Shown until INIT replaces it with the dictionary's text.
    SetInfo(QStringLiteral("Abschließend wählen Sie den Liefertermin. Hinweis: Haben Sie alle Abbildungen zu "
                           "Vantorel gesendet? Nachträgliches Anfügen ist nicht möglich."));

    mCancel = MakeButton(this, "bbCancel", 14, "Label_Cancel");
    connect(mCancel, &QPushButton::clicked, this, &FormCalendar::bbCancel_Action);
    mRelease = MakeButton(this, "bbReleaseOrder", 147, "Label_ReleaseOrder");
    connect(mRelease, &QPushButton::clicked, this, &FormCalendar::bbReleaseOrder_Action);

    // Tab from the calendar lands on Cancel before Release.
    setTabOrder(mCalendar, mCancel);
    setTabOrder(mCancel, mRelease);

    Event_Open();
}

void FormCalendar::Event_Open()
{
    // A dialog carries no menu bar to remove.
    setWindowTitle(Text("Titel_Calendar"));
    FormSupport::PlaceOverMainWindow(*this);
}

// Starts again at 11 points for each text, so a short text after a long one gets its full size
// back.
void FormCalendar::SetInfo(const QString& text)
{
    mInfo->setText(text);
    // The layout's size for the text; a smaller font where a language needs more room.
    for (int points = kInfoPoints; points >= kSmallestInfoPoints; --points) {
        const QFont font = FormSupport::SystemFont(points);
        mInfo->setFont(font);
        // The width is the label's own 218 and the height practically unlimited, so the result
        // tells how tall the wrapped text really is.
        const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, kInfoRect.width(), 100000),
                                                             Qt::TextWordWrap | Qt::AlignHCenter, text);
        // 85 is the limit. A text too tall even at 8 points keeps that size, since it is the last
        // font set.
        if (needed.height() <= kInfoRect.height())
            break;
    }
}

void FormCalendar::INIT(const OrderPtr& order, const CustomDateTime& now)
{
    if (mRunning || !order)
        return;
    // Cleared for each run, so a Cancel cannot return the result of an earlier Release.
    mReleased = false;
    mClosingByButton = false;
    SetInfo(Text("Label_RequestDeliverInfo"));
    m_Order = order;
    // The reference time stays fixed for the run: a window left open for an hour still checks
    // dates against the time it was opened with. It must be set before the calendar's INIT, whose
    // report CheckProductionTime would otherwise drop.
    m_NowDate = std::make_shared<CustomDateTime>(now);
    const CustomDateTime date =
        ProductionTimeRules::DefaultRequestedDeliver(ProductionTimeRules::ReadTimes(*m_Order), *m_NowDate);

    // The calendar asks the service for its time and handles events meanwhile.
    QPointer<FormCalendar> self(this);
    // Set before the calendar's INIT, as a second ChooseDeliveryDate could otherwise get in
    // through the events handled there.
    mRunning = true;
    mCalendar->INIT(std::make_shared<CustomDateTime>(date));
    // self is tested first because this object may have gone during the calendar's INIT; mRunning,
    // a member, is written only after a true result.
    if (self && CalendarSlot::RunAndRelease(*this))
        mRunning = false;
}

void FormCalendar::CheckProductionTime(const CustomDateTimePtr& chosen)
{
    if (!m_Order || !m_NowDate || !chosen)
        return;
    using namespace ProductionTimeRules;
    const OrderTimes times = ReadTimes(*m_Order);
    const CheckResult result = Check(times, *m_NowDate, *chosen);
    // Written at each check, not just on Release, so the flag follows the date last checked.
    m_Order->Express(result.Express);
    const bool dark = DarkMode::IsDarkMode();
    QPalette palette = mInfo->palette();
    // A verdict without a colour of its own gets opaque black, which also replaces the colour left
    // by the previous check.
    palette.setColor(
        QPalette::WindowText,
        QColor::fromRgb(LabelColour(result.verdict, Window::FormCalendar, dark).value_or(0xFF000000u)));
    mInfo->setPalette(palette);
    SetInfo(TextDictionary::ForDisplay(LabelText(result.verdict, times, Window::FormCalendar)));
}

void FormCalendar::ReleaseOrder()
{
    const CustomDateTimePtr selected = mCalendar->SelectedDate();
    if (!m_Order || !selected)
        return;
    // Converted on a copy, so the calendar's selection stays in local time. At two hours ahead of
    // UTC, 14:00 is stored as 12:00.
    const CustomDateTime utc = CustomDateTime(*selected).RemoveGTMOffset();
    m_Order->ProductionReleaseValide(true);
    m_Order->StrRequestedDeliver()->SetValue(utc.ToDBDateTimeString());
}

void FormCalendar::bbCancel_Action()
{
    // Set before done(), so that closeEvent no longer refuses a close request once a button has
    // decided.
    mClosingByButton = true;
    done(QDialog::Rejected);
}

void FormCalendar::bbReleaseOrder_Action()
{
    // The order is written before done() ends the modal wait, so the caller finds the date in
    // place when it goes on.
    ReleaseOrder();
    mReleased = true;
    mClosingByButton = true;
    done(QDialog::Accepted);
}

void FormCalendar::mousePressEvent(QMouseEvent* event)
{
    // A press on the window's background ends the calendar's hour/minute editing.
    mCalendar->TimeModeOFF();
    event->ignore();
}

void FormCalendar::wheelEvent(QWheelEvent* event)
{
    // The wheel edits the calendar's time wherever the pointer is over the window.
    const auto [x, y, dx, dy] = Calendar::WheelArguments(*event);
    event->setAccepted(mCalendar->DoMouseWheel(x, y, dx, dy));
}

void FormCalendar::keyPressEvent(QKeyEvent* event)
{
    // Escape is the Cancel button, as in any dialog.
    if (event->key() == Qt::Key_Escape) {
        // Taken even when Cancel is disabled: QDialog would answer Escape with reject() and close
        // the window regardless.
        event->accept();
        if (mCancel->isEnabled())
            bbCancel_Action();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FormCalendar::closeEvent(QCloseEvent* event)
{
    // The window has no close box; a close request from the window system is refused.
    if (event->spontaneous() && !mClosingByButton) {
        // spontaneous() is true for requests from outside the program, such as Alt+F4; a close()
        // made in code is not spontaneous and goes on to QDialog.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
