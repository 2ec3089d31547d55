/*
 * Checks the text, path and tree helpers of Globals against tables of inputs and expected results,
 * and the guard that sets a flag for the length of a scope. The rows sit on the edges of a rule,
 * so a changed limit or rounding shows as a failing row printed with its input. The tree tests
 * walk small Node trees built here. The flag test works on process-wide flags of Globals and
 * AppFlags, so it gives each one a known value before use and leaves them clear at the end.
 */
#include "common/AppFlags.h"
#include "common/Globals.h"
#include "common/ScopedFlag.h"
#include "common/WorkingFlags.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Shared by the two number formatting tests. The expected text is read with QString::fromLatin1,
// so it must stay within Latin-1.
struct TextCase {
    qint64 in;
    const char* out;
};

TEST(GlobalsByteFormat, BandsAndRounding)
{
    const qint64 mib = 1024LL * 1024LL;
    // The unit changes at powers of 1000, but the value is divided by powers of 1024. So 999999 is
    // still KB, 999999 / 1024 = 976.6, shown as 977, while 1000000 is already MB, 1000000 /
    // 1048576 = 0.95, shown as 1,0. KB are rounded to whole numbers, MB keep one decimal after a
    // comma, and 5 GiB stays in MB. Negative sizes count as zero.
    const TextCase cases[] = {
        {-5, "0 Bytes"},
        {0, "0 Bytes"},
        {999, "999 Bytes"},
        {1000, "1 KB"},
        {1536, "2 KB"},
        {999999, "977 KB"},
        {1000000, "1,0 MB"},
        {mib + mib / 2, "1,5 MB"},
        {5 * 1024 * mib, "5120,0 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Globals::ByteFormat(c.in), QString::fromLatin1(c.out)) << c.in;
}

TEST(GlobalsFillWithZero, PadsToSixDigits)
{
    // Six digits is a minimum width, not a limit: 1234567 keeps its seven digits. Negative numbers
    // give the text of zero instead of a sign.
    const TextCase cases[] = {
        {-1, "000000"},    {-123456789, "000000"}, {0, "000000"},        {7, "000007"},
        {99999, "099999"}, {100000, "100000"},     {1234567, "1234567"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Globals::FillWithZero(c.in), QString::fromLatin1(c.out)) << c.in;
}

TEST(GlobalsPathLengthAllowed, FolderAndFileLimits)
{
    struct Case {
        int path;
        int name;
        bool folder;
        bool allowed;
    };
    // A folder may have a path of up to 190 characters, and its name argument plays no part, as
    // the row with 500 shows. For a file the path may reach 197, and with that path a name of 149
    // passes where 150 fails. The row 198 with 10 shows that a short name does not make up for a
    // path that is too long.
    const Case cases[] = {
        {190, 0, true, true},     {191, 0, true, false},   {10, 500, true, true}, {197, 149, false, true},
        {197, 150, false, false}, {198, 10, false, false}, {0, 0, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Globals::PathLengthAllowed(QString(c.path, u'p'), QString(c.name, u'n'), c.folder),
                  c.allowed)
            << c.path << " " << c.name << " " << c.folder;
    }
}

TEST(GlobalsPathLengthAllowed, CountsCharactersNotCodeUnits)
{
    // 190 characters outside the basic plane are 380 UTF-16 units but still 190 characters.
    QString path;
    for (int i = 0; i < 190; ++i)
        path += QString::fromUcs4(U"\U0001F600", 1);
    EXPECT_TRUE(Globals::PathLengthAllowed(path, QString(), true));
    EXPECT_FALSE(Globals::PathLengthAllowed(path + u'x', QString(), true));
    // Umlauts count as one character each. In UTF-8 the 149 letters would take 298 bytes, so a
    // limit counted in bytes would refuse this name.
    EXPECT_TRUE(Globals::PathLengthAllowed(QStringLiteral("ä/ö"), QString(149, u'ü'), false));
}

TEST(GlobalsRemoveForbiddenChars, Table)
{
    struct Case {
        QString in;
        QString out;
    };
    // Blanks around the name go first, then a single leading dot, which is why "..hidden" keeps
    // one. Forbidden characters become "_" one for one, but the pair CR LF vanishes, while a lone
    // CR or LF is replaced. A dot at the end stays, as in "a.". Empty or blank input gives an
    // empty string here; PathComponent is the one that turns it into "_".
    const Case cases[] = {
        {QStringLiteral("  .name.jpg \t"), QStringLiteral("name.jpg")},
        {QStringLiteral("..hidden"), QStringLiteral(".hidden")},
        {QStringLiteral("a:b?c"), QStringLiteral("a_b_c")},
        {QStringLiteral("a|b\\c/d:e*f?g<h>i") + QChar(0x02DA) + QStringLiteral("j^k"),
         QStringLiteral("a_b_c_d_e_f_g_h_i_j_k")},
        {QStringLiteral("one\r\ntwo"), QStringLiteral("onetwo")},
        // Quotes and control characters are refused by file systems too.
        {QStringLiteral("say \"hi\""), QStringLiteral("say _hi_")},
        {QStringLiteral("one\ntwo\rthree\tfour"), QStringLiteral("one_two_three_four")},
        {QStringLiteral("bell") + QChar(0x07) + QChar(0x7F), QStringLiteral("bell__")},
        // A name of dots alone would mean this folder or its parent.
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral(" . "), QStringLiteral("_")},
        {QStringLiteral(".."), QStringLiteral("_")},
        {QStringLiteral(" ... "), QStringLiteral("_")},
        {QStringLiteral(". ."), QStringLiteral("_")}, // Windows drops dots and blanks at the end
        {QStringLiteral(".a."), QStringLiteral("a.")},
        {QString(), QString()},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("Größe ñ 日本.png"), QStringLiteral("Größe ñ 日本.png")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Globals::RemoveForbiddenCharsOfFileSystem(c.in), c.out) << c.in.toStdString();
}

// The one rule of a path part: what PathComponent gives always passes IsPathComponent,
// and the folder walk refuses exactly what fails it.
TEST(GlobalsPathComponent, NeverEmptyNeverDotsNeverASeparator)
{
    // usableAsIs is what IsPathComponent says about the raw input. It is not the same as
    // "PathComponent changes nothing": ".hidden" is usable, although PathComponent makes "hidden"
    // of it.
    const struct {
        QString in;
        QString out;
        bool usableAsIs;
    } cases[] = {
        {QStringLiteral("4711"), QStringLiteral("4711"), true},
        {QString(), QStringLiteral("_"), false},
        {QStringLiteral("   "), QStringLiteral("_"), false},
        {QStringLiteral("."), QStringLiteral("_"), false},
        {QStringLiteral(".."), QStringLiteral("_"), false},
        {QStringLiteral("..."), QStringLiteral("_"), false},
        {QStringLiteral(". ."), QStringLiteral("_"), false},
        {QStringLiteral("a/b"), QStringLiteral("a_b"), false},
        {QStringLiteral("a\\b"), QStringLiteral("a_b"), false},
        {QStringLiteral("..\\x"), QStringLiteral("._x"), false},
        {QStringLiteral("tab\there"), QStringLiteral("tab_here"), false},
        {QStringLiteral(".hidden"), QStringLiteral("hidden"), true},
        {QStringLiteral("a.."), QStringLiteral("a.."), true},
    };
    for (const auto& c : cases) {
        const QString made = Globals::PathComponent(c.in);
        EXPECT_EQ(made, c.out) << c.in.toStdString();
        EXPECT_TRUE(Globals::IsPathComponent(made)) << made.toStdString();
        EXPECT_EQ(Globals::IsPathComponent(c.in), c.usableAsIs) << c.in.toStdString();
    }
}

TEST(GlobalsNewGuid, FormAndUniqueness)
{
    // Lower case and no braces: the pattern is case sensitive and anchored at both ends, so
    // QUuid's default text with braces would not match.
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QString a = Globals::NewGuid();
    const QString b = Globals::NewGuid();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(form.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
}

// A small tree in place of the server file browser's entries.
struct Node;
using NodePtr = std::shared_ptr<Node>;
// GetFileWithLongestPath is handed this local type, so it has to be a template, and the method
// names Path and SubFileClasses have to fit what it calls.
struct Node {
    QString path;
    std::vector<NodePtr> children;
    int listings = 0;
    QString Path() const { return path; }
    std::vector<NodePtr> SubFileClasses()
    {
        // Counts the calls, so that a test can tell whether a node's children were asked for.
        ++listings;
        return children;
    }
};

NodePtr MakeNode(const QString& path, std::vector<NodePtr> children = {})
{
    auto n = std::make_shared<Node>();
    n->path = path;
    n->children = std::move(children);
    return n;
}

TEST(GlobalsGetFileWithLongestPath, WalksTheSecondSubtreeDepthFirst)
{
    auto deep = MakeNode(QStringLiteral("/a/b/c/dddd"));
    auto sameLengthLater = MakeNode(QStringLiteral("/a/x/y/zzzz"));
    // Both leaves have paths of 11 characters, so the one reached first wins. "/a/x/y/zzzz" lies
    // one level higher and would come first in a walk level by level; getting deep back shows that
    // a branch is followed to its end before the next one starts.
    auto folder = MakeNode(QStringLiteral("/a"),
                           {MakeNode(QStringLiteral("/a/b"), {MakeNode(QStringLiteral("/a/b/c"), {deep})}),
                            MakeNode(QStringLiteral("/a/x/y"), {sameLengthLater})});
    EXPECT_EQ(Globals::GetFileWithLongestPath(folder, folder), deep);

    // The first object's own children are not walked.
    auto other = MakeNode(QStringLiteral("/q"), {MakeNode(QStringLiteral("/q/very/long/path/indeed"))});
    // "/q" and "/r" are equally long, so the first argument is kept. Had its child been looked at,
    // that longer path would have won.
    EXPECT_EQ(Globals::GetFileWithLongestPath(other, MakeNode(QStringLiteral("/r"))), other);
    EXPECT_EQ(other->listings, 0);
}

TEST(GlobalsGetFileWithLongestPath, EqualLengthsKeepTheFirst)
{
    auto first = MakeNode(QStringLiteral("/abc"));
    auto second = MakeNode(QStringLiteral("/xyz"));
    EXPECT_EQ(Globals::GetFileWithLongestPath(first, second), first);
    auto longer = MakeNode(QStringLiteral("/xyzw"));
    EXPECT_EQ(Globals::GetFileWithLongestPath(first, longer), longer);
}

TEST(ScopedFlagTest, RestoresThePreviousValueOnEveryExit)
{
    Globals::Working = false;
    {
        // With no second argument the guard sets the flag to true.
        ScopedFlag outer(Globals::Working);
        EXPECT_TRUE(Globals::Working);
        {
            ScopedFlag inner(Globals::Working);
            // Previous() gives the value found on construction, here the true set by outer.
            // Writing that back, rather than false, is what makes nesting work.
            EXPECT_TRUE(inner.Previous());
        }
        // The inner guard must not clear what the outer one still holds.
        EXPECT_TRUE(Globals::Working);
    }
    EXPECT_FALSE(Globals::Working);

    Globals::JobWizzardRunning() = false;
    // The exception is thrown just to leave the scope by stack unwinding; the check after the
    // catch shows that the destructor ran.
    try {
        ScopedFlag guard(Globals::JobWizzardRunning());
        EXPECT_TRUE(Globals::JobWizzardRunning());
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(Globals::JobWizzardRunning());

    AppFlags::DisableAction() = true;
    {
        // The second argument is the value held during the scope, so a guard can also clear a flag
        // for a while and then set it again.
        ScopedFlag clear(AppFlags::DisableAction(), false);
        EXPECT_FALSE(AppFlags::DisableAction());
    }
    EXPECT_TRUE(AppFlags::DisableAction());
    // The flag is shared by the whole process, so it must not stay set for tests that run later.
    AppFlags::DisableAction() = false;
}

} // namespace
