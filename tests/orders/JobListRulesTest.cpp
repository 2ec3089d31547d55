/*
 * Pins down, as tables of inputs and expected results, what a job list allows for an order: the
 * outcome of a double click, the enabled buttons, the details view and dragging. The rules are
 * called as plain functions on flags, a status text and a click position, so no window or database
 * is set up here. Status texts appear in mixed case on purpose, since the rules must ignore case.
 * The tests share no state and can run in any order.
 */
#include "orders/JobListRules.h"

#include <gtest/gtest.h>

namespace {

using JobListRules::DoubleClickOutcome;

TEST(JobListRules, DoubleClickDecision)
{
    const struct {
        // Wins over the other inputs: the first two rows would otherwise give an outcome, yet
        // expect Nothing.
        bool working;
        bool hasOrder;
        bool inHouse;
        // For in-house rows the border lies between 49 and 50. At 49 INPROCESS gives SellerPage
        // whatever the status allows, while at 50 the same status gives ChangeDeliveryDate.
        qint64 x;
        const char* status;
        // Decides the two NEW rows that are not in-house: at x 10 a saved order opens, an unsaved
        // one gives Nothing. The in-house click at x 0 reaches SellerPage even unsaved.
        bool persisted;
        DoubleClickOutcome expected;
    } cases[] = {
        {true, true, false, 100, "READY", true, DoubleClickOutcome::Nothing},
        {true, true, true, 10, "READY", true, DoubleClickOutcome::Nothing},
        {false, false, true, 10, "", false, DoubleClickOutcome::Nothing},
        {false, true, true, 49, "INPROCESS", true, DoubleClickOutcome::SellerPage},
        {false, true, true, 49, "finish", true, DoubleClickOutcome::SellerPage},
        {false, true, true, 0, "NEW", false, DoubleClickOutcome::SellerPage},
        {false, true, true, 50, "NEW", true, DoubleClickOutcome::OpenOrder},
        {false, true, true, 50, "partial", true, DoubleClickOutcome::OpenOrder},
        {false, true, true, 50, "PROOFED", true, DoubleClickOutcome::OpenOrder},
        {false, true, true, 50, "INPROCESS", true, DoubleClickOutcome::ChangeDeliveryDate},
        {false, true, true, 50, "Inprocess", true, DoubleClickOutcome::ChangeDeliveryDate},
        {false, true, true, 50, "FINISH", true, DoubleClickOutcome::Nothing},
        {false, true, false, 10, "READY", true, DoubleClickOutcome::OpenOrder},
        {false, true, false, 10, "NEW", true, DoubleClickOutcome::OpenOrder},
        {false, true, false, 10, "NEW", false, DoubleClickOutcome::Nothing},
        {false, true, false, 100, "INPROCESS", true, DoubleClickOutcome::Nothing},
        {false, true, false, 100, "FINISH", true, DoubleClickOutcome::Nothing},
        {false, true, false, 100, "STORNO", true, DoubleClickOutcome::Nothing},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row.
    for (const auto& c : cases)
        EXPECT_EQ(JobListRules::DoubleClick(c.working, c.hasOrder, c.inHouse, c.x,
                                            QString::fromLatin1(c.status), c.persisted),
                  c.expected)
            << c.status << " in-house " << c.inHouse << " x " << c.x << " working " << c.working;
}

TEST(JobListRules, ButtonsFollowTheSelectedStatus)
{
    using B = JobListRules::SelectionButtons;
    const struct {
        bool hasOrder;
        const char* status;
        // Drives billing even without an order: one customer enables it, zero disables it.
        qsizetype customers;
        // Filled by position, so reordering the flags in SelectionButtons would silently change
        // what these rows mean.
        B expected; // open, remove, finish, billing
    } cases[] = {
        {false, "", 1, {false, false, false, true}},         {false, "", 0, {false, false, false, false}},
        {true, "NEW", 2, {true, true, false, true}},         {true, "new", 1, {true, true, false, true}},
        {true, "INPROCESS", 1, {false, false, false, true}}, {true, "PARTIAL", 1, {true, false, false, true}},
        {true, "READY", 1, {true, false, true, true}},       {true, "Proofed", 1, {true, false, true, true}},
        {true, "FINISH", 1, {false, false, false, true}},    {true, "STORNO", 1, {true, false, false, true}},
    };
    for (const auto& c : cases) {
        const B got = JobListRules::ForSelection(c.hasOrder, QString::fromLatin1(c.status), c.customers);
        EXPECT_EQ(got, c.expected) << c.status << " open " << got.open << " remove " << got.remove
                                   << " finish " << got.finish << " billing " << got.billing;
    }
}

TEST(JobListRules, DetailsAndDrag)
{
    // The saved flag matters for NEW, but ready passes without it and INPROCESS is refused despite
    // it.
    EXPECT_TRUE(JobListRules::CanShowDetails("NEW", true));
    EXPECT_FALSE(JobListRules::CanShowDetails("NEW", false)) << "a new order never saved";
    EXPECT_TRUE(JobListRules::CanShowDetails("ready", false));
    EXPECT_FALSE(JobListRules::CanShowDetails("INPROCESS", true));
    // The draggable statuses checked here are the ones that enable finish in the button table;
    // PARTIAL can be opened but not dragged.
    EXPECT_TRUE(JobListRules::IsDraggable("PROOFED"));
    EXPECT_TRUE(JobListRules::IsDraggable("ready"));
    EXPECT_FALSE(JobListRules::IsDraggable("PARTIAL"));
}

} // namespace
