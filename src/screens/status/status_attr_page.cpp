// The attribute page and the profile page of CObjStatusUI: the role's name
// block, its attributes with the parts its equipment and suit add, its
// counters, in battle its state and buffs; for 绛霓 companions the profile
// with the biography.  The numbers are worked out by statusNumbers, which
// the tests read without drawing.
#include "screens/status/status_ui.h"

#include "battle/field/obj_battle.h"
#include "battle/screens/buff_menu.h"
#include "graphics/graph_interface.h"
#include "graphics/rich_text.h"
#include "graphics/text_fitting.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/media/role_portraits.h"
#include "world/records/description_texts.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/records/lead_name.h"
#include "world/records/text_building.h"
#include "world/rules/suit_rules.h"
#include "world/rules/item_use.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int32_t kLimit = 9999;
constexpr int32_t kBuffRows = 12;
constexpr int32_t kBiographyTalk = 12401;
// Where the hint of a page that turns and the role's number stand.
constexpr int32_t kHintX = 445, kHintY = 1;
constexpr int32_t kRoleNumberY = 450;
// The name block's texts at the page's size; its name and title lines end
// before the attribute block, 165 pixels right of the block's left.
constexpr int32_t kBlockTextSize = 20;
// 165 - 50 - 5 = 110 pixels: the five leading blanks take half the text size each, and 5 pixels
// stay free before the attribute block. 165 is the distance on the decorated page (305 - 140); the
// plain page has 170.
constexpr int32_t kHeadingRoom = 165 - 5 * kBlockTextSize / 2 - 5;
constexpr int32_t kSmallestHeadingSize = 14;
// The counters' band: its ink and edge, and the room it leaves round them.
const ZYR_COLOR kCounterBand(30, 24, 40, 255), kCounterBandEdge(120, 100, 60, 255);
constexpr int32_t kCounterBandMargin = 2;

const char* const kFamilyWords[] = {"慕容家族", "段氏家族", "黄金家族", "杨家", "未知家族", "未知家族", "未知家族"};
const char* const kSectWords[] = {"峨嵋派", "武当派", "逍遥派", "丐帮", "桃花岛", "日月教", "华山派", "明教", "古墓派"};
const char* const kSexWords[] = {"男", "女", "妖", "无"};
const char* const kDoubleWords[] = {"无", "左右互搏", "两次攻击"};
const char* const kNone = "<无>";

// Word `value` of a table counted from `first`; `outside` elsewhere.
template <size_t N>
const char* wordOf(const char* const (&words)[N], int value, int first, const char* outside)
{
    // With first = 1, value 1 gives index 0 and value 0 gives -1, which is answered with the
    // outside word, as is a value past the end: sect 10 gives index 9 in a table of nine.
    const int index = value - first;
    return index >= 0 && size_t(index) < N ? words[index] : outside;
}

// The eight attributes with their role field and item field, and the fields
// of the suit bonus (in the order of the page's rows).
struct AttributeRow {
    const char* name;
    int roleField;
    int itemField;
    int suitField;
};
constexpr AttributeRow kAttributes[8] = {
    {"攻击", RoleField::Attack, ItemField::AddAttack, SuitField::AddAttack},
    {"防御", RoleField::Defence, ItemField::AddDefence, SuitField::AddDefence},
    {"轻功", RoleField::LightSkill, ItemField::AddLightSkill, SuitField::AddLightSkill},
    {"拳掌", RoleField::Fist, ItemField::AddFist, SuitField::AddFist},
    {"御剑", RoleField::Sword, ItemField::AddSword, SuitField::AddSword},
    {"兵器", RoleField::Blade, ItemField::AddBlade, SuitField::AddBlade},
    {"指腿", RoleField::FingerLeg, ItemField::AddFingerLeg, SuitField::AddFingerLeg},
    {"暗毒", RoleField::HiddenWeapon, ItemField::AddHiddenWeapon, SuitField::AddHiddenWeapon},
};
// The five skills shown with their equipment part only.
struct SkillRow {
    const char* name;
    int roleField;
    int itemField;
};
constexpr SkillRow kSkills[5] = {
    {"医疗", RoleField::Healing, ItemField::AddHealing},
    {"用毒", RoleField::Poisoning, ItemField::AddPoisoning},
    {"解毒", RoleField::Detoxing, ItemField::AddDetoxing},
    {"抗毒", RoleField::PoisonResistance, ItemField::AddPoisonResistance},
    {"带毒", RoleField::AttackPoison, ItemField::AddAttackPoison},
};

