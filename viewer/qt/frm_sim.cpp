#include "frm_sim.h"

#include "frm_main.h"
#include "game_loading.h"
#include "qt_services.h"

#include "files/atomic_file_writer.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>

namespace {

QString ui(const char16_t* text)
{
    return toQString(LocalizeText(text, UiText));
}

const char16_t* const kSaveNames[] = {u"新游戏", u"进度一", u"进度二", u"进度三", u"进度四", u"进度五",
                                      u"进度六", u"进度七", u"进度八", u"进度九", u"进度十", u"自动档"};
// The book pages, by art kind 0 to 6.
const char16_t* const kBookPages[] = {u"暗毒", u"拳掌", u"剑术", u"兵器", u"指腿", u"内功", u"轻功"};

// The attribute edits' captions, in the order of kSimAttrFields.
const char16_t* const kAttrCaptions[] = {u"等级", u"医疗", u"用毒", u"解毒", u"抗毒", u"带毒", u"武常",
                                         u"血量", u"内力", u"资质", u"体质", u"根骨", u"攻击", u"防御",
                                         u"轻功", u"拳掌", u"御剑", u"兵器", u"指腿", u"暗毒"};
// The attribute edits beside the allocations, in allocation order.
constexpr int kPointAttr[kSimPointCount] = {12, 14, 13, 15, 16, 17, 18, 19};

constexpr int kItemRole = Qt::UserRole;
// The form's controls are laid out for this size.
constexpr QSize kPageSize(1192, 611);

class PlanFileDialog : public PlanDialog {
public:
    std::optional<std::string> askSave(QWidget* owner) override { return ask(owner, true); }
    std::optional<std::string> askOpen(QWidget* owner) override { return ask(owner, false); }

private:
    static std::optional<std::string> ask(QWidget* owner, bool save)
    {
        const std::unique_ptr<QFileDialog> dialog = makePlanFileDialog(owner, save);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return std::nullopt;
        return dialog->selectedFiles().first().toStdString();
    }
};

std::function<int()> clockRandom()
{
    auto engine = std::make_shared<std::mt19937>(
        uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    return [engine] { return int(std::uniform_int_distribution<int>(0, 5)(*engine)); };
}

QLineEdit* makeEdit(QWidget* parent, int x, int y, int width, bool readOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(x, y, width, 18);
    edit->setReadOnly(readOnly);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

void label(QWidget* parent, const char16_t* text, int x, int y, int width)
{
    auto* caption = new QLabel(ui(text), parent);
    caption->setGeometry(x, y, width, 18);
}

QTreeWidget* makeList(QWidget* parent, const QStringList& headers, const std::vector<int>& widths)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (size_t c = 0; c < widths.size(); ++c)
        list->setColumnWidth(int(c), widths[c]);
    return list;
}

} // namespace

std::unique_ptr<QFileDialog> makePlanFileDialog(QWidget* owner, bool save)
{
    const QString filter = ui(u"绛霓录武功模拟存档(*.xpl)") + QStringLiteral(";;") + ui(u"所有文件(*.*)");
    auto dialog = std::make_unique<QFileDialog>(owner, ui(save ? u"保存模拟图" : u"读取模拟图"), QString(), filter);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(QStringLiteral("xpl"));
    return dialog;
}

TfrmSim::TfrmSim(TfrmMain& owner, const WideText& version, std::function<int()> random)
    : QWidget(nullptr), version_(version),
      model_(std::make_unique<SimModel>(random ? std::move(random) : clockRandom())),
      planDialog_(std::make_unique<PlanFileDialog>())
{
    (void)owner;
    setWindowTitle(ui(u"武功模拟"));
    resize(kPageSize);
    LoadSave(0);

    // The controls stand on a page of the form's size, which scrolls when
    // the frame is smaller than the form.
    auto* page = new QWidget;
    page->setFixedSize(kPageSize);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    label(page, u"选取进度：", 8, 6, 100);
    cmbJinDu = new QComboBox(page);
    cmbJinDu->setGeometry(8, 24, 120, 22);
    for (const char16_t* name : kSaveNames)
        cmbJinDu->addItem(ui(name));
    cmbJinDu->setCurrentIndex(0);
    lblTotal = new QLabel(page);
    lblTotal->setGeometry(8, 54, 120, 18);
    lstRoleList = new QListWidget(page);
    lstRoleList->setGeometry(8, 72, 120, 400);
    lstRoleList->setSortingEnabled(true);

    // Column one: who the role is, and the attributes without allocation.
    const int step = 17;
    int y = 8;
    auto row1 = [&](const char16_t* caption, bool readOnly = true) {
        label(page, caption, 136, y, 32);
        QLineEdit* edit = makeEdit(page, 168, y, 40, readOnly);
        y += step;
        return edit;
    };
    edtMingZi = row1(u"姓名");
    edtWaiHao = row1(u"外号");
    edtXingBie = row1(u"性别");
    AttrEdits[0] = row1(u"等级");
    edtNeiLiXingZhi = row1(u"内力");
    edtZuoYou = row1(u"互搏");
    for (int a : {1, 2, 3, 4, 5, 6, 9, 10, 11})
        AttrEdits[size_t(a)] = row1(kAttrCaptions[a]);
    for (QLineEdit* edit : {edtMingZi, edtWaiHao, edtXingBie, edtNeiLiXingZhi, edtZuoYou})
        edit->setValidator(nullptr);
    // Column two: life and force, then the eight allocated attributes.
    label(page, kAttrCaptions[7], 212, 8, 28);
    AttrEdits[7] = makeEdit(page, 240, 8, 44, true);
    label(page, kAttrCaptions[8], 212, 30, 28);
    AttrEdits[8] = makeEdit(page, 240, 30, 44, true);
    label(page, u"投根骨", 288, 46, 50);
    for (int k = 0; k < kSimPointCount; ++k) {
        const int at = 64 + 24 * k;
        const int a = kPointAttr[k];
        label(page, kAttrCaptions[a], 212, at, 28);
        AttrEdits[size_t(a)] = makeEdit(page, 240, at, 36, true);
        auto* plus = new QLabel(QStringLiteral("+"), page);
        plus->setGeometry(278, at, 10, 18);
        PointEdits[size_t(k)] = makeEdit(page, 288, at, 50, false);
        PointEdits[size_t(k)]->setObjectName(QStringLiteral("edtGG%1").arg(k));
        PointEdits[size_t(k)]->installEventFilter(this);
    }
    for (QLineEdit* edit : AttrEdits)
        edit->installEventFilter(this);

    btnLevelUp = new QPushButton(ui(u"升级到："), page);
    btnLevelUp->setGeometry(208, 264, 76, 28);
    edtTargetLevel = makeEdit(page, 290, 268, 48, false);
    edtTargetLevel->setText(QStringLiteral("20"));
    edtTargetLevel->installEventFilter(this);
    btnAllLevelUp = new QPushButton(ui(u"所有武功升到10级"), page);
    btnAllLevelUp->setGeometry(208, 304, 130, 28);
    btnReset = new QPushButton(ui(u"重置当前人物状态"), page);
    btnReset->setGeometry(208, 336, 130, 28);
    auto* groupSL = new QGroupBox(QStringLiteral("S/L"), page);
    groupSL->setGeometry(208, 370, 130, 90);
    btnSave = new QPushButton(ui(u"保存模拟图"), groupSL);
    btnSave->setGeometry(8, 20, 114, 28);
    btnLoad = new QPushButton(ui(u"读取模拟图"), groupSL);
    btnLoad->setGeometry(8, 54, 114, 28);

    label(page, u"修炼武功(双击可删除武功)", 344, 6, 168);
    lstLianwugong = makeList(page, {QStringLiteral("#"), ui(u"武功"), ui(u"等级")}, {28, 72, 40});
    lstLianwugong->setGeometry(344, 24, 160, 400);
    label(page, u"洗武功(双击可删除武功)", 512, 6, 144);
    lstXiwugong = makeList(page, {QStringLiteral("#"), ui(u"武功"), ui(u"等级")}, {28, 64, 36});
    lstXiwugong->setGeometry(512, 24, 136, 400);

    label(page, u"双击添加武功，按住Ctrl再双击添加洗武功", 656, 6, 400);
    pgcWugong = new QTabWidget(page);
    pgcWugong->setGeometry(656, 24, 528, 380);
    for (int kind = 0; kind < 7; ++kind) {
        QTreeWidget* list =
            makeList(nullptr, {ui(u"等级"), ui(u"秘笈名称"), ui(u"练出武功"), QStringLiteral("物品编号")}, {50, 120, 120, 0});
        list->setColumnHidden(3, true);
        list->setSortingEnabled(true);
        list->sortByColumn(0, Qt::AscendingOrder);
        list->viewport()->installEventFilter(this);
        list->setObjectName(QStringLiteral("BookList%1").arg(kind));
        BookLists[size_t(kind)] = list;
        pgcWugong->addTab(list, ui(kBookPages[kind]));
        connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            const SimBook* book = item ? model_->book(item->data(3, kItemRole).toInt()) : nullptr;
            mmMemo->setPlainText(book ? toQString(book->memo) : QString());
        });
    }
    mmMemo = new QPlainTextEdit(page);
    mmMemo->setReadOnly(true);
    mmMemo->setGeometry(656, 410, 528, 80);

    auto* groupTrain = new QGroupBox(ui(u"练武功"), page);
    groupTrain->setGeometry(344, 430, 160, 120);
    btnMoveUp = new QPushButton(ui(u"上移所练武功"), groupTrain);
    btnMoveUp->setGeometry(8, 20, 144, 28);
    btnMoveDown = new QPushButton(ui(u"下移所练武功"), groupTrain);
    btnMoveDown->setGeometry(8, 52, 144, 28);
    btnAddBlank = new QPushButton(ui(u"添加空白行"), groupTrain);
    btnAddBlank->setGeometry(8, 84, 144, 28);
    auto* groupWash = new QGroupBox(ui(u"洗武功"), page);
    groupWash->setGeometry(512, 430, 136, 120);
    btnXiMoveUp = new QPushButton(ui(u"上移所洗武功"), groupWash);
    btnXiMoveUp->setGeometry(8, 20, 120, 28);
    btnXiMoveDown = new QPushButton(ui(u"下移所洗武功"), groupWash);
    btnXiMoveDown->setGeometry(8, 52, 120, 28);
    btnXiAddBlank = new QPushButton(ui(u"添加空白行"), groupWash);
    btnXiAddBlank->setGeometry(8, 84, 120, 28);
    Memo1 = new QPlainTextEdit(page);
    Memo1->setReadOnly(true);
    Memo1->setGeometry(8, 480, 120, 70);
    Memo1->setPlainText(ui(u"提示：本窗口被") + QChar('\n') + ui(u"主窗口挡住时，") + QChar('\n') +
                        ui(u"按F12可呼出"));

    connect(cmbJinDu, &QComboBox::currentIndexChanged, this, &TfrmSim::cmbJinDuChange);
    connect(lstRoleList, &QListWidget::itemClicked, this, [this] { lstRoleListClick(); });
    connect(lstRoleList, &QListWidget::currentRowChanged, this, [this] { lstRoleListClick(); });
    connect(lstLianwugong, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (model_->RemoveTrainingArt(selectedSlot(lstLianwugong)))
            ShowSimRole();
    });
    connect(lstXiwugong, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (model_->RemoveWashArt(selectedSlot(lstXiwugong)))
            ShowSimRole();
    });
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { moveRow(false, -1); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { moveRow(false, +1); });
    connect(btnXiMoveUp, &QPushButton::clicked, this, [this] { moveRow(true, -1); });
    connect(btnXiMoveDown, &QPushButton::clicked, this, [this] { moveRow(true, +1); });
    connect(btnAddBlank, &QPushButton::clicked, this, [this] {
        if (model_->AddTrainingBlank())
            ShowSimRole();
    });
    connect(btnXiAddBlank, &QPushButton::clicked, this, [this] {
        if (model_->AddWashBlank())
            ShowSimRole();
    });
    connect(btnLevelUp, &QPushButton::clicked, this, &TfrmSim::btnLevelUpClick);
    connect(btnAllLevelUp, &QPushButton::clicked, this, &TfrmSim::btnAllLevelUpClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmSim::btnResetClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSim::btnSaveClick);
    connect(btnLoad, &QPushButton::clicked, this, &TfrmSim::btnLoadClick);

    LoadSimRoles();
}

