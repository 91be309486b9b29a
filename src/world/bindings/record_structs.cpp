#include "world/bindings/record_structs.h"

#include "script/velt_parser.h"
#include "world/records/game_data.h"
#include "world/world_callouts.h"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>


namespace {

// A table of records that members are bound into.
struct RecordSource {
    const RecordLayout* layout;
    int16_t* (*fields)(int record); // the record's fields, or null when it is gone
    const char* numberName;         // the message of a record that is gone: "<numberName>为 N 的<thing>不存在。"
    const char* thing;
    bool readOnly;
};

int16_t* roleFields(int n)
{
    RoleRecord* role = gameData.role(n);
    return role ? role->field : nullptr;
}
int16_t* itemFields(int n)
{
    ItemRecord* item = gameData.item(n);
    return item ? item->field : nullptr;
}
int16_t* skillFields(int n)
{
    SkillRecord* skill = gameData.skill(n);
    return skill ? skill->field : nullptr;
}
int16_t* sceneFields(int n)
{
    SceneRecord* scene = gameData.scene(n);
    return scene ? scene->field : nullptr;
}
int16_t* formationFields(int n)
{
    return n >= 0 && n < kFormationRows ? gameData.FormationTable[n].field : nullptr;
}
int16_t* suitFields(int n)
{
    return n >= 0 && n < kSuitRows ? gameData.SuitTable[n].field : nullptr;
}

const RecordSource kRoles{&roleLayout, roleFields, "ID", "人物", false};
const RecordSource kItems{&itemLayout, itemFields, "ID", "物品", false};
const RecordSource kSkills{&skillLayout, skillFields, "ID", "技能", false};
const RecordSource kScenes{&sceneLayout, sceneFields, "ID", "场景", false};
const RecordSource kFormations{&formationLayout, formationFields, "编号", "阵法", true};
const RecordSource kSuits{&suitLayout, suitFields, "编号", "套装", true};

// A member keeps its source in `address` and (record << 8 | field) in
// `accessorArgument`.
constexpr int kFieldBits = 8;
static_assert(RoleRecord::kFieldCount < (1 << kFieldBits));

int recordOf(const CVELTVariable& member)
{
    return member.accessorArgument >> kFieldBits;
}

void* locateField(const CVELTVariable& member)
{
    const auto* source = static_cast<const RecordSource*>(member.address);
    int record = recordOf(member);
    int16_t* fields = source->fields(record);
    if (!fields)
        throwScriptError(4096, "%s为 %d 的%s不存在。", source->numberName, record, source->thing);
    return fields + (member.accessorArgument & ((1 << kFieldBits) - 1));
}

CVELTVariable& addMember(VELTVarTable& members, const char* name, int type, const RecordSource& source, int record,
                         int field)
{
    CVELTVariable& member = createVariable(name, type, members);
    member.bound = true;
    member.readOnly = source.readOnly;
    member.address = const_cast<RecordSource*>(&source);
    member.accessorArgument = (record << kFieldBits) | field;
    member.locate = locateField;
    return member;
}

// The learned arts of a role as a collection: art -> level, over the used slots.
VELTCollection learnedArts(const RoleRecord& role)
{
    VELTCollection arts;
    int slots = std::min(gameData.maxArtsPerRole, kLearnedArtSlots);
    for (int k = 0; k < slots; ++k) {
        int art = role[RoleField::ArtFirst + k];
        if (art > 0)
            arts[art] = role[RoleField::ArtExperienceFirst + k] / 100 + 1;
    }
    return arts;
}

int16_t experienceOfLevel(double level)
{
    double experience = 100 * roundHalfAway(level - 1);
    return int16_t(std::clamp(experience, -32768.0, 32767.0));
}

// Puts the collection into the role's used slots: slots of arts it holds keep
// their place and take its level, the other slots are emptied, and the arts
// left over go into the empty slots in the collection's order.
void placeLearnedArts(RoleRecord& role, const VELTCollection& arts)
{
    int slots = std::min(gameData.maxArtsPerRole, kLearnedArtSlots);
    VELTCollection placed;
    for (int k = 0; k < slots; ++k) {
        int16_t& art = role[RoleField::ArtFirst + k];
        const double* level = art > 0 ? arts.find(art) : nullptr;
        if (!level) {
            art = -1;
            continue;
        }
        role[RoleField::ArtExperienceFirst + k] = experienceOfLevel(*level);
        placed[art] = 0;
    }
    int next = 0;
    for (const auto& [key, level] : arts) {
        if (placed.count(key))
            continue;
        while (next < slots && role[RoleField::ArtFirst + next] > 0)
            ++next;
        if (next == slots)
            break;
        double art = std::clamp(roundHalfAway(key), -32768.0, 32767.0);
        role[RoleField::ArtFirst + next] = int16_t(art);
        role[RoleField::ArtExperienceFirst + next] = experienceOfLevel(level);
        ++next;
    }
}

// 所学技能: reads give the member's own collection (the snapshot taken when
// it was made, or what was last written through it); writes place the arts.
void learnedArtsAccessor(CVELTVariable& member, const CVELTVariable* valueIn, CVELTVariable* valueOut)
{
    if (valueOut) {
        valueOut->collection = member.collection;
        return;
    }
    const VELTCollection& arts = valueIn->collection;
    int32_t slots = std::min(gameData.maxArtsPerRole, kLearnedArtSlots);
    if (arts.size() > size_t(std::max(slots, 0)))
        throwScriptError(4134, "所学技能不能超过 %d 个。", slots);
    RoleRecord* role = gameData.role(member.accessorArgument);
    if (!role)
        throwScriptError(4096, "ID为 %d 的人物不存在。", member.accessorArgument);
    member.collection = arts;
    placeLearnedArts(*role, arts);
}

void bindFieldsAnew(const RecordSource& source, int record, VELTVarTable& members)
{
    for (const FieldSpec& spec : source.layout->fields) {
        if (!*spec.name)
            continue;
        if (spec.kind == FieldKind::Number) {
            addMember(members, spec.name, VELT_NUMBER, source, record, spec.first).width = 2;
        } else if (spec.kind == FieldKind::Text) {
            addMember(members, spec.name, VELT_STRING, source, record, spec.first).width = uint8_t(2 * spec.width);
        }
    }
}

// The members of record 0 of a source, made once: a copy of it keeps the
// order of its entries and costs far less than making the members anew.
// Null when the layout names a field twice (making the members anew logs
// that every time).
const VELTVarTable* prototypeOf(const RecordSource& source)
{
    static std::unordered_map<const RecordSource*, std::unique_ptr<VELTVarTable>> prototypes;
    auto [entry, inserted] = prototypes.try_emplace(&source);
    if (inserted) {
        std::unordered_set<std::string> names;
        for (const FieldSpec& spec : source.layout->fields) {
            if (*spec.name && (spec.kind == FieldKind::Number || spec.kind == FieldKind::Text) &&
                !names.insert(spec.name).second)
                return nullptr; // stays null
        }
        entry->second = std::make_unique<VELTVarTable>();
        bindFieldsAnew(source, 0, *entry->second);
    }
    return entry->second.get();
}

// Members for every named number and text field of the layout.
void bindLayoutFields(const RecordSource& source, int record, VELTVarTable& members)
{
    const VELTVarTable* prototype = members.empty() ? prototypeOf(source) : nullptr;
    if (!prototype) {
        bindFieldsAnew(source, record, members);
        return;
    }
    members = *prototype;
    for (auto& entry : members)
        entry.second.accessorArgument |= record << kFieldBits;
}

VELTVarTable recordStruct(CVELTParser& parser, VELTArguments arguments, const RecordSource& source)
{
    int32_t n = singleIntParameter(parser, arguments);
    if (!source.fields(n))
        parser.error(4096, "%s为 %d 的%s不存在。", source.numberName, n, source.thing);
    VELTVarTable members;
    bindLayoutFields(source, n, members);
    return members;
}

VELTVarTable battleStruct(CVELTParser& parser, VELTArguments arguments, bool effects)
{
    int32_t id = singleIntParameter(parser, arguments);
    if (gameData.GameStateWords[StateWord::currentPlace] != Place::Battle || !worldCallouts.battle.roleMembers)
        parser.error(4096, "不在战斗中，不可以使用 战场人物资料 函数。");
    const VELTVarTable* members = worldCallouts.battle.roleMembers(id, effects);
    if (!members)
        parser.error(4096, "战场ID为 %d 的人物不存在。", id);
    return *members;
}

} // namespace

