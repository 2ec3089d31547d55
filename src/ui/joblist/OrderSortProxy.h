#pragma once

#include <QAbstractProxyModel>
#include <array>
#include <vector>

class OrderListModel;
struct OrderListRow;

// The order list in its shown order. Sorting is explicit (sort()), stable, and by the keys
// the rows computed when they were written; between sorts rows stay where they are, and a
// row inserted into the model appears on top whatever the sorted column. Each column
// keeps the direction it was last sorted in.
class OrderSortProxy : public QAbstractProxyModel {
    Q_OBJECT

  public:
    explicit OrderSortProxy(OrderListModel* source, QObject* parent = nullptr);

    // -1 before the first sort.
    int SortedColumn() const { return mSortedColumn; }
    Qt::SortOrder Direction(int column) const;
    void SetDirection(int column, Qt::SortOrder order);

    // Sorts by the column in the given direction and makes it the sorted column.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Three-way comparison of two rows' keys in a column role, ascending: below 0, 0 for
    // equal keys, above 0. Quantities compare as integers, dates by their service text, all
    // texts without regard to case.
    static int Compare(const OrderListRow& a, const OrderListRow& b, int role);
    // True when a's key is below b's in the column (ascending).
    static bool KeyLess(const OrderListRow& a, const OrderListRow& b, int role)
    {
        return Compare(a, b, role) < 0;
    }

    int SourceRow(int proxyRow) const { return mProxyToSource[size_t(proxyRow)]; }
    int ProxyRow(int sourceRow) const { return mSourceToProxy[size_t(sourceRow)]; }

    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    void RebuildInverse();
    void ResetToSourceOrder();
    void SourceRowsInserted(int first, int last);
    void SourceRowsAboutToBeRemoved(int first, int last);
    void SourceRowsRemoved(int first, int last);
    void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    OrderListModel* mSource;
    std::vector<int> mProxyToSource;
    std::vector<int> mSourceToProxy;
    int mSortedColumn = -1;
    std::array<Qt::SortOrder, 8> mDirections;
};
