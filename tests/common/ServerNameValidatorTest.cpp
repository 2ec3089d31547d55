/*
 * Checks the two rules for names on the server. Check cleans a typed name and says whether the
 * result is accepted, while IsPlainComponent changes nothing and just answers whether a name can
 * stand as one part of a path.
 */
#include "common/ServerNameValidator.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerNameValidator, CheckCleansAndRefuses)
{
    // Dots and blanks at the end are cut off, but of several leading dots one goes, so "..a"
    // becomes ".a". Windows device names are refused in upper or lower case, also with an
    // extension or a blank before it, as in "Nul .jpg". The digit runs from 1 to 9, so COM0 and
    // LPT10 pass.
    const struct {
        const char* input;
        const char* name;
        bool accepted;
    } cases[] = {
        {"photo.jpg", "photo.jpg", true},
        {"  photo.jpg  ", "photo.jpg", true},
        {".photo^1.jpg", "photo_1.jpg", true},
        {"a/b\\c:d*e?f<g>h|i", "a_b_c_d_e_f_g_h_i", true},
        {"say \"cheese\".jpg", "say _cheese_.jpg", true},
        {"tab\there", "tab_here", true},
        {"bell\x07.jpg", "bell_.jpg", true},
        {"name.", "name", true},
        {"name. . .", "name", true},
        {"..a", ".a", true},
        {"", "", false},
        {"   ", "", false},
        {".", "", false},
        {"..", "", false},
        {" ... ", "", false},
        {"CON", "CON", false},
        {"con.txt", "con.txt", false},
        {"Nul .jpg", "Nul .jpg", false},
        {"COM1", "COM1", false},
        {"lpt9.doc", "lpt9.doc", false},
        {"COM0", "COM0", true},
        {"LPT10", "LPT10", true},
        {"CONSOLE", "CONSOLE", true},
        {"aux.", "aux", false},
        {"xCON", "xCON", true},
    };
    for (const auto& c : cases) {
        const auto result = ServerNameValidator::Check(QString::fromUtf8(c.input));
        EXPECT_EQ(result.accepted, c.accepted) << c.input;
        // The name is compared for accepted input; the name column of a refused row is not
        // checked.
        if (c.accepted) {
            EXPECT_EQ(result.name, QString::fromUtf8(c.name)) << c.input;
        }
    }
}

TEST(ServerNameValidator, PlainComponentTable)
{
    // A colon is refused after a drive letter, as in "c:x", but ":x" passes. The row with QChar(0)
    // is put together from pieces because a zero inside a literal would end the text there.
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {"a.jpg", true},
        {"..a", true},
        {"a..", true},
        {"Ordner 1", true},
        {"", false},
        {".", false},
        {"..", false},
        {"...", false},
        {" ", false},
        {"a/b", false},
        {"a\\b", false},
        {"/abs", false},
        {"\\\\srv", false},
        {"C:", false},
        {"c:x", false},
        {"a\nb", false},
        {"a\tb", false},
        {QString("a") + QChar(0) + "b", false},
        {QString(QChar(0x7f)), false},
        {"Straße", true},
        {":x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerNameValidator::IsPlainComponent(c.name), c.plain) << c.name.toStdString();
}

} // namespace
