// CReplayInfo: the record of one battle.  It holds the game state the battle
// started from (so that it can be played on any game), and the battle itself
// as a list of turns: per turn the commands dispatched and, per command, the
// effects the roles received.  A playback re-dispatches the commands and loads
// the recorded effects where a live battle computes them.
//
// Life cycle: empty (constructed) -> loaded (a snapshot taken or a file
// parsed) -> recording (a live battle appends) or playing -> deleted by its
// owner.  A live battle's record belongs to the field; one for playback to
// the caller that loaded it.
//
// The file (replay_file.cpp) is a flat little-endian payload inside the
// game's compressed document:
//   int32 length + bytes   magic "MIRELReplayFile" (at most 30 bytes)
//   int32 length + bytes   version, then build (each read as at most 10000)
//   5196 bytes             the state block (offsets in ReplayStateOffset)
//   count + int16 x n      itemsObtained, team, participantRoles
//   count + uint8 x n      participantTeams, participantNpc
//   count + int16 x n      participantX, participantY
//   count + 322 x n        participantRecords
//   tables block           only when tablesIncluded (byte 0 of the block):
//                          30602 bytes of list tables; item records (int16
//                          number + 190 bytes), art records (int16 + 176),
//                          two text maps (int16 key, int32 length, bytes), four
//                          float maps (float64 key, float64 value), the state
//                          arts (int16 key, int16 art, 2 zero bytes, 3 x int32)
//   count + actions        per action: int16 actor, int16 round, uint8 acts
//                          again; count + 50-byte commands; count + snapshots
//                          (base states); count of lists, per list count +
//                          snapshots.  A snapshot is the 57-byte effect image,
//                          int32 count and 16 bytes per new buff.
// Counts are int32, never negative.
#pragma once

#include "battle/commands/attack_info.h"
#include "battle/replays/replay_ending.h"
#include "battle/roles/action_effect.h"
#include "files/record_layouts.h"
#include "files/save_format.h"
#include "script/velt_collection.h"
#include "world/records/game_data.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

// True at program start; read when a snapshot is taken, and set by a restore
// to the restored record's `tablesIncluded`.
extern bool replayKeepsTables;

// "MIRELReplayFile".
extern const char kReplayMagic[];
// Offsets inside the 5196-byte state block.
struct ReplayStateOffset {
    enum : int {
        TablesIncluded = 0,
        RecordedAt = 4,
        BattleMode = 8,
        Playthrough = 12,
        Difficulty = 16,
        KnowledgeCap = 20,
        PlaythroughBonus = 24,
        BattleNumber = 28,
        BattleMap = 30,
        AdjustNpc = 32,
        RoleCount = 36,
        Rounds = 40,
        Result = 44,
        Bag = 48,
        CraftedItem = 3920,
        CraftedArmourInternalArt = 3922,
        CraftedArmourLightArt = 3924,
        BattleRecord = 3926,
        Reserved = 4796,
        End = 5196,
    };
};
constexpr int32_t kReplayStateBytes = ReplayStateOffset::End;
constexpr int32_t kReplayReservedBytes = 400;
// A payload larger than this is refused before it is read.
constexpr int64_t kReplayPayloadLimit = int64_t(64) << 20;
// A read calls its pause point (CReplayInfo::readPause) after this many
// elements of the payload.
constexpr int32_t kReplayReadPauseSteps = 4096;
// Stored version, build and text lengths are read as at most this.
constexpr uint32_t kReplayTextLimit = 10000;
constexpr uint32_t kReplayMagicLimit = 30;