TfrmSim::~TfrmSim() = default;

QSize TfrmSim::sizeHint() const
{
    return kPageSize;
}

void TfrmSim::cmbJinDuChange(int index)
{
    if (index < 0 || index == save_)
        return;
    save_ = index;
    LoadSave(index);
    LoadSimRoles();
}

void TfrmSim::LoadSimRoles()
{
    model_->LoadSimRoles();
    lblTotal->setText(toQString(model_->totalText()));
    const QSignalBlocker block(lstRoleList);
    lstRoleList->clear();
    for (size_t s = 0; s < model_->simSlots().size(); ++s) {
        auto* item = new QListWidgetItem(toQString(model_->shortName(int(s))));
        item->setData(kItemRole, model_->simSlots()[s].role);
        lstRoleList->addItem(item);
    }
    const int entry = roleEntry(model_->currentRole());
    if (entry >= 0)
        lstRoleList->setCurrentRow(entry);
    fillBookLists();
    ShowSimRole();
}

int TfrmSim::roleEntry(int32_t role) const
{
    for (int row = 0; row < lstRoleList->count(); ++row)
        if (lstRoleList->item(row)->data(kItemRole).toInt() == role)
            return row;
    return -1;
}

void TfrmSim::fillBookLists()
{
    for (int kind = 0; kind < 7; ++kind) {
        QTreeWidget* list = BookLists[size_t(kind)];
        list->clear();
        for (const SimBook& book : model_->books()[size_t(kind)]) {
            auto* item = new QTreeWidgetItem(
                {toQString(book.grade), toQString(book.name), toQString(book.art), QString::number(book.item)});
            item->setData(3, kItemRole, book.item);
            list->addTopLevelItem(item);
        }
    }
}