// In the order of kAttributes, since statusNumbers reads both with the same index; a row moved in
// one table must move in the other.
int16_t CBattleRole::*const kBattleTotals[8] = {
    &CBattleRole::totalAttack, &CBattleRole::totalDefence,  &CBattleRole::totalLightness,
    &CBattleRole::totalFist,   &CBattleRole::totalSword,    &CBattleRole::totalBlade,
    &CBattleRole::totalFingerLeg, &CBattleRole::totalHiddenPoison,
};

// Injury 33 still gives 221, 34 to 66 give 80 and 67 upward 20. The name block uses this for the
// current life and poisonColour, with the same steps, for the maximum.
int injuryColour(int value)
{
    return value <= 33 ? 221 : value <= 66 ? 80 : 20;
}

int poisonColour(int value)
{
    return value <= 33 ? 221 : value <= 66 ? 48 : 56;
}

} // namespace

// Adds up the worn equipment, puts the plain life and force back during a battle, limits them, and
// only then forms the attribute totals. The limits apply to life and force alone. battleRole may
// be null: the totals are then worked out from the record.
StatusNumbers statusNumbers(const RoleRecord& record, int16_t roleNumber, const CBattleRole* battleRole,
                            bool battleTotals)
{
    StatusNumbers n;
    n.life = record[RoleField::Life];
    n.maxLife = record[RoleField::MaxLife];
    n.force = record[RoleField::Force];
    n.maxForce = record[RoleField::MaxForce];
    for (int slot = 0; slot < 3; ++slot) {
        const ItemRecord* item = wornItem(record[RoleField::Weapon + slot]);
        if (!item)
            continue;
        n.life += (*item)[ItemField::AddLife];
        n.maxLife += (*item)[ItemField::AddMaxLife];
        n.force += (*item)[ItemField::AddForce];
        n.maxForce += (*item)[ItemField::AddMaxForce];
        const double m = getTalentMultiplier(roleNumber, slot);
        // The sum is cut to a whole number after each item, not once at the end: with m = 1.5 for
        // two items of 5 and 3, 7.5 becomes 7, then 11.5 becomes 11, where a single cut would give
        // 12.
        for (int a = 0; a < 8; ++a)
            n.equipment[a] = int32_t(n.equipment[a] + m * (*item)[kAttributes[a].itemField]);
        for (int s = 0; s < 5; ++s)
            n.skillEquipment[s] = int32_t(n.skillEquipment[s] + m * (*item)[kSkills[s].itemField]);
    }
    // A battle in progress drops the equipment's share of life and force again, whether or not
    // battleRole was given. The attribute and skill parts stay.
    if (currentBattle) {
        n.life = record[RoleField::Life];
        n.maxLife = record[RoleField::MaxLife];
        n.force = record[RoleField::Force];
        n.maxForce = record[RoleField::MaxForce];
    }
    // Life never comes out below 1, while force may be 0; 12000 would come out as 9999.
    n.life = std::min(std::max(n.life, 1), kLimit);
    n.maxLife = std::min(std::max(n.maxLife, 1), kLimit);
    n.force = std::min(std::max(n.force, 0), kLimit);
    n.maxForce = std::min(std::max(n.maxForce, 0), kLimit);

    const int suit = getRoleSuit(roleNumber);
    for (int a = 0; a < 8; ++a) {
        n.suit[a] = suit >= 0 && suit < kSuitRows ? gameData.SuitTable[suit][kAttributes[a].suitField] : 0;
        // Without battle totals the parts are simply added: own 50, equipment 12 and suit -3 give
        // 59. With them the ready total is read from the battle role, and the equipment and suit
        // parts are still filled for the detailed view.
        n.total[a] = battleTotals && battleRole ? battleRole->*kBattleTotals[a]
                                                : record[kAttributes[a].roleField] + n.equipment[a] + n.suit[a];
    }
    return n;
}

const char* familyWord(int value)
{
    return wordOf(kFamilyWords, value, 1, kNone);
}

const char* sectWord(int value)
{
    return wordOf(kSectWords, value, 1, kNone);
}