// What a battle can record: a reader refuses a count past these before it
// sets memory aside for it (the bounds beside the reader in replay_file.cpp
// say why each holds).
// The participants are the roles a battle's record puts on the field as it
// starts: its 12 allies, 30 of the player's slots and 100 enemies.
constexpr int32_t kReplayMostParticipants = kBattleAllySlots + kBattlePlayerSlots + kBattleEnemySlots;
// Rounds are counted in int16 (a role's round count, which the half-real-time
// battle records and scripts may write); a turn-based battle ends after round
// 151 (kTurnBasedRounds + 1), a half-real-time one once a role's count passes
// kHalfRealTimeRounds.
constexpr int32_t kReplayMostRounds = INT16_MAX;
// A role takes at most this many turns a round (its own, acting again, the
// rest of a wait, one more a script grants), and each of the rounds its battle
// can play and the one after the last.
constexpr int32_t kReplayTurnsPerRoleAndRound = 4;
// The records one turn can give, per role on the field: the actor's two
// actions of a walk and two attacks of three hits, and for each of those six
// hits another role's counter before and after it, of three hits each.
constexpr int32_t kReplayCommandsPerTurnAndRole = 64;
// Items, arts, texts and state skills are numbered by int16, and a record
// keeps each number once.
constexpr int32_t kReplayMostNumbers = 65536;
// The memory a record read from a payload may take, counted as it is set
// aside (exact room for every counted list, a node for every element of a
// set or map, the heap's own rounding of each block): far more than any
// battle records, and less than the payload's counts could make of 64 MiB
// (a bare turn of 17 bytes is a record of 80).  A reader refuses a record
// past it before it sets the memory aside.
constexpr int64_t kReplayRecordMemoryLimit = int64_t(128) << 20;
// The header: the payload up to its participants, the part a list of replays
// reads (CReplayInfo::loadHeaderFromFile).  Its largest size: the magic, the
// two version texts, the state block, every item number obtained, a full
// party and the most participants with their records.
constexpr int64_t kReplayHeaderMostBytes = 4 + kReplayMagicLimit + 2 * (4 + int64_t(kReplayTextLimit)) +
                                           kReplayStateBytes + 4 + 2 * int64_t(kReplayMostNumbers) + 4 +
                                           2 * kTeamSlots + 6 * 4 +
                                           int64_t(kReplayMostParticipants) * (2 + 1 + 1 + 2 + 2 + sizeof(RoleRecord));

// The list tables a record carries, as the game holds them: 30602 bytes.
struct ReplayListTables {
    WeaponMatchRecord weaponMatch[kWeaponMatchRows];
    ArtMatchRecord artMatch[kArtMatchRows];
    FormationRecord formations[kFormationRows];
    SuitRecord suits[kSuitRows];
    int16_t suitCount;
};
static_assert(sizeof(ReplayListTables) == 30602 && std::is_trivially_copyable_v<ReplayListTables>);

// One recorded turn: a role's, or a round marker (actor -1).
struct ReplayAction {
    using EffectList = std::vector<RoleActionEffect>;

    int16_t actor = -1;      // battle index; -1 a round marker
    int16_t round = 0;       // the role's round count, or the battle's round
    uint8_t actsAgain = 0;   // low byte of the role's acts-again flag
    std::vector<attack_info> attacks;  // in dispatch order
    EffectList baseStates;             // effects recorded before the first command
    std::vector<EffectList> damageLists; // list k: effects recorded after command k

    ReplayAction() = default;
    ReplayAction(int16_t actorIndex, int16_t roundNumber, uint8_t again)
        : actor(actorIndex), round(roundNumber), actsAgain(again)
    {
    }
    bool operator==(const ReplayAction& other) const;

    int64_t serializedSize() const;
    // Writes the action at the cursor and advances it.
    void serialize(uint8_t*& cursor) const;
    // Reads an action; false (the cursor somewhere inside) when the bytes
    // cannot hold what the counts say.
    bool parse(const uint8_t*& cursor, const uint8_t* end);
};

// A snapshot of battle index -1 with nothing in it separates two sets of
// effects recorded at one place.
bool isSetSeparator(const RoleActionEffect& snapshot);

// The place of a recorded set: an action, and in it a list (-1 the base states).
struct ReplayPlace {
    int32_t action = -1;
    int32_t list = -1;
    bool operator<(const ReplayPlace& other) const
    {
        return std::pair(action, list) < std::pair(other.action, other.list);
    }
};

class CReplayInfo {
public:
    CReplayInfo();
    ~CReplayInfo() = default;
    // The playback positions point into the record itself.
    CReplayInfo(const CReplayInfo&) = delete;
    CReplayInfo& operator=(const CReplayInfo&) = delete;

    // --- Recording ------------------------------------------------------------
    // Appends a turn of that battle index of the running battle (negative: a
    // round marker of the battle's current round); returns the new number of
    // actions.
    int32_t newAction(int16_t battleIndex);
    // newAction for a round marker of that round.
    int32_t newRoundMarker(int32_t round);
    // Appends a copy of bytes 0-48 of the command to the last action.  Returns
    // the new record's position (its index in the last action's commands), or
    // -1 when there is no action (nothing recorded).
    int32_t recordAttack(const attack_info& record);
    // The command at that position of the last action, or null.  Outcome
    // bytes are written into it in place.
    attack_info* attackAt(int32_t position);
    // Removes the last command of the last action and the lists after the
    // commands left; the base states stay.
    void dropLastAttack();