void bindRoleFields(int role, VELTVarTable& members)
{
    bindLayoutFields(kRoles, role, members);
    CVELTVariable& arts = createVariable("所学技能", VELT_COLLECTION, members);
    arts.accessor = learnedArtsAccessor;
    arts.accessorArgument = role;
    if (const RoleRecord* record = gameData.role(role))
        arts.collection = learnedArts(*record);
}

VELTVarTable roleStruct(CVELTParser& parser, VELTArguments arguments)
{
    int32_t n = singleIntParameter(parser, arguments);
    if (!gameData.role(n))
        parser.error(4096, "ID为 %d 的人物不存在。", n);
    VELTVarTable members;
    bindRoleFields(n, members);
    return members;
}

VELTVarTable itemStruct(CVELTParser& parser, VELTArguments arguments)
{
    return recordStruct(parser, arguments, kItems);
}

VELTVarTable skillStruct(CVELTParser& parser, VELTArguments arguments)
{
    return recordStruct(parser, arguments, kSkills);
}

VELTVarTable sceneStruct(CVELTParser& parser, VELTArguments arguments)
{
    return recordStruct(parser, arguments, kScenes);
}

VELTVarTable formationStruct(CVELTParser& parser, VELTArguments arguments)
{
    return recordStruct(parser, arguments, kFormations);
}

VELTVarTable suitStruct(CVELTParser& parser, VELTArguments arguments)
{
    return recordStruct(parser, arguments, kSuits);
}

VELTVarTable battleRoleStruct(CVELTParser& parser, VELTArguments arguments)
{
    return battleStruct(parser, arguments, false);
}

VELTVarTable battleEffectStruct(CVELTParser& parser, VELTArguments arguments)
{
    return battleStruct(parser, arguments, true);
}