const char* sexWord(int value)
{
    return wordOf(kSexWords, value, 0, "无");
}

const char* doubleAttackWord(int value)
{
    return wordOf(kDoubleWords, value, 0, "无");
}

std::string specialisedArtWord(int art)
{
    if (art < 1 || !gameData.skill(art))
        return kNone;
    return std::string(artName(art));
}

// Biographies are numbered by counting the companions of sex 1 in list order, up to and including
// the role. With sexes 1, 0, 1 the first gets 12401 and the third 12402, the middle one being
// passed over. The number is the role's own only if it is listed and of sex 1, and reordering
// CompanionList changes which text belongs to whom.
int32_t biographyTalk(int16_t role)
{
    int32_t i = -1;
    for (int k = 0; k < gameData.companionCount && k < kCompanionSlots; ++k) {
        const int16_t listed = gameData.CompanionList[k];
        const RoleRecord* record = gameData.role(listed);
        if (record && (*record)[RoleField::Sex] == 1)
            ++i;
        if (listed == role)
            break;
    }
    return kBiographyTalk + i;
}

// Builds the block as one rich-text string: each \033 is followed by one byte, the colour number,
// and each # ends a row. The order of the appends is the order of the rows, and the first two rows
// come from heading.
std::string CObjStatusUI::nameBlockText(const StatusNumbers& n) const
{
    // The name and the title after five blanks, each on its line up to the
    // attribute block: ten bytes fit; one that the lead's name makes longer
    // is drawn smaller or cut, so that no row below moves.
    const auto heading = [](const std::string& shown, int colour) {
        const FittedText fitted = fitTextToWidth(shown, kBlockTextSize, kSmallestHeadingSize, kHeadingRoom);
        return "     " + richColour(colour) + sizedRichText(fitted, kBlockTextSize) + "#";
    };
    std::string text = heading(shownRoleName(record), 70) + heading(shownRoleTitle(record), 36);
    appendFormat(text, "\033%c性别  \033%c%9s#", 36, 221, sexWord(record[RoleField::Sex]));
    appendFormat(text, "\033%c等级  \033%c%9d#", 36, 221, record[RoleField::Level]);
    // The two figures are coloured apart: the current life by injury, the maximum by poison. With
    // injury 50 and poison 20 the first takes colour 80 and the second 221.
    appendFormat(text, "\033%c生命  \033%c%4d\033%c/\033%c%4d#", 36, injuryColour(record[RoleField::Injury]), n.life, 221,
                 poisonColour(record[RoleField::Poisoned]), n.maxLife);
    const int nature = record[RoleField::ForceNature];
    const int natureColour = nature == 0 ? 80 : nature == 1 ? 33 : 240;
    appendFormat(text, "\033%c内力  %s\033%c%4d/%4d\035#", 36, nature == 2 ? "\037" : "", natureColour, n.force,
                 n.maxForce);
    appendFormat(text, "\033%c体力  \033%c%9d#", 36, 221, record[RoleField::Stamina]);
    appendFormat(text, "\033%c受伤\033%c%3d\033%c 中毒\033%c%3d#", 36, 20, record[RoleField::Injury], 36, 56,
                 record[RoleField::Poisoned]);
    appendFormat(text, "\033%c资质  \033%c%9d#", 36, 20, record[RoleField::Aptitude]);
    appendFormat(text, "\033%c体质  \033%c%9d#", 36, 56, record[RoleField::Constitution]);
    // One blank and a width of 10 fill the same 11 columns as the two blanks and 9 of the rows
    // above. The width counts bytes, not characters.
    appendFormat(text, "\033%c门派 \033%c%10s#", 36, 221, sectWord(record[RoleField::Sect]));
    appendFormat(text, "\033%c血族 \033%c%10s#", 36, 221, familyWord(record[RoleField::Family]));
    appendFormat(text, "\033%c专精 \033%c%10s#", 36, 221,
                 specialisedArtWord(record[RoleField::SpecialisedArt]).c_str());
    return text;
}