    // --- The record-position tracker ----------------------------------------
    // A dispatch records its command and keeps the position while it runs
    // (ReplayDispatchScope, replay_recording.h); the innermost running one is
    // where the effects applied meanwhile belong.  The hit code that moves a
    // hit behind its pre-emptive counters (drop, counters, record again)
    // gives the running hit its new place with moveRunningDispatch.
    void beginDispatch(int32_t position) { runningDispatches.push_back(position); }
    void endDispatch()
    {
        if (!runningDispatches.empty())
            runningDispatches.pop_back();
    }
    // The position of the innermost running dispatch, -1 none.
    int32_t runningPosition() const { return runningDispatches.empty() ? -1 : runningDispatches.back(); }
    // The innermost running dispatch now stands at `position`.
    void moveRunningDispatch(int32_t position)
    {
        if (!runningDispatches.empty())
            runningDispatches.back() = position;
    }
    // Records the pending effects of the running battle's roles as one set,
    // where playback will look for it: the list of the innermost running
    // dispatch; with none running the last action's base states before its
    // first command, else its last command's list (the lists padded so that
    // it has one); and before the first action the first action's base
    // states.  A further set at one place follows a separator.  No
    // warnings.  Returns the snapshots taken.
    int32_t recordEffectSet();
    // The sets recorded at a place so far (in memory only).
    int32_t setsAt(ReplayPlace place) const;

    // --- The game state (replay_snapshot.cpp) ------------------------------------
    // Fills the record from the game and the running battle (its roles as
    // participants, and with replayKeepsTables the list tables, the item and
    // art records the roles and the bag may use, the script collections and
    // the state arts); marks it loaded.  0 and nothing changed when no battle
    // runs, else 1.
    int32_t snapshotGameState();
    // Appends the running battle's role of that index as a participant.
    void addParticipant(int32_t battleIndex);
    // Writes the record's game state into the game (the running version and
    // build texts, cut to 5 and 19 characters, included); nothing unless
    // loaded.  Numbers outside the game's tables are skipped.
    void restoreGameState() const;

    // --- Playback (replay_playback.cpp) -------------------------------------------
    // The next recorded turn (the turn cursor moves on and the command cursor
    // goes back before its first command), or null at the end (nothing moves).
    ReplayAction* nextAction();
    // The current turn's next command (its list of effects becomes current),
    // or null when the turn has no further one.
    attack_info* nextAttack();
    // Back to the start: cursors and the sets read, then the recorded game
    // state written into the game (when loaded).
    void rewind();

    // One apply, one set.  The place a playback apply looks in now: before
    // the first turn that turn's base states; else the current turn's base
    // states before its first command, or the current command's list.
    ReplayPlace playbackPlace() const;
    // The next set not yet read at the playback place (the snapshots between
    // two separators), empty when none is left.
    std::span<const RoleActionEffect> comingSet() const;
    // Whether the record holds the coming set: false at a command whose list
    // is missing or holds fewer sets than the applies made there so far ask
    // for (a damaged record).
    bool comingSetRecorded() const;
    // Loads the coming set into the running battle's roles (each snapshot
    // replaces the pending effect of the role it names; one of a role not on
    // the field stops the playback, throwStrayRole); with `consume` it counts
    // as read.  When
    // the record does not hold it, nothing is loaded, and the first time at
    // that place the log and the status bar say that the record is faulty.
    // Returns the snapshots loaded.
    int32_t loadComingSet(bool consume);
    // The coming set's snapshot of that battle index, or null.
    const RoleActionEffect* comingEffectOf(int32_t battleIndex) const;

