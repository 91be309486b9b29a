#include "frm_data.h"

#include "frm_main.h"
#include "game_loading.h"
#include "grid_view.h"
#include "qt_services.h"
#include "spreadsheet_export.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

bool TfrmData::SaveLoaded = false;

namespace {

// The save chooser's entries: entry i is save slot i.
const char16_t* const kSaveNames[] = {u"新游戏进度", u"进度一", u"进度二", u"进度三", u"进度四", u"进度五",
                                      u"进度六",     u"进度七", u"进度八", u"进度九", u"进度十", u"自动存档"};

constexpr int kLabelHeight = 17;
constexpr int kControlHeight = 24;
constexpr int kButtonHeight = 28;

// Enter in the find box runs the find.
class FindKeyFilter : public QObject {
public:
    FindKeyFilter(QObject* parent, std::function<void()> find) : QObject(parent), find_(std::move(find)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                find_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> find_;
};

} // namespace

TfrmData::TfrmData(TfrmMain& owner) : owner_(owner)
{
    lblSave = new QLabel(toQString(u"选择游戏进度"), this);
    lblSave->setGeometry(8, 18, 81, kLabelHeight);
    cbbSave = new QComboBox(this);
    cbbSave->setGeometry(96, 16, 89, kControlHeight);
    btnLoad = new QPushButton(toQString(u"读取数据(&L)"), this);
    btnLoad->setGeometry(192, 12, 96, kButtonHeight);
    lblFind = new QLabel(toQString(u"查找内容"), this);
    lblFind->setGeometry(290, 18, 55, kLabelHeight);
    edtFind = new QLineEdit(this);
    edtFind->setGeometry(350, 14, 97, kControlHeight);
    btnFind = new QPushButton(toQString(u"查找(&F)"), this);
    btnFind->setGeometry(456, 12, 96, kButtonHeight);
    btnExp = new QPushButton(toQString(u"导出到Excel(&E)"), this);
    btnExp->setGeometry(560, 12, 96, kButtonHeight);
    btnClose = new QPushButton(toQString(u"关闭窗口(&C)"), this);
    btnClose->setGeometry(664, 12, 96, kButtonHeight);
    pgc1 = new QTabWidget(this);
    pgc1->move(8, pageTop_);

    const TextCompare compare = localeTextCompare();
    for (int page = 0; page < kPageCount; ++page) {
        grids_[size_t(page)] = std::make_unique<Grid>();
        QWidget* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("ts%1").arg(page + 1));
        GridView* view = new GridView(*grids_[size_t(page)], sheet);
        view->setObjectName(QStringLiteral("grd%1").arg(page + 1));
        view->setTextCompare(compare);
        view->move(0, 0);
        views_[size_t(page)] = view;
        pgc1->addTab(sheet, QString());
        pgc1->setTabVisible(page, false);
    }

    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(btnExp, &QPushButton::clicked, this, [this] { btnExpClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    edtFind->installEventFilter(new FindKeyFilter(this, [this] { btnFindClick(); }));
}

TfrmData::~TfrmData() = default;

void TfrmData::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormResize();
        FormShow();
    }
}

void TfrmData::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TfrmData::FormShow()
{
    auto localize = [](const char16_t* text) { return toQString(LocalizeText(text, UiText)); };
    lblSave->setText(localize(u"选择游戏进度"));
    lblFind->setText(localize(u"查找内容"));
    btnExp->setText(localize(u"导出到Excel(&E)"));
    btnLoad->setText(localize(u"读取数据(&L)"));
    btnClose->setText(localize(u"关闭窗口(&C)"));
    btnFind->setText(localize(u"查找(&F)"));
    cbbSave->clear();
    for (const char16_t* name : kSaveNames)
        cbbSave->addItem(localize(name));
    for (int page = 0; page < kPageCount; ++page)
        pgc1->setTabVisible(page, false);
    cbbSave->setCurrentIndex(0);
}

void TfrmData::FormResize()
{
    pgc1->setGeometry(8, pageTop_, std::max(width() - pageWidthMargin_, 1), std::max(height() - pageHeightMargin_, 1));
    for (GridView* view : views_)
        view->resize(std::max(pgc1->width() - 8, 1), std::max(pgc1->height() - 32, 1));
}

void TfrmData::btnLoadClick()
{
    SaveLoaded = false;
    LoadSave(cbbSave->currentIndex());
    SaveLoaded = true;
}

int TfrmData::activePage() const
{
    const int page = pgc1->currentIndex();
    return page >= 0 && pgc1->isTabVisible(page) ? page : -1;
}

void TfrmData::btnFindClick()
{
    const WideText text = toWide(edtFind->text());
    if (text.empty()) {
        ShowMsg(u"查找内容为空，请输入查找内容！");
        return;
    }
    const int page = activePage();
    if (page < 0)
        return;
    Grid& grid = PageGrid(page);
    if (FindInGrid(grid, text))
        views_[size_t(page)]->selectGridCell(grid.Row, grid.Col);
}

void TfrmData::btnExpClick()
{
    const int page = activePage();
    if (page < 0)
        return;
    ExportGridToExcel(toWide(windowTitle()), PageGrid(page), 10, owner_.spreadsheetApp(), owner_.saveDialog());
}

void TfrmData::btnCloseClick()
{
    // The form lives in a child window of the main window: closing that frees both.
    QWidget* window = parentWidget() ? parentWidget() : this;
    window->close();
}

void TfrmData::showPage(int page, const WideText& label)
{
    pgc1->setTabVisible(page, true);
    pgc1->setTabText(page, toQString(TabCaption(label, PageGrid(page))));
    views_[size_t(page)]->refresh();
}
