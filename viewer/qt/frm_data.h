// TfrmData: the base window of the viewer's data forms.  A child window of the
// main window, shown maximised and freed when closed, with a save chooser, a
// load button, a find box, an export button, a close button and a page control
// of ten hidden tab pages, each holding one grid.  The forms fill the grids
// from the game tables and show the pages they use.
#pragma once

#include "grid.h"
#include "grid_fill.h"

#include <QWidget>

#include <array>
#include <memory>

class GridView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TfrmMain;

class TfrmData : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageCount = 10;

    explicit TfrmData(TfrmMain& owner);
    ~TfrmData() override;

    TfrmMain& owner() { return owner_; }

    // The grid of each page (PageGrids) and its view.
    Grid& PageGrid(int page) { return *grids_[size_t(page)]; }
    GridView* PageView(int page) { return views_[size_t(page)]; }
    // The page of the active tab, or -1 when no page is shown.
    int activePage() const;

    // Shows a page whose grid was filled: its tab (the label with the grid's
    // data-row count), the grid as filled.
    void showPage(int page, const WideText& label);

    // Lowered before a load and raised after it (also after a load that
    // reported an error); shared by every form.
    static bool SaveLoaded;

    QLabel* lblSave;
    QComboBox* cbbSave;
    QPushButton* btnLoad;
    QLabel* lblFind;
    QLineEdit* edtFind;
    QPushButton* btnFind;
    QPushButton* btnExp;
    QPushButton* btnClose;
    QTabWidget* pgc1;

protected:
    // Captions, the save list (entry = save slot), every page hidden, entry 0
    // chosen.  Runs when the form is first shown; forms extend it.
    virtual void FormShow();
    // Loads the chosen save; forms refill their grids after it.
    virtual void btnLoadClick();
    void btnFindClick();
    void btnExpClick();
    void btnCloseClick();
    // The page control the form's width - 24 and height - 84; every grid the
    // page control's width - 8 and height - 32.
    virtual void FormResize();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The page control's margins (forms with controls above it change them).
    int pageTop_ = 48;
    int pageWidthMargin_ = 24;
    int pageHeightMargin_ = 84;

private:
    TfrmMain& owner_;
    std::array<std::unique_ptr<Grid>, kPageCount> grids_;
    std::array<GridView*, kPageCount> views_{};
    bool shown_ = false;
};
