/*
 * Shows orders as striped, sortable rows and keeps the selection as an order identifier instead of
 * a row number. Orders become OrderListRow values in the model, and a proxy sorts them; rows
 * passed around here are numbered as shown, so SourceRow must translate them before the model is
 * asked. A selection made in the view runs through Change to SetSelectedOrder, which stores the
 * identifier and emits Order_Selected. Steps that rebuild or remove rows raise noChangeEvent, so
 * that selection changes made on the way do not overwrite the identifier. Double-clicks, finishing
 * and cancelling find their order again through that identifier.
 */
#include "ui/joblist/OrderListBox.h"

#include "common/FailureMessage.h"
#include "common/ScopedFlag.h"
#include "common/WorkingFlags.h"
#include "model/BaseCustomerRules.h"
#include "model/CustomDateTime.h"
#include "model/ModelConstants.h"
#include "model/OrderStatus.h"
#include "orders/JobListRules.h"
#include "orders/Order.h"
#include "services/WebPages.h"
#include "ui/common/BrowserPage.h"
#include "ui/common/FormSupport.h"
#include "ui/common/FramedRow.h"
#include "ui/common/StripedRowBackground.h"
#include "ui/common/TopSortArrowStyle.h"
#include "ui/joblist/OrderListDelegate.h"
#include "ui/joblist/OrderListModel.h"
#include "ui/joblist/OrderSortProxy.h"
#include "ui/joblist/WaitCursor.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <cmath>
#include <vector>

namespace {

bool IsEmptyGuid(const QString& id)
{
    return id.compare(ModelConstants::EmptyGuid(), Qt::CaseInsensitive) == 0;
}

// A null order matches no identifier, so callers can pass the result of RowOrder without a check
// of their own.
bool SameID(const OrderPtr& order, const QString& orderID)
{
    return order && order->OrderID()->Text().compare(orderID, Qt::CaseInsensitive) == 0;
}

} // namespace

OrderListBox::OrderListBox(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("OrderListBox1"));
    mModel = new OrderListModel(this);
    mProxy = new OrderSortProxy(mModel, this);
    setModel(mProxy);
    setItemDelegate(new OrderListDelegate(this));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setShowGrid(false);
    setWordWrap(false);
    // Tab leaves the list for the next control; the arrows move within it.
    setTabKeyNavigation(false);
    setFrameShape(QFrame::StyledPanel);
    verticalHeader()->hide();
    // Qt's own minimum depends on style and font and may exceed the 15 pixels of kRowHeight, so it
    // is lowered before the row height is set.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    TopSortArrowStyle::Apply(horizontalHeader());
    horizontalHeader()->setHighlightSections(false);
    // A caption wider than its column ends in an ellipsis (the tool tip holds it whole); the
    // header would otherwise cut it at both edges.
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    // Clicking the sorted column turns its direction round; clicking another one sorts it in the
    // direction kept for it. After Open, a first click on column 1 therefore sorts ascending,
    // while a click on column 0, sorted descending, turns it to ascending.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const Qt::SortOrder kept = ColumnSortDirection(column);
        const bool again = column == SortedColumn();
        UserSorted(column,
                   again ? (kept == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder) : kept);
    });
    // This has to follow setModel, which gives the view a new selection model; before that call
    // there is none to connect to.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { Change(); });
    Open();
}

