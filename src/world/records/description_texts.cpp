/*
 * Turns the records of gameData into coloured GBK text for the screens. The functions that return
 * a std::string fetch one name or description and settle whether its marks act as codes or are
 * drawn as characters; the builders that return a pointer join those pieces with labels, colours
 * and numbers and park the result through keep. The choice between the two readings rests on
 * gameData.ownTexts, which keepOwnRecordTexts fills: until it has run, record texts come out as
 * literals. Record numbers are checked by the lookups of GameData, so a bad number ends in an
 * empty string or null here.
 */
#include "world/records/description_texts.h"
#include "graphics/rich_text.h"

#include "world/records/game_data.h"
#include "world/records/lead_name.h"
#include "world/rules/suit_rules.h"
#include "world/records/text_building.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The crafted items that show what was fused into them.
constexpr int kCraftedWeapon = 431;
constexpr int kCraftedArmour = 432;
constexpr int kCraftedLightArmour = 616;

// These strings are built while the program starts, so a static initialiser elsewhere must not
// call the builders: it might run before them.
const std::string kLabel = richColour(5);
const std::string kValue = richColour(240);
const std::string kRequirement = richColour(207);

// A name padded on the right ("%-Ns") or on the left ("%Ns") to `width` bytes.
void appendPadded(std::string& text, std::string_view name, int width, bool left = true)
{
    // The sizes are compared before the subtraction because they are unsigned: a name of 12 bytes
    // in a width of 10 would otherwise ask for a huge padding. Longer names are not cut. A name of
    // three two-byte characters has 6 bytes and gets 4 spaces in a width of 10.
    const size_t padding = name.size() < size_t(width) ? size_t(width) - name.size() : 0;
    if (!left)
        text.append(padding, ' ');
    text += name;
    if (left)
        text.append(padding, ' ');
}

// A builder's result: the buffer kept until its next call.
const char* keep(std::string& buffer, std::string text)
{
    // The move may replace the storage of the buffer, so a pointer from the builder's previous
    // call can dangle from here on.
    buffer = std::move(text);
    return buffer.c_str();
}

// The entries of an item text after its heading: the first one takes the
// place of the "(无)" that stands there while none has come.
class EntryList {
public:
    // Pass false for placeholder when the heading already says something by itself, as the art
    // name of a manual does.
    explicit EntryList(std::string heading, bool placeholder)
        : text_(std::move(heading)), placeholder_(placeholder)
    {
    }
    // Asking for the entry already counts as adding one, so call this only once it is certain that
    // text follows. The reference points into the list and is meant for use before finish.
    std::string& entry()
    {
        placeholder_ = false;
        return text_;
    }
    std::string finish()
    {
        if (placeholder_)
            text_ += "(无)";
        // Moves the text out, so finish is the last call on a list.
        return std::move(text_);
    }

private:
    std::string text_;
    bool placeholder_;
};

// The effects of an item, in the order they are listed.  Field 85 (a state),
// 55 (double attack) and 38 (balanced force) have entries of their own form.
constexpr FieldLabel kEffectLabels[] = {
    {ItemField::AddLife, "生命"},        {ItemField::AddMaxLife, "血量"},
    {ItemField::AddPoisoned, "中毒"},    {ItemField::AddStamina, "体力"},
    {ItemField::AddForce, "内力"},       {ItemField::AddMaxForce, "功力"},
    {ItemField::AddAttack, "攻击"},      {ItemField::AddDefence, "防御"},
    {ItemField::AddLightSkill, "轻功"},  {ItemField::AddHealing, "医疗"},
    {ItemField::AddPoisoning, "用毒"},   {ItemField::AddDetoxing, "医毒"},
    {ItemField::AddPoisonResistance, "抗毒"}, {ItemField::AddAttackPoison, "带毒"},
    {ItemField::AddFist, "拳掌"},        {ItemField::AddSword, "御剑"},
    {ItemField::AddBlade, "兵器"},       {ItemField::AddFingerLeg, "指腿"},
    {ItemField::AddHiddenWeapon, "暗毒"}, {ItemField::AddKnowledge, "武常"},
    {ItemField::StateNumber, nullptr},   {ItemField::DoubleAttack, "习得左右"},
    {ItemField::SetForceNature, "阴阳调和"},
};

