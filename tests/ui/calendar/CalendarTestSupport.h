/*
 * Builds the fixed surroundings in which the calendar tests run: Berlin as local zone, a fake
 * service time, a replaced local clock and a palette for a light or dark desktop. The fixture
 * installs them in SetUp and takes them out again in TearDown, so a test changes just the value it
 * is about. Moments are written as text and turned into dates and back by At and Text, and the
 * pixel helpers compare colours in a rendered image.
 */
#pragma once

#include "model/CustomDateTime.h"
#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "settings/SharedPreferences.h"
#include "support/GlobalsFixture.h"
#include "support/LocalTimeZone.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QStyle>
#include <memory>

namespace calendartest {

inline CustomDateTime At(const char* text)
{
    // The text has the form 2026-01-12T09:00:00: ten characters of date, one separator that is
    // skipped, then the time from index 11.
    const QString s = QString::fromLatin1(text);
    return CustomDateTime(QDate::fromString(s.left(10), Qt::ISODate),
                          QTime::fromString(s.mid(11), Qt::ISODate));
}

inline QString Text(const CustomDateTime& d)
{
    return d.Date().toString(Qt::ISODate) + QLatin1Char('T') + d.Time().toString(QStringLiteral("HH:mm:ss"));
}

// An order service that only tells the time (nullptr: the call failed).
struct ClockOrderService : wsOrderService {
    CustomDateTimePtr time;
    int calls = 0;
    CustomDateTimePtr GetServerUTCTime() override
    {
        ++calls;
        return time;
    }
};

// Light or dark desktop, by the application palette's window colour.
inline void UseDarkMode(bool dark)
{
    QPalette palette = QApplication::style() ? QApplication::style()->standardPalette() : QPalette();
    if (dark) {
        palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
        palette.setColor(QPalette::WindowText, Qt::white);
    } else {
        palette.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
        palette.setColor(QPalette::WindowText, Qt::black);
    }
    QApplication::setPalette(palette);
}

inline bool Near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels of the area within tolerance of the colour.
inline int CountNear(const QImage& image, const QRect& area, QRgb colour, int tolerance)
{
    // QRect's bottom and right belong to the area, hence <= in both loops. The area must lie
    // inside the image, because pixel() needs valid coordinates.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += Near(image.pixel(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

inline bool AllOf(const QImage& image, const QRect& area, QRgb colour)
{
    // Tolerance 0 demands equal red, green and blue; alpha is not compared.
    return CountNear(image, area, colour, 0) == area.width() * area.height();
}

// Monday 12 January 2026, 09:00 in Berlin; the service says 08:00 UTC, the same moment.
class CalendarFixture : public GlobalsFixture {
  protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        SharedPreferences().SetLanguageID(QStringLiteral("en-US"));
        SetClock("2026-01-12T09:00:00");
        CustomDateTime::SetDisplayLocale(QLocale(QLocale::German, QLocale::Germany));
        service->time = std::make_shared<CustomDateTime>(At("2026-01-12T08:00:00"));
        WebServices::SetOrderService(service);
        UseDarkMode(false);
    }
    void TearDown() override
    {
        // The service and the clock are installed statically, so without this they would reach
        // into the next test.
        WebServices::SetOrderService(nullptr);
        CustomDateTime::SetClock({});
        CustomDateTime::SetDisplayLocale(std::nullopt);
        UseDarkMode(false);
        GlobalsFixture::TearDown();
    }
    static void SetClock(const char* local)
    {
        const CustomDateTime now = At(local);
        // The moment is captured by value because the clock is called long after this function has
        // returned.
        CustomDateTime::SetClock([now] { return now.ToQDateTime(); });
    }

    LocalTimeZone zone{"Europe/Berlin"};
    std::shared_ptr<ClockOrderService> service = std::make_shared<ClockOrderService>();
};

} // namespace calendartest
