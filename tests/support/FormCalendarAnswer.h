#pragma once

// For widget tests only: answers the delivery-date window on the real window with real
// clicks, instead of a modal loop that would block the test.

#include "ui/calendar/Calendar.h"
#include "ui/calendar/FormCalendar.h"

#include <QPushButton>
#include <QTest>
#include <functional>

class FormCalendarAnswer {
  public:
    enum class Answer { Release, Cancel };

    // `pick` runs on the shown window before the answer (e.g. clicks on the calendar).
    explicit FormCalendarAnswer(Answer answer, std::function<void(FormCalendar&)> pick = {})
        : m_answer(answer), m_pick(std::move(pick))
    {
        FormCalendar::SetModalRunner([this](FormCalendar& window) {
            ++shown;
            window.show();
            if (m_pick)
                m_pick(window);
            QPushButton* button = m_answer == Answer::Release ? window.bbReleaseOrder() : window.bbCancel();
            QTest::mouseClick(button, Qt::LeftButton);
        });
    }
    ~FormCalendarAnswer() { FormCalendar::SetModalRunner({}); }
    FormCalendarAnswer(const FormCalendarAnswer&) = delete;
    FormCalendarAnswer& operator=(const FormCalendarAnswer&) = delete;

    // How often the window was shown.
    int shown = 0;

  private:
    Answer m_answer;
    std::function<void(FormCalendar&)> m_pick;
};
