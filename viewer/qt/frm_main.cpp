#include "frm_main.h"

#include "game_path.h"
#include "game_tables.h"
#include "viewer_program.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenuBar>

#include <map>

namespace {

enum class Row { Menu, Item, Separator, End };

// The main menu in its order.  A Menu row opens a submenu that an End row
// closes; `form` is the form an item opens (-1 none).
struct MenuRow {
    Row kind;
    const char* name;
    const char16_t* caption;
    const char* shortcut;
    bool visible;
    int form;
};

constexpr int kNoForm = -1;

const MenuRow kMenu[] = {
    {Row::Menu, "mSet", u"设置(&O)", "", true, kNoForm},
    {Row::Item, "mSetPath", u"游戏路径(&P)", "", false, kNoForm},
    {Row::Separator, "", nullptr, "", false, kNoForm},
    {Row::Menu, "mCharSet", u"语言(&L)", "", true, kNoForm},
    {Row::Item, "MGB", u"简体中文(&1)", "", true, kNoForm},
    {Row::Item, "mBIG5", u"繁体中文(&2)", "", true, kNoForm},
    {Row::End, "", nullptr, "", true, kNoForm},
    {Row::Separator, "", nullptr, "", true, kNoForm},
    {Row::Item, "mExit", u"退出(&X)", "", true, kNoForm},
    {Row::End, "", nullptr, "", true, kNoForm},
    {Row::Menu, "mData", u"游戏资料(&D)", "", true, kNoForm},
    {Row::Item, "mRenWu", u"武林传奇(&1)", "", true, int(FormId::RenWu)},
    {Row::Item, "mTianFu", u"人物天赋(&F)", "", true, int(FormId::TianFu)},
    {Row::Separator, "", nullptr, "", true, kNoForm},
    {Row::Item, "mMiJi", u"武功秘籍(&2)", "", true, int(FormId::MiJi)},
    {Row::Item, "mZhuangBei", u"神兵宝甲(&3)", "", true, int(FormId::ZhuangBei)},
    {Row::Item, "mYao", u"灵丹妙药(&4)", "", true, int(FormId::Yao)},
    {Row::Item, "mAnQi", u"伤人暗器(&5)", "", true, int(FormId::AnQi)},
    {Row::Item, "mShop", u"商店出售(&6)", "", true, int(FormId::Shop)},
    {Row::Separator, "", nullptr, "", true, kNoForm},
    {Row::Item, "mWuGong", u"神功奇技(&7)", "", true, int(FormId::Magic)},
    {Row::Item, "mPeiHe", u"武功配合(&8)", "", true, int(FormId::Match)},
    {Row::Separator, "", nullptr, "", true, kNoForm},
    {Row::Item, "mZhenFa", u"阵法加成(&Z)", "", true, int(FormId::ZhenFa)},
    {Row::Item, "mZuHe", u"组合大绝(&C)", "", true, int(FormId::ZuHe)},
    {Row::Separator, "", nullptr, "", true, kNoForm},
    {Row::Item, "mTalk", u"剧情对话(&T)", "", false, int(FormId::Talk)},
    {Row::Separator, "", nullptr, "", true, kNoForm},
    {Row::Item, "mBaoDian", u"琅寰宝典(&B)", "F10", true, int(FormId::BaoDian)},
    {Row::Separator, "", nullptr, "", true, kNoForm},
    {Row::Separator, "", nullptr, "", false, kNoForm},
    {Row::Item, "mSim", u"武功模拟(&A)", "F12", true, int(FormId::Sim)},
    {Row::End, "", nullptr, "", true, kNoForm},
    {Row::Menu, "mHelp", u"帮助(&H)", "", true, kNoForm},
    {Row::Item, "mShuoMing", u"说明(&S)", "F1", true, kNoForm},
    {Row::Separator, "", nullptr, "", true, kNoForm},
    {Row::Item, "mAbout", u"关于(&A)", "", true, kNoForm},
    {Row::End, "", nullptr, "", true, kNoForm},
};

QString localized(const char16_t* text)
{
    return toQString(LocalizeText(text, UiText));
}

} // namespace

QPixmap LoadJpegResource(const QString& name)
{
    return QPixmap(QStringLiteral(":/%1.jpg").arg(name), "JPG");
}

FrameArea::FrameArea(QWidget* parent) : QMdiArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FrameArea::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    stretchPicture();
}

void FrameArea::resizeEvent(QResizeEvent* event)
{
    QMdiArea::resizeEvent(event);
    stretchPicture();
}

