#pragma once

namespace vt::test {

// With VANTOREL_TEST_NAMES=1 each test's name is printed as it starts, "[ RUN      ] Suite.Name",
// also under --gtest_brief: a test that ends the whole program (a crash, a sanitizer's report)
// is then named by the last such line before the report.
void PrintTestNamesWhenAsked();

} // namespace vt::test