// Walked in this order by getItemAttributeText, one entry for each field that is not zero. Role,
// sect, family and force nature are not numbers to reach and are added after that loop.
constexpr FieldLabel kRequirementLabels[] = {
    {ItemField::NeedForce, "功力"},     {ItemField::NeedAttack, "攻击"},
    {ItemField::NeedLightSkill, "轻功"}, {ItemField::NeedPoisoning, "用毒"},
    {ItemField::NeedHealing, "医疗"},   {ItemField::NeedDetoxing, "解毒"},
    {ItemField::NeedFist, "拳掌"},      {ItemField::NeedSword, "御剑"},
    {ItemField::NeedBlade, "兵器"},     {ItemField::NeedFingerLeg, "指腿"},
    {ItemField::NeedHiddenWeapon, "暗毒"}, {ItemField::NeedAptitude, "资质"},
};

// Indexed by the state number without its sign; entry 0 is blank because 0 stands for no state.
constexpr const char* kStateNames[] = {"", "重伤", "虚弱", "盲目", "内伤", "剧毒", "厌食", "定身", "点穴", "封气"};
constexpr const char* kSectNames[] = {"", "峨嵋派", "武当派", "逍遥派", "丐帮", "桃花岛", "日月教", "华山派", "明教", "古墓派"};
constexpr const char* kFamilyNames[] = {"", "慕容家族", "段氏家族", "黄金家族", "杨家", "未知家族", "未知家族", "未知家族"};

// The array size is deduced, so the bound follows a table when a name is added to it. Entry 0 and
// numbers outside the table give an empty text: kSectNames has ten entries, so 9 gives the last
// name and 10 gives "".
template <size_t N>
const char* nameIn(const char* const (&names)[N], int number)
{
    return number > 0 && size_t(number) < N ? names[number] : "";
}

// The sign carries the direction: a negative state is inflicted, a positive one is cured. So -5
// gives 造成 with 剧毒, and 3 gives 解除 with 盲目.
void appendState(std::string& text, int state)
{
    const int magnitude = std::abs(state);
    text += kLabel;
    text += state < 0 ? "造成" : "解除";
    text += kValue;
    // 100 lies outside the name table and has words of its own: a random state when inflicted, all
    // states when cured.
    if (magnitude == 100)
        text += state < 0 ? "随机   " : "所有   ";
    else
        text += std::string(nameIn(kStateNames, magnitude)) + "   ";
}

// A record text as rich text to draw: the data folder's own text of the
// record (`own`, by record number) as it is, any other shown as it is.
std::string shownRecordText(const std::vector<std::string>& own, int record, std::string_view text)
{
    // The match is by content, not by where the record came from: a loaded text that equals the
    // kept one byte for byte is returned with its marks too. The size test also covers lists that
    // are still empty.
    if (record >= 0 && size_t(record) < own.size() && own[size_t(record)] == text)
        return std::string(text);
    // The copy supplies the terminating NUL that richTextLiteral is given, since a view of a
    // fixed-width field need not have one.
    return richTextLiteral(std::string(text).c_str());
}

// A name field of the role as the player sees it (shownRoleName).
std::string shownRoleText(const RoleRecord& role, int field)
{
    const std::string text(role.textOf(field, kRoleNameBytes));
    // The order matters: the stored name is first made literal, and the lead's name is then
    // expanded in what is already rich text.
    return expandLeadNameInRichText(richTextLiteral(text.c_str()).c_str());
}

// "name +bonus" of a combination row: colour, the name as "%-10s", the doubled bonus.
void appendCombination(std::string& text, int colour, std::string_view name, int bonus)
{
    text += richColour(colour);
    appendPadded(text, name, 10);
    text += kValue;
    // The table's bonus is doubled for display: a stored 15 prints as "+  30" and three spaces.
    appendFormat(text, "+%4d   ", 2 * bonus);
}

} // namespace

