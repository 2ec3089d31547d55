#include "support/TestNamesInLog.h"

#include <QByteArray>
#include <cstdio>
#include <gtest/gtest.h>

namespace vt::test {

namespace {

class TestNamePrinter : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        // Out before anything the test writes: a report that ends the process follows it.
        std::printf("[ RUN      ] %s.%s\n", test.test_suite_name(), test.name());
        std::fflush(stdout);
    }
};

} // namespace

void PrintTestNamesWhenAsked()
{
    if (qgetenv("VANTOREL_TEST_NAMES") == "1")
        ::testing::UnitTest::GetInstance()->listeners().Append(new TestNamePrinter);
}

} // namespace vt::test
