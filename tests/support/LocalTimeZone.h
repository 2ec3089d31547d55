#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// Runs the code of its lifetime in the given time zone (TZ), then restores the old one.
class LocalTimeZone {
  public:
    explicit LocalTimeZone(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

  private:
    QByteArray m_old;
    bool m_had = false;
};