void TfrmSim::lstRoleListClick()
{
    QListWidgetItem* item = lstRoleList->currentItem();
    if (!item || !model_->selectRole(item->data(kItemRole).toInt()))
        return;
    ShowSimRole();
}

void TfrmSim::ShowSimRole()
{
    const SimSlot* slot = model_->current();
    if (!slot)
        return;
    edtMingZi->setText(toQString(model_->shortName(model_->currentSlot())));
    edtWaiHao->setText(toQString(model_->title()));
    edtXingBie->setText(toQString(model_->sexText()));
    const WideText twice = model_->attackTwiceText();
    if (!twice.empty())
        edtZuoYou->setText(toQString(twice));
    edtNeiLiXingZhi->setText(toQString(model_->natureText()));
    for (size_t a = 0; a < AttrEdits.size(); ++a)
        AttrEdits[a]->setText(toQString(model_->fieldText(kSimAttrFields[a])));
    for (int k = 0; k < kSimPointCount; ++k)
        PointEdits[size_t(k)]->setText(QString::number(slot->points[size_t(k)]));
    edtTargetLevel->setText(toQString(model_->fieldText(RoleField::Level)));
    fillArtList(lstLianwugong, model_->trainingRows());
    fillArtList(lstXiwugong, model_->washRows());
}

