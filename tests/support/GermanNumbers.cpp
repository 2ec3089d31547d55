/*
 * Switches the process's LC_NUMERIC to German, compiling the locale when setlocale cannot find it,
 * and puts back both LC_NUMERIC and LOCPATH on destruction.
 */
#include "support/GermanNumbers.h"

#include <QProcess>

#include <clocale>
#include <cstdlib>

namespace vt::test {

namespace {
const char* const kGerman = "de_DE.UTF-8";
}

GermanNumbers::GermanNumbers()
{
    // Copied, since a later setlocale may overwrite the returned string.
    mFormer = std::setlocale(LC_NUMERIC, nullptr);
    mHadLocPath = qEnvironmentVariableIsSet("LOCPATH");
    mFormerLocPath = qgetenv("LOCPATH");
    if (!std::setlocale(LC_NUMERIC, kGerman) && mDir.isValid()) {
        // -c: the locale's sources warn about details that do not matter here.
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("de_DE"),
                           QStringLiteral("-f"), QStringLiteral("UTF-8"),
                           mDir.filePath(QString::fromLatin1(kGerman))});
        qputenv("LOCPATH", mDir.path().toLocal8Bit());
        std::setlocale(LC_NUMERIC, kGerman);
    }
    // With a decimal comma strtod stops at the point and yields 1; otherwise it yields 1.5, so a
    // failed localedef shows here.
    mActive = std::strtod("1.5", nullptr) == 1.0;
}

GermanNumbers::~GermanNumbers()
{
    std::setlocale(LC_NUMERIC, mFormer.constData());
    if (mHadLocPath)
        qputenv("LOCPATH", mFormerLocPath);
    else
        qunsetenv("LOCPATH");
}

} // namespace vt::test
