/*
 * Binds a Grid to Qt's table classes. The grid's row 0 becomes the header, so view row r stands
 * for grid row r + 1. Model, delegate and view refer to one Grid, which must outlive them. It
 * holds widths, column order and current cell, and the view writes the user's changes back into
 * it. After the Grid changes from elsewhere, refresh() has to run, because the model sends no
 * finer change signals than a full reset.
 */
#include "grid_view.h"

#include "qt_services.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A column is its longest text's width plus 3 pixels (grid.h): the text
// keeps 1 pixel on either side and the grid line the third.
constexpr int kCellPadding = 1;

// Used by both paint() and fitRowHeights(), so that text is measured with the same wrapping it is
// drawn with.
int textFlags(const CellStyle& style)
{
    int flags = Qt::AlignVCenter | (style.align == CellAlign::Left ? Qt::AlignLeft : Qt::AlignHCenter);
    return flags | (style.wrapped ? Qt::TextWordWrap : Qt::TextSingleLine);
}

} // namespace

int GridModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children. A grid of 5 rows gives 4
    // view rows; one with no rows would give -1 without the lower bound.
    return parent.isValid() ? 0 : std::max(grid_.RowCount() - 1, 0);
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : grid_.ColCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return toQString(grid_.Cell(index.column(), index.row() + 1));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return toQString(grid_.Cell(section, 0));
    return section + 1;
}

void GridModel::reload()
{
    // The reset makes the view drop its selection and current index, so a caller that wants a cell
    // selected must select it again afterwards.
    beginResetModel();
    endResetModel();
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CellStyle style = DrawStyleOf(grid_, index.column(), index.row() + 1);
    if (style.align == CellAlign::Plain) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background and selection as the view draws them, then the text.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // With the text taken out, the style paints only background and selection. The text follows
    // with this delegate's own padding and alignment instead of the style's margins.
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* qstyle = widget ? widget->style() : QApplication::style();
    qstyle->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0), textFlags(style), text);
    painter->restore();
}

GridView::GridView(Grid& grid, QWidget* parent)
    : QTableView(parent), grid_(grid), model_(grid, this), delegate_(grid, this)
{
    setFont(gridFont()); // the header's too
    setModel(&model_);
    setItemDelegate(&delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(true);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(Grid::kDefaultRowHeight);
    // The style's own minimum could otherwise make small sections larger than the Grid's sizes.
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(false); // the click is handled below, for any button
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(Grid::kDefaultColWidth);
    // A header receives its mouse events on its viewport, so a filter on the header itself would
    // miss them.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &GridView::columnDragged);
    // The signal also fires for the resizeSection() calls of refresh(); the flag keeps those from
    // being written back as if the user had resized the column.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!refreshing_)
            grid_.SetColWidth(column, size);
    });
    compare_ = localeTextCompare();
}

void GridView::refresh()
{
    refreshing_ = true;
    model_.reload();
    for (int c = 0; c < grid_.ColCount(); ++c)
        horizontalHeader()->resizeSection(c, grid_.ColWidth(c));
    fitRowHeights();
    refreshing_ = false;
}

void GridView::fitRowHeights()
{
    const QFontMetrics metrics(font());
    for (int row = 1; row < grid_.RowCount(); ++row) {
        int height = Grid::kDefaultRowHeight;
        for (int c = 0; c < grid_.ColCount(); ++c) {
            const CellStyle style = DrawStyleOf(grid_, c, row);
            if (!style.wrapped)
                continue;
            // The width is the column less its padding, 62 giving 60, and at least 1 for very
            // narrow columns. The huge height leaves the wrapped text unbounded downwards.
            const QRect bounds(0, 0, std::max(grid_.ColWidth(c) - 2 * kCellPadding, 1), 1 << 20);
            const int drawn = metrics.boundingRect(bounds, textFlags(style), toQString(grid_.Cell(c, row))).height();
            // The tallest wrapped cell decides the row. A drawn height of 40, if above the
            // default, asks for 44; text that fits the default height adds nothing.
            if (drawn > Grid::kDefaultRowHeight)
                height = std::max(height, drawn + 4);
        }
        grid_.SetRowHeight(row, height);
        verticalHeader()->resizeSection(row - 1, height);
    }
}

void GridView::selectGridCell(int row, int column)
{
    // Row 0, the header, becomes -1 and gives an invalid index, as does a row past the end; the
    // selection then stays as it was.
    const QModelIndex index = model_.index(row - 1, column);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // An invalid index means no current cell. The Grid then keeps its last Row and Col.
    if (current.isValid()) {
        grid_.Row = current.row() + 1;
        grid_.Col = current.column();
    }
}

// A press only records its position; the sort waits for the release, when a click can be told from
// a drag. Events are passed on in either case, so the header still does its own resizing and
// moving.
bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            pressed_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease && pressed_) {
            pressed_ = false;
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // A drag that moved a column is not a click.
            if ((at - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
                const int column = horizontalHeader()->logicalIndexAt(at);
                // A click to the right of the last column yields -1 and sorts nothing.
                if (column >= 0) {
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                    GridHeaderClick(grid_, column, compare_);
                    refresh();
                    // Comes after refresh(), whose reset has cleared the selection.
                    selectGridCell(grid_.Row, grid_.Col);
                    QApplication::restoreOverrideCursor();
                }
            }
        }
    }
    return QTableView::eventFilter(watched, event);
}

void GridView::columnDragged(int, int oldVisual, int newVisual)
{
    // The header goes back to the grid's order, and the grid takes the move.
    QHeaderView* header = horizontalHeader();
    // moveSection() emits sectionMoved, which would call this method again. For a column dragged
    // from 1 to 3, the header moves 3 back to 1, then the Grid moves 1 to 3, so header positions
    // and grid columns keep the same numbers.
    const bool blocked = header->blockSignals(true);
    header->moveSection(newVisual, oldVisual);
    header->blockSignals(blocked);
    grid_.MoveColumn(oldVisual, newVisual);
    refresh();
}
