#pragma once

#include <QString>
#include <QtGlobal>
#include <initializer_list>

// What the job list allows for an order, decided from plain values so that the rules can be
// checked without a window. Status words compare without regard to case.
namespace JobListRules {

// True when the status is one of the words.
bool StatusIn(const QString& status, std::initializer_list<const char*> words);

// An order that may be opened on the detail page: a NEW one already saved on the service,
// or a PARTIAL, READY or PROOFED one.
bool CanShowDetails(const QString& status, bool persisted);

// A row that may be dragged (its files are ready).
bool IsDraggable(const QString& status);

enum class DoubleClickOutcome { Nothing, SellerPage, OpenOrder, ChangeDeliveryDate };

// What a double-click on the list does. `mouseDownX` is the x of the press before it, in
// pixels from the list's left edge; the in-house seller opens the seller page left of 50.
DoubleClickOutcome DoubleClick(bool working, bool hasOrder, bool inHouseSeller, qint64 mouseDownX,
                               const QString& status, bool persisted);

// The enabled states the selection gives the job list's buttons.
struct SelectionButtons {
    bool open = false;
    bool remove = false;
    bool finish = false;
    bool billing = false;

    bool operator==(const SelectionButtons&) const = default;
};
SelectionButtons ForSelection(bool hasOrder, const QString& status, qsizetype customerCount);

} // namespace JobListRules