void OrderListBox::Open()
{
    const bool seven = Globals::IsOrvenwaldSaller();
    // No sorted column yet means the call from the constructor. It must go on even when the layout
    // already equals the model's, because header, font and sort are not set up yet.
    const bool first = mProxy->SortedColumn() < 0;
    if (!first && seven == mModel->SevenColumns())
        return;

    // The rows already held follow the new layout; the selection is kept by identifier.
    ScopedFlag quiet(noChangeEvent);
    // The rows are written anew from their orders before the model is touched, since ResetRows
    // replaces the rows they are read from.
    std::vector<OrderListRow> rows;
    rows.reserve(size_t(mModel->Count()));
    for (int s = 0; s < mModel->Count(); ++s)
        rows.push_back(OrderListRow::Write(mModel->RowAt(s).order, seven));
    mModel->SetLayout(seven);
    mModel->ResetRows(std::move(rows));

    setFont(FormSupport::SystemFont(10));
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = horizontalHeader();
    header->setStretchLastSection(false);
    // Each list needs one entry per model column, as the loop addresses header sections by its
    // index. The 0 for column 1 is never applied: that column takes the space left. In a viewport
    // 680 pixels wide it gets 180 with seven columns (the others take 500) and 250 with six (430).
    const std::vector<int> widths =
        seven ? std::vector<int>{60, 0, 70, 50, 100, 100, 120} : std::vector<int>{60, 0, 50, 100, 100, 120};
    for (int c = 0; c < int(widths.size()); ++c) {
        if (c == 1) {
            header->setSectionResizeMode(c, QHeaderView::Stretch);
        } else {
            header->setSectionResizeMode(c, QHeaderView::Interactive);
            header->resizeSection(c, widths[size_t(c)]);
        }
    }
    // The same column number can mean something else in the other layout, so directions kept from
    // before are dropped.
    for (int c = 0; c < mModel->columnCount(); ++c)
        mProxy->SetDirection(c, Qt::AscendingOrder);
    SortBy(0, Qt::DescendingOrder);
    // On the first run there is no earlier selection to bring back.
    if (!first)
        Order_Select(mSelectedOrderID);
}

bool OrderListBox::VisibleForCustomer(const Order& order)
{
    const OrderStatusPtr status = order.OrderStatus();
    return status && status->VisibleForCustomer();
}

// Wider than VisibleForCustomer, which Order_Select goes by: an order listed only for its
// INPROCESS status has a row and can be clicked, but Order_Select passes it over.
bool OrderListBox::Listed(const Order& order)
{
    // An order whose state cannot be had counts as hidden from customers.
    const OrderStatusPtr status = order.OrderStatus();
    if (!status)
        return false;
    return status->VisibleForCustomer() ||
           (status->ShowHelpJobs() && JobListRules::StatusIn(order.Status(), {"INPROCESS"}));
}

void OrderListBox::LoadOrders(const QList<OrderPtr>& orders)
{
    WaitCursor wait;
    ScopedFlag quiet(noChangeEvent);
    // The sort is read here because the SortBy on the emptied model replaces it; it is put back
    // once the new rows are in.
    const int column = SortedColumn();
    const Qt::SortOrder direction = ColumnSortDirection(column);
    mModel->ResetRows({});
    SortBy(0, Qt::DescendingOrder);

    // Rows follow the column layout in force, which INIT sets for the current seller.
    const bool seven = mModel->SevenColumns();
    std::vector<OrderListRow> rows;
    rows.reserve(size_t(orders.size()));
    const CustomDateTime::OffsetScope offsets; // thousands of dates
    for (const OrderPtr& order : orders)
        if (order && Listed(*order))
            rows.push_back(OrderListRow::Write(order, seven));
    mModel->ResetRows(std::move(rows));

    SortBy(column, direction);
    // noChangeEvent is still up, so the row change stays silent and only SetSelectedOrder
    // announces: the order if its row is back, nullptr if it is gone. When the empty GUID was
    // selected, nothing is announced.
    Order_Select(mSelectedOrderID);
}

void OrderListBox::InsertNewOrder(const OrderPtr& order)
{
    if (!order)
        return;
    // InsertFirst speaks of model rows, the selection below of rows as shown; the new row has to
    // stand first in both. The selection runs through Change, which stores and announces the new
    // order.
    mModel->InsertFirst(OrderListRow::Write(order, mModel->SevenColumns()));
    SetSelectedRowIndex(0);
}

void OrderListBox::InsertNewOrderOnce(const OrderPtr& order)
{
    if (!order)
        return;
    const QString id = order->OrderID()->Text();
    // Going from the last row up keeps the numbers of the rows still to be checked valid after a
    // removal. The flag is raised for each removal only, so it is down again when InsertNewOrder
    // makes its selection, which must be announced.
    for (int r = RowCount() - 1; r >= 0; --r) {
        if (!SameID(RowOrder(r), id))
            continue;
        ScopedFlag quiet(noChangeEvent);
        mModel->RemoveRowAt(SourceRow(r));
    }
    InsertNewOrder(order);
}

