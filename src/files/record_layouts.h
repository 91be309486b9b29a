// The game's records: arrays of little-endian int16 fields.
//
// Every record kind is declared here once: its type (a fixed array of fields
// with the exact byte size of the files), the named index of each field, and a
// layout table (field index, width, kind, text encoding, script name) that the
// record-text conversion, the save code and the script bindings walk instead of
// repeating field numbers.  Game code reads fields by name:
//     role[RoleField::Level], role.text(RoleField::Name)
// A text field covers several consecutive fields; it holds GBK bytes in memory
// and runs to the field's end when it has no NUL.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "records are read and written as little-endian int16 fields in place");

// A record of N int16 fields.
template <int N>
struct Int16Record {
    static constexpr int kFieldCount = N;
    static constexpr int kByteSize = 2 * N;

    int16_t field[N];

    int16_t& operator[](int index) { return field[index]; }
    int16_t operator[](int index) const { return field[index]; }
    // Start of a text field (its bytes, not necessarily NUL-terminated).
    char* text(int firstField) { return reinterpret_cast<char*>(&field[firstField]); }
    const char* text(int firstField) const { return reinterpret_cast<const char*>(&field[firstField]); }
    // A text field as text: its bytes up to the first NUL, at most `bytes`.
    std::string_view textOf(int firstField, int bytes) const
    {
        return std::string_view(text(firstField), strnlen(text(firstField), size_t(bytes)));
    }
};

// ---------------------------------------------------------------------------
// Field indexes.  A name ending in "First" starts a run of fields; its length
// is the matching k...Count / k...Slots constant or the width in the layout.

struct RoleField {
    enum : int {
        Figure = 0,            // 战斗动画: battle sprites and head picture
        Battles = 1,           // 出场次数
        Retreats = 2,          // 撤退次数
        Kills = 3,             // 杀人个数
        Name = 4,              // text, 10 bytes (fields 4-8)
        Title = 9,             // text, 10 bytes (fields 9-13)
        Sex = 14,              // 0 male, 1 female, 2 other
        Level = 15,
        Experience = 16,
        Life = 17,
        MaxLife = 18,
        Injury = 19,
        Poisoned = 20,
        Stamina = 21,
        ItemExperience = 22,   // points spent on the manual under study
        Weapon = 23,           // worn items, -1 none
        Armour = 24,
        Mount = 25,
        InternalArt = 26,      // equipped internal art
        LightArt = 27,         // equipped light art
        Family = 28,
        Sect = 29,
        AttributePoints = 30,  // 根骨: unassigned points
        LimitsBroken = 31,
        Talent = 32,
        HiddenFromLegend = 33,
        SpecialisedArt = 34,
        ActionFramesFirst = 35, // five frame counts of the battle action kinds
        ForceNature = 40,      // 0 yin, 1 yang, 2 balanced
        Force = 41,
        MaxForce = 42,
        Attack = 43,
        LightSkill = 44,
        Defence = 45,
        Healing = 46,
        Poisoning = 47,
        Detoxing = 48,
        PoisonResistance = 49,
        Fist = 50,
        Sword = 51,
        Blade = 52,
        FingerLeg = 53,
        HiddenWeapon = 54,
        Knowledge = 55,        // 武常
        Morality = 56,
        AttackPoison = 57,
        DoubleAttack = 58,
        Constitution = 59,
        Aptitude = 60,
        StudyManual = 61,
        StudyPoints = 62,
        ArtFirst = 63,         // 40 learned arts; below 1 = empty slot
        ArtExperienceFirst = 103, // experience of art slot k at 103 + k
        CarriedItemFirst = 143, // four carried items
        CarriedCountFirst = 147, // their counts
        ShortcutFirst = 151,   // three shortcut arts
        UnnamedFirst = 154,    // 154-160
    };
};

struct ItemField {
    enum : int {
        Name = 0,              // text, 20 bytes (fields 0-9)
        Description = 10,      // text, 30 bytes (fields 10-24)
        Art = 25,              // art taught by a manual
        Animation = 26,
        User = 27,
        EquipSlot = 28,        // 0 weapon, 1 armour, 2 mount
        ShowDescription = 29,
        Kind = 30,             // see ItemKind
        NeedFamily = 31,
        NeedSect = 32,
        Event = 33,
        AddLife = 34,
        AddMaxLife = 35,
        AddPoisoned = 36,
        AddStamina = 37,
        SetForceNature = 38,
        AddForce = 39,
        AddMaxForce = 40,
        AddAttack = 41,        // 41-47 in the order of RoleField::Attack..PoisonResistance
        AddLightSkill = 42,
        AddDefence = 43,
        AddHealing = 44,
        AddPoisoning = 45,
        AddDetoxing = 46,
        AddPoisonResistance = 47,
        AddFist = 48,
        AddSword = 49,
        AddBlade = 50,
        AddFingerLeg = 51,
        AddHiddenWeapon = 52,
        AddKnowledge = 53,
        AddMorality = 54,
        DoubleAttack = 55,
        AddAttackPoison = 56,
        OnlyRole1 = 57,        // -1 none
        NeedSex = 58,
        NeedForceNature = 59,
        NeedForce = 60,
        NeedAttack = 61,       // note the order of 61-65
        NeedLightSkill = 62,
        NeedPoisoning = 63,
        NeedHealing = 64,
        NeedDetoxing = 65,
        NeedFist = 66,
        NeedSword = 67,
        NeedBlade = 68,
        NeedFingerLeg = 69,
        NeedHiddenWeapon = 70,
        NeedAptitude = 71,
        NeedStudyPoints = 72,
        NeedItemExperience = 73,
        Material = 74,
        CraftFirst = 75,       // four items that can be made
        CraftMaterialFirst = 79, // material amount for each
        Price = 83,
        SpecialEffect = 84,
        StateNumber = 85,
        StateChance = 86,
        StateRounds = 87,
        AttachedArt = 88,
        NoviceItem = 89,
        ForForging = 90,
        OnlyRole2 = 91,
        UnnamedFirst = 92,     // 92-94
    };
};

