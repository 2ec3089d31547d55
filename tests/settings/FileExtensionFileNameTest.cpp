#include "settings/FileExtensionFileName.h"

#include <gtest/gtest.h>

namespace {

TEST(PreferencesFileName, NameWithoutItsExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Vantorel.exe", "Vantorel"},
        {"Vantorel", "Vantorel"}, // Linux: no extension, the whole name
        {"report.final.txt", "report.final"},
        {"archive.", "archive"},
        {"a.b", "a"},
        {".profile", ""},
        {".config.xml", ""},
        {".", ""},
        {"", ""},
        {"Café.exe", "Café"},             // Mac Roman holds é
        {"Vantorel–Ж.exe", "Vantorel–?"}, // Mac Roman has the dash, not Cyrillic
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(FileExtension::FileName(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;
}

} // namespace