void OrderListBox::Order_Update(const OrderPtr& order)
{
    if (!order)
        return;
    const QString id = order->OrderID()->Text();
    for (int r = 0; r < RowCount(); ++r) {
        if (!SameID(RowOrder(r), id))
            continue;
        if (JobListRules::StatusIn(order->Status(), {"FINISH", "STORNO"}) || !VisibleForCustomer(*order)) {
            {
                // The removal itself is not a selection of its own: one announcement follows.
                ScopedFlag quiet(noChangeEvent);
                mModel->RemoveRowAt(SourceRow(r));
                // The view would otherwise move its highlight to the next row.
                selectionModel()->clearSelection();
            }
            SetSelectedOrder(nullptr);
            return;
        }
        WriteRow(r, order);
        // Rewriting a row does not change the selection, so the selected order is announced
        // explicitly to let listeners show its new values.
        if (SelectedRowIndex() == r)
            SetSelectedOrder(order);
        return;
    }
}

void OrderListBox::Order_Select(const QString& orderID)
{
    if (IsEmptyGuid(orderID)) {
        // With noChangeEvent down, clearing a selected row makes Change store the empty GUID.
        // LoadOrders and Open come here with that identifier already stored, so their raised flag
        // loses nothing.
        SetSelectedRowIndex(-1);
        return;
    }
    for (int r = 0; r < RowCount(); ++r) {
        const OrderPtr order = RowOrder(r);
        if (!order || !SameID(order, orderID) || !VisibleForCustomer(*order))
            continue;
        // Stored explicitly, because the row change below does not reach SetSelectedOrder while
        // noChangeEvent is up. With the flag down, a real row change announces the same order once
        // more, so listeners must bear repeats.
        SetSelectedOrder(order);
        SetSelectedRowIndex(r);
        return;
    }
    SetSelectedRowIndex(-1);
    // Clearing the row stores nothing while the flag is up or when no row was selected; without
    // this call the identifier would go on naming an order that cannot be selected.
    SetSelectedOrder(nullptr);
}

void OrderListBox::Order_Finish()
{
    const OrderPtr order = SelectedOrder();
    if (!order)
        return;
    // The pointer turns null if the list is destroyed during the call, and the row update is then
    // skipped. The update does not depend on the result, and the message needs no member, so it is
    // given either way.
    const QPointer<OrderListBox> self(this);
    const Order::ActionResult result = order->ProductionFinish();
    if (self)
        Order_Update(order);
    FailureMessage::Inform(result.Message());
}

void OrderListBox::Order_Storno()
{
    const OrderPtr order = SelectedOrder();
    if (!order)
        return;
    // Guards the row update after the call just as in Order_Finish.
    const QPointer<OrderListBox> self(this);
    const Order::ActionResult result = order->Storno();
    if (self)
        Order_Update(order);
    FailureMessage::Inform(result.Message());
}

OrderPtr OrderListBox::GetOrderByOrderID(const QString& orderID) const
{
    for (int r = 0; r < RowCount(); ++r) {
        const OrderPtr order = RowOrder(r);
        if (SameID(order, orderID))
            return order;
    }
    return nullptr;
}

// Looked up at each call, so after WriteRow this gives the order object the row holds now, and
// nullptr when the identifier has no row.
OrderPtr OrderListBox::SelectedOrder() const
{
    if (IsEmptyGuid(mSelectedOrderID))
        return nullptr;
    return GetOrderByOrderID(mSelectedOrderID);
}

// Leaves the view's highlight alone. What is announced is the order held by the row, not the
// argument: an order without a row has its identifier stored but is announced as nullptr.
void OrderListBox::SetSelectedOrder(const OrderPtr& order)
{
    mSelectedOrderID = order ? order->OrderID()->Text() : ModelConstants::EmptyGuid();
    emit Order_Selected(IsEmptyGuid(mSelectedOrderID) ? nullptr : GetOrderByOrderID(mSelectedOrderID));
}

void OrderListBox::Change()
{
    if (noChangeEvent)
        return;
    const int row = SelectedRowIndex();
    SetSelectedOrder(row >= 0 && row < RowCount() ? RowOrder(row) : nullptr);
}