std::string shownRoleName(const RoleRecord& role)
{
    return shownRoleText(role, RoleField::Name);
}

std::string shownRoleTitle(const RoleRecord& role)
{
    return shownRoleText(role, RoleField::Title);
}

std::string artName(int art)
{
    const SkillRecord* skill = gameData.skill(art);
    return skill ? shownRecordText(gameData.ownTexts.artNames, art, skill->textOf(SkillField::Name, kSkillNameBytes))
                 : std::string();
}

std::string talkString(int talk)
{
    const char* bytes = reinterpret_cast<const char*>(gameData.TalkTexts.entry(talk));
    // strnlen stops at the end of the entry, so a talk text without a NUL is not read into the
    // next one.
    return bytes ? std::string(bytes, strnlen(bytes, gameData.TalkTexts.size(talk))) : std::string();
}

std::string itemName(int item)
{
    const ItemRecord* record = gameData.item(item);
    return record ? shownRecordText(gameData.ownTexts.itemNames, item, record->textOf(ItemField::Name, kItemNameBytes))
                  : std::string();
}

std::string shownItemDescription(int item)
{
    const ItemRecord* record = gameData.item(item);
    return record ? shownRecordText(gameData.ownTexts.itemDescriptions, item,
                                    record->textOf(ItemField::Description, kItemDescriptionBytes))
                  : std::string();
}

std::string shownSceneName(int scene)
{
    const SceneRecord* record = gameData.scene(scene);
    return record ? shownRecordText(gameData.ownTexts.sceneNames, scene,
                                    record->textOf(SceneField::Name, kSceneNameBytes))
                  : std::string();
}

void keepOwnRecordTexts(std::span<const ItemRecord> items, std::span<const SkillRecord> arts,
                        std::span<const SceneRecord> scenes)
{
    // The lists are filled aside and moved in at the end, so they replace the old ones as a whole.
    // A text's position is its record number, which is why blank names are added too and why the
    // spans must start at record 0.
    OwnRecordTexts own;
    for (const ItemRecord& item : items) {
        own.itemNames.emplace_back(item.textOf(ItemField::Name, kItemNameBytes));
        own.itemDescriptions.emplace_back(item.textOf(ItemField::Description, kItemDescriptionBytes));
    }
    for (const SkillRecord& art : arts)
        own.artNames.emplace_back(art.textOf(SkillField::Name, kSkillNameBytes));
    for (const SceneRecord& scene : scenes)
        own.sceneNames.emplace_back(scene.textOf(SceneField::Name, kSceneNameBytes));
    gameData.ownTexts = std::move(own);
}

const char* getSkillName(int art)
{
    static std::string buffer;
    return keep(buffer, std::string(artName(art)));
}

const char* getSuitName(int suit)
{
    static std::string buffer;
    // The bound is the fixed size of the table, not suitCount, so a row that was not filled is
    // still read.
    if (suit < 0 || suit >= kSuitRows)
        return keep(buffer, std::string());
    // Unlike the record names, a suit name is passed on with its marks: the suit table is no part
    // of what a loaded game replaces.
    return keep(buffer, std::string(gameData.SuitTable[suit].textOf(SuitField::Name, kSuitNameBytes)));
}

