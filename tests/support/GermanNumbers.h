#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace vt::test {

// The C library's numbers as a German user has them (a decimal comma), as Qt's start-up
// applies the user's locale: LC_NUMERIC de_DE.UTF-8, compiled into a folder of the test's
// own when the system has not installed it. The former setting comes back at the end.
class GermanNumbers {
  public:
    GermanNumbers();
    ~GermanNumbers();
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

    // Whether the C library now reads "1.5" as 1.
    bool Active() const { return mActive; }

  private:
    QByteArray mFormer;
    QByteArray mFormerLocPath;
    bool mHadLocPath = false;
    QTemporaryDir mDir;
    bool mActive = false;
};

} // namespace vt::test
