/*
 * Draws one cell at a time: paint lays the background through the list and PaintContents puts the
 * icon and texts on top. The list supplies the font, the row height and the stripe position, while
 * the node behind the index supplies the file. Offsets are fixed pixels from the cell's top left
 * corner, so a taller row leaves the text where it is and only adds space below.
 */
#include "ui/filebrowser/TreeView_Delegate.h"

#include "platform/DarkMode.h"
#include "ui/common/DateInPlace.h"
#include "ui/common/StripedRowBackground.h"
#include "ui/filebrowser/FileIconPicture.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/filebrowser/TreeView_Model.h"

#include <QFontMetrics>
#include <QPainter>

TreeView_Delegate::TreeView_Delegate(TreeView_ListBox* list) : QStyledItemDelegate(list), m_list(list) {}

QColor TreeView_Delegate::NameHighlight()
{
    return QColor(0x40, 0x40, 0xEE);
}

QColor TreeView_Delegate::DetailTextColour(const QPalette& palette, bool dark)
{
    // Black on the dark stripes could not be read.
    return dark ? palette.color(QPalette::Text) : QColor(0, 0, 0);
}

// The height is the same for each index, which the list's setUniformRowHeights(true) relies on:
// the view measures one row and applies the result to the others.
QSize TreeView_Delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), int(m_list->DefaultRowHeight()));
}

void TreeView_Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    painter->save();
    // Without the clip a long name would run on into the date column. The result of PaintContents
    // is not needed: a row without a file simply keeps its bare background.
    painter->setClipRect(option.rect);
    m_list->PaintRowBackground(*painter, option.rect, m_list->DisplayRowAt(option.rect.top()),
                               option.state.testFlag(QStyle::State_Selected));
    PaintContents(*painter, option, index);
    painter->restore();
}

bool TreeView_Delegate::PaintContents(QPainter& g, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // The cast is unchecked, so the delegate only works on indexes that come straight from
    // TreeView_Model, not through a proxy model.
    const auto* model = static_cast<const TreeView_Model*>(index.model());
    const TreeView_Node* node = model ? model->NodeAt(index) : nullptr;
    const FileClassPtr file = node ? node->FileClass() : nullptr;
    if (!file)
        return false;
    QFont font = m_list->font();
    // TextPointSize is applied as a pixel size, so the text keeps to the fixed Baseline whatever
    // the screen's resolution in dots per inch.
    font.setPixelSize(TextPointSize);
    g.setFont(font);
    const QFontMetrics metrics(font);
    const QRect& cell = option.rect;
    const bool dark = DarkMode::IsDarkMode();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    switch (index.column()) {
    case 0: {
        const QString name = file->Name()->Text();
        g.setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // The highlight covers just the name: one 40 pixels wide gets a box 42 wide that starts at
        // NameX. White then replaces the palette's pen chosen above.
        if (selected) {
            g.fillRect(
                QRect(cell.left() + NameX, cell.top(), metrics.horizontalAdvance(name) + 2, cell.height()),
                NameHighlight());
            g.setPen(QColor(0xFF, 0xFF, 0xFF));
        }
        // With no picture the name still starts at NameX, so names stay aligned.
        if (const QIcon* icon = FileIconPicture(file->Icon())) {
            const QList<QSize> sizes = icon->availableSizes();
            const QSize size = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
            icon->paint(&g, QRect(QPoint(cell.left(), cell.top() + IconY), size));
        }
        g.drawText(QPoint(cell.left() + NameX, cell.top() + Baseline), name);
        break;
    }
    case 1:
        // The text begins DateX (5) pixels in and leaves 2 free at the right: a column 100 wide
        // offers the date 93.
        g.setPen(DetailTextColour(option.palette, dark));
        // The model's tool tip holds the whole text where the column needs the shorter one.
        g.drawText(QPoint(cell.left() + DateX, cell.top() + Baseline),
                   DateInPlace::For(file->LastWriteTime(), metrics, cell.width() - DateX - 2).text);
        break;
    case 2: {
        g.setPen(DetailTextColour(option.palette, dark));
        const QString size = file->SizeToString();
        // Right-aligned by measuring: a text 30 pixels wide starts at 50 and ends at SizeRight
        // (80).
        g.drawText(QPoint(cell.left() + SizeRight - metrics.horizontalAdvance(size), cell.top() + Baseline),
                   size);
        break;
    }
    default:
        break;
    }
    return true;
}