// Works in two layouts with the same number of rows: own value and total, or own value with the
// equipment and suit parts. Only the heading and the eight attribute rows differ.
std::string CObjStatusUI::attributeBlockText(const StatusNumbers& n) const
{
    std::string text;
    appendFormat(text, attrTotalMode ? "\033%c     自身  总属性#" : "\033%c     自身 装备 套装#", 103);
    for (int a = 0; a < 8; ++a) {
        const int own = record[kAttributes[a].roleField];
        // In the detailed layout the sign and the amount are printed apart, the amount padded to
        // three places, so a suit part of -3 has its minus in the same column as the plus of a 12.
        if (attrTotalMode)
            appendFormat(text, "\033%c%s  \033%c%3d  \033%c%4d#", 36, kAttributes[a].name, 221, own, 221, n.total[a]);
        else
            appendFormat(text, "\033%c%s  \033%c%3d\033%c%s%3d\033%c%s%3d#", 36, kAttributes[a].name, 221, own, 221,
                         n.equipment[a] < 0 ? "-" : "+", std::abs(n.equipment[a]), 221, n.suit[a] < 0 ? "-" : "+",
                         std::abs(n.suit[a]));
    }
    for (int s = 0; s < 5; ++s)
        appendFormat(text, "\033%c%s  \033%c%3d+\033%c%3d#", 36, kSkills[s].name, 221, record[kSkills[s].roleField], 221, n.skillEquipment[s]);
    appendFormat(text, "\033%c左右  \033%c%s#", 36, 221, doubleAttackWord(record[RoleField::DoubleAttack]));
    appendFormat(text, "\033%c武常  \033%c%3d#", 36, 221, record[RoleField::Knowledge]);
    return text;
}

std::string CObjStatusUI::counterBlockText() const
{
    std::string text;
    appendFormat(text, "\033%c出战次数\033%c%5d#", 36, 221, record[RoleField::Battles]);
    appendFormat(text, "\033%c撤退次数\033%c%5d#", 36, 221, record[RoleField::Retreats]);
    appendFormat(text, "\033%c杀敌总数\033%c%5d#", 36, 221, record[RoleField::Kills]);
    appendFormat(text, "\033%c剩余根骨\033%c%5d#", 36, 221, record[RoleField::AttributePoints]);
    return text;
}

// Draws the picture in two pieces. x and y place the head only; the rest goes to 180, 80 whatever
// they are. A picture 300 wide and 400 high gives a 100 x 100 head and a rest of 200 x 400 taken
// from column 100 on. What lies under the head in the first 100 columns is not drawn.
void CObjStatusUI::drawPortrait(int32_t x, int32_t y)
{
    std::unique_ptr<CGraphInterface> portrait{loadRolePortrait(roleNumber)};
    if (!portrait || !surface_ || portrait->width <= 0 || portrait->height <= 0)
        return;
    // The head (the top-left 100 x 100), then the rest of the picture.
    const ZYR_RECT head{0, 0, std::min(100, portrait->width), std::min(100, portrait->height)};
    const ZYR_RECT headAt{x, y, head.w, head.h};
    portrait->blitTo(surface_, &head, &headAt);
    if (portrait->width > 100) {
        const ZYR_RECT rest{100, 0, portrait->width - 100, portrait->height};
        const ZYR_RECT restAt{180, 80, rest.w, rest.h};
        portrait->blitTo(surface_, &rest, &restAt);
    }
}

// Makes both buttons at the same spot and shows the one attrTotalMode picks. The old pointers are
// deleted first, so they must be null or live when this is called.
void CObjStatusUI::makeAttributeModeButtons(int8_t modalArgument)
{
    static const char* const kPictures[2][3] = {
        {"mirel/pic/btn_attr_detail_1.png", "mirel/pic/btn_attr_detail_2.png", "mirel/pic/btn_attr_detail_3.png"},
        {"mirel/pic/btn_attr_total_1.png", "mirel/pic/btn_attr_total_2.png", "mirel/pic/btn_attr_total_3.png"},
    };
    for (int b = 0; b < 2; ++b) {
        delete modeButtons[b];
        modeButtons[b] = new CObjButton();
        modeButtons[b]->setPictureFiles(kPictures[b][0], kPictures[b][1], kPictures[b][2]);
        modeButtons[b]->set_parent(this);
        modeButtons[b]->set_position(555, 40);
        modeButtons[b]->setTooltip("单击或按shift键显示八围组成");
        modeButtons[b]->set_visible(false);
        modeButtons[b]->set_enabled(false);
    }
    modeButtons[attrTotalMode & 1]->set_visible(true);
    modeButtons[attrTotalMode & 1]->set_enabled(true);
    // modalArgument is what showPage was given, not the modal member: -1, which keeps the member
    // as it is, does not count as 0 here. Clearing showRoleNumber works only because showPage
    // calls this before it draws the number.
    if (gameData.GameStateWords[StateWord::currentPlace] == Place::Title && modalArgument == 0) {
        modeButtons[0]->set_visible(false);
        modeButtons[1]->set_visible(false);
        showRoleNumber = 0;
    }
}

