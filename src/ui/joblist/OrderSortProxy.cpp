/*
 * Keeps the shown order as two inverse lists of row numbers, mProxyToSource and mSourceToProxy,
 * while the rows themselves stay put in the OrderListModel. sort() reorders the first list and
 * rebuilds the second; the handlers connected in the constructor renumber both when the model is
 * reset or gains or loses rows. The mapping methods read these lists, so a change to
 * mProxyToSource needs the inverse updated before an index is mapped again.
 */
#include "ui/joblist/OrderSortProxy.h"

#include "ui/joblist/OrderListModel.h"

#include <algorithm>
#include <numeric>

OrderSortProxy::OrderSortProxy(OrderListModel* source, QObject* parent)
    : QAbstractProxyModel(parent), mSource(source)
{
    mDirections.fill(Qt::AscendingOrder);
    QAbstractProxyModel::setSourceModel(source);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // A reset drops the sorted order but leaves mSortedColumn and the directions: the rows come up
    // in source order until sort() runs again.
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        ResetToSourceOrder();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { SourceRowsInserted(first, last); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { SourceRowsAboutToBeRemoved(first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { SourceRowsRemoved(first, last); });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& tl, const QModelIndex& br) { SourceDataChanged(tl, br); });
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    ResetToSourceOrder();
}

Qt::SortOrder OrderSortProxy::Direction(int column) const
{
    return column >= 0 && size_t(column) < mDirections.size() ? mDirections[size_t(column)]
                                                              : Qt::AscendingOrder;
}

void OrderSortProxy::SetDirection(int column, Qt::SortOrder order)
{
    if (column >= 0 && size_t(column) < mDirections.size())
        mDirections[size_t(column)] = order;
}

// For roles other than the quantity both numbers are 0, so the texts decide; two equal quantities
// meet two empty texts and give 0.
int OrderSortProxy::Compare(const OrderListRow& a, const OrderListRow& b, int role)
{
    const qint64 x = a.sortNumbers[size_t(role)];
    const qint64 y = b.sortNumbers[size_t(role)];
    if (x != y)
        return x < y ? -1 : 1;
    const int text = a.sortTexts[size_t(role)].compare(b.sortTexts[size_t(role)], Qt::CaseInsensitive);
    return text < 0 ? -1 : (text > 0 ? 1 : 0);
}

void OrderSortProxy::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    mSortedColumn = column;
    SetDirection(column, order);

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as a view's selection, are resolved to source rows under the old
    // order, because after the sort SourceRow() answers for the new one.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<int, int>> sourceCells; // source row and column of each persistent index
    sourceCells.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        sourceCells.emplace_back(i.isValid() ? SourceRow(i.row()) : -1, i.column());

    const int role = static_cast<int>(mSource->Role(column));
    // Descending swaps the arguments instead of reversing an ascending result, which would turn
    // ties round: A 5, B 3, C 5 gives A, C, B, not C, A, B.
    const OrderListModel& rows = *mSource;
    // Stable in both directions: rows with equal keys keep their present order.
    if (order == Qt::AscendingOrder)
        std::stable_sort(mProxyToSource.begin(), mProxyToSource.end(),
                         [&](int a, int b) { return KeyLess(rows.RowAt(a), rows.RowAt(b), role); });
    else
        std::stable_sort(mProxyToSource.begin(), mProxyToSource.end(),
                         [&](int a, int b) { return KeyLess(rows.RowAt(b), rows.RowAt(a), role); });
    RebuildInverse();

    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [row, col] : sourceCells)
        after.append(row < 0 ? QModelIndex() : index(ProxyRow(row), col));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void OrderSortProxy::RebuildInverse()
{
    // With mProxyToSource {2, 0, 1} the inverse becomes {1, 2, 0}. The list must hold each number
    // from 0 to size - 1 once; a larger one would write past the end.
    mSourceToProxy.assign(mProxyToSource.size(), 0);
    for (size_t p = 0; p < mProxyToSource.size(); ++p)
        mSourceToProxy[size_t(mProxyToSource[p])] = int(p);
}

void OrderSortProxy::ResetToSourceOrder()
{
    mProxyToSource.resize(size_t(mSource->Count()));
    std::iota(mProxyToSource.begin(), mProxyToSource.end(), 0);
    RebuildInverse();
}

// With {2, 0, 1} shown, a row inserted at source row 0 first shifts the numbers to {3, 1, 2}, then
// goes in front: {0, 3, 1, 2}.
void OrderSortProxy::SourceRowsInserted(int first, int last)
{
    const int count = last - first + 1;
    beginInsertRows({}, 0, count - 1);
    for (int& s : mProxyToSource)
        if (s >= first)
            s += count;
    std::vector<int> fresh(static_cast<size_t>(count));
    std::iota(fresh.begin(), fresh.end(), first);
    mProxyToSource.insert(mProxyToSource.begin(), fresh.begin(), fresh.end());
    RebuildInverse();
    endInsertRows();
}

void OrderSortProxy::SourceRowsAboutToBeRemoved(int first, int last)
{
    // The shown rows go while the source still has them; indexes are fixed up afterwards.
    for (int s = last; s >= first; --s) {
        // Neighbours in the source may lie apart in the shown order, so each row is announced as a
        // removal of its own.
        const int p = ProxyRow(s);
        beginRemoveRows({}, p, p);
        // The inverse is patched from p on, not rebuilt: the source numbers still have their old
        // range, and RebuildInverse would make the list too short for the highest.
        mProxyToSource.erase(mProxyToSource.begin() + p);
        for (size_t i = size_t(p); i < mProxyToSource.size(); ++i)
            mSourceToProxy[size_t(mProxyToSource[i])] = int(i);
        endRemoveRows();
    }
}

// Closes the gap in the numbering: removing source row 0 from {2, 0, 1} left {2, 1}, which becomes
// {1, 0} here.
void OrderSortProxy::SourceRowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    for (int& s : mProxyToSource)
        if (s > last)
            s -= count;
    RebuildInverse();
}

void OrderSortProxy::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // One signal per row, since a source range need not be a range in the shown order.
    for (int s = topLeft.row(); s <= bottomRight.row(); ++s) {
        const int p = ProxyRow(s);
        emit dataChanged(index(p, topLeft.column()), index(p, bottomRight.column()));
    }
}

QModelIndex OrderSortProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.row() >= int(mSourceToProxy.size()))
        return {};
    return index(ProxyRow(sourceIndex.row()), sourceIndex.column());
}

QModelIndex OrderSortProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.row() >= int(mProxyToSource.size()))
        return {};
    return mSource->index(SourceRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex OrderSortProxy::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex OrderSortProxy::parent(const QModelIndex&) const
{
    return {};
}

int OrderSortProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mProxyToSource.size());
}

int OrderSortProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mSource->columnCount();
}

QVariant OrderSortProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns are not reordered, so the section passes unchanged; it needs no index and works for
    // an empty list too.
    if (orientation == Qt::Horizontal)
        return mSource->headerData(section, orientation, role);
    return {};
}
