// A Grid on the screen: a table view whose header row is the grid's row 0 and
// whose rows are its data rows.  Whole rows are selected, ranges too; a click
// on the header sorts by the column under the pointer; a column dragged to
// another place moves in the Grid, so that sorting and export follow what the
// screen shows; a column resized by hand keeps its width in the Grid.
#pragma once

#include "grid.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(Grid& grid, QObject* parent = nullptr) : QAbstractTableModel(parent), grid_(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The grid changed as a whole.
    void reload();

private:
    Grid& grid_;
};

// Draws a cell as DrawStyleOf says: text columns left-aligned, other cells
// centred, CR LF wrapped, a single blank with the view's own drawing.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(const Grid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const Grid& grid_;
};

class GridView : public QTableView {
    Q_OBJECT
public:
    GridView(Grid& grid, QWidget* parent);

    Grid& grid() { return grid_; }
    // Shows the grid anew after a fill or a sort: cells, column widths, and the
    // height of every row holding wrapped text (drawn height + 4 when taller).
    void refresh();
    // Selects a cell of the grid (row from 1) and makes it visible.
    void selectGridCell(int row, int column);

    // The text order of text sorts (the user's locale).
    void setTextCompare(TextCompare compare) { compare_ = std::move(compare); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void columnDragged(int logical, int oldVisual, int newVisual);
    void fitRowHeights();

    Grid& grid_;
    GridModel model_;
    GridDelegate delegate_;
    TextCompare compare_;
    QPoint pressedAt_;
    bool pressed_ = false;
    bool refreshing_ = false;
};