const char* getItemEffectText(int item)
{
    static std::string buffer;
    const ItemRecord* record = gameData.item(item);
    if (!record)
        return nullptr;
    const ItemRecord& r = *record;
    const int art = r[ItemField::Art];
    // A manual that teaches an art is headed by the art's name instead of the effect label, and
    // then needs no "(无)" when it has no other effect.
    const bool manualWithArt = r[ItemField::Kind] == ItemKind::Manual && art > 0;
    std::string heading;
    if (manualWithArt) {
        heading = kValue;
        appendPadded(heading, artName(art), 10);
        heading += ' ';
    } else {
        heading = kLabel + "效果：     ";
    }
    EntryList entries(std::move(heading), !manualWithArt);

    for (const FieldLabel& effect : kEffectLabels) {
        const int value = r[effect.field];
        // This test must stay ahead of entry(), or an item without effects would lose its "(无)".
        // For SetForceNature, -1 means no effect just as 0 does.
        if (value == 0 || (effect.field == ItemField::SetForceNature && value == -1))
            continue;
        std::string& text = entries.entry();
        // Has to be caught before the general branch, because the label of this field is null.
        if (effect.field == ItemField::StateNumber) {
            appendState(text, value);
        } else if (effect.field == ItemField::DoubleAttack || effect.field == ItemField::SetForceNature) {
            // These two are plain statements, so the label stands without the value.
            text += kLabel + effect.label + "   ";
        } else {
            text += kLabel + effect.label + kValue;
            // A number takes at least seven columns, so that entries line up: 50 is followed by
            // three spaces of padding and two more.
            appendFormat(text, "%-5d  ", value);
        }
    }

    const int attached = r[ItemField::AttachedArt];
    // The attached art counts only for equipment worn as a weapon; in other items the field is
    // ignored.
    if (r[ItemField::Kind] == ItemKind::Equipment && r[ItemField::EquipSlot] == EquipSlot::Weapon && attached > 0) {
        std::string& text = entries.entry();
        text += kLabel + "附" + kValue;
        appendPadded(text, artName(attached), 8);
    }
    const int16_t* words = gameData.GameStateWords;
    // What was fused is held in the state words of the running game, not in the item record, so
    // the text of these three items can change while their records stay the same. A word of 0
    // means nothing was fused.
    if (item == kCraftedWeapon && words[StateWord::craftedItem] > 0)
        entries.entry() += kLabel + "融武器" + kValue + std::string(itemName(words[StateWord::craftedItem]));
    if (item == kCraftedArmour && words[StateWord::craftedArmourInternalArt] > 0)
        entries.entry() += kLabel + "融内功" + kValue + std::string(artName(words[StateWord::craftedArmourInternalArt]));
    if (item == kCraftedLightArmour && words[StateWord::craftedArmourLightArt] > 0)
        entries.entry() += kLabel + "融轻功" + kValue + std::string(artName(words[StateWord::craftedArmourLightArt]));
    return keep(buffer, entries.finish());
}

const char* getItemAttributeText(int item)
{
    static std::string buffer;
    const ItemRecord* record = gameData.item(item);
    if (!record)
        return nullptr;
    const ItemRecord& r = *record;
    EntryList entries(kRequirement + "需求：     ", true);
    for (const FieldLabel& need : kRequirementLabels) {
        const int value = r[need.field];
        if (value == 0)
            continue;
        std::string& text = entries.entry();
        text += kRequirement + need.label + kValue;
        appendFormat(text, "%-5d  ", value);
    }
    // The space after the padded name keeps entries apart even when a name fills or exceeds its 8
    // bytes.
    auto appendOnly = [&entries](std::string_view name) {
        std::string& text = entries.entry();
        text += kRequirement + "限" + kValue;
        appendPadded(text, name, 8);
        text += ' ';
    };
    // Role 0 is a valid restriction, so only negative numbers mean none. A number past the role
    // table gives a null record and adds no entry.
    for (int field : {ItemField::OnlyRole1, ItemField::OnlyRole2})
        if (const RoleRecord* only = r[field] >= 0 ? gameData.role(r[field]) : nullptr)
            appendOnly(shownRoleName(*only));
    if (r[ItemField::NeedSect] > 0)
        appendOnly(nameIn(kSectNames, r[ItemField::NeedSect]));
    if (r[ItemField::NeedFamily] > 0)
        appendOnly(nameIn(kFamilyNames, r[ItemField::NeedFamily]));
    const int kind = r[ItemField::Kind];
    // A value of 2 means that either nature will do, 0 demands 阴 and other values 阳. The kind is
    // tested because 0 is a demand here: other kinds of item with a zero field would otherwise
    // show one.
    if (r[ItemField::NeedForceNature] != 2 && (kind == ItemKind::Equipment || kind == ItemKind::Manual))
        entries.entry() += kRequirement + "限" + kValue + (r[ItemField::NeedForceNature] == 0 ? "阴" : "阳") + "性内力 ";
    return keep(buffer, entries.finish());
}

