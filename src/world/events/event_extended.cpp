// The extended instruction 50: with a first parameter of 128 or less, a small
// register machine over the event variables (arithmetic, comparisons,
// strings), raw access to records, team slots, scene events and tiles, a few
// emulated addresses of the old memory layout, key waits, nested events and
// scene changes, and name input, one handler per sub-instruction in the rows
// of `extendedTable` (event_extended.h).  Above 128, the test of five owned
// items.
//
// p2 is a flag word in most sub-instructions: bit b set means parameter
// p(3 + b) names a variable x[p] instead of carrying the value.  Variable
// indexes are unsigned 16-bit; every index is checked, and a sub-instruction
// with an index outside its table does nothing.
#include "world/events/event_extended.h"
#include "world/world_callouts.h"
#include "world/events/event_instructions.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "platform/desktop.h"
#include "platform/sdl_platform.h"
#include "graphics/rich_text.h"
#include "ui/loop/busy_guard.h"
#include "ui/widgets/message_services.h"
#include "ui/objects/zyr_object.h"
#include "world/rules/bag.h"
#include "world/rules/companions.h"
#include "world/events/event_callouts.h"
#include "world/events/event_interpreter.h"
#include "world/events/event_variables.h"
#include "world/records/lead_name.h"
#include "world/records/record_texts.h"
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

// Carries out event instruction 50 over one shared array of 16-bit variables. inst_50 splits on
// p1: above 128 it runs the five-item test, otherwise inst_50x uses p1 as a row number in
// extendedTable and calls that row's handler with an ExtendedInstruction wrapped around the raw
// words. Handlers first resolve their operands, then read or write eventVariables, the tables in
// gameData or compareFlag. Strings live in the same memory as the variables, two bytes to a
// variable, so numeric and string writes can overwrite each other. Shops, scene changes and
// animations go out through worldCallouts.events, whose entry is tested for null before anything
// is changed.
int16_t eventVariables[kEventVariableCount];

namespace {

// Size of the variable array seen as bytes. Byte offset 2 * i is the start of x[i], so this is the
// end limit for string reads and writes.
constexpr int kStringBytes = 2 * kEventVariableCount;
// Code of lower-case 'y' in ASCII, the one answer that sub_askForAKey takes as yes.
constexpr int kKeyY = 121;

uint8_t* variableBytes()
{
    return reinterpret_cast<uint8_t*>(eventVariables);
}

} // namespace

// One extended instruction being carried out: its parameters and the checked
// access to the variables and tables.
class ExtendedInstruction {
public:
    explicit ExtendedInstruction(const int16_t* instruction) : ins_(instruction) {}

    int16_t p(int k) const { return ins_[k]; }
    const int16_t* instruction() const { return ins_; }

    // x[index], or null (logged) outside the variables.
    int16_t* var(int index) const
    {
        // The only bounds check on variable access: varAt, operand, string and setString all come
        // through here, so a handler need only test for null or nullopt.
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
        // The caller chooses which flag bit belongs to which parameter, and the pairing differs
        // between handlers: sub_writeTeamSlot ties bit 0 to p3, while sub_arithmetic ties bit 0 to
        // p6. With p2 = 2 only the operand asked for with bit 1 is read from a variable. A handler
        // with a new operand must keep the bits that existing event data relies on.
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
        // The length is capped at the bytes left after x[index], so a string without a NUL stops
        // at the end of the array instead of running past it. The result is a copy, which later
        // writes to the variables don't affect.
        return std::string(start, strnlen(start, size_t(kStringBytes - 2 * index)));
    }
    // Writes a string and its NUL at x[index]; false (logged) when it does not fit.
    bool setString(int index, const std::string& text) const
    {
        if (!var(index))
            return false;
        // The 1 is for the NUL. At the last variable two bytes remain, so one character fits (2 *
        // index + 1 + 1 equals kStringBytes) and two don't. A text that is too long is refused
        // whole, with nothing written.
        if (2 * index + int(text.size()) + 1 > kStringBytes) {
            logBadEventIndex(ins_, "string length", int(text.size()));
            return false;
        }
        std::memcpy(variableBytes() + 2 * index, text.c_str(), text.size() + 1);
        return true;
    }

private:
    // Borrowed, not copied: the instruction words must stay valid while the handler runs.
    const int16_t* ins_;
};

