/*
 * Checks the rules behind the order detail view as plain functions, without services or windows:
 * which state a status word opens, which controls a state shows, how names are cleaned, and which
 * fields an edit sends. Each test compares tables of input with fixed results.
 */
#include "orders/OrderDetailRules.h"

#include <gtest/gtest.h>

using namespace OrderDetailRules;

TEST(OrderDetailRules, StatusWordsOpenTheirStatesIgnoringCase)
{
    struct Case {
        const char* word;
        bool persisted;
        qint64 state;
    };
    // "NEW" opens state 4 for a persisted order and state 1 for one that is not. An unknown word
    // also gives 1 when the order is not persisted, and otherwise the state passed in, here 0. An
    // empty word and a persisted STORNO return the passed state too, which the check with 6 below
    // makes visible.
    const Case cases[] = {
        {"NEW", false, 1},   {"new", true, 4},     {"INPROCESS", true, 5}, {"InProcess", true, 5},
        {"READY", true, 6},  {"PROOFED", true, 6}, {"PARTIAL", true, 8},   {"FINISH", true, 7},
        {"Finish", true, 7}, {"STORNO", true, 0},  {"n/a", true, 0},       {"n/a", false, 1},
        {"", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateForStatusWord(QString::fromLatin1(c.word), c.persisted, 0), c.state) << c.word;
    EXPECT_EQ(StateForStatusWord(QStringLiteral("STORNO"), true, 6), 6) << "outside the table: as given";
}

TEST(OrderDetailRules, EveryStateColumnShowsOneControlOfEachSharedPlace)
{
    const QList<std::pair<QString, QString>> pairs = {{"stNameValue", "efName"},
                                                      {"stInfoValue", "efInfo"},
                                                      {"stCountValue", "efCount"},
                                                      {"stOrderDateValue", "bbOrder"},
                                                      {"stStatusValue", "bbProductionFinish"}};
    // The first visibility row that names the control decides. A control that no such row names
    // counts as visible, so leaving one of a pair out of the table can fail the test.
    const auto visible = [](const QString& name, qint64 state) {
        for (const StateRow& row : StateTable())
            if (row.setting == Setting::Visible && row.controls.contains(name))
                return IsOn(row, state);
        return true;
    };
    // These states have a table; 0, 2 and 9 do not. A pair passes with one control or none
    // visible, but not with both.
    for (qint64 state : {1, 3, 4, 5, 6, 7, 8}) {
        ASSERT_TRUE(HasStateTable(state));
        for (const auto& [a, b] : pairs)
            EXPECT_FALSE(visible(a, state) && visible(b, state)) << state << " " << a.toStdString();
    }
    for (qint64 state : {0, 2, 9})
        EXPECT_FALSE(HasStateTable(state));
}

TEST(OrderDetailRules, NamesAreTrimmedJoinedAndCut)
{
    EXPECT_EQ(CleanOrderName(QStringLiteral("  Spring\r\n catalogue \n")),
              QStringLiteral("Spring catalogue"));
    EXPECT_EQ(CleanOrderName(QStringLiteral("   ")), QString());
    // Names are cut at 250 characters.
    EXPECT_EQ(CleanOrderName(QString(300, QLatin1Char('x'))).size(), 250);
    EXPECT_EQ(WithoutLineEnds(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("abcd"));
}

TEST(OrderDetailRules, AChangeSendsEveryDifferentFieldInOrderCaseIncluded)
{
    struct Case {
        const char* what;
        QList<FieldValue> fields;
        QList<FieldUpdate> sent;
    };
    // Each field is given as name, old value and new value. The comparison minds case, so "Shoes"
    // to "SHOES" is sent, and an emptied field is sent as an empty text. Updates keep the order of
    // the fields.
    const QList<Case> cases = {
        {"nothing changed", {{"Name", "Shoes", "Shoes"}, {"Clipping", "t", "t"}}, {}},
        {"case-only edit", {{"Name", "Shoes", "SHOES"}, {"Info", "a", "a"}}, {{"Name", "SHOES"}}},
        {"name and two flags",
         {{"Name", "A", "B"},
          {"Info", "", ""},
          {"Quantity", "3", "3"},
          {"Clipping", "f", "t"},
          {"Masking", "t", "t"},
          {"AlphaMask", "t", "f"}},
         {{"Name", "B"}, {"Clipping", "t"}, {"AlphaMask", "f"}}},
        {"emptied info", {{"Info", "keep shadows", ""}}, {{"Info", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangedFields(c.fields), c.sent) << c.what;
}
