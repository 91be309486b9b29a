// The extended instruction 50: with a first parameter of 128 or less, a small
// register machine over the event variables (arithmetic, comparisons,
// strings), raw access to records, team slots, scene events and tiles, a few
// emulated addresses of the old memory layout, key waits, nested events and
// scene changes, and name input.  Above 128, the test of five owned items.
//
// p2 is a flag word in most sub-instructions: bit b set means parameter
// p(3 + b) names a variable x[p] instead of carrying the value.  Variable
// indexes are unsigned 16-bit; every index is checked, and a sub-instruction
// with an index outside its table does nothing.
#include "world/events/event_instructions.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "platform/desktop.h"
#include "platform/sdl_platform.h"
#include "ui/message_services.h"
#include "ui/zyr_object.h"
#include "world/rules/bag.h"
#include "world/rules/companions.h"
#include "world/events/event_callouts.h"
#include "world/events/event_interpreter.h"
#include "world/events/event_variables.h"
#include "world/records/lead_name.h"
#include "world/rules/role_growth.h"
#include "world/records/text_building.h"
#include "world/maps/scene_map.h"
#include "world/maps/map_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

int16_t eventVariables[kEventVariableCount];

namespace {

constexpr int kStringBytes = 2 * kEventVariableCount;
constexpr int kKeyY = 121;
constexpr int kSceneExit = 999;

uint8_t* variableBytes()
{
    return reinterpret_cast<uint8_t*>(eventVariables);
}

// One extended instruction being carried out: its parameters and the checked
// access to the variables and tables.
class Extended {
public:
    explicit Extended(const int16_t* instruction) : ins_(instruction) {}

    int16_t p(int k) const { return ins_[k]; }
    const int16_t* instruction() const { return ins_; }

    // x[index], or null (logged) outside the variables.
    int16_t* var(int index) const
    {
        if (index < 0 || index >= kEventVariableCount) {
            logBadEventIndex(ins_, "event variable", index);
            return nullptr;
        }
        return &eventVariables[index];
    }
    // x[p(k)], the parameter read as an unsigned index.
    int16_t* varAt(int k) const { return var(uint16_t(p(k))); }
    // p(k)': x[p(k)] when bit `bit` of the flag word is set, else p(k).
    std::optional<int16_t> operand(int k, int bit) const
    {
        if ((uint16_t(p(2)) >> bit & 1) == 0)
            return p(k);
        const int16_t* v = varAt(k);
        return v ? std::optional<int16_t>(*v) : std::nullopt;
    }