    // --- File (replay_file.cpp) -------------------------------------------------
    // The exact payload size (as int64 too, for a record too large to save).
    int32_t estimateSize() const;
    int64_t payloadSize() const;
    // Writes the payload at the cursor, advances it, returns the bytes written.
    int32_t serialize(uint8_t*& cursor) const;
    std::vector<uint8_t> serialized() const;
    // Writes the file (compressed, scrambled, atomically): 0, or -1 when it
    // is not written (logged; `writeError`, when given, receives why: an
    // errno as AtomicFileWriter::error gives it, or 0 for a record that
    // failed before the writing).  `sizeFault`, when given, tells whether the
    // payload written differed from its measure (logged; the file is written
    // all the same): a fault of the program that the caller tells the player
    // of.
    int32_t saveToFile(const char* path, bool* sizeFault = nullptr, int* writeError = nullptr) const;
    // Reads a payload; the bytes consumed, or 0 when it is refused
    // (`refusal` tells why; `newerVersion` when the version is newer than
    // the program's, and then the state block is kept).  A count past what a
    // battle can record is refused, and so is a payload whose record would
    // take more than `memoryLimit` bytes (kReplayRecordMemoryLimit; tests
    // give a smaller one) or the memory cannot hold (nothing of it is kept
    // then).  `memoryCounted` is what the record takes, as counted.
    int32_t parse(const uint8_t*& cursor, const uint8_t* end, int64_t memoryLimit = kReplayRecordMemoryLimit);
    // Reads only the header of a payload (up to its participants, as parse
    // refuses it); the bytes consumed, or 0 when it is refused.  The record
    // is not `loaded` (it cannot be played) but `headerRead`.
    int32_t parseHeader(const uint8_t*& cursor, const uint8_t* end);
    // The payload size (> 0) when the file was loaded, else 0 (logged).
    // A file that holds more than its document is refused.  `sizeFault`,
    // when given, tells whether the file's payload differed in size from the
    // record read from it (logged; the record stays usable), which the
    // caller tells the player of.  `took`, when set, receives the document's
    // bytes as they are read from the file (CompressedDocumentRead::took):
    // when the record loads, it has had them all, the file's whole.  The
    // read and the unpack call readPause, as the parse does.
    using DocumentTaken = std::function<void(const char* bytes, size_t size)>;
    int32_t loadFromFile(const char* path, bool* sizeFault = nullptr, const DocumentTaken& took = {});
    // Reads the header of a file (parseHeader), reading from the disk and
    // unpacking no more of it than the largest header needs: what a list of
    // replays shows and sorts by, at a cost that stays small whatever the
    // file holds after it.  The header's bytes (> 0), or 0 (logged) when the
    // file or its header is refused.
    int32_t loadHeaderFromFile(const char* path);

    // --- The state block ------------------------------------------------------------
    void writeStateBlock(uint8_t* block) const;
    void readStateBlock(const uint8_t* block);

    // Same members and contents (the work sets and cursors left out).
    bool sameContents(const CReplayInfo& other) const;

    // --- Members --------------------------------------------------------------------
    std::string magic;
    std::string version;
    std::string build;
    // The state block.
    uint8_t tablesIncluded = 0;
    int32_t recordedAt = 0;
    uint8_t battleMode = 0;
    int32_t playthrough = 0;
    int32_t difficulty = 0;
    int32_t knowledgeCap = 0;
    int32_t playthroughBonus = 0;
    int16_t battleNumber = 0;
    int16_t battleMap = 0;
    uint8_t adjustNpc = 0;
    int32_t roleCount = 0;
    int32_t rounds = 0;
    int32_t result = 0;
    BagSlot bag[kBagSlots] = {};
    int16_t craftedItem = 0;
    int16_t craftedArmourInternalArt = 0;
    int16_t craftedArmourLightArt = 0;
    BattleRecord battleRecord = {};
    uint8_t reserved[kReplayReservedBytes] = {};
    // The rest.
    std::set<int16_t> itemsObtained;
    std::vector<int16_t> team;
    std::vector<int16_t> participantRoles;
    std::vector<uint8_t> participantTeams;
    std::vector<uint8_t> participantNpc;
    std::vector<int16_t> participantX;
    std::vector<int16_t> participantY;
    std::vector<RoleRecord> participantRecords;
    ReplayListTables listTables = {};
    std::map<int16_t, ItemRecord> itemRecords;
    std::map<int16_t, SkillRecord> artRecords;
    std::map<int16_t, std::string> spareTexts1;
    std::map<int16_t, std::string> spareTexts2;
    VELTCollection internalArts;
    VELTCollection lightArts;
    VELTCollection stateArts;
    VELTCollection teamStateArts;
    std::map<int16_t, StateSkillEntry> stateSkillTable;
    std::vector<ReplayAction> actions;
    // Work sets of the snapshot; never stored.
    std::set<int16_t> copiedItems;
    std::set<int16_t> copiedArts;
    bool loaded = false;
    // The header was read (by parse or parseHeader) and passed.
    bool headerRead = false;
    // Playback cursors, -1 / null when reset.
    int32_t actionCursor = -1;
    int32_t attackCursor = -1;
    ReplayAction* currentAction = nullptr;
    attack_info* currentAttack = nullptr;
    ReplayAction::EffectList* currentDamageList = nullptr;