void OrderListBox::SetRowIndex(qint64 y)
{
    qint64 row = -1;
    if (y != -1) {
        const int first = qMax(0, rowAt(0));
        // One row height is taken off for the header. With row 0 on top, y = 40 gives 40 / 15 - 1
        // = 1.67, cut to row 1; with row 3 on top it gives 4. rowAt gives -1 for an empty list,
        // hence the qMax.
        row = qint64(std::trunc(double(y) / kRowHeight - 1 + first));
    }
    if (row == mRowIndex)
        return;
    mLastRowIndex = mRowIndex;
    mRowIndex = row;
    // Only cells that exist are redrawn.
    for (qint64 r : {mLastRowIndex, mRowIndex}) {
        if (r < 0 || r >= RowCount())
            continue;
        for (int c = 0; c < mProxy->columnCount(); ++c)
            viewport()->update(visualRect(mProxy->index(int(r), c)));
    }
}

// The whole-number counterpart of SetRowIndex, which stores nothing. y = 40 gives (40 - 15) / 15 =
// 1 below a visible header and 40 / 15 = 2 without one, each plus the first visible row.
qint64 OrderListBox::GetRow(qint64 y) const
{
    const qint64 height = verticalHeader()->defaultSectionSize();
    const qint64 first = qMax(0, rowAt(0));
    if (horizontalHeader()->isVisible())
        return (y - height) / height + first;
    return y / height + first;
}

int OrderListBox::RowCount() const
{
    return mProxy->rowCount();
}

int OrderListBox::SourceRow(int row) const
{
    return mProxy->SourceRow(row);
}

// Out of range gives nullptr, so the -1 that SelectedRowIndex returns for no selection can be
// passed straight in, as DragRow does.
OrderPtr OrderListBox::RowOrder(int row) const
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    return mModel->RowAt(SourceRow(row)).order;
}

QString OrderListBox::CellText(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    return mProxy->index(row, column).data().toString();
}

QString OrderListBox::CellTag(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= mModel->columnCount())
        return {};
    const OrderListRow& r = mModel->RowAt(SourceRow(row));
    // Asked by role and not by number, because the date columns stand at different numbers in the
    // two layouts.
    switch (mModel->Role(column)) {
    case OrderColumn::ReleaseDate:
        return r.releaseTag;
    case OrderColumn::DeliveryDate:
        return r.deliveryTag;
    default:
        return {};
    }
}