void TfrmSim::fillArtList(QTreeWidget* list, const std::vector<SimListRow>& rows)
{
    list->clear();
    for (const SimListRow& row : rows) {
        auto* item = new QTreeWidgetItem({QString::number(row.slot + 1), toQString(row.name), toQString(row.level)});
        item->setData(0, kItemRole, row.slot);
        list->addTopLevelItem(item);
    }
}

int TfrmSim::selectedSlot(QTreeWidget* list)
{
    QTreeWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->data(0, kItemRole).toInt() : -1;
}

void TfrmSim::selectSlot(QTreeWidget* list, int slot)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->data(0, kItemRole).toInt() == slot) {
            list->setCurrentItem(list->topLevelItem(row));
            list->setFocus();
        }
}

void TfrmSim::moveRow(bool wash, int delta)
{
    QTreeWidget* list = wash ? lstXiwugong : lstLianwugong;
    const int slot = selectedSlot(list);
    const int moved = wash ? model_->MoveWash(slot, delta) : model_->MoveTraining(slot, delta);
    if (moved < 0)
        return;
    ShowSimRole();
    selectSlot(list, moved);
}

void TfrmSim::lstMijiDoubleClick(QTreeWidget* list, const QPoint& at, Qt::KeyboardModifiers modifiers)
{
    QTreeWidgetItem* item = list->itemAt(at);
    if (!item)
        return;
    const int32_t book = item->data(3, kItemRole).toInt();
    const bool added = modifiers & Qt::ControlModifier ? model_->AddWashArt(book) : model_->AddTrainingArt(book);
    if (added)
        ShowSimRole();
}

