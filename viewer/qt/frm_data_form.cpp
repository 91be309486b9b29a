#include "frm_data_form.h"

#include "frm_main.h"
#include "frm_sim.h"
#include "game_tables.h"
#include "grid_view.h"
#include "qt_services.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>

TfrmDataForm::TfrmDataForm(TfrmMain& owner, std::unique_ptr<DataFormCore> form)
    : TfrmData(owner), form_(std::move(form))
{
    setWindowTitle(toQString(form_->Title()));
}

TfrmDataForm::~TfrmDataForm() = default;

void TfrmDataForm::FormShow()
{
    TfrmData::FormShow();
    form_->HideTabs();
    if (form_->FillsOnShow())
        btnLoadClick();
}

void TfrmDataForm::btnLoadClick()
{
    TfrmData::btnLoadClick();
    if (SaveLoaded)
        ShowAllData();
}

void TfrmDataForm::ShowAllData()
{
    readControls();
    if (!form_->ShowAllData())
        return;
    for (size_t page = 0; page < form_->tabs.size() && int(page) < kPageCount; ++page) {
        FormTab& tab = form_->tabs[page];
        if (!tab.shown)
            continue;
        PageGrid(int(page)) = tab.grid;
        showPageCaption(int(page), tab.caption);
    }
}

// ---------------------------------------------------------------------------

namespace {

// Digits only, at most nine: a bound is a whole number or empty.
void digitsOnly(QLineEdit* edit)
{
    edit->setMaxLength(9);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

QString ui(const char16_t* text)
{
    return toQString(LocalizeText(text, UiText));
}

} // namespace

TfrmMagicWindow::TfrmMagicWindow(TfrmMain& owner) : TfrmDataForm(owner, std::make_unique<TfrmMagic>())
{
    chkSteal = new QCheckBox(ui(u"显示可偷取目标"), this);
    chkSteal->setGeometry(7, 48, 106, 17);
    chkSteal->setChecked(true);
    lblForce = new QLabel(ui(u"武功威力"), this);
    lblForce->setGeometry(120, 50, 56, 17);
    edtForce = new QLineEdit(QStringLiteral("4000"), this);
    edtForce->setGeometry(176, 48, 41, 21);
    lbl1 = new QLabel(QStringLiteral("----"), this);
    lbl1->setGeometry(219, 50, 13, 17);
    edtForceMax = new QLineEdit(QStringLiteral("5999"), this);
    edtForceMax->setGeometry(232, 48, 41, 21);
    chkXiuLian = new QCheckBox(ui(u"仅显示可修炼"), this);
    chkXiuLian->setGeometry(287, 48, 98, 17);
    digitsOnly(edtForce);
    digitsOnly(edtForceMax);
    pageTop_ = 72;
    pageHeightMargin_ = 112;
}

void TfrmMagicWindow::FormShow()
{
    TfrmData::FormShow();
    chkSteal->setText(ui(u"显示可偷取目标"));
    chkXiuLian->setText(ui(u"仅显示可修炼的武功"));
    lblForce->setText(ui(u"武功威力"));
    form().HideTabs();
    btnLoadClick();
}

void TfrmMagicWindow::readControls()
{
    auto& magic = static_cast<TfrmMagic&>(form());
    magic.edtForce = toWide(edtForce->text());
    magic.edtForceMax = toWide(edtForceMax->text());
    magic.chkSteal = chkSteal->isChecked();
    magic.chkXiuLian = chkXiuLian->isChecked();
}

TfrmTianFuWindow::TfrmTianFuWindow(TfrmMain& owner) : TfrmDataForm(owner, std::make_unique<TfrmTianFu>())
{
    chkNeiGong = new QCheckBox(ui(u"同时显示人物装备内功和轻功效果"), this);
    chkNeiGong->setGeometry(15, 48, 226, 17);
    chkNeiGong->setChecked(true);
    pageTop_ = 72;
    pageHeightMargin_ = 112;
}

void TfrmTianFuWindow::FormShow()
{
    TfrmData::FormShow();
    chkNeiGong->setText(ui(u"同时显示人物装备内功和轻功效果"));
    form().HideTabs();
    btnLoadClick();
}

void TfrmTianFuWindow::readControls()
{
    static_cast<TfrmTianFu&>(form()).chkNeiGong = chkNeiGong->isChecked();
}

// ---------------------------------------------------------------------------

void RegisterForms()
{
    auto plain = [](FormId id, const char* name) {
        setFormFactory(id, [name](TfrmMain& owner) { return new TfrmDataForm(owner, MakeDataForm(name)); });
    };
    plain(FormId::RenWu, "TfrmRenWu");
    plain(FormId::MiJi, "TfrmMiJi");
    plain(FormId::ZhuangBei, "TfrmZhuangBei");
    plain(FormId::Yao, "TfrmYao");
    plain(FormId::AnQi, "TfrmAnQi");
    plain(FormId::Shop, "TfrmShop");
    plain(FormId::Match, "TfrmMatch");
    plain(FormId::ZhenFa, "TfrmZhenFa");
    plain(FormId::ZuHe, "TfrmZuHe");
    plain(FormId::Talk, "TfrmTalk");
    plain(FormId::BaoDian, "TfrmBaoDian");
    setFormFactory(FormId::Magic, [](TfrmMain& owner) { return new TfrmMagicWindow(owner); });
    setFormFactory(FormId::TianFu, [](TfrmMain& owner) { return new TfrmTianFuWindow(owner); });
    setFormFactory(FormId::Sim, [](TfrmMain& owner) { return new TfrmSim(owner, owner.version()); });
}