void FrameArea::stretchPicture()
{
    const QSize size = viewport()->size();
    if (picture_.isNull() || size.isEmpty())
        return;
    setBackground(QBrush(picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

TfrmMain::TfrmMain(std::string folderGiven, QWidget* parent)
    : QMainWindow(parent), folderGiven_(std::move(folderGiven)), area_(new FrameArea(this)),
      saveDialog_(std::make_unique<QtSaveDialog>(this)),
      spreadsheet_(std::make_unique<DesktopSpreadsheetApp>()),
      folderChooser_(std::make_unique<QtFolderChooser>(this))
{
    setCentralWidget(area_);
    buildMenu();
}

TfrmMain::~TfrmMain()
{
    // The forms go before the services they use.
    for (QMdiSubWindow* window : area_->subWindowList())
        delete window;
}

void TfrmMain::buildMenu()
{
    std::vector<QMenu*> open;
    for (const MenuRow& row : kMenu) {
        switch (row.kind) {
        case Row::Menu: {
            QMenu* menu = open.empty() ? menuBar()->addMenu(QString()) : open.back()->addMenu(QString());
            menu->setObjectName(row.name);
            menu->menuAction()->setObjectName(row.name);
            menus_[row.name] = menu;
            actions_[row.name] = menu->menuAction();
            open.push_back(menu);
            break;
        }
        case Row::End:
            open.pop_back();
            break;
        case Row::Separator:
            open.back()->addSeparator()->setVisible(row.visible);
            break;
        case Row::Item: {
            QAction* item = open.back()->addAction(QString());
            item->setObjectName(row.name);
            item->setVisible(row.visible);
            if (*row.shortcut)
                item->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
            actions_[row.name] = item;
            if (row.form != kNoForm) {
                const FormId id = FormId(row.form);
                connect(item, &QAction::triggered, this, [this, id] { openForm(id); });
            }
            break;
        }
        }
    }
    connect(actions_["MGB"], &QAction::triggered, this, &TfrmMain::MGBClick);
    connect(actions_["mBIG5"], &QAction::triggered, this, &TfrmMain::mBIG5Click);
    connect(actions_["mExit"], &QAction::triggered, this, &QWidget::close);
    connect(actions_["mSetPath"], &QAction::triggered, this, &TfrmMain::mSetPathClick);
    connect(actions_["mShuoMing"], &QAction::triggered, this, &TfrmMain::mShuoMingClick);
    connect(actions_["mAbout"], &QAction::triggered, this, &TfrmMain::mAboutClick);
    updateDataMenu(false);
}

QAction* TfrmMain::action(const char* name) const
{
    auto found = actions_.find(name);
    return found == actions_.end() ? nullptr : found->second;
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    DetectGameVersion(folderGiven_);
    InitMenu();
    const GameDataResult loaded = LoadGameData();
    if (loaded == GameDataResult::NoLibrary) {
        exitStatus_ = 1;
        return;
    }
    updateDataMenu(loaded == GameDataResult::Loaded);
    area_->setPicture(LoadJpegResource(QStringLiteral("back_1")));
}

void TfrmMain::InitMenu()
{
    const QString title = toQString(ViewerTitle());
    QCoreApplication::setApplicationName(title);
    setWindowTitle(toQString(MainCaption(ViewerTitle(), gameTables.GameFolder)));
    for (const MenuRow& row : kMenu)
        if (row.caption)
            actions_[row.name]->setText(localized(row.caption));
    useToolkitLanguage(gameTables.Language);
}

void TfrmMain::updateDataMenu(bool dataFound)
{
    actions_["mData"]->setEnabled(dataFound);
    for (const MenuRow& row : kMenu)
        if (row.form != kNoForm)
            actions_[row.name]->setEnabled(dataFound && bool(formFactory(FormId(row.form))));
}

void TfrmMain::openForm(FormId id)
{
    QPointer<QWidget>& form = forms_[size_t(id)];
    if (form) {
        for (QMdiSubWindow* window : area_->subWindowList())
            if (window->widget() == form) {
                area_->setActiveSubWindow(window);
                window->raise();
            }
        return;
    }
    const FormFactory make = formFactory(id);
    if (!make)
        return;
    QWidget* made = make(*this);
    if (!made)
        return;
    form = made;
    QMdiSubWindow* window = area_->addSubWindow(made);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    area_->setActiveSubWindow(window);
}

QWidget* TfrmMain::formOf(FormId id) const
{
    return forms_[size_t(id)].data();
}

void TfrmMain::setLanguage(int32_t language)
{
    IniFile* settings = gameTables.Settings.get();
    if (settings && !settings->WriteInteger("Setup", "Language", language))
        ShowMsg(u"无法保存设置文件" + Utf8ToWide(settings->path()) + u"：" + Utf8ToWide(settings->lastError()));
    gameTables.Language = language;
    InitMenu();
}

void TfrmMain::MGBClick()
{
    setLanguage(1);
}

void TfrmMain::mBIG5Click()
{
    setLanguage(2);
}

void TfrmMain::mSetPathClick()
{
    const std::optional<std::string> folder =
        folderChooser_->chooseFolder(LocalizeText(u"选择游戏路径：", UiText), gameTables.GameFolder);
    if (!folder)
        return;
    if (!GameFileExists(*folder, "save/Ranger.grp")) {
        ShowMsg(u"在当前路径中没有找到游戏文件，请检查游戏路径设置是否正确！");
        return;
    }
    gameTables.GameFolder = *folder;
    while (gameTables.GameFolder.size() > 1 && gameTables.GameFolder.back() == '/')
        gameTables.GameFolder.pop_back();
    IniFile* settings = gameTables.Settings.get();
    if (settings && !settings->WriteString("Game", "Path", gameTables.GameFolder))
        ShowMsg(u"无法保存设置文件" + Utf8ToWide(settings->path()) + u"：" + Utf8ToWide(settings->lastError()));
    const GameDataResult loaded = LoadGameData();
    if (loaded == GameDataResult::NoLibrary) {
        exitStatus_ = 1;
        QCoreApplication::exit(exitStatus_);
        return;
    }
    updateDataMenu(loaded == GameDataResult::Loaded);
    setWindowTitle(toQString(MainCaption(ViewerTitle(), gameTables.GameFolder)));
}

void TfrmMain::mShuoMingClick()
{
    ShowMsg(HelpText());
}

void TfrmMain::mAboutClick()
{
    ShowMsg(AboutText());
}