struct ItemKind {
    enum : int { Story = 0, Equipment = 1, Manual = 2, Medicine = 3, HiddenWeapon = 4 };
};

struct EquipSlot {
    enum : int { Weapon = 0, Armour = 1, Mount = 2 };
};

struct SkillField {
    enum : int {
        Name = 0,              // text, 10 bytes (fields 0-4)
        HitRate = 5,
        SelfDamageRate = 6,
        StaminaDamage = 7,
        MaxLifeDamage = 8,
        Event = 9,
        Charge = 10,           // charge cells used
        PassiveText = 11,      // talk number of the passive-effect text
        UseText = 12,          // talk number of the use-effect text
        State = 13,            // > 0 removes state n, < 0 adds state -n
        StateChance = 14,
        StateRounds = 15,
        AutoAtFullCharge = 16,
        CriticalRate = 17,
        DoubleHitRate = 18,
        TriggerArt = 19,
        TriggerChance = 20,
        ScriptOnlyFirst = 21,  // 21-31, read by scripts only
        Kind = 32,             // see ArtKind
        EffectNumber = 33,
        DamageKind = 34,       // 0 扣血, 1 扣内, 2 加血, 3 加内
        AreaType = 35,
        ForceCost = 36,
        Poison = 37,
        Power = 47,
        MoveDistance = 57,
        AreaSize = 67,
        ForceGain = 77,
        ForceDrain = 87,
    };
};

struct ArtKind {
    enum : int { HiddenWeapon = 0, Fist = 1, Sword = 2, Weapon = 3, Special = 4, Internal = 5, Light = 6 };
};

// Stored art experience of 900 or more is level 10, the top.
constexpr int artLevel(int experience)
{
    return experience >= 900 ? 10 : experience / 100 + 1;
}

struct SceneField {
    enum : int {
        Unnamed0 = 0,
        Name = 1,              // text, 10 bytes (fields 1-5)
        ExitMusic = 6,         // negative = keep the music
        EntryMusic = 7,
        LinkedScene = 8,
        EntryCondition = 9,
        Entrance1X = 10,
        Entrance1Y = 11,
        Entrance2X = 12,
        Entrance2Y = 13,
        StartX = 14,
        StartY = 15,
        Exit1X = 16,
        Exit2X = 17,
        Exit3X = 18,
        Exit1Y = 19,
        Exit2Y = 20,
        Exit3Y = 21,
        Jump1X = 22,
        Jump1Y = 23,
        Jump2X = 24,
        Jump2Y = 25,
    };
};

struct SceneEventField {
    enum : int {
        Blocks = 0,            // not 0: the cell cannot be walked on
        Unused = 1,
        ActionScript = 2,      // run when the player acts on it (<= 0 none)
        ItemScript = 3,        // run when an item is used on it
        StepScript = 4,        // run when the lead arrives on its cell
        Picture = 5,           // picture value shown now (picture = value / 2)
        LastPicture = 6,
        FirstPicture = 7,
        Animated = 8,          // > 0 animates
        X = 9,
        Y = 10,
    };
};

struct ShopField {
    enum : int { ItemFirst = 0, StockFirst = 5, PriceFirst = 10 };
};

struct SuitField {
    enum : int {
        Weapon = 0,
        Armour = 1,
        Mount = 2,
        InternalArt = 3,
        LightArt = 4,
        AddAttack = 5,
        AddDefence = 6,
        AddLightSkill = 7,
        AddFist = 8,
        AddSword = 9,
        AddBlade = 10,
        AddFingerLeg = 11,
        AddHiddenWeapon = 12,
        Talent = 13,
        Name = 14,             // text, 20 bytes (fields 14-23)
    };
};

struct FormationField {
    enum : int {
        MemberFirst = 0,       // seven role numbers, -1 ends the list
        AddAttack = 7,
        AddDefence = 8,
        AddLightSkill = 9,
        AddFist = 10,
        AddSword = 11,
        AddBlade = 12,
        AddFingerLeg = 13,
        AddHiddenWeapon = 14,
        Reserved1 = 15,
        Reserved2 = 16,
    };
};

struct WeaponMatchField {
    enum : int { Weapon = 0, Art = 1, Bonus = 2 };
};