namespace {

// A record table as the raw sub-instructions see it: its records of words.
struct RawTable {
    int16_t* first;
    int count;
    int words;
};

// Maps a table number to its first word, record count and words per record. A table that isn't
// loaded gives a null first, and so does an unknown kind; recordWord turns both into a logged
// failure. The numbering here is 2 for scenes and 3 for skills, the reverse of the kinds in
// enterName.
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
int16_t* recordWord(const ExtendedInstruction& e, int kind, int record, int byteOffset)
{
    const RawTable table = rawTable(kind);
    if (!table.first || record < 0 || record >= table.count) {
        logBadEventIndex(e.instruction(), "record", record);
        return nullptr;
    }
    const int word = byteOffset / 2;
    // An odd offset falls back to the word that contains it: 5 gives word 2. The sign is tested on
    // byteOffset itself because -1 / 2 is 0 in C++ and would otherwise pass as word 0.
    if (byteOffset < 0 || word >= table.words) {
        logBadEventIndex(e.instruction(), "record byte offset", byteOffset);
        return nullptr;
    }
    // Steps over whole records as a flat run of words, which holds only while a record consists of
    // exactly its kFieldCount words. With 10 words to a record, record 3 at byte offset 5 is word
    // 3 * 10 + 2 = 32.
    return table.first + size_t(record) * size_t(table.words) + word;
}

// The tile of scene s, layer l at (x, y), or null (logged).
int16_t* tileCell(const ExtendedInstruction& e, int scene, int layer, int x, int y)
{
    // Event 0 is asked for only to have the scene number checked; the slot itself isn't used. All
    // three checks must pass before the table is indexed, and the index order is row y before
    // column x.
    if (!eventSlot(e.instruction(), scene, 0) || !eventLayer(e.instruction(), layer) || !eventCell(e.instruction(), x, y))
        return nullptr;
    return &gameData.SceneLayerTable[scene][layer][y][x];
}

// Field of a scene event, or null (logged).
int16_t* sceneEventField(const ExtendedInstruction& e, int scene, int event, int field)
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

uint32_t emulatedBase(const ExtendedInstruction& e)
{
    // p5 is the high half and p4 the low half, both read as unsigned so that a negative p4 doesn't
    // borrow from p5. With p5 = 24 and p4 = -468 the low half is 65068, and 24 * 65536 + 65068 =
    // 1637932, which is kBagBase.
    return uint32_t(uint16_t(e.p(5))) * 65536u + uint16_t(e.p(4));
}

// Stores one 16-bit value at an old address made of the base in p4/p5 and the offset o. The scene
// cell is recognised by the sum of base and offset, the palette and the bag by the base alone. An
// address that matches none of them changes no data but still asks for a redraw.
void writeEmulated(const ExtendedInstruction& e, int16_t v, uint16_t o)
{
    const uint32_t base = emulatedBase(e);
    int16_t* header = gameData.GameStateWords;
    if (base + o == kSceneXAddress || base + o == kSceneYAddress) {
        // A scene cell outside the scene would be saved and refused by every load.
        if (v < 0 || v >= kSceneMapSize) {
            logBadEventIndex(e.instruction(), "scene cell", v);
            return;
        }
        header[base + o == kSceneXAddress ? StateWord::sceneX : StateWord::sceneY] = v;
    }
    if (base == kPaletteBase) {
        // The offset counts bytes and two are written, low byte first, so the last offset accepted
        // is 766. A value of 513 (0x0201) puts 1 at o and 2 at o + 1.
        if (o + 1 < 768) {
            uint8_t* palette = &GamePalette[0][0];
            palette[o] = uint8_t(v % 256);
            palette[o + 1] = uint8_t(v / 256);
        } else {
            logBadEventIndex(e.instruction(), "palette byte", o);
        }
    }
    if (base == kBagBase) {
        // A slot takes four bytes in the old layout, the item word followed by the count word.
        // Offset 6 is therefore slot 1 (6 / 4), and as 6 % 4 is 2 it is that slot's count.
        if (o / 4 < kBagSlots) {
            BagSlot& slot = gameData.Bag[o / 4];
            (o % 4 < 2 ? slot.item : slot.count) = v;
        } else {
            logBadEventIndex(e.instruction(), "bag slot", o / 4);
        }
    }
    redrawNeeded = true;
}

// Unlike writeEmulated, this looks only at the sum of base and offset, so any split of the same
// address reads the same word. An address not listed gives nullopt, and the caller then leaves its
// target variable alone.
std::optional<int16_t> readEmulated(const ExtendedInstruction& e, uint16_t o)
{
    const uint32_t a = emulatedBase(e) + o;
    const int16_t* header = gameData.GameStateWords;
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
    // The range covers 800 bytes, 200 slots of four bytes: the last address gives (1638731 -
    // 1637932) / 4 = 199.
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
    // A lead byte at the very end counts as two bytes and would carry the position one past the
    // text. The cap keeps the result usable as a substr position, which throws when it is beyond
    // the size.
    return std::min(at, text.size());
}

// Steps in the same way as bytesOfCharacters, so the two agree on what a character is: one ASCII
// letter followed by one two-byte character is 3 bytes and counts as 2. A lone lead byte at the
// end counts as one character.
int countCharacters(const std::string& text)
{
    int count = 0;
    for (size_t at = 0; at < text.size(); ++count)
        at += uint8_t(text[at]) >= 128 ? 2 : 1;
    return count;
}

constexpr const char* kNameNotGbkMessage = "名字中有不能显示的字，原来的名字不变。";
constexpr const char* kNameNotBig5Message = "名字中有不能存档的字，原来的名字不变。";
constexpr const char* kNameCodesMessage = "名字中不能有 ` # | 〈 「 『 【 等符号，原来的名字不变。";

// A typed name as the game keeps it: control bytes (line breaks, the rich
// text's size, colour and style codes) are dropped.  False when it holds a
// mark that would act in a dialogue (a picture in backticks, '#', '|', the
// story-text brackets), which no escape could show as typed.
bool cleanTypedName(const std::string& typed, std::string& name)
{
    name.clear();
    const int32_t end = int32_t(typed.size());
    for (int32_t at = 0; at < end;) {
        const uint8_t byte = uint8_t(typed[size_t(at)]);
        // Two-byte characters must be taken whole before the ASCII tests below. In GBK the second
        // byte can be 0x60 or 0x7C, the codes of '`' and '|', and a byte-by-byte scan would refuse
        // ordinary characters for it.
        if (byte >= 0x80) {
            const RichToken token = nextRichToken(typed.c_str(), at, end);
            if (token.code == RichCode::OpenBracket || token.code == RichCode::CloseBracket)
                return false;
            if (token.code != RichCode::Wide)
                break; // a lead byte with no second byte ends the text
            name.append(typed, size_t(at), size_t(token.length));
            at += token.length;
            continue;
        }
        // On a false return `name` may already hold the part before the mark, so the caller must
        // not use it.
        if (byte == '`' || byte == '#' || byte == '|')
            return false;
        if (byte >= 0x20 && byte != 0x7F)
            name += char(byte);
        ++at;
    }
    return true;
}

// Asks for a text offering `offered`; an empty or cancelled answer keeps it,
// and so does one that cannot be kept as typed, with a word to the player.
std::string askText(const char* prompt, const std::string& offered, size_t bytes)
{
    bool notGbk = false;
    const char* answer = inputTextDialog(prompt, offered.c_str(), &notGbk);
    std::string text = offered;
    if (notGbk) {
        showSystemMessage(kNameNotGbkMessage, nullptr);
    } else if (answer && *answer) {
        std::string cleaned;
        // The tests run in this order because each works on the result of the one before. The Big5
        // test looks at the cut text, since only that part will be stored. A text that is empty
        // after cleaning brings up no message and leaves the offered one in place.
        if (!cleanTypedName(answer, cleaned))
            showSystemMessage(kNameCodesMessage, nullptr);
        else if (!hasBig5Form(cutOnCharacters(cleaned, bytes)))
            showSystemMessage(kNameNotBig5Message, nullptr); // a save would keep "？" in its place
        else if (!cleaned.empty())
            text = cleaned;
    }
    // The offered text passes through the cut too, so the result keeps to the byte limit whichever
    // branch was taken.
    return cutOnCharacters(text, bytes);
}

void putName(char* field, size_t width, const std::string& text)
{
    const std::string cut = cutOnCharacters(text, width);
    // Clears the whole field first, so that a shorter name leaves no bytes of the old one behind
    // it.
    std::memset(field, 0, width);
    std::memcpy(field, cut.data(), cut.size());
}

// Splits the present name into surname and given name, asks for each in turn and joins the
// answers. For role 0 the split comes from surnameLength in the game state, counted in characters;
// for other roles it is judged by the length of the name.
void nameRole(const ExtendedInstruction& e, int index)
{
    RoleRecord* role = eventRole(e.instruction(), index);
    if (!role)
        return;
    const std::string current = expandLeadName(std::string(role->textOf(RoleField::Name, kRoleNameBytes)).c_str());
    const std::string name = current.substr(0, 19);
    // Without a stored length, a name under 7 bytes is taken to have a 2-byte surname, a longer
    // one 4 bytes: 6 bytes split as 2 + 4, 8 bytes as 4 + 4. Both branches stay within
    // name.size(), which the substr calls below need, even for an empty name.
    const size_t surnameBytes = index == 0
                                    ? bytesOfCharacters(name, gameData.GameStateWords[StateWord::surnameLength])
                                    : std::min(name.size(), size_t(name.size() < 7 ? 2 : 4));
    std::string surname = askText("请输入姓氏", name.substr(0, surnameBytes), 19);
    const std::string given = askText("请输入名", name.substr(surnameBytes), 19);
    if (index == 0) {
        // Role 0's surname is held to two characters and surnameLength is updated with it, in the
        // range 0 to 2. The two must change together, because the next renaming splits the name by
        // that number.
        surname = surname.substr(0, bytesOfCharacters(surname, 2));
        gameData.GameStateWords[StateWord::surnameLength] = int16_t(std::min(countCharacters(surname), 2));
    }
    putName(role->text(RoleField::Name), kRoleNameBytes, surname + given);
}

// Kind 2 is a skill and kind 3 a scene here, the other way round from rawTable and
// sub_nameToString, so the numbers can't be shared between them. A bad index is logged and no
// dialog opens.
void enterName(const ExtendedInstruction& e, int kind, int index)
{
    if (kind == 0) {
        nameRole(e, index);
    } else if (kind == 1) {
        if (ItemRecord* item = eventItem(e.instruction(), index))
            putName(item->text(ItemField::Name), kItemNameBytes,
                    askText("请输入物品名", std::string(item->textOf(ItemField::Name, kItemNameBytes)), 19));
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
    // Reached for every kind, also when the index was bad or the player cancelled.
    discardPendingEvents();
}

// ---- Sub-instructions ----
//
// A handler per row of the table below, named after its sub-instruction; each
// returns the jump of the instruction (0 but for the computed jump).

void logArrayAccess(const ExtendedInstruction& e)
{
    writeLog("Instruction 50x called. Para: %d %d %d %d %d %d.\n", e.p(1), e.p(2), e.p(3), e.p(4), e.p(5), e.p(6));
}

// The unimplemented rows: their instruction numbers are reported and the
// event goes on, or they end the event with error 19.
int sub_unknown(const ExtendedInstruction& e)
{
    return reportUnknownInstruction(e.instruction());
}

int sub_unimplemented(const ExtendedInstruction& e)
{
    // Doesn't return, which is why the function has no return value.
    throwUnavailableInstruction(e.instruction());
}

int sub_set(const ExtendedInstruction& e)
{
    // p2 is the target index here, not a flag word, and p3 is taken as a plain value.
    if (int16_t* x = e.varAt(2))
        *x = e.p(3);
    return 0;
}

int sub_storeInArray(const ExtendedInstruction& e)
{
    logArrayAccess(e);
    const auto offset = e.operand(5, 0);
    const auto value = e.operand(6, 1);
    if (!offset || !value)
        return 0;
    // Base and offset are added first and the sum is cut to 16 bits, so a negative offset counts
    // backwards: p4 = 10 with offset -3 is x[7]. The check in var() applies to the sum, not to the
    // parts.
    if (int16_t* x = e.var(uint16_t(e.p(4) + *offset)))
        *x = e.p(3) == 1 ? int16_t(*value & 0xFF) : *value;
    // With p3 = 1 only the low byte is kept, so 300 is stored as 44 and -1 as 255. The element
    // still takes a whole variable; this mode doesn't pack two bytes into one.
    return 0;
}

int sub_loadFromArray(const ExtendedInstruction& e)
{
    logArrayAccess(e);
    const auto offset = e.operand(5, 0);
    if (!offset)
        return 0;
    const int16_t* element = e.var(uint16_t(e.p(4) + *offset));
    int16_t* target = e.varAt(6);
    // p6 names the target directly and has no flag bit. Byte mode masks the value read, so the
    // result is then 0 to 255, never negative.
    if (element && target)
        *target = e.p(3) == 1 ? int16_t(*element & 0xFF) : *element;
    return 0;
}

int sub_arithmetic(const ExtendedInstruction& e)
{
    const auto v = e.operand(6, 0);
    const int16_t* a = e.varAt(5);
    int16_t* target = e.varAt(4);
    if (!v || !a || !target)
        return 0;
    const int op = e.p(3);
    if ((op == 3 || op == 4 || op == 5) && *v == 0)
        return 0; // no division by 0: the target keeps its value
    // The operands are widened to int, and the result is cut back to 16 bits: 200 * 200 = 40000 is
    // stored as -25536. Operations 3 and 5 differ in the dividend's sign: for -2 divided by 2,
    // operation 3 gives -1, while 5 reads 65534 and gives 32767. Any other number leaves the
    // target as it was.
    switch (op) {
    case 0: *target = int16_t(*a + *v); break;
    case 1: *target = int16_t(*a - *v); break;
    case 2: *target = int16_t(*a * *v); break;
    case 3: *target = int16_t(*a / *v); break;
    case 4: *target = int16_t(*a % *v); break;
    case 5: *target = int16_t(int(uint16_t(*a)) / *v); break;
    default: break;
    }
    return 0;
}

int sub_compare(const ExtendedInstruction& e)
{
    // 0 means that the comparison holds and 1 that it doesn't. The flag is cleared before the
    // operands are checked, so a bad index also leaves 0.
    compareFlag = 0;
    const int16_t* c = e.varAt(4);
    const auto v = e.operand(5, 0);
    if (!c || !v)
        return 0;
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
    return 0;
}

int sub_clearVariables(const ExtendedInstruction&)
{
    // This wipes strings and the call arguments as well, because they are held in the same array.
    std::fill(std::begin(eventVariables), std::end(eventVariables), int16_t(0));
    return 0;
}

int sub_talkTextToString(const ExtendedInstruction& e)
{
    const auto t = e.operand(3, 0);
    if (!t)
        return 0;
    const int talk = uint16_t(*t);
    const char* text = reinterpret_cast<const char*>(gameData.TalkTexts.entry(talk));
    if (!text) {
        logWarning("Instruction 50x sub-inst 8 talk num invalid.\n");
        return 0;
    }
    // The talk texts are held decoded already: copied as they are.
    e.setString(uint16_t(e.p(4)), std::string(text, strnlen(text, gameData.TalkTexts.size(talk))));
    return 0;
}

int sub_stringLength(const ExtendedInstruction& e)
{
    const auto text = e.string(uint16_t(e.p(2)));
    int16_t* target = e.varAt(3);
    if (text && target)
        *target = int16_t(text->size());
    return 0;
}

int sub_concatenate(const ExtendedInstruction& e)
{
    const auto first = e.string(uint16_t(e.p(3)));
    const auto second = e.string(uint16_t(e.p(4)));
    // Both sources are already copies at this point, so the target may overlap either of them;
    // appending to a string in place works.
    if (first && second)
        e.setString(uint16_t(e.p(2)), *first + *second);
    return 0;
}

int sub_blankString(const ExtendedInstruction& e)
{
    const auto length = e.operand(4, 0);
    if (!length)
        return 0;
    if (*length < 0) {
        logBadEventIndex(e.instruction(), "string length", *length);
        return 0;
    }
    e.setString(uint16_t(e.p(3)), std::string(size_t(*length), ' '));
    return 0;
}

int sub_writeRecordField(const ExtendedInstruction& e)
{
    // The parameters p4, p5 and p6 use flag bits 0, 1 and 2. p3, the table number, has no bit and
    // is read as it stands; outside 0 to 4 nothing is written or logged.
    const auto record = e.operand(4, 0), offset = e.operand(5, 1), value = e.operand(6, 2);
    if (!record || !offset || !value || e.p(3) < 0 || e.p(3) > 4)
        return 0;
    if (int16_t* word = recordWord(e, e.p(3), *record, *offset)) {
        *word = *value;
        // A raw write skips the rules for role values, so limitRoleData is run on the changed
        // role. The other tables keep the word just as given.
        if (e.p(3) == 0)
            limitRoleData(*record);
    }
    return 0;
}

int sub_readRecordField(const ExtendedInstruction& e)
{
    const auto record = e.operand(4, 0), offset = e.operand(5, 1);
    int16_t* target = e.varAt(6);
    if (!record || !offset || !target || e.p(3) < 0 || e.p(3) > 4)
        return 0;
    if (const int16_t* word = recordWord(e, e.p(3), *record, *offset))
        *target = *word;
    return 0;
}

int16_t* teamSlot(const ExtendedInstruction& e, int slot)
{
    if (slot < 0 || slot >= kTeamSlots) {
        logBadEventIndex(e.instruction(), "team slot", slot);
        return nullptr;
    }
    return &gameData.TeamList[slot];
}

int sub_writeTeamSlot(const ExtendedInstruction& e)
{
    const auto slot = e.operand(3, 0), value = e.operand(4, 1);
    // The condition comes before the dereference: teamSlot is called only when both operands could
    // be read. The scene event and tile handlers below use the same pattern.
    if (int16_t* s = slot && value ? teamSlot(e, *slot) : nullptr)
        *s = *value;
    return 0;
}

int sub_readTeamSlot(const ExtendedInstruction& e)
{
    const auto slot = e.operand(3, 0);
    int16_t* target = e.varAt(4);
    if (const int16_t* s = slot && target ? teamSlot(e, *slot) : nullptr)
        *target = *s;
    return 0;
}

int sub_bagCount(const ExtendedInstruction& e)
{
    const auto item = e.operand(3, 0);
    if (int16_t* target = item ? e.varAt(4) : nullptr)
        *target = int16_t(getBagItemCount(uint16_t(*item)));
    return 0;
}

int sub_writeSceneEvent(const ExtendedInstruction& e)
{
    const auto scene = e.operand(3, 0), event = e.operand(4, 1), field = e.operand(5, 2), value = e.operand(6, 3);
    if (int16_t* f = scene && event && field && value ? sceneEventField(e, *scene, *event, *field) : nullptr)
        *f = *value;
    return 0;
}

int sub_readSceneEvent(const ExtendedInstruction& e)
{
    const auto scene = e.operand(3, 0), event = e.operand(4, 1), field = e.operand(5, 2);
    int16_t* target = e.varAt(6);
    if (const int16_t* f = scene && event && field && target ? sceneEventField(e, *scene, *event, *field) : nullptr)
        *target = *f;
    return 0;
}

int sub_writeTile(const ExtendedInstruction& e)
{
    // The five operands take flag bits 0 to 4 in parameter order, p3 to p7. In sub_readTile p7 is
    // instead the target variable and has no bit.
    const auto s = e.operand(3, 0), l = e.operand(4, 1), x = e.operand(5, 2), y = e.operand(6, 3),
               v = e.operand(7, 4);
    if (int16_t* cell = s && l && x && y && v ? tileCell(e, *s, *l, *x, *y) : nullptr)
        *cell = *v;
    return 0;
}

int sub_readTile(const ExtendedInstruction& e)
{
    const auto s = e.operand(3, 0), l = e.operand(4, 1), x = e.operand(5, 2), y = e.operand(6, 3);
    int16_t* target = e.varAt(7);
    if (const int16_t* cell = s && l && x && y && target ? tileCell(e, *s, *l, *x, *y) : nullptr)
        *target = *cell;
    return 0;
}

int sub_writeEmulatedAddress(const ExtendedInstruction& e)
{
    // The value in p6 has bit 0 and the offset in p7 bit 1, but when reading, the offset has bit 0
    // because p6 is the target there. p4 and p5 are always plain halves of the base.
    const auto v = e.operand(6, 0), o = e.operand(7, 1);
    if (v && o)
        writeEmulated(e, *v, uint16_t(*o));
    return 0;
}

int sub_readEmulatedAddress(const ExtendedInstruction& e)
{
    const auto o = e.operand(7, 0);
    int16_t* target = e.varAt(6);
    if (const auto value = o && target ? readEmulated(e, uint16_t(*o)) : std::nullopt)
        *target = *value;
    return 0;
}

int sub_nameToString(const ExtendedInstruction& e)
{
    const auto record = e.operand(4, 0);
    if (!record)
        return 0;
    std::string name;
    const int kind = e.p(3);
    // A kind outside 0 to 3 isn't an error: the name stays empty and the string written is a
    // single space.
    if (kind >= 0 && kind <= 3) {
        static constexpr int kNameField[4] = {RoleField::Name, ItemField::Name, SceneField::Name, SkillField::Name};
        const int16_t* word = recordWord(e, kind, *record, 2 * kNameField[kind]);
        if (!word)
            return 0;
        const char* bytes = reinterpret_cast<const char*>(word);
        // At most 10 bytes are read, so a name that fills its field without a NUL doesn't run on
        // into the next words.
        name.assign(bytes, strnlen(bytes, 10));
    }
    e.setString(uint16_t(e.p(5)), name + " ");
    return 0;
}

int sub_loadWord28005(const ExtendedInstruction& e)
{
    if (int16_t* x = e.varAt(2))
        *x = eventVariables[kVariable28005];
    return 0;
}

int sub_computedJump(const ExtendedInstruction& e)
{
    const auto add = e.operand(4, 0);
    const int16_t* x = e.varAt(3);
    // Both parts are read as unsigned, so the jump is always forward: an operand of 5 and x[p3] =
    // 3 give 9. An index outside the variables gives 0.
    return add && x ? int(uint16_t(*add)) + int(uint16_t(*x)) + 1 : 0;
}

// The key the player pressed, also stored in x[p2].
int waitForAnyKey(const ExtendedInstruction& e)
{
    const int key = waitForKey(false, 0);
    if (int16_t* target = e.varAt(2))
        *target = int16_t(key);
    return key;
}

int sub_waitForAKey(const ExtendedInstruction& e)
{
    waitForAnyKey(e);
    return 0;
}

int sub_askForAKey(const ExtendedInstruction& e)
{
    // Uses the same sense as sub_compare, 0 for yes, so a test of compareFlag works after either.
    // Every key other than kKeyY counts as no.
    compareFlag = waitForAnyKey(e) == kKeyY ? 0 : 1;
    return 0;
}

int sub_delay(const ExtendedInstruction& e)
{
    if (const auto ms = e.operand(3, 0))
        busyGuard.wait(uint16_t(*ms)); // takes quit requests as it waits
    return 0;
}

int sub_randomNumber(const ExtendedInstruction& e)
{
    const auto divisor = e.operand(3, 0);
    int16_t* target = e.varAt(4);
    if (divisor && target && *divisor != 0)
        *target = int16_t(rand() % *divisor);
    return 0;
}

int sub_toTheWorldMap(const ExtendedInstruction& e)
{
    if (!worldCallouts.events.enterBigMap)
        throwUnavailableInstruction(e.instruction());
    const auto x = e.operand(3, 0), y = e.operand(4, 1);
    if (!x || !y)
        return 0;
    // Both coordinates are checked before either is stored, so a refused cell leaves the old world
    // position whole.
    if (*x < 0 || *x >= kWorldMapSize || *y < 0 || *y >= kWorldMapSize) {
        logBadEventIndex(e.instruction(), "world-map cell x * 480 + y", *x * kWorldMapSize + *y);
        return 0;
    }
    gameData.GameStateWords[StateWord::worldX] = *x;
    gameData.GameStateWords[StateWord::worldY] = *y;
    worldCallouts.events.enterBigMap();
    return 0;
}

int sub_callEventOrChangeScene(const ExtendedInstruction& e)
{
    std::optional<int16_t> args[5];
    // All five operands are read before any variable is written, since a parameter may name one of
    // the call argument variables filled below. One bad index stops the instruction with nothing
    // changed.
    for (int k = 0; k < 5; ++k)
        if (!(args[k] = e.operand(3 + k, k)))
            return 0;
    if (*args[0] == kSceneExitEvent && !worldCallouts.events.enterScene)
        throwUnavailableInstruction(e.instruction());
    // Done for a scene change as well as for a nested event, and before the scene is checked, so
    // the argument variables change even when the scene is then refused.
    for (int k = 0; k < 4; ++k)
        eventVariables[kCallArguments + k] = *args[1 + k];
    if (*args[0] != kSceneExitEvent) {
        runEvent(*args[0], 0);
        return 0;
    }
    const int scene = *args[1];
    if (scene < 0 || scene >= kSceneCapacity || !gameData.scene(scene)) {
        logBadEventIndex(e.instruction(), "scene", scene);
        return 0;
    }
    if (!eventCell(e.instruction(), *args[2], *args[3]))
        return 0;
    int16_t* header = gameData.GameStateWords;
    header[StateWord::currentScene] = *args[1];
    header[StateWord::sceneX] = header[StateWord::sceneViewX] = *args[2];
    header[StateWord::sceneY] = header[StateWord::sceneViewY] = *args[3];
    // With -1 the scene and cell are taken from the header, so the lines above must have stored
    // them first.
    worldCallouts.events.enterScene(-1);
    return 0;
}

int sub_actionAndEffectAnimation(const ExtendedInstruction& e)
{
    if (!worldCallouts.events.playActionAndEffect)
        throwUnavailableInstruction(e.instruction());
    const auto role = e.operand(3, 0), action = e.operand(4, 1), effect = e.operand(5, 2);
    if (!role || !action || !effect)
        return 0;
    // Remembers the map by its id, with 0 for none, because the callout may close or replace the
    // map while it runs. Comparing ids afterwards avoids enabling and focusing a different map.
    const uint32_t mapId = inScene() && currentSceneMap ? currentSceneMap->getId() : 0;
    if (mapId)
        currentSceneMap->set_enabled(false);
    worldCallouts.events.playActionAndEffect(*role, *action, *effect);
    // The map is touched again only when it is still the shown one.
    if (mapId && inScene() && currentSceneMap && currentSceneMap->getId() == mapId) {
        currentSceneMap->set_enabled(true);
        currentSceneMap->set_focus(true);
    }
    return 0;
}

int sub_enterAName(const ExtendedInstruction& e)
{
    const auto kind = e.operand(3, 0), index = e.operand(4, 1);
    if (kind && index)
        enterName(e, *kind, *index);
    return 0;
}

int sub_shop(const ExtendedInstruction& e)
{
    if (!worldCallouts.events.openShop)
        throwUnavailableInstruction(e.instruction());
    // p2 is the shop number here and p3 the head picture, both plain values without flag bits.
    worldCallouts.events.openShop(e.p(2), e.p(3));
    return 0;
}

// The five-item test: all of p1 .. p5 owned: p6, else p7.
int fiveItems(const int16_t* instruction)
{
    // Stops at the first item that is invalid or not owned and takes the p7 jump. eventItem comes
    // first so that the count is asked only for an item that exists. p1 is itself one of the five,
    // and inst_50 comes here only when it is above 128.
    for (int k = 1; k <= 5; ++k)
        if (!eventItem(instruction, instruction[k]) || getOwnedItemCount(instruction[k]) == 0)
            return jumpBy(instruction[7]);
    return jumpBy(instruction[6]);
}

} // namespace

// Handlers are found by position, so the first column must match the row's place; the assertions
// below hold the table to that. sub_unknown rows report their number and let the event go on,
// while sub_unimplemented rows end it with an error. To implement one, replace its handler and
// leave the row where it is.
constexpr ExtendedEntry extendedTable[] = {
    {0, "set", sub_set},
    {1, "store_in_array", sub_storeInArray},
    {2, "load_from_array", sub_loadFromArray},
    {3, "arithmetic", sub_arithmetic},
    {4, "compare", sub_compare},
    {5, "clear_variables", sub_clearVariables},
    {6, "sub6", sub_unimplemented},
    {7, "sub7", sub_unimplemented},
    {8, "talk_text_to_string", sub_talkTextToString},
    {9, "sub9", sub_unimplemented},
    {10, "string_length", sub_stringLength},
    {11, "concatenate", sub_concatenate},
    {12, "blank_string", sub_blankString},
    {13, "sub13", sub_unimplemented},
    {14, "sub14", sub_unimplemented},
    {15, "sub15", sub_unimplemented},
    {16, "write_record_field", sub_writeRecordField},
    {17, "read_record_field", sub_readRecordField},
    {18, "write_team_slot", sub_writeTeamSlot},
    {19, "read_team_slot", sub_readTeamSlot},
    {20, "bag_count", sub_bagCount},
    {21, "write_scene_event", sub_writeSceneEvent},
    {22, "read_scene_event", sub_readSceneEvent},
    {23, "write_tile", sub_writeTile},
    {24, "read_tile", sub_readTile},
    {25, "write_emulated_address", sub_writeEmulatedAddress},
    {26, "read_emulated_address", sub_readEmulatedAddress},
    {27, "name_to_string", sub_nameToString},
    {28, "load_word_28005", sub_loadWord28005},
    {29, "sub29", sub_unknown},
    {30, "sub30", sub_unimplemented},
    {31, "sub31", sub_unknown},
    {32, "computed_jump", sub_computedJump},
    {33, "sub33", sub_unknown},
    {34, "sub34", sub_unknown},
    {35, "wait_for_a_key", sub_waitForAKey},
    {36, "ask_for_a_key", sub_askForAKey},
    {37, "delay", sub_delay},
    {38, "random_number", sub_randomNumber},
    {39, "sub39", sub_unknown},
    {40, "sub40", sub_unknown},
    {41, "sub41", sub_unknown},
    {42, "to_the_world_map", sub_toTheWorldMap},
    {43, "call_event_or_change_scene", sub_callEventOrChangeScene},
    {44, "action_and_effect_animation", sub_actionAndEffectAnimation},
    {45, "sub45", sub_unknown},
    {46, "sub46", sub_unknown},
    {47, "sub47", sub_unimplemented},
    {48, "sub48", sub_unknown},
    {49, "sub49", sub_unimplemented},
    {50, "enter_a_name", sub_enterAName},
    {51, "shop", sub_shop},
};

static_assert(sizeof extendedTable / sizeof extendedTable[0] == kExtendedCount,
              "the extended table has a row for every sub-instruction 0..51");
static_assert(rowsAreInOrder(extendedTable, &ExtendedEntry::subInstruction),
              "row i of the extended table is sub-instruction i");
// Ties these two named sub-instruction constants to their handlers, so that renumbering one fails
// at compile time.
static_assert(extendedTable[SubInstruction::CallEventOrChangeScene].handler == sub_callEventOrChangeScene &&
              extendedTable[SubInstruction::EnterAName].handler == sub_enterAName);

int inst_50(const int16_t* instruction)
{
    // A negative p1 also goes to inst_50x, where the range check rejects it.
    return instruction[1] <= 128 ? inst_50x(instruction) : fiveItems(instruction);
}

int inst_50x(const int16_t* instruction)
{
    const int sub = instruction[1];
    // The range is tested before the table is indexed: 52 to 128 and negative numbers throw, so
    // the lookup below stays within rows 0 to 51.
    if (sub < 0 || sub >= kExtendedCount)
        throwUnavailableInstruction(instruction);
    return extendedTable[sub].handler(ExtendedInstruction(instruction));
}