int OrderListBox::SelectedRowIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void OrderListBox::SetSelectedRowIndex(int row)
{
    if (row < 0 || row >= RowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = mProxy->index(row, 0);
    // Setting the current index, not just the selection, lets the arrow keys go on from this row.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

int OrderListBox::SortedColumn() const
{
    return mProxy->SortedColumn();
}

Qt::SortOrder OrderListBox::ColumnSortDirection(int column) const
{
    return mProxy->Direction(column);
}

void OrderListBox::SortBy(int column, Qt::SortOrder order)
{
    mProxy->sort(column, order);
    // Moving the arrow would make the header emit its sort signal; it is blocked because the proxy
    // has sorted already.
    const QSignalBlocker quiet(horizontalHeader());
    horizontalHeader()->setSortIndicator(column, order);
    horizontalHeader()->viewport()->update();
}

void OrderListBox::UserSorted(int column, Qt::SortOrder order)
{
    SortBy(column, order);
    // Read after sorting, since the selected order may now stand in another row, possibly out of
    // sight.
    const int row = SelectedRowIndex();
    if (row >= 0)
        scrollTo(mProxy->index(row, 0));
}

bool OrderListBox::SevenColumns() const
{
    return mModel->SevenColumns();
}

void OrderListBox::WriteRow(int proxyRow, const OrderPtr& order)
{
    mModel->RewriteRow(SourceRow(proxyRow), OrderListRow::Write(order, mModel->SevenColumns()));
}

void OrderListBox::DoubleClick()
{
    Activate(mMouseDownX);
}

void OrderListBox::Activate(qint64 x)
{
    const OrderPtr order = SelectedOrder();
    using JobListRules::DoubleClickOutcome;
    // Without an order the rules get an empty status and false for its presence. The SellerPage
    // case uses the order unchecked, so that outcome may only be returned when there is one.
    const DoubleClickOutcome outcome =
        JobListRules::DoubleClick(Globals::Working, order != nullptr, Globals::IsOrvenwaldSaller(), x,
                                  order ? order->Status() : QString(), order && order->IsPersistend());
    switch (outcome) {
    case DoubleClickOutcome::SellerPage: {
        const QUrl page = WebPages::SellerOrderPage(order->OrderID()->Text());
        if (page.isValid())
            BrowserPage::Open(page);
        break;
    }
    case DoubleClickOutcome::OpenOrder:
        emit Order_DoubleClick(order);
        break;
    case DoubleClickOutcome::ChangeDeliveryDate:
        emit Order_ChangeRequestedDeliver(order);
        break;
    case DoubleClickOutcome::Nothing:
        break;
    }
}

void OrderListBox::DragRow()
{
    const int row = SelectedRowIndex();
    const OrderPtr order = RowOrder(row);
    if (!order || !JobListRules::IsDraggable(order->Status()))
        return;
    const qint64 height = verticalHeader()->defaultSectionSize();
    DragItemPosition position;
    // Top counts from the first visible row: row 5 with row 2 on top gives 3 * 15 + 17 = 62, or 45
    // without a header. Left includes the list's place in its parent, so a list at x = 10 and 680
    // wide gives Left 16 and Width 658.
    position.Top = (row - qMax(0, rowAt(0))) * height + (horizontalHeader()->isVisible() ? 17 : 0);
    position.Left = x() + 6;
    position.Width = width() - 22;
    position.Height = height;
    emit Order_Drag(order, position);
}

void OrderListBox::mousePressEvent(QMouseEvent* event)
{
    // The position and the pressing flag are set before the base class runs, because it changes
    // the selection and Order_Selected is emitted in the middle of that call. mapToParent turns
    // viewport pixels into pixels of the list.
    mMouseDownX = qint64(viewport()->mapToParent(event->position().toPoint()).x());
    ScopedFlag pressing(mPressing);
    QTableView::mousePressEvent(event);
}

void OrderListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Qt delivers the second press as this event, so the x used is the one mousePressEvent stored,
    // normally from the first click.
    DoubleClick();
}

void OrderListBox::keyPressEvent(QKeyEvent* event)
{
    // Return on the selected row is its double-click. The seller page belongs to a press at
    // the row's left edge, which a key has not: the key does what the rest of the row does.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The Enter key of the number pad carries KeypadModifier, which is why that one is ignored.
    // The key is taken even when no order is selected and does not reach the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        event->accept();
        if (SelectedOrder())
            Activate(width());
        return;
    }
    QTableView::keyPressEvent(event);
}

void OrderListBox::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    FramedRow::SelectOnFocus(*this, event->reason());
}

void OrderListBox::wheelEvent(QWheelEvent* event)
{
    // SetRowIndex counts y from the top of the list, header included, while the event's position
    // counts from the viewport.
    SetRowIndex(viewport()->mapToParent(event->position().toPoint()).y());
    QTableView::wheelEvent(event);
}

void OrderListBox::leaveEvent(QEvent* event)
{
    SetRowIndex(-1);
    QTableView::leaveEvent(event);
}

void OrderListBox::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // Below the last row the stripes and separators go on, as if there were rows.
    const int rows = RowCount();
    const int height = verticalHeader()->defaultSectionSize();
    // The lower edge of the last row, or 0 without rows. Four unscrolled rows end at 60; in a
    // viewport 100 high, filler rows follow at 60, 75 and 90.
    int top = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    if (top >= viewport()->height())
        return;
    QPainter painter(viewport());
    const int columns = mProxy->columnCount();
    // Counting on from the number of rows keeps the stripes alternating without a break: after
    // rows 0 to 3 the first filler is painted as row 4.
    for (qint64 row = rows; top < viewport()->height(); ++row, top += height) {
        for (int c = 0; c < columns; ++c) {
            const QRect cell(columnViewportPosition(c), top, columnWidth(c), height);
            StripedRowBackground::CellBackgroundPaint(painter, cell, row);
        }
    }
}
