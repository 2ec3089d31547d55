#pragma once

#include "model/ModelTypes.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// What a column of the order list shows. The in-house seller's layout has all seven; the
// other layout leaves out the production unit.
enum class OrderColumn { Number, Name, ProductionUnit, Quantity, ReleaseDate, DeliveryDate, Status };
constexpr int kOrderColumnRoles = 7;

// One row of the order list: the shared order and the texts computed when the row was
// written. The two date columns carry the service's date text as their tag.
struct OrderListRow {
    OrderPtr order;
    std::array<QString, kOrderColumnRoles> texts;
    QString releaseTag;
    QString deliveryTag;
    // Sort keys by role: a number (quantity) and a text compared ordinally.
    std::array<qint64, kOrderColumnRoles> sortNumbers{};
    std::array<QString, kOrderColumnRoles> sortTexts;

    // The row for an order; the production unit is looked up only for the seven-column layout.
    static OrderListRow Write(const OrderPtr& order, bool sevenColumns);
};

// The rows of the order list in the order they were added, as a table for Qt's views.
// Sorting is the proxy's (OrderSortProxy); this model keeps rows where they were put.
class OrderListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit OrderListModel(QObject* parent = nullptr);

    // The column layout: seven columns with the production unit, or six without. The header
    // texts are looked up now, in the language in force.
    void SetLayout(bool sevenColumns);
    bool SevenColumns() const { return mSevenColumns; }
    // The role of a column index in the current layout.
    OrderColumn Role(int column) const;
    // The column index of a role; -1 when the layout has no such column.
    int ColumnOf(OrderColumn role) const;

    // Replaces all rows at once.
    void ResetRows(std::vector<OrderListRow> rows);
    // Puts a row in front of all others.
    void InsertFirst(OrderListRow row);
    void RewriteRow(int row, OrderListRow value);
    void RemoveRowAt(int row);

    const OrderListRow& RowAt(int row) const { return mRows[size_t(row)]; }
    int Count() const { return int(mRows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Besides the display text: the whole text as tool tip.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::vector<OrderListRow> mRows;
    QStringList mHeaders;
    bool mSevenColumns = false;
};