struct ArtMatchField {
    enum : int { BaseArt = 0, Art = 1, Bonus = 2 };
};

struct ComprehendField {
    enum : int { ComponentFirst = 0, Result = 3 };
};

// ---------------------------------------------------------------------------
// Record types.

struct RoleRecord : Int16Record<161> {};
struct ItemRecord : Int16Record<95> {};
struct SkillRecord : Int16Record<88> {};
struct SceneRecord : Int16Record<26> {};
struct SceneEvent : Int16Record<11> {};
struct ShopRecord : Int16Record<15> {};
struct SuitRecord : Int16Record<24> {};
struct FormationRecord : Int16Record<17> {};
struct WeaponMatchRecord : Int16Record<3> {};
struct ArtMatchRecord : Int16Record<3> {};
struct ComprehendRecord : Int16Record<4> {};
// A battle: its map, its music and up to 142 roles in three groups, each
// group a run of role numbers (negative: an empty slot), then the run of their
// cells' x, then of their y.  Fields 0-5 and 7 are only copied along.
struct BattleRecord : Int16Record<435> {};

struct BattleField {
    enum : int {
        Map = 6,               // index into the battle maps ("resource/warfld.idx")
        Music = 8,
        AllyFirst = 9,         // 12 computer-led allies (team 0)
        AllyXFirst = 21,
        AllyYFirst = 33,
        PlayerFirst = 45,      // 30 player slots (team 0)
        PlayerXFirst = 75,
        PlayerYFirst = 105,
        EnemyFirst = 135,      // 100 enemies (team 1)
        EnemyXFirst = 235,
        EnemyYFirst = 335,
    };
};
constexpr int kBattleAllySlots = 12;
constexpr int kBattlePlayerSlots = 30;
constexpr int kBattleEnemySlots = 100;

// Widths of the name fields, in bytes.
constexpr int kRoleNameBytes = 10;
constexpr int kItemNameBytes = 20;
constexpr int kItemDescriptionBytes = 30;
constexpr int kSkillNameBytes = 10;
constexpr int kSuitNameBytes = 20;
constexpr int kSceneNameBytes = 10;

constexpr int kLearnedArtSlots = 40;
constexpr int kCarriedItemSlots = 4;
constexpr int kShortcutSlots = 3;
constexpr int kShopWares = 5;
constexpr int kFormationMembers = 7;
constexpr int kComprehendComponents = 3;

// Records are copied to and from files byte for byte.
template <class Record, std::size_t Bytes>
constexpr bool isPlainRecord =
    sizeof(Record) == Bytes && std::is_standard_layout_v<Record> && std::is_trivially_copyable_v<Record>;
static_assert(isPlainRecord<RoleRecord, 322>);
static_assert(isPlainRecord<ItemRecord, 190>);
static_assert(isPlainRecord<SkillRecord, 176>);
static_assert(isPlainRecord<SceneRecord, 52>);
static_assert(isPlainRecord<SceneEvent, 22>);
static_assert(isPlainRecord<ShopRecord, 30>);
static_assert(isPlainRecord<SuitRecord, 48>);
static_assert(isPlainRecord<FormationRecord, 34>);
static_assert(isPlainRecord<WeaponMatchRecord, 6>);
static_assert(isPlainRecord<ArtMatchRecord, 6>);
static_assert(isPlainRecord<ComprehendRecord, 8>);
static_assert(isPlainRecord<BattleRecord, 870>);

// ---------------------------------------------------------------------------
// Layout tables.

enum class FieldKind : uint8_t {
    Number,     // one int16
    NumberRun,  // `width` int16 values forming one list (learned arts ...)
    Text,       // 2 x `width` bytes of text
};

enum class FieldText : uint8_t {
    None,       // not a text
    SaveBig5,   // GBK in memory; Big5 (traditional) in saves and the new-game data
    FileBig5,   // Big5 in its list file; GBK in memory once loaded
};

struct FieldSpec {
    int16_t first;     // field index
    int16_t width;     // number of int16 fields covered
    FieldKind kind;
    FieldText text;
    const char* name;  // member name under which scripts know the field (GBK); for shops the
                       // viewer's column name; "" for a field without a name
};

struct RecordLayout {
    const char* recordName;
    int fieldCount;
    std::span<const FieldSpec> fields; // in field order, covering 0..fieldCount-1 once

    // The spec that covers a field index, or null.
    const FieldSpec* specOf(int fieldIndex) const;
    // The spec with that script name, or null.
    const FieldSpec* find(const char* scriptName) const;
};

extern const RecordLayout roleLayout;
extern const RecordLayout itemLayout;
extern const RecordLayout skillLayout;
extern const RecordLayout sceneLayout;
extern const RecordLayout sceneEventLayout;
extern const RecordLayout shopLayout;
extern const RecordLayout suitLayout;
extern const RecordLayout formationLayout;
extern const RecordLayout weaponMatchLayout;
extern const RecordLayout artMatchLayout;
extern const RecordLayout comprehendLayout;

// Every layout above, for walks over all of them.
std::span<const RecordLayout* const> allRecordLayouts();