// Rebuilds the buff list for the role in battle. The old list goes first, so buffList is null on
// each early return; a menu without entries is deleted rather than shown empty.
void CObjStatusUI::makeBuffList()
{
    delete buffList;
    buffList = nullptr;
    if (!showBattleState || !battleRole || !currentBattle)
        return;
    buffList = genBuffMenu(battleRole);
    if (!buffList)
        return;
    if (buffList->getItemCount() == 0) {
        delete buffList;
        buffList = nullptr;
        return;
    }
    buffList->set_parent(this);
    buffList->embedded = true;
    buffList->set_position(500, 80);
    // Lists of up to 12 entries keep the menu's own row count; 20 entries would show 12 at a time.
    if (buffList->getItemCount() > kBuffRows)
        buffList->visibleRows = kBuffRows;
    buffList->browseOnly = true;
    buffList->wrap = false;
    buffList->hideTooltipOnLeave = true;
    buffList->current = -1;
    buffList->tooltipRect = ZYR_RECT{135, 410, 500, 60};
    buffList->set_visible(true);
    buffList->set_enabled(true);
    buffList->show(false, false, false);
}

// Draws the attribute page afresh and runs it. A negative kind or modalFlag keeps the present
// value. The texts are painted into the new surface here, so changed figures need the page built
// again.
void CObjStatusUI::showPage(int32_t kind, int8_t modalFlag)
{
    if (kind >= 0)
        pageKind = kind;
    if (modalFlag >= 0)
        modal = uint8_t(modalFlag);
    applyPageKind();
    // Switched on here but not off when modal is 0; the hint below therefore asks for both.
    if (modal)
        pageSwitching = 1;
    freeChildren();
    create_surface(640, 480);
    // The mark, the numbers and the buff list below all use battleRole, so it is fetched before
    // them.
    fetchBattleRole();
    shownPage = 1;

    ZYR_RECT nameBlock{80, 140, 300, 400}, attributeBlock{250, 73, 300, 400}, counterBlock{480, 73, 300, 400};
    int32_t portraitX = 80;
    if (decorated) {
        nameBlock.x = 140;
        attributeBlock.x = 305;
        counterBlock.x = 535;
        portraitX = 140;
        const char* background = "mirel/pic/bg_status1.png";
        if (pageKind == STATUS_SUMMONABLE)
            background = "mirel/pic/bg_summon1.png";
        else if (pageKind == STATUS_LEGEND)
            background = "mirel/pic/bg_legend1.png";
        else if (pageKind == STATUS_BEAUTY)
            background = "mirel/pic/bg_beauty1.png";
        surface_->drawPicFile(background, 0, 0);
    } else {
        surface_->drawPicFile(pageKind == STATUS_BEAUTY ? "mirel/pic/bg_beauty_status.png"
                                                        : "mirel/pic/newgame/status_bg.png",
                              0, 0);
    }
    drawPortrait(portraitX, 80);
    drawCornerAndFigure();

    if (showBattleState && battleRole) {
        const char* mark = !battleRole->alive ? "(已撤退)" : battleRole->hasActed ? "(已行动)" : nullptr;
        if (mark) {
            const ZYR_COLOR colour = paletteColor(240, 255);
            surface_->drawText(180, 55, mark, &colour);
        }
    }
    makeAttributeModeButtons(modalFlag);

    const StatusNumbers n = statusNumbers(record, roleNumber, battleRole, showBattleState != 0);
    const ZYR_COLOR blue(0, 0, 255, 255);
    surface_->drawBoldTextInRect(&nameBlock, nameBlockText(n).c_str(), &blue);
    surface_->drawBoldTextInRect(&attributeBlock, attributeBlockText(n).c_str(), &blue);
    if (showCounters) {
        if (!modal)
            counterBlock.x -= 35;
        // The counters end inside the page's frame (6 pixels from its right
        // edge), however wide the font makes them.
        const std::string counters = counterBlockText();
        const int32_t size = surface_->chineseFontSize > 0 ? surface_->chineseFontSize : -1;
        const ZYR_RECT laid = layoutRichText(counters.c_str(), size, counterBlock.w);
        // For a text 120 wide the limit is 513: a block at 535 moves back to it, one at 480 stays.
        counterBlock.x = std::min(counterBlock.x, 640 - 6 - 1 - laid.w);
        // Their band, laid with them (the page's picture holds none, as the
        // pages of the other kinds show no counters): from just left of
        // them, open to the screen's right edge.
        const int32_t bandX = counterBlock.x - kCounterBandMargin, bandY = counterBlock.y - kCounterBandMargin;
        // The box ends at 648 whatever bandX is, 8 pixels past the screen, which puts its
        // right-hand edge out of sight. With the block at 513 it starts at 511 and is 137 wide.
        surface_->drawRoundBox(bandX, bandY, 640 - bandX + 8, laid.h + 2 * kCounterBandMargin, &kCounterBandEdge,
                               &kCounterBand);
        surface_->drawBoldTextInRect(&counterBlock, counters.c_str(), &blue);
    }
    makeBuffList();
    // The hint and the role's number come with plates of their own, laid
    // only under them: the page's picture holds none, as most pages show
    // neither.
    const int32_t size = surface_->chineseFontSize > 0 ? surface_->chineseFontSize : -1;
    if (modal && pageSwitching) {
        // Pure red reads on black alone: a black tab hanging from the
        // screen's top edge over the page's frame, open to its right edge.
        const char* hint = "按确定键显示下一页";
        const ZYR_RECT laid = layoutRichText(hint, size, 640);
        // Reaches from 437 to 648 across and from -8 to 4 pixels below the text, so its top and
        // right edges fall outside the screen.
        surface_->drawRoundBox(kHintX - 8, -8, 640 - kHintX + 16, kHintY + laid.h + 12, &colorBlack, &colorBlack);
        const ZYR_COLOR red(255, 0, 0, 255);
        surface_->drawText(kHintX, kHintY, hint, &red);
    }
    if (showRoleNumber) {
        // The blue number on a pale slip.
        std::string line;
        appendFormat(line, "人物序号：%d", roleNumber);
        const ZYR_RECT laid = layoutRichText(line.c_str(), size, 640);
        const ZYR_COLOR paper(238, 226, 198, 255), edge(120, 100, 60, 255);
        surface_->drawRoundBox(nameBlock.x - 8, kRoleNumberY - 5, laid.w + 16, laid.h + 8, &edge, &paper);
        surface_->drawText(nameBlock.x, kRoleNumberY, line.c_str(), &blue);
    }
    surface_->setDefaultFonts();
    showAndRun();
}