    // The string at x[index]: its bytes up to the NUL (or the end of the
    // variables), or nothing (logged) when the index is outside.
    std::optional<std::string> string(int index) const
    {
        if (!var(index))
            return std::nullopt;
        const char* start = reinterpret_cast<const char*>(variableBytes()) + 2 * index;
        return std::string(start, strnlen(start, size_t(kStringBytes - 2 * index)));
    }
    // Writes a string and its NUL at x[index]; false (logged) when it does not fit.
    bool setString(int index, const std::string& text) const
    {
        if (!var(index))
            return false;
        if (2 * index + int(text.size()) + 1 > kStringBytes) {
            logBadEventIndex(ins_, "string length", int(text.size()));
            return false;
        }
        std::memcpy(variableBytes() + 2 * index, text.c_str(), text.size() + 1);
        return true;
    }

private:
    const int16_t* ins_;
};

// A record table as the raw sub-instructions see it: its records of words.
struct RawTable {
    int16_t* first;
    int count;
    int words;
};

RawTable rawTable(int kind)
{
    GameData& g = gameData;
    switch (kind) {
    case 0: return {g.RoleTable ? g.RoleTable[0].field : nullptr, int(g.roleCount), RoleRecord::kFieldCount};
    case 1: return {g.ItemTable ? g.ItemTable[0].field : nullptr, int(g.itemCount), ItemRecord::kFieldCount};
    case 2: return {g.SceneTable ? g.SceneTable[0].field : nullptr, int(g.sceneCount), SceneRecord::kFieldCount};
    case 3: return {g.SkillTable ? g.SkillTable[0].field : nullptr, int(g.skillCount), SkillRecord::kFieldCount};
    case 4: return {g.ShopTable ? g.ShopTable[0].field : nullptr, int(g.shopCount), ShopRecord::kFieldCount};
    default: return {nullptr, 0, 0};
    }
}

// Word `byteOffset / 2` of record `record` of table `kind`, or null (logged).
int16_t* recordWord(const Extended& e, int kind, int record, int byteOffset)
{
    const RawTable table = rawTable(kind);
    if (!table.first || record < 0 || record >= table.count) {
        logBadEventIndex(e.instruction(), "record", record);
        return nullptr;
    }
    const int word = byteOffset / 2;
    if (byteOffset < 0 || word >= table.words) {
        logBadEventIndex(e.instruction(), "record byte offset", byteOffset);
        return nullptr;
    }
    return table.first + size_t(record) * size_t(table.words) + word;
}

// The tile of scene s, layer l at (x, y), or null (logged).
int16_t* tileCell(const Extended& e, int scene, int layer, int x, int y)
{
    if (!eventSlot(e.instruction(), scene, 0) || !eventLayer(e.instruction(), layer) || !eventCell(e.instruction(), x, y))
        return nullptr;
    return &gameData.SceneLayerTable[scene][layer][y][x];
}

// Field of a scene event, or null (logged).
int16_t* sceneEventField(const Extended& e, int scene, int event, int field)
{
    SceneEvent* slot = eventSlot(e.instruction(), scene, event);
    if (!slot)
        return nullptr;
    if (field < 0 || field >= SceneEvent::kFieldCount) {
        logBadEventIndex(e.instruction(), "scene event field", field);
        return nullptr;
    }
    return &(*slot)[field];
}

// ---- Emulated addresses of the old memory layout ----

constexpr uint32_t kSceneXAddress = 1911130;
constexpr uint32_t kSceneYAddress = 1911132;
constexpr uint32_t kPaletteBase = 334979;
constexpr uint32_t kBagBase = 1637932;
constexpr uint32_t kBagEnd = 1638731;

uint32_t emulatedBase(const Extended& e)
{
    return uint32_t(uint16_t(e.p(5))) * 65536u + uint16_t(e.p(4));
}

void writeEmulated(const Extended& e, int16_t v, uint16_t o)
{
    const uint32_t base = emulatedBase(e);
    int16_t* header = gameData.SaveHeader;
    if (base + o == kSceneXAddress || base + o == kSceneYAddress) {
        // A scene cell outside the scene would be saved and refused by every load.
        if (v < 0 || v >= kSceneMapSize) {
            logBadEventIndex(e.instruction(), "scene cell", v);
            return;
        }
        header[base + o == kSceneXAddress ? StateWord::sceneX : StateWord::sceneY] = v;
    }
    if (base == kPaletteBase) {
        if (o + 1 < 768) {
            uint8_t* palette = &GamePalette[0][0];
            palette[o] = uint8_t(v % 256);
            palette[o + 1] = uint8_t(v / 256);
        } else {
            logBadEventIndex(e.instruction(), "palette byte", o);
        }
    }
    if (base == kBagBase) {
        if (o / 4 < kBagSlots) {
            BagSlot& slot = gameData.Bag[o / 4];
            (o % 4 < 2 ? slot.item : slot.count) = v;
        } else {
            logBadEventIndex(e.instruction(), "bag slot", o / 4);
        }
    }
    redrawNeeded = true;
}

std::optional<int16_t> readEmulated(const Extended& e, uint16_t o)
{
    const uint32_t a = emulatedBase(e) + o;
    const int16_t* header = gameData.SaveHeader;
    switch (a) {
    case 1837960: return header[StateWord::worldX];
    case 1837964: return header[StateWord::worldY];
    case kSceneXAddress: return header[StateWord::sceneX];
    case kSceneYAddress: return header[StateWord::sceneY];
    case 1911134: return header[StateWord::currentScene];
    case 345330: return header[StateWord::sceneFacing];
    case 374074: return int16_t(1);
    default: break;
    }
    if (a >= kBagBase && a <= kBagEnd) {
        const BagSlot& slot = gameData.Bag[(a - kBagBase) / 4];
        return (a - kBagBase) % 4 < 2 ? slot.item : slot.count;
    }
    return std::nullopt;
}

// ---- Name input ----

// The bytes of the first `characters` characters (a byte of 128 or more
// starts a two-byte character), within the text.
size_t bytesOfCharacters(const std::string& text, int characters)
{
    size_t at = 0;
    for (int c = 0; c < characters && at < text.size(); ++c)
        at += uint8_t(text[at]) >= 128 ? 2 : 1;
    return std::min(at, text.size());
}

int countCharacters(const std::string& text)
{
    int count = 0;
    for (size_t at = 0; at < text.size(); ++count)
        at += uint8_t(text[at]) >= 128 ? 2 : 1;
    return count;
}

// Asks for a text offering `offered`; an empty or cancelled answer keeps it.
std::string askText(const char* prompt, const std::string& offered, size_t bytes)
{
    const char* answer = inputTextDialog(prompt, offered.c_str());
    const std::string text = answer && *answer ? answer : offered;
    return cutOnCharacters(text, bytes);
}

void putName(char* field, size_t width, const std::string& text)
{
    const std::string cut = cutOnCharacters(text, width);
    std::memset(field, 0, width);
    std::memcpy(field, cut.data(), cut.size());
}

void nameRole(const Extended& e, int index)
{
    RoleRecord* role = eventRole(e.instruction(), index);
    if (!role)
        return;
    const std::string current = expandLeadName(std::string(role->textOf(RoleField::Name, kRoleNameBytes)).c_str());
    const std::string name = current.substr(0, 19);
    const size_t surnameBytes = index == 0
                                    ? bytesOfCharacters(name, gameData.SaveHeader[StateWord::surnameLength])
                                    : std::min(name.size(), size_t(name.size() < 7 ? 2 : 4));
    std::string surname = askText("请输入姓氏", name.substr(0, surnameBytes), 19);
    const std::string given = askText("请输入名", name.substr(surnameBytes), 19);
    if (index == 0) {
        surname = surname.substr(0, bytesOfCharacters(surname, 2));
        gameData.SaveHeader[StateWord::surnameLength] = int16_t(std::min(countCharacters(surname), 2));
    }
    putName(role->text(RoleField::Name), kRoleNameBytes, surname + given);
}

void enterName(const Extended& e, int kind, int index)
{
    if (kind == 0) {
        nameRole(e, index);
    } else if (kind == 1) {
        if (ItemRecord* item = eventItem(e.instruction(), index))
            putName(item->text(ItemField::Name), kItemNameBytes,
                    askText("请输入物品名", eventItemName(*item), 19));
    } else if (kind == 2) {
        if (SkillRecord* art = gameData.skill(index))
            putName(art->text(SkillField::Name), kSkillNameBytes,
                    askText("请输入技能名", std::string(art->textOf(SkillField::Name, kSkillNameBytes)), 9));
        else
            logBadEventIndex(e.instruction(), "art", index);
    } else if (kind == 3) {
        if (SceneRecord* scene = gameData.scene(index))
            putName(scene->text(SceneField::Name), 10,
                    askText("请输入场景名", std::string(scene->textOf(SceneField::Name, 10)), 9));
        else
            logBadEventIndex(e.instruction(), "scene", index);
    }
    discardPendingEvents();
}

// ---- Sub-instructions ----

void logArrayAccess(const Extended& e)
{
    writeLog("Instruction 50x called. Para: %d %d %d %d %d %d.\n", e.p(1), e.p(2), e.p(3), e.p(4), e.p(5), e.p(6));
}

void storeInArray(const Extended& e)
{
    logArrayAccess(e);
    const auto offset = e.operand(5, 0);
    const auto value = e.operand(6, 1);
    if (!offset || !value)
        return;
    if (int16_t* x = e.var(uint16_t(e.p(4) + *offset)))
        *x = e.p(3) == 1 ? int16_t(*value & 0xFF) : *value;
}

void loadFromArray(const Extended& e)
{
    logArrayAccess(e);
    const auto offset = e.operand(5, 0);
    if (!offset)
        return;
    const int16_t* element = e.var(uint16_t(e.p(4) + *offset));
    int16_t* target = e.varAt(6);
    if (element && target)
        *target = e.p(3) == 1 ? int16_t(*element & 0xFF) : *element;
}

void arithmetic(const Extended& e)
{
    const auto v = e.operand(6, 0);
    const int16_t* a = e.varAt(5);
    int16_t* target = e.varAt(4);
    if (!v || !a || !target)
        return;
    const int op = e.p(3);
    if ((op == 3 || op == 4 || op == 5) && *v == 0)
        return; // no division by 0: the target keeps its value
    switch (op) {
    case 0: *target = int16_t(*a + *v); break;
    case 1: *target = int16_t(*a - *v); break;
    case 2: *target = int16_t(*a * *v); break;
    case 3: *target = int16_t(*a / *v); break;
    case 4: *target = int16_t(*a % *v); break;
    case 5: *target = int16_t(int(uint16_t(*a)) / *v); break;
    default: break;
    }
}

void compare(const Extended& e)
{
    compareFlag = 0;
    const int16_t* c = e.varAt(4);
    const auto v = e.operand(5, 0);
    if (!c || !v)
        return;
    bool holds = true;
    switch (e.p(3)) {
    case 0: holds = *c < *v; break;
    case 1: holds = *c <= *v; break;
    case 2: holds = *c == *v; break;
    case 3: holds = *c != *v; break;
    case 4: holds = *c >= *v; break;
    case 5: holds = *c > *v; break;
    case 6: holds = true; break;
    case 7: holds = false; break;
    default: break;
    }
    if (!holds)
        compareFlag = 1;
}

void talkToString(const Extended& e)
{
    const auto t = e.operand(3, 0);
    if (!t)
        return;
    const int talk = uint16_t(*t);
    const char* text = reinterpret_cast<const char*>(gameData.TalkTexts.entry(talk));
    if (!text) {
        logWarning("Instruction 50x sub-inst 8 talk num invalid.\n");
        return;
    }
    // The talk texts are held decoded already: copied as they are.
    e.setString(uint16_t(e.p(4)), std::string(text, strnlen(text, gameData.TalkTexts.size(talk))));
}

void stringLength(const Extended& e)
{
    const auto text = e.string(uint16_t(e.p(2)));
    int16_t* target = e.varAt(3);
    if (text && target)
        *target = int16_t(text->size());
}

void concatenate(const Extended& e)
{
    const auto first = e.string(uint16_t(e.p(3)));
    const auto second = e.string(uint16_t(e.p(4)));
    if (first && second)
        e.setString(uint16_t(e.p(2)), *first + *second);
}

void blankString(const Extended& e)
{
    const auto length = e.operand(4, 0);
    if (!length)
        return;
    if (*length < 0) {
        logBadEventIndex(e.instruction(), "string length", *length);
        return;
    }
    e.setString(uint16_t(e.p(3)), std::string(size_t(*length), ' '));
}

void writeRecordField(const Extended& e)
{
    const auto record = e.operand(4, 0), offset = e.operand(5, 1), value = e.operand(6, 2);
    if (!record || !offset || !value || e.p(3) < 0 || e.p(3) > 4)
        return;
    if (int16_t* word = recordWord(e, e.p(3), *record, *offset)) {
        *word = *value;
        if (e.p(3) == 0)
            limitRoleData(*record);
    }
}

void readRecordField(const Extended& e)
{
    const auto record = e.operand(4, 0), offset = e.operand(5, 1);
    int16_t* target = e.varAt(6);
    if (!record || !offset || !target || e.p(3) < 0 || e.p(3) > 4)
        return;
    if (const int16_t* word = recordWord(e, e.p(3), *record, *offset))
        *target = *word;
}

int16_t* teamSlot(const Extended& e, int slot)
{
    if (slot < 0 || slot >= kTeamSlots) {
        logBadEventIndex(e.instruction(), "team slot", slot);
        return nullptr;
    }
    return &gameData.TeamList[slot];
}

void nameToString(const Extended& e)
{
    const auto record = e.operand(4, 0);
    if (!record)
        return;
    std::string name;
    const int kind = e.p(3);
    if (kind >= 0 && kind <= 3) {
        static constexpr int kNameField[4] = {RoleField::Name, ItemField::Name, SceneField::Name, SkillField::Name};
        const int16_t* word = recordWord(e, kind, *record, 2 * kNameField[kind]);
        if (!word)
            return;
        const char* bytes = reinterpret_cast<const char*>(word);
        name.assign(bytes, strnlen(bytes, 10));
    }
    e.setString(uint16_t(e.p(5)), name + " ");
}

int waitForAnyKey(const Extended& e)
{
    const int key = waitForKey(false, 0);
    if (int16_t* target = e.varAt(2))
        *target = int16_t(key);
    return key;
}

void callEventOrChangeScene(const Extended& e)
{
    std::optional<int16_t> args[5];
    for (int k = 0; k < 5; ++k)
        if (!(args[k] = e.operand(3 + k, k)))
            return;
    if (*args[0] == kSceneExit && !eventCallouts.enterScene)
        throwUnbuiltInstruction(e.instruction());
    for (int k = 0; k < 4; ++k)
        eventVariables[kCallArguments + k] = *args[1 + k];
    if (*args[0] != kSceneExit) {
        runEvent(*args[0], 0);
        return;
    }
    const int scene = *args[1];
    if (scene < 0 || scene >= kSceneCapacity || !gameData.scene(scene)) {
        logBadEventIndex(e.instruction(), "scene", scene);
        return;
    }
    if (!eventCell(e.instruction(), *args[2], *args[3]))
        return;
    int16_t* header = gameData.SaveHeader;
    header[StateWord::currentScene] = *args[1];
    header[StateWord::sceneX] = header[StateWord::sceneViewX] = *args[2];
    header[StateWord::sceneY] = header[StateWord::sceneViewY] = *args[3];
    eventCallouts.enterScene(-1);
}

// The five-item test: all of p1 .. p5 owned: p6, else p7.
int fiveItems(const int16_t* instruction)
{
    for (int k = 1; k <= 5; ++k)
        if (!eventItem(instruction, instruction[k]) || getOwnedItemCount(instruction[k]) == 0)
            return jumpBy(instruction[7]);
    return jumpBy(instruction[6]);
}

} // namespace