    // Called at the pause points of a read (every kReplayReadPauseSteps
    // elements of the payload, and of a file's read about every 64 KiB read
    // or unpacked) while it is set: false stops the read there, which refuses
    // the payload as `stopped` (nothing logged as a fault).
    std::function<bool()> readPause;
    // The last read was stopped by readPause.
    bool stopped = false;
    // Why the last parse refused its payload; whether for a newer version.
    std::string refusal;
    // The memory the record read by the last parse takes, counted as the
    // reader set it aside (its bounds, replay_file.cpp).
    int64_t memoryCounted = 0;
    bool newerVersion = false;
    // Recording only, never stored: the running dispatches' positions
    // (innermost last), the sets per place, the sets recorded before the first
    // action, and the script whose effects are applied but not recorded.
    std::vector<int32_t> runningDispatches;
    std::map<ReplayPlace, int32_t> setCounts;
    std::vector<ReplayAction::EffectList> earlySets;
    const char* unrecordedScript = nullptr;
    // A walk outside a command not yet recorded (replay_recording.h): the
    // role, -1 none, and its cell before the walk.
    struct KeptWalk {
        int16_t actor = -1;
        int16_t fromX = -1, fromY = -1;
    };
    KeptWalk walkOutsideCommand;
    // Where the live battle ended, once it ended inside the last action.
    ReplayEnding ending = ReplayEnding::Unknown;

    // Playback only: the sets read so far per place (back to none on every
    // rewind).
    std::map<ReplayPlace, int32_t> setsRead;
    // The command places whose missing sets were reported (once each, for
    // the record's whole life: a seek playing them again says nothing more).
    std::set<ReplayPlace> missingSetsReported;
    // How many of those the log has told: the first place at once, the
    // others by their number when the playback ends.
    size_t missingSetsTold = 0;
    // Logs the places found without their sets since the last call, as one
    // line with their number (PlaybackState::finish).
    void tellFurtherMissingSets();

    // Resets the playback cursors and the sets read.
    void resetCursors();
    // The current turn (`what`: "" the turn itself, else a part of it such
    // as its command or effect) names a role the field does not have: the
    // record cannot go on, and ZYR_Exception 18 says where, which stops the
    // playback (CObjBattle::stopPlaybackOnError).
    [[noreturn]] void throwStrayRole(const char* what, int32_t battleIndex) const;

private:
    // Puts the record of an item (in its table) into the record's copies
    // once; the caller says which values of its slot name an item (a worn
    // slot by isWornSlotFilled, a carried slot and the crafted item above 0,
    // a bag slot up to its first empty one).
    void copyItem(int16_t item);
    // The same for an art above 0 in its table.
    void copyArt(int16_t art);
    // The pending effects of the running battle's roles, appended to `out`.
    int32_t snapshotPendingEffects(ReplayAction::EffectList& out) const;
    // Appends a set to a place, behind a separator when one is there already.
    void appendSet(ReplayPlace place, ReplayAction::EffectList& list, const ReplayAction::EffectList& set);
    enum class ReadExtent { Whole, Header };
    int32_t readFile(const char* path, bool* sizeFault, ReadExtent extent, const DocumentTaken& took);
    // Parses the buffer read from the file (and frees it): its size, or the
    // header's bytes, or 0 (logged) when refused.
    int32_t readDocument(const char* path, char* buffer, int32_t size, bool whole, bool* sizeFault);
    // The payload up to the header (`whole` false) or whole.
    int32_t parsePayload(const uint8_t*& cursor, const uint8_t* end, bool whole, int64_t memoryLimit);
    // The body read with `memorySpent` counted already (the version texts).
    bool parseBody(const uint8_t*& cursor, const uint8_t* end, bool whole, int64_t memoryLimit, int64_t memorySpent);
    // Empties what a refused read may have filled.
    void dropBody();
    bool refuse(const char* why);
};

// Deletes the record a pointer holds (null is fine) and sets it to null.
void deleteReplay(CReplayInfo*& replay);

// Versions compare as byte strings: the common part byte by byte, unsigned;
// when that is equal, the shorter is the smaller.  A replay of a version newer
// than the program's ("V3.30") or older than the earliest the patch history
// marks compatible (ReplayCompatibleVersion; empty: every one) is refused.
bool replayVersionIsNewer(const std::string& version);
bool replayVersionIsTooOld(const std::string& version);
