/*
 * Decides from an order's status word and a few plain values what the job list lets the user do
 * with a row. CanShowDetails, IsDraggable, DoubleClick and ForSelection put their status questions
 * to StatusIn, and no function keeps state, so they may be called in any order.
 */
#include "orders/JobListRules.h"

namespace JobListRules {

bool StatusIn(const QString& status, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (status.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool CanShowDetails(const QString& status, bool persisted)
{
    return (StatusIn(status, {"NEW"}) && persisted) || StatusIn(status, {"PARTIAL", "READY", "PROOFED"});
}

bool IsDraggable(const QString& status)
{
    return StatusIn(status, {"READY", "PROOFED"});
}

DoubleClickOutcome DoubleClick(bool working, bool hasOrder, bool inHouseSeller, qint64 mouseDownX,
                               const QString& status, bool persisted)
{
    if (working || !hasOrder)
        return DoubleClickOutcome::Nothing;
    // Tested before the status rules: for the in-house seller a press at x 49 on a READY order
    // gives the seller page, while x 50 goes on and opens the order.
    if (inHouseSeller && mouseDownX < 50)
        return DoubleClickOutcome::SellerPage;
    if (CanShowDetails(status, persisted))
        return DoubleClickOutcome::OpenOrder;
    if (inHouseSeller && StatusIn(status, {"INPROCESS"}))
        return DoubleClickOutcome::ChangeDeliveryDate;
    return DoubleClickOutcome::Nothing;
}

SelectionButtons ForSelection(bool hasOrder, const QString& status, qsizetype customerCount)
{
    SelectionButtons b;
    // Decided by exclusion, so a status such as PARTIAL or STORNO leaves opening enabled.
    b.open = hasOrder && !StatusIn(status, {"INPROCESS", "FINISH"});
    b.remove = hasOrder && StatusIn(status, {"NEW"});
    b.finish = hasOrder && StatusIn(status, {"READY", "PROOFED"});
    b.billing = customerCount >= 1;
    return b;
}

} // namespace JobListRules