// Replaces the page by the profile, for roles whose sex is not 0; for the others it returns before
// anything is freed, so the open page stays. Unlike showPage it fetches no battle role and makes
// no mode buttons. It also changes pageKind, which a later showPage with a negative kind does not
// set back.
void CObjStatusUI::showProfilePage(uint8_t modalFlag)
{
    if (record[RoleField::Sex] == 0)
        return;
    pageKind = STATUS_BEAUTY;
    freeChildren();
    applyPageKind();
    modal = modalFlag;
    pageSwitching = 0;
    create_surface(640, 480);
    shownPage = 0;
    surface_->drawPicFile("mirel/pic/bg_beauty1.png", 0, 0);
    drawPortrait(150, 80);
    drawCornerAndFigure();

    std::string heading;
    appendFormat(heading, "\033%c%s#\033%c%s", 36, shownRoleName(record).c_str(), 36,
                 shownRoleTitle(record).c_str());
    const ZYR_COLOR white(255, 255, 255, 255);
    const ZYR_RECT headingBox{240, 90, 300, 300};
    surface_->drawBoldTextInRect(&headingBox, heading.c_str(), &white);

    const std::string biography = talkString(biographyTalk(roleNumber));
    const std::string shown = expandLeadNameInRichText(biography.c_str());
    const ZYR_COLOR colour = paletteColor(70, 255);
    const ZYR_RECT biographyBox{150, 150, 300, 300};
    surface_->drawShadowTextInRect(&biographyBox, shown.c_str(), &colour);
    showAndRun();
}