int inst_50(const int16_t* instruction)
{
    return instruction[1] <= 128 ? inst_50x(instruction) : fiveItems(instruction);
}

int inst_50x(const int16_t* instruction)
{
    const Extended e(instruction);
    switch (e.p(1)) {
    case 0:
        if (int16_t* x = e.varAt(2))
            *x = e.p(3);
        break;
    case 1: storeInArray(e); break;
    case 2: loadFromArray(e); break;
    case 3: arithmetic(e); break;
    case 4: compare(e); break;
    case 5: std::fill(std::begin(eventVariables), std::end(eventVariables), int16_t(0)); break;
    case 8: talkToString(e); break;
    case 10: stringLength(e); break;
    case 11: concatenate(e); break;
    case 12: blankString(e); break;
    case 16: writeRecordField(e); break;
    case 17: readRecordField(e); break;
    case 18: {
        const auto slot = e.operand(3, 0), value = e.operand(4, 1);
        if (int16_t* s = slot && value ? teamSlot(e, *slot) : nullptr)
            *s = *value;
        break;
    }
    case 19: {
        const auto slot = e.operand(3, 0);
        int16_t* target = e.varAt(4);
        if (const int16_t* s = slot && target ? teamSlot(e, *slot) : nullptr)
            *target = *s;
        break;
    }
    case 20: {
        const auto item = e.operand(3, 0);
        if (int16_t* target = item ? e.varAt(4) : nullptr)
            *target = int16_t(getBagItemCount(uint16_t(*item)));
        break;
    }
    case 21: {
        const auto scene = e.operand(3, 0), event = e.operand(4, 1), field = e.operand(5, 2), value = e.operand(6, 3);
        if (int16_t* f = scene && event && field && value ? sceneEventField(e, *scene, *event, *field) : nullptr)
            *f = *value;
        break;
    }
    case 22: {
        const auto scene = e.operand(3, 0), event = e.operand(4, 1), field = e.operand(5, 2);
        int16_t* target = e.varAt(6);
        if (const int16_t* f = scene && event && field && target ? sceneEventField(e, *scene, *event, *field) : nullptr)
            *target = *f;
        break;
    }
    case 23: {
        const auto s = e.operand(3, 0), l = e.operand(4, 1), x = e.operand(5, 2), y = e.operand(6, 3),
                   v = e.operand(7, 4);
        if (int16_t* cell = s && l && x && y && v ? tileCell(e, *s, *l, *x, *y) : nullptr)
            *cell = *v;
        break;
    }
    case 24: {
        const auto s = e.operand(3, 0), l = e.operand(4, 1), x = e.operand(5, 2), y = e.operand(6, 3);
        int16_t* target = e.varAt(7);
        if (const int16_t* cell = s && l && x && y && target ? tileCell(e, *s, *l, *x, *y) : nullptr)
            *target = *cell;
        break;
    }
    case 25: {
        const auto v = e.operand(6, 0), o = e.operand(7, 1);
        if (v && o)
            writeEmulated(e, *v, uint16_t(*o));
        break;
    }
    case 26: {
        const auto o = e.operand(7, 0);
        int16_t* target = e.varAt(6);
        if (const auto value = o && target ? readEmulated(e, uint16_t(*o)) : std::nullopt)
            *target = *value;
        break;
    }
    case 27: nameToString(e); break;
    case 28:
        if (int16_t* x = e.varAt(2))
            *x = eventVariables[kVariable28005];
        break;
    case 29: case 31: case 33: case 34: case 39: case 40: case 41: case 45: case 46: case 48:
        reportUnknownInstruction(instruction);
        break;
    case 32: {
        const auto add = e.operand(4, 0);
        const int16_t* x = e.varAt(3);
        return add && x ? int(uint16_t(*add)) + int(uint16_t(*x)) + 1 : 0;
    }
    case 35: waitForAnyKey(e); break;
    case 36: compareFlag = waitForAnyKey(e) == kKeyY ? 0 : 1; break;
    case 37:
        if (const auto ms = e.operand(3, 0))
            delayMs(uint16_t(*ms));
        break;
    case 38: {
        const auto divisor = e.operand(3, 0);
        int16_t* target = e.varAt(4);
        if (divisor && target && *divisor != 0)
            *target = int16_t(rand() % *divisor);
        break;
    }
    case 42: {
        if (!eventCallouts.enterBigMap)
            throwUnbuiltInstruction(instruction);
        const auto x = e.operand(3, 0), y = e.operand(4, 1);
        if (!x || !y)
            break;
        if (*x < 0 || *x >= kWorldMapSize || *y < 0 || *y >= kWorldMapSize) {
            logBadEventIndex(instruction, "world-map cell x * 480 + y", *x * kWorldMapSize + *y);
            break;
        }
        gameData.SaveHeader[StateWord::worldX] = *x;
        gameData.SaveHeader[StateWord::worldY] = *y;
        eventCallouts.enterBigMap();
        break;
    }
    case 43: callEventOrChangeScene(e); break;
    case 44: {
        if (!eventCallouts.playActionAndEffect)
            throwUnbuiltInstruction(instruction);
        const auto role = e.operand(3, 0), action = e.operand(4, 1), effect = e.operand(5, 2);
        if (!role || !action || !effect)
            break;
        const uint32_t mapId = inScene() && currentSceneMap ? currentSceneMap->getId() : 0;
        if (mapId)
            currentSceneMap->set_enabled(false);
        eventCallouts.playActionAndEffect(*role, *action, *effect);
        // The map is touched again only when it is still the shown one.
        if (mapId && inScene() && currentSceneMap && currentSceneMap->getId() == mapId) {
            currentSceneMap->set_enabled(true);
            currentSceneMap->set_focus(true);
        }
        break;
    }
    case 50: {
        const auto kind = e.operand(3, 0), index = e.operand(4, 1);
        if (kind && index)
            enterName(e, *kind, *index);
        break;
    }
    case 51:
        if (!eventCallouts.openShop)
            throwUnbuiltInstruction(instruction);
        eventCallouts.openShop(e.p(2), e.p(3));
        break;
    default: // 6, 7, 9, 13, 14, 15, 30, 47, 49 and every number not above
        throwUnbuiltInstruction(instruction);
    }
    return 0;
}
