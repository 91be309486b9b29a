// The skill-training simulator without its window: the listed roles of a save,
// each with its own copy of the role record, a wash list and attribute-point
// allocations; the operations that train and wash arts, raise the level and
// spend points by the game's rules; and the plan file.
//
// The plan file, 504 bytes, little-endian:
//   0    20   "BrevalundKOVSIM" and five NULs
//   20   20   the version of the viewer that wrote it, NUL-padded (not read)
//   40   4    int32 role number
//   44   322  the simulated role record
//   366  60   30 int16 wash-list arts
//   426  60   30 int16 wash-list experiences
//   486  16   8 int16 attribute-point allocations
//   502  2    spare, 0
#pragma once

#include "wide_text.h"

#include "files/record_layouts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr int kSimArtSlots = 30;
inline constexpr int kSimPointCount = 8;
inline constexpr size_t kSimPlanSize = 504;
// Shorter plans are refused; the spare word may be missing.
inline constexpr size_t kSimPlanMinimum = 502;
inline const char kSimPlanMagic[] = "BrevalundKOVSIM";

// One simulated role: the slot of a listed role.
struct SimSlot {
    int32_t role = 0;
    RoleRecord record{};
    std::array<int16_t, kSimArtSlots> washArts{};
    std::array<int16_t, kSimArtSlots> washExp{};
    std::array<int16_t, kSimPointCount> points{};
    // The book that put each training and wash art there (-1: none known).
    std::array<int32_t, kSimArtSlots> trainingBooks{};
    std::array<int32_t, kSimArtSlots> washBooks{};
};

// A book of a book list: kinds 0 to 6 have a list each.
struct SimBook {
    WideText grade;   // BookGradeText
    WideText name;    // the book's name
    WideText art;     // the first five characters of its art's name
    int32_t item = 0; // the item number (a hidden column)
    WideText memo;    // "需求：" its requirements, CR LF, "效果：" its effects
};

// A row of the training or wash list.
struct SimListRow {
    int slot = 0;  // 0-29; shown from 1
    WideText name; // empty for a blank row
    WideText level;
};

// The 20 attribute edits, each showing one role field.
inline constexpr std::array<int, 20> kSimAttrFields = {15, 46, 47, 48, 49, 57, 55, 18, 42, 60,
                                                        59, 30, 43, 45, 44, 50, 51, 52, 53, 54};
// Points allocated cost this many unassigned points each: 攻击, 轻功, 防御,
// 拳掌, 御剑, 兵器, 指腿, 暗毒.
inline constexpr std::array<int, kSimPointCount> kSimPointCosts = {1, 2, 2, 6, 6, 6, 6, 6};

// The plan file's bytes, and reading them back (false: not a plan).
std::string SimPlanBytes(const SimSlot& slot, const WideText& version);
bool ReadSimPlan(const std::string& bytes, SimSlot& slot);

class SimModel {
public:
    // `random` draws a number from 0 to 5.
    explicit SimModel(std::function<int()> random);

    // Lists the roles of the loaded save (every role number found in the
    // team or the leave list), snapshots the roles, items and arts, and fills
    // the book lists.  The current slot becomes 0.
    void LoadSimRoles();

    const std::vector<SimSlot>& simSlots() const { return slots_; }
    int currentSlot() const { return current_; }
    int32_t currentRole() const { return slots_.empty() ? -1 : slots_[size_t(current_)].role; }
    // Selects the slot holding `role`; false when no slot does.
    bool selectRole(int32_t role);
    const SimSlot* current() const { return slots_.empty() ? nullptr : &slots_[size_t(current_)]; }
    // "队友(共" count ")".
    WideText totalText() const;
    // The first five characters of a slot's name (from its own record).
    WideText shortName(int slot) const;
    WideText title() const;
    // The book lists, by art kind 0 to 6.
    const std::array<std::vector<SimBook>, 7>& books() const { return books_; }
    const SimBook* book(int32_t item) const;

    std::vector<SimListRow> trainingRows() const;
    std::vector<SimListRow> washRows() const;
    // The text of an attribute edit, the attack-twice edit and the nature.
    WideText fieldText(int field) const;
    WideText attackTwiceText() const; // empty: the edit keeps what it showed
    WideText natureText() const;
    WideText sexText() const;

    // The operations.  Each refusal shows its message and changes nothing.
    bool AddTrainingArt(int32_t item);
    bool AddWashArt(int32_t item);
    bool RemoveTrainingArt(int row);
    bool RemoveWashArt(int row);
    // Moves a row up or down; the row selected afterwards (-1: refused).
    int MoveTraining(int row, int delta);
    int MoveWash(int row, int delta);
    bool AddTrainingBlank();
    bool AddWashBlank();
    bool LevelUpSimRole(const WideText& target);
    bool AllArtsToTen();
    // Applies the eight allocation edits; each edit gets the allocation now
    // stored.
    void ApplyPoints(std::array<WideText, kSimPointCount>& edits);
    // Writes attribute edit `index` (kSimAttrFields) back into its field.
    void ApplyAttribute(int index, const WideText& text);
    void Reset();

    std::string PlanBytes(const WideText& version) const;
    // Replaces the plan's role by the plan in `bytes`; a refusal shows its
    // message.
    bool LoadPlan(const std::string& bytes);

private:
    SimSlot* slot() { return slots_.empty() ? nullptr : &slots_[size_t(current_)]; }
    const ItemRecord* snapshotItem(long item) const;
    const SkillRecord* snapshotArt(long art) const;
    int32_t firstBookOf(long art) const;
    void addBonuses(RoleRecord& record, int32_t item, int times) const;
    bool addArt(bool wash, int32_t item);
    bool removeArt(bool wash, int row);
    int move(bool wash, int row, int delta);
    bool addBlank(bool wash);
    std::vector<SimListRow> rows(const int16_t* arts, const int16_t* exp) const;

    std::function<int()> random_;
    std::vector<SimSlot> slots_;
    int current_ = 0;
    std::vector<RoleRecord> roles_;
    std::vector<ItemRecord> items_;
    std::vector<SkillRecord> arts_;
    std::array<std::vector<SimBook>, 7> books_;
};
