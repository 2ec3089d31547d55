#pragma once

#include "common/DragItemPosition.h"
#include "model/ModelTypes.h"

#include <QList>
#include <QString>
#include <QTableView>

class OrderListDelegate;
class OrderListModel;
class OrderSortProxy;

// The job list's order list: the current customer's orders that customers may see, one row
// each, sortable by column. The selection is kept as an order identifier, so it survives
// reloads, sorting, inserts and removals; every assignment of the selection announces it
// with Order_Selected.
class OrderListBox : public QTableView {
    Q_OBJECT

  public:
    explicit OrderListBox(QWidget* parent = nullptr);

    // Sets up the columns for the current seller (seven with the production unit for the
    // in-house seller, else six), the header texts, row height and font; column 0 sorted
    // descending. Runs when the list opens and again when the base customer changes, so the
    // columns always fit the rows.
    void Open();

    // Rebuilds the rows from the orders customers may see (in-house customers also see
    // their orders in production), keeps the sort and selects again the order selected
    // before, when it still has a row.
    void LoadOrders(const QList<OrderPtr>& orders);
    // A row for the order on top of the list, selected. Nothing for nullptr.
    void InsertNewOrder(const OrderPtr& order);
    // The same in place of the rows the order has: a new job that the list, read again while it
    // was being made, holds already.
    void InsertNewOrderOnce(const OrderPtr& order);
    // Rewrites the order's row, or removes it when the order is finished, cancelled or no
    // longer visible to customers.
    void Order_Update(const OrderPtr& order);
    // Selects the row of the order with this identifier (any case) whose state customers may
    // see; none for the empty GUID or when there is no such row.
    void Order_Select(const QString& orderID);
    // Finish or cancel the selected order on the service, then update its row.
    void Order_Finish();
    void Order_Storno();

    OrderPtr GetOrderByOrderID(const QString& orderID) const;
    OrderPtr SelectedOrder() const;
    void SetSelectedOrder(const OrderPtr& order);
    QString SelectedOrderID() const { return mSelectedOrderID; }

    // The row under a y position within the list (the header counts as one row); redraws
    // the cells of the row left and of the row entered.
    void SetRowIndex(qint64 y);
    qint64 GetRow(qint64 y) const;
    qint64 RowIndex() const { return mRowIndex; }

    // Rows as shown (sorted).
    int RowCount() const;
    OrderPtr RowOrder(int row) const;
    QString CellText(int row, int column) const;
    // The service date text of a date column; "" for other columns.
    QString CellTag(int row, int column) const;
    // -1 for none. Setting another row is a selection change and is handled at once.
    int SelectedRowIndex() const;
    void SetSelectedRowIndex(int row);

    int SortedColumn() const;
    Qt::SortOrder ColumnSortDirection(int column) const;
    // Sorts by the column in its direction and shows that in the header.
    void SortBy(int column, Qt::SortOrder order);
    bool SevenColumns() const;

    // What a double-click does with the selected order: the seller page for the in-house
    // seller's press left of 50 pixels, else open it or change its delivery date as its
    // status allows. Nothing while an order load or a new-job start runs.
    void DoubleClick();
    // A READY or PROOFED selected row announces its rectangle with Order_Drag; the list
    // starts no drag of its own.
    void DragRow();
    // The x of the last mouse press, in pixels from the list's left edge.
    qint64 MouseDownX() const { return mMouseDownX; }
    // True while a mouse press is handled: a selection made now may be the first click of a
    // double-click.
    bool Pressing() const { return mPressing; }

    static constexpr int kRowHeight = 15;

  signals:
    void Order_Selected(const OrderPtr& order);
    void Order_DoubleClick(const OrderPtr& order);
    void Order_ChangeRequestedDeliver(const OrderPtr& order);
    void Order_Drag(const OrderPtr& order, const DragItemPosition& position);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // The double-click's action for a press at x.
    void Activate(qint64 x);
    void Change();
    void UserSorted(int column, Qt::SortOrder order);
    void WriteRow(int proxyRow, const OrderPtr& order);
    int SourceRow(int row) const;
    static bool VisibleForCustomer(const Order& order);
    static bool Listed(const Order& order);

    OrderListModel* mModel;
    OrderSortProxy* mProxy;
    QString mSelectedOrderID;
    bool noChangeEvent = false;
    qint64 mMouseDownX = 0;
    bool mPressing = false;
    qint64 mRowIndex = 0;
    qint64 mLastRowIndex = 0;
};