const char* getSkillComboText(int art)
{
    static std::string buffer;
    const SkillRecord* skill = gameData.skill(art);
    if (!skill)
        return keep(buffer, std::string());
    std::string text;
    for (const WeaponMatchRecord& row : gameData.WeaponMatchTable)
        if (row[WeaponMatchField::Art] == art)
            appendCombination(text, 33, itemName(row[WeaponMatchField::Weapon]), row[WeaponMatchField::Bonus]);
    const int kind = (*skill)[SkillField::Kind];
    // Decides from which side ArtMatchTable is read. An internal or light art is looked up as the
    // base art and lists the arts it goes with; any other art is looked up as the art and lists
    // its base arts.
    const bool baseArt = kind == ArtKind::Internal || kind == ArtKind::Light;
    for (const ArtMatchRecord& row : gameData.ArtMatchTable) {
        if (baseArt && row[ArtMatchField::BaseArt] == art)
            appendCombination(text, 48, artName(row[ArtMatchField::Art]), row[ArtMatchField::Bonus]);
        else if (!baseArt && row[ArtMatchField::Art] == art)
            appendCombination(text, 48, artName(row[ArtMatchField::BaseArt]), row[ArtMatchField::Bonus]);
    }
    return keep(buffer, std::move(text));
}

const char* getWeaponComboText(int item)
{
    static std::string buffer;
    const ItemRecord* record = gameData.item(item);
    std::string text;
    // Anything but a weapon leaves the text empty, and so does an unknown item, where the item
    // texts above return null.
    if (record && (*record)[ItemField::Kind] == ItemKind::Equipment &&
        (*record)[ItemField::EquipSlot] == EquipSlot::Weapon) {
        auto appendRows = [&text](int weapon) {
            for (const WeaponMatchRecord& row : gameData.WeaponMatchTable)
                if (row[WeaponMatchField::Weapon] == weapon)
                    appendCombination(text, 48, artName(row[WeaponMatchField::Art]), row[WeaponMatchField::Bonus]);
        };
        appendRows(item);
        const int crafted = gameData.GameStateWords[StateWord::craftedItem];
        // The crafted weapon also has the combinations of the weapon fused into it; they follow
        // its own.
        if (item == kCraftedWeapon && crafted >= 0)
            appendRows(crafted);
    }
    return keep(buffer, std::move(text));
}

const char* getSkillEffectText(int art)
{
    static std::string buffer;
    const SkillRecord* skill = gameData.skill(art);
    std::string text;
    // Both fields are talk numbers and 0 means no text. The '#' puts the use effect on its own
    // line; when there is none it stays at the end.
    if (skill && (*skill)[SkillField::PassiveText] > 0)
        text += richColour(6) + "装备效果：" + talkString((*skill)[SkillField::PassiveText]) + "#";
    if (skill && (*skill)[SkillField::UseText] > 0)
        text += kRequirement + "使用效果：" + talkString((*skill)[SkillField::UseText]);
    return keep(buffer, std::move(text));
}

