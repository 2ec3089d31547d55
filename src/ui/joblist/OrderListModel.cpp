/*
 * Turns orders into rows of ready texts and sort keys and serves them to Qt's views as a flat
 * table of six or seven columns. OrderListRow::Write fills a row's arrays by role, and data() goes
 * from a column through Role() to the same slot, so the arrays are laid out alike in both layouts.
 * SetLayout fixes the column count by filling the headers. A row keeps the texts it was written
 * with, so a changed order needs a newly written row.
 */
#include "ui/joblist/OrderListModel.h"

#include "orders/Order.h"
#include "settings/LeadingInteger.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <utility>

namespace {

constexpr OrderColumn kSeven[] = {
    OrderColumn::Number,      OrderColumn::Name,         OrderColumn::ProductionUnit, OrderColumn::Quantity,
    OrderColumn::ReleaseDate, OrderColumn::DeliveryDate, OrderColumn::Status};
// From column 2 on, the index differs from the role's value: column 2 is Quantity, whose slot is
// 3.
constexpr OrderColumn kSix[] = {OrderColumn::Number,      OrderColumn::Name,         OrderColumn::Quantity,
                                OrderColumn::ReleaseDate, OrderColumn::DeliveryDate, OrderColumn::Status};

const char* HeaderKey(OrderColumn role)
{
    switch (role) {
    case OrderColumn::Number:
        return "Label_OrderNr";
    case OrderColumn::Name:
        return "Label_OrderName";
    case OrderColumn::ProductionUnit:
        return "Label_ProductionUnit";
    case OrderColumn::Quantity:
        return "Label_OrderQuantity";
    case OrderColumn::ReleaseDate:
        return "Label_OrderRelease";
    case OrderColumn::DeliveryDate:
        return "Label_OrderRequest";
    case OrderColumn::Status:
        return "Label_OrderStatus";
    }
    return "";
}

constexpr int At(OrderColumn role)
{
    return static_cast<int>(role);
}

} // namespace

OrderListRow OrderListRow::Write(const OrderPtr& order, bool sevenColumns)
{
    OrderListRow row;
    row.order = order;
    // A null order yields a row that can still be shown and sorted: empty texts, empty text keys
    // and zero numbers.
    if (!order)
        return row;
    auto& t = row.texts;
    t[At(OrderColumn::Number)] = order->Number()->Text();
    t[At(OrderColumn::Name)] = order->Name()->Text();
    if (sevenColumns)
        t[At(OrderColumn::ProductionUnit)] = order->CompanyCode();
    t[At(OrderColumn::Quantity)] = order->Quantity()->Text();
    for (const auto& [column, date] : {std::pair(OrderColumn::ReleaseDate, order->ProductionRelease()),
                                       std::pair(OrderColumn::DeliveryDate, order->RequestedDeliver())}) {
        t[At(column)] = date.DateTimeDisplayString();
    }
    t[At(OrderColumn::Status)] = order->CustomerStatus();
    row.releaseTag = order->StrProductionRelease()->Text();
    row.deliveryTag = order->StrRequestedDeliver()->Text();

    // Texts sort without regard to case, the quantity by its number, dates by their tags.
    for (OrderColumn role :
         {OrderColumn::Number, OrderColumn::Name, OrderColumn::ProductionUnit, OrderColumn::Status})
        row.sortTexts[At(role)] = t[At(role)].toCaseFolded();
    // The quantity's text key stays empty and the other roles' numbers stay 0, so one key alone
    // decides in each role. As numbers 9 comes before 10; as texts "10" would come first.
    row.sortNumbers[At(OrderColumn::Quantity)] = SettingsText::LeadingInteger(t[At(OrderColumn::Quantity)]);
    row.sortTexts[At(OrderColumn::ReleaseDate)] = row.releaseTag;
    row.sortTexts[At(OrderColumn::DeliveryDate)] = row.deliveryTag;
    return row;
}

OrderListModel::OrderListModel(QObject* parent) : QAbstractTableModel(parent)
{
    SetLayout(false);
}

// Rows already present are not rewritten: those written for six columns show an empty production
// unit in the seven-column layout.
void OrderListModel::SetLayout(bool sevenColumns)
{
    beginResetModel();
    // Set before the loop, as Role(c) reads it. The loop cannot ask columnCount() for its end,
    // because that counts the headers just cleared.
    mSevenColumns = sevenColumns;
    mHeaders.clear();
    for (int c = 0, n = sevenColumns ? 7 : 6; c < n; ++c)
        mHeaders << TextDictionary::ForDisplay(
            Globals::TextItems().GetText(QString::fromLatin1(HeaderKey(Role(c)))));
    endResetModel();
}

// An index outside the layout falls back to Number: 6 does so with six columns, while with seven
// it is Status.
OrderColumn OrderListModel::Role(int column) const
{
    if (mSevenColumns)
        return column >= 0 && column < 7 ? kSeven[column] : OrderColumn::Number;
    return column >= 0 && column < 6 ? kSix[column] : OrderColumn::Number;
}

int OrderListModel::ColumnOf(OrderColumn role) const
{
    for (int c = 0, n = columnCount(); c < n; ++c)
        if (Role(c) == role)
            return c;
    return -1;
}

void OrderListModel::ResetRows(std::vector<OrderListRow> rows)
{
    beginResetModel();
    mRows = std::move(rows);
    endResetModel();
}

void OrderListModel::InsertFirst(OrderListRow row)
{
    beginInsertRows({}, 0, 0);
    mRows.insert(mRows.begin(), std::move(row));
    endInsertRows();
}

void OrderListModel::RewriteRow(int row, OrderListRow value)
{
    if (row < 0 || row >= Count())
        return;
    mRows[size_t(row)] = std::move(value);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void OrderListModel::RemoveRowAt(int row)
{
    if (row < 0 || row >= Count())
        return;
    // Announced while the row is still in mRows: OrderSortProxy takes the shown row out at this
    // moment.
    beginRemoveRows({}, row, row);
    mRows.erase(mRows.begin() + row);
    endRemoveRows();
}

int OrderListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

int OrderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mHeaders.size());
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count() || index.column() >= columnCount())
        return {};
    const OrderListRow& row = RowAt(index.row());
    // With six columns, column 3 is ReleaseDate, so its text comes from slot 4.
    const int at = At(Role(index.column()));
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return row.texts[at];
    if (role == Qt::TextAlignmentRole)
        return int(Role(index.column()) == OrderColumn::Name ? Qt::AlignLeft | Qt::AlignVCenter
                                                             : Qt::AlignCenter);
    return {};
}

QVariant OrderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The tool tip holds the whole caption where a narrow column shortens it.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole) &&
        section >= 0 && section < mHeaders.size())
        return mHeaders[section];
    return {};
}
