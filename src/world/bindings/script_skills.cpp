/*
 * Builds the coloured description of a skill and runs the menu that picks a team member.
 * describeSkill looks up the record, writes the header and chooses the sections by the skill's
 * kind, handing one DescriptionWriter to each write function. The text collects in a single static
 * buffer, so a returned description must be used or copied before the next call. chooseTeamMember
 * stands apart: it fills a menu from the team list and turns the chosen row back into a team slot.
 */
#include "world/bindings/script_skills.h"

#include "script/script_bridge.h"
#include "script/script_runner.h"
#include "script/velt_parser.h"
#include "ui/widgets/obj_menu.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An art is special when one of three skill sets lists it or a callable exists for it: art 42 is
// looked up as skill/skill0042. The name is built only when none of the sets holds the art.
bool isSpecialSkill(int art)
{
    if (gameData.statusSkillSet.count(art) || gameData.lightSkillSet.count(art) ||
        gameData.internalSkillSet.count(art))
        return true;
    char name[32];
    snprintf(name, sizeof name, "%s/skill%04d", "skill", art);
    return callableExists(name, nullptr);
}

namespace {

constexpr size_t kDescriptionSize = 2000;
char descriptionBuffer[kDescriptionSize];

constexpr int kTitleColour = 33;
constexpr int kLabelColour = 5;
constexpr int kValueColour = 240;

const char* const kStateNames[] = {"重伤", "虚弱", "盲目", "内伤", "剧毒", "厌食", "定身", "点穴", "封气"};
const char* const kRoundNumerals[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

// Writes into the description buffer; what would pass its end (the 0 byte
// kept) is dropped from the first character or colour code that does not fit.
class DescriptionWriter {
public:
    DescriptionWriter() { descriptionBuffer[0] = '\0'; }

    void colour(int number)
    {
        const char code[2] = {27, char(number)};
        unit(code, 2);
    }
    void text(std::string_view text)
    {
        for (size_t i = 0; i < text.size();) {
            // A byte from 0x81 up is taken together with the next one, so that a two-byte
            // character is kept or dropped whole. With no byte after it, it counts as one.
            size_t length = uint8_t(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
            unit(text.data() + i, length);
            i += length;
        }
    }
    void format(const char* pattern, ...) __attribute__((format(printf, 2, 3)))
    {
        // A formatted piece is cut at 255 bytes. Talk texts go straight to text, which has no such
        // limit and does not interpret percent signs.
        char piece[256];
        va_list args;
        va_start(args, pattern);
        vsnprintf(piece, sizeof piece, pattern, args);
        va_end(args);
        text(piece);
    }
    const char* result() const { return descriptionBuffer; }

private:
    void unit(const char* bytes, size_t length)
    {
        // At length 1998 one more byte fits, with the 0 byte at index 1999, but a pair does not.
        // full_ then stays set, so shorter pieces that come later cannot slip in after the gap.
        if (full_ || length_ + length >= kDescriptionSize) {
            full_ = true;
            return;
        }
        memcpy(descriptionBuffer + length_, bytes, length);
        length_ += length;
        descriptionBuffer[length_] = '\0';
    }
    size_t length_ = 0;
    bool full_ = false;
};

// A talk text by number; outside the talk texts the art's data is wrong.
std::string_view talkText(int art, int talk)
{
    const uint8_t* entry = gameData.TalkTexts.entry(talk);
    if (!entry)
        throwScriptError(4104, "技能 %d 的说明 %d 不在对话表中（共 %d 条）。", art, talk, gameData.TalkTexts.count);
    const char* bytes = reinterpret_cast<const char*>(entry);
    // The entry's size limits the search, so an entry without a 0 byte is not read past its end.
    return std::string_view(bytes, strnlen(bytes, gameData.TalkTexts.size(talk)));
}

void writeUseEffect(DescriptionWriter& out, int art, const SkillRecord& skill)
{
    if (skill[SkillField::UseText] <= 0)
        return;
    out.colour(kLabelColour);
    out.text("使用效果：");
    out.colour(kValueColour);
    out.text(talkText(art, skill[SkillField::UseText]));
    out.text("#");
}

void writeHeader(DescriptionWriter& out, int art, const SkillRecord& skill)
{
    out.colour(kTitleColour);
    out.format("%-10s ", getSkillName(art));
    out.colour(kLabelColour);
    out.text("命中");
    out.colour(kValueColour);
    out.format("%3d", skill[SkillField::HitRate]);
    out.text("    ");
    out.colour(kLabelColour);
    out.text("耗气");
    out.colour(kValueColour);
    out.format("%3d", skill[SkillField::Charge]);
    out.text("    ");
    out.colour(kLabelColour);
    out.text("耗内");
    out.colour(kValueColour);
    // The shown cost is five times the stored one: 12 reads as 60.
    out.format("%3d", 5 * skill[SkillField::ForceCost]);
    out.text("#");
}

void writeValues(DescriptionWriter& out, const SkillRecord& skill)
{
    static const struct {
        int field;
        const char* label;
    } kValues[] = {
        {SkillField::SelfDamageRate, "自伤"}, {SkillField::StaminaDamage, "杀体"},
        {SkillField::MaxLifeDamage, "杀命"},  {SkillField::CriticalRate, "暴击"},
        {SkillField::DoubleHitRate, "双击"},  {SkillField::Poison, "带毒"},
        {SkillField::MoveDistance, "移动距离"}, {SkillField::AreaSize, "攻击距离"},
        {SkillField::ForceGain, "吸MP"},      {SkillField::ForceDrain, "消MP"},
    };
    for (const auto& value : kValues) {
        int number = skill[value.field];
        if (number == 0)
            continue;
        out.colour(kLabelColour);
        out.text(value.label);
        out.colour(kValueColour);
        // A space between the label and its number, as 命中 and the
        // others of the header have, so that 移动距离3 does not read as one
        // word; the five-column values keep their width.
        bool distance = value.field == SkillField::MoveDistance || value.field == SkillField::AreaSize;
        out.format(distance ? " %-2d " : " %-5d ", number);
    }
}

void writeCombinations(DescriptionWriter& out, int art)
{
    bool first = true;
    // The link is stored on the other side: a skill names this art in its TriggerArt, so the
    // entire table is searched. Without a match nothing is written, not even the #.
    for (uint32_t j = 0; j < gameData.skillCount; ++j) {
        const SkillRecord& other = gameData.SkillTable[j];
        if (other[SkillField::TriggerArt] != art)
            continue;
        if (first)
            out.text("#");
        first = false;
        out.colour(kValueColour);
        out.format("%-10s", getSkillName(int(j)));
        out.colour(kLabelColour);
        out.format("%d%% ", other[SkillField::TriggerChance]);
    }
}

void writeRounds(DescriptionWriter& out, int rounds)
{
    // The range test also guards the array index: 10 gives 十, while 12 or -1 is written in digits.
    if (rounds >= 0 && rounds <= 10)
        out.text(kRoundNumerals[rounds]);
    else
        out.format("%d", rounds);
}

void writeState(DescriptionWriter& out, const SkillRecord& skill)
{
    int state = skill[SkillField::State];
    // Negative states are inflicted, positive ones lifted, and other numbers write nothing. State
    // -3 with chance 30 and 2 rounds takes name 2 and gives 30%造成盲目二回合; state 5 gives 解除剧毒, with
    // chance and rounds unused.
    if (state == -100 || (state >= -9 && state <= -1)) {
        out.colour(kValueColour);
        out.format("%02d%%", skill[SkillField::StateChance]);
        out.colour(kLabelColour);
        out.text("造成");
        out.colour(kValueColour);
        if (state == -100)
            out.text("随机状态");
        else
            out.format("%4s", kStateNames[-state - 1]);
        writeRounds(out, skill[SkillField::StateRounds]);
        out.text("回合");
    } else if (state == 100 || (state >= 1 && state <= 9)) {
        out.colour(kLabelColour);
        out.text("解除");
        out.colour(kValueColour);
        if (state == 100)
            out.text("所有");
        else
            out.format("%4s", kStateNames[state - 1]);
        out.text("   ");
    }
}

} // namespace

const char* describeSkill(int art, bool withComprehension, bool withEquipmentEffect)
{
    const SkillRecord* found = gameData.skill(art);
    if (!found)
        return nullptr;
    const SkillRecord& skill = *found;
    DescriptionWriter out;
    writeHeader(out, art, skill);
    int kind = skill[SkillField::Kind];
    // This branch and the one for special skills return before the comprehension text, so
    // withComprehension has no effect on them.
    if (kind == ArtKind::Internal || kind == ArtKind::Light) {
        if (withEquipmentEffect && skill[SkillField::PassiveText] > 0) {
            out.colour(kLabelColour);
            out.text("装备效果：");
            out.colour(kValueColour);
            out.text(talkText(art, skill[SkillField::PassiveText]));
            out.text("#");
        }
        writeUseEffect(out, art, skill);
        return out.result();
    }
    if (isSpecialSkill(art)) {
        writeUseEffect(out, art, skill);
        return out.result();
    }
    writeValues(out, skill);
    writeCombinations(out, art);
    writeState(out, skill);
    // writeUseEffect makes the same test, but the # in front has to be left out too when there is
    // no text.
    if (skill[SkillField::UseText] > 0) {
        out.text("#");
        writeUseEffect(out, art, skill);
    }
    if (withComprehension) {
        out.text("#");
        out.text(getSkillComprehendText(art));
    }
    return out.result();
}

// An item of 0 or more is checked for each listed member by a script, -2 leaves out slot 0, and
// other negative values list the members unchecked. A negative result means that no slot was
// chosen.
int32_t chooseTeamMember(int32_t item, int32_t x, int32_t y)
{
    constexpr int32_t kNoItemNoLead = -2;
    constexpr int32_t kMostRows = 12;
    constexpr uint32_t kWidth = 100;
    constexpr int32_t kSmallestSize = 14;
    const int32_t members = std::min<int32_t>(gameData.teamMemberCount, kTeamSlots);
    if (members <= 0)
        return 0;
    // Made here, not in make_unique, so that the menu knows this place as its maker.
    std::unique_ptr<CObjMenu> menu(new CObjMenu(0));
    const ZYR_COLOR styleColour;
    std::vector<int32_t> slots; // the team slot of each item
    for (int32_t slot = item == kNoItemNoLead ? 1 : 0; slot < members; ++slot) {
        const RoleRecord* role = gameData.role(gameData.TeamList[slot]);
        if (!role)
            continue;
        const std::string name = shownRoleName(*role);
        std::string reason;
        if (item >= 0)
            reason = callScriptString("是否能使用某物品", 2, int32_t(gameData.TeamList[slot]), item);
        // An empty answer from the script gives the row the flag 1; a reason is passed along with
        // the flag 0.
        menu->addItem(name.c_str(), reason.c_str(), &styleColour, reason.empty() ? 1 : 0);
        // Rows and slots part ways when the lead or a missing role is skipped: with item -2 and
        // three members, row 0 is slot 1. Rows with a reason are recorded too, so the numbering
        // stays in step.
        slots.push_back(slot);
    }
    menu->set_size(kWidth, 0);
    // 100 pixels hold names of eight bytes; a five-character one takes a
    // smaller size rather than lie past the menu's edges.
    menu->smallestFontSize = kSmallestSize;
    if (int32_t(slots.size()) > kMostRows)
        menu->visibleRows = kMostRows;
    menu->set_position(x < 0 ? 270 : x, y < 0 ? 60 : y);
    const int32_t chosen = menu->show(true, false, true);
    // Negative menu results are passed on unchanged; a row past the list becomes -1, which also
    // covers a menu without rows.
    if (chosen < 0 || chosen >= int32_t(slots.size()))
        return chosen < 0 ? chosen : -1;
    return slots[size_t(chosen)];
}