const char* getSkillComprehendText(int art)
{
    static std::string buffer;
    std::string text;
    if (!gameData.skill(art))
        return keep(buffer, std::move(text));
    bool first = true;
    for (const ComprehendRecord& row : gameData.ComprehendTable) {
        // The first row without a result ends the table, so rows must be packed from the start: a
        // gap would hide those after it.
        if (row[ComprehendField::Result] < 1)
            break;
        // Each field is compared on its own, so a row that holds the art twice gives two lines,
        // each with a different field highlighted.
        for (int match = 0; match < ComprehendRecord::kFieldCount; ++match) {
            if (row[match] != art)
                continue;
            if (!first)
                text += '#';
            first = false;
            // Picks out the field that matched: if the art is in field 1, that name gets colour
            // 240 and the others get 5.
            auto colour = [match](int field) { return richColour(field == match ? 240 : 5); };
            text += colour(0);
            appendPadded(text, artName(row[0]), 10);
            for (int field = 1; field < ComprehendRecord::kFieldCount; ++field) {
                text += kLabel + (field == ComprehendField::Result ? "=" : "+") + colour(field);
                // Names after the first are padded on the left, so they end in line, next to the
                // sign that follows.
                appendPadded(text, artName(row[field]), 10, false);
            }
        }
    }
    return keep(buffer, std::move(text));
}

const char* getFormationText(int formation)
{
    static std::string buffer;
    if (formation < 0 || formation >= kFormationRows)
        return keep(buffer, std::string());
    const FormationRecord& row = gameData.FormationTable[formation];
    std::string text = kValue;
    // The first negative member ends the list; the bound on m comes first so that a full row is
    // not read past its member fields.
    for (int m = 0; m < kFormationMembers && row[FormationField::MemberFirst + m] >= 0; ++m) {
        const RoleRecord* member = gameData.role(row[FormationField::MemberFirst + m]);
        if (member)
            text += shownRoleName(*member);
        // Looks one slot ahead to choose the separator, so three members read A+B+C: with the
        // bonuses after the colon.
        const bool another = m + 1 < kFormationMembers && row[FormationField::MemberFirst + m + 1] >= 0;
        text += another ? "+" : ":";
    }
    // The order is tied to the record: label b belongs to the field b places after AddAttack.
    constexpr const char* kBonusLabels[] = {"攻击", "防御", "轻功", "拳掌", "御剑", "兵器", "指腿", "暗毒"};
    for (int b = 0; b < int(std::size(kBonusLabels)); ++b) {
        const int value = row[FormationField::AddAttack + b];
        if (value == 0)
            continue;
        // The plus is added by hand because %d writes only a minus: 12 shows as +12 and -5 as -5.
        text += " " + kRequirement + kBonusLabels[b] + kValue + (value > 0 ? "+" : "");
        appendFormat(text, "%d", value);
    }
    return keep(buffer, std::move(text));
}

const char* getItemSuitText(int item)
{
    static std::string buffer;
    std::string text;
    for (const auto& suit : findSuitsOfItem(item)) {
        const SuitRecord& row = gameData.SuitTable[int(suit.first)];
        text += kValue;
        appendPadded(text, row.textOf(SuitField::Name, kSuitNameBytes), 10);
        text += kLabel + "=";
        // A suit of two pieces names two: a slot without an item adds no
        // '+' and no blank name.
        bool first = true;
        // The suit's item fields must follow the order of EquipSlot, because the slot number is
        // used as the offset from SuitField::Weapon.
        for (int slot = EquipSlot::Weapon; slot <= EquipSlot::Mount; ++slot) {
            const std::string name = itemName(row[SuitField::Weapon + slot]);
            if (name.empty())
                continue;
            if (!first)
                text += '+';
            first = false;
            appendPadded(text, name, 10);
        }
        text += '#';
    }
    return keep(buffer, std::move(text));
}

// Works in place in one pass: the write position never overtakes the read position, so the text
// only shrinks. Going byte by byte is sound for GBK, whose second bytes start at 0x40, above both
// '#' and space. "A###B##  " becomes "A#B".
void trimRichText(char* text)
{
    if (!text)
        return;
    char* out = text;
    // The test for the start of the text guards out[-1]; it also means a leading '#' is kept if
    // other text follows.
    for (const char* in = text; *in; ++in)
        if (*in != '#' || out == text || out[-1] != '#')
            *out++ = *in;
    // Runs after the collapsing, since spaces and '#' can alternate at the end; a text of nothing
    // else becomes empty.
    while (out > text && (out[-1] == '#' || out[-1] == ' '))
        --out;
    *out = '\0';
}