void TfrmSim::btnLevelUpClick()
{
    model_->LevelUpSimRole(toWide(edtTargetLevel->text()));
    ShowSimRole();
}

void TfrmSim::btnAllLevelUpClick()
{
    if (model_->AllArtsToTen())
        ShowSimRole();
}

void TfrmSim::btnResetClick()
{
    if (!model_->current())
        return;
    model_->Reset();
    if (QListWidgetItem* item = lstRoleList->currentItem())
        item->setText(toQString(model_->shortName(model_->currentSlot())));
    ShowSimRole();
}

void TfrmSim::OnGGEDITExit()
{
    std::array<WideText, kSimPointCount> edits;
    for (int k = 0; k < kSimPointCount; ++k)
        edits[size_t(k)] = toWide(PointEdits[size_t(k)]->text());
    model_->ApplyPoints(edits);
    ShowSimRole();
}

void TfrmSim::applyEdit(QLineEdit* edit)
{
    if (std::find(PointEdits.begin(), PointEdits.end(), edit) != PointEdits.end()) {
        OnGGEDITExit();
        return;
    }
    for (size_t a = 0; a < AttrEdits.size(); ++a)
        if (AttrEdits[a] == edit && !edit->isReadOnly()) {
            model_->ApplyAttribute(int(a), toWide(edit->text()));
            ShowSimRole();
        }
}

bool TfrmSim::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QTreeWidget* list : BookLists)
            if (watched == list->viewport()) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                lstMijiDoubleClick(list, mouse->position().toPoint(), mouse->modifiers());
                return true;
            }
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && edit != edtTargetLevel) {
        if (event->type() == QEvent::FocusOut)
            applyEdit(edit);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                applyEdit(edit);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmSim::btnSaveClick()
{
    if (!model_->current())
        return;
    const std::optional<std::string> file = planDialog_->askSave(this);
    if (!file)
        return;
    const std::string bytes = model_->PlanBytes(version_);
    if (!writeFileAtomically(*file, bytes.data(), bytes.size())) {
        ShowMsg(u"无法写入文件" + Utf8ToWide(*file) + u"：" + Utf8ToWide(strerror(errno)));
        return;
    }
    ShowMsg(u"保存成功");
}

void TfrmSim::btnLoadClick()
{
    if (!model_->current())
        return;
    const std::optional<std::string> file = planDialog_->askOpen(this);
    if (!file)
        return;
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        ShowMsg(u"无法读取文件" + Utf8ToWide(*file) + u"：" + Utf8ToWide(strerror(errno)));
        return;
    }
    std::string bytes(kSimPlanSize, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    const WideText oldName = model_->shortName(model_->currentSlot());
    if (!model_->LoadPlan(bytes))
        return;
    const int entry = roleEntry(model_->currentRole());
    if (entry >= 0) {
        const QSignalBlocker block(lstRoleList);
        lstRoleList->item(entry)->setText(toQString(model_->shortName(model_->currentSlot())));
        lstRoleList->setCurrentRow(roleEntry(model_->currentRole()));
    }
    (void)oldName;
    ShowSimRole();
}
