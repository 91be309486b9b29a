// CObjBattle: the battle field, the one object that owns everything a running
// battle needs.  It is a tile map of 64 x 64 cells drawn from a battle map,
// and holds the roles taking part, the grid of which role stands where, the
// turn state of both battle modes, the script tables the rule scripts read,
// the battle's timers, pictures, menus and status pages, and its result.
//
// The code that starts a battle builds the field from a battle number, keeps
// its address in `currentBattle` (world/maps/mode_switching.h) while it runs
// and deletes it afterwards; between battles no field exists.
//
// Battle indexes are int16 positions in `roles`, -1 none.  Cells, masks and
// the map's layers are touched only inside 0..63: a role may stand off the
// grid (the dead at (-1, -1)), and then holds no cell.
#pragma once

#include "battle/commands/attack_info.h"
#include "battle/replays/playback_state.h"
#include "battle/replays/replay_ending.h"
#include "battle/roles/battle_role.h"
#include "files/record_layouts.h"
#include "script/velt_collection.h"
#include "world/maps/obj_map.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CGraphInterface;
struct KeyMessageData;
struct MouseMessageData;
struct ZYR_COLOR;
struct ZYR_RECT;
class CObjButton;
class CObjMenu;
class CObjMiniStatusPage;
class CObjMsgBox;
class CObjTimer;
class CReplayInfo;

// The battle grid: 64 x 64 cells, cell (x, y) at x + 64 y of every mask.
constexpr int32_t kBattleGridSize = 64;
constexpr int32_t kBattleCells = kBattleGridSize * kBattleGridSize;

inline bool onBattleGrid(int32_t x, int32_t y)
{
    return x >= 0 && x < kBattleGridSize && y >= 0 && y < kBattleGridSize;
}
inline int32_t battleCell(int32_t x, int32_t y)
{
    return x + kBattleGridSize * y;
}
// The two layers of a battle map, in bytes.
constexpr uint32_t kBattleMapBytes = 2 * kBattleCells * sizeof(uint16_t);
// True when the loaded battle maps hold both layers of that map.
bool battleMapLoaded(int32_t map);

// uiState values.
enum BattleUiState : int32_t {
    BATTLE_UI_IDLE = 0,
    BATTLE_UI_TICK_WAIT = 1,     // half-real-time: waiting for the next actor
    BATTLE_UI_COMMAND_MENU = 2,
    BATTLE_UI_MOVE_TARGET = 3,
    BATTLE_UI_ATTACK_TARGET = 4,
    BATTLE_UI_ANIMATION = 5,
};

class CObjBattle : public CObjMap {
public:
    // A live battle from the battle table.  A battle number outside the table,
    // or a battle map (record field 6) outside the loaded maps, is refused
    // with ZYR_Exception 18 before anything is made.
    explicit CObjBattle(int16_t battleNumber);
    // A playback of a loaded replay: the battle number, battle map and battle
    // record are the replay's (a map outside the loaded maps is refused as
    // above); the replay stays the caller's.
    explicit CObjBattle(CReplayInfo* played);
    ~CObjBattle() override;

    // --- Map slots ------------------------------------------------------------
    // False off the grid, on a building (value 2 or more) and on the ground
    // tiles no figure stands on.
    bool canWalk(int32_t x, int32_t y) override;
    bool onArrive(int32_t x, int32_t y) override;
    // Moves the role of that battle index (turning it); the grid is the walk's.
    void moveFigureTo(int32_t x, int32_t y, int32_t battleIndex) override;
    // Layer 0 ground or 1 building of a cell of the grid := tile x 2, and the
    // field's pictures repainted around it once the view has made them.
    void setTile(int32_t layer, int32_t x, int32_t y, int32_t tile) override;

    // --- Lookups --------------------------------------------------------------
    // The role of that battle index, or null.
    CBattleRole* roleAt(int32_t index) const
    {
        return index >= 0 && size_t(index) < roles.size() ? roles[size_t(index)] : nullptr;
    }
    // The role last added under that role number, or null.
    CBattleRole* findRoleByNumber(int16_t roleNumber) const;
    // The living role standing on a cell of the grid, or null.
    CBattleRole* livingRoleOn(int32_t x, int32_t y) const;

    // --- Set-up (battle_setup.cpp) ----------------------------------------------
    // Empties the field and adds the battle's roles: the player's slots (or
    // the fighters the player chooses), the allies, the enemies shuffled; the
    // view on role 0.
    void setupRoles();
    // Adds a role and returns its battle index.  A start cell off the grid
    // becomes the cell after that of role n % 6 ((0, 0) while there is none);
    // an occupied cell moves on along the diagonal.  A role number outside the
    // role table, or no free cell, is ZYR_Exception 18.
    int16_t addRole(int16_t roleNumber, bool team, int32_t x, int32_t y, bool computerLed, bool restoreFull);
    // Keeps the role's record as it was before the battle (once per role
    // number) and raises its HP and MP by what it wears.
    void savePreBattleRecord(int16_t roleNumber);
    // Takes the equipment's raise off again; the battle's own changes stay.
    void restoreAfterBattle();
    // The grid and "S所有活着角色" anew from the roles' HP and flags; a role
    // found without HP has fallen (the trace notes its death).
    void rebuildRoleGrid();

    // --- Areas (attack_area.cpp) -----------------------------------------------
    // The area of an action of role `actor` centred on (x, y) into `out` (the
    // field's areaMask when null).
    void computeAttackArea(int32_t actor, int32_t x, int32_t y, int32_t areaType, int32_t size, uint8_t extra,
                           uint8_t* out);
    // The default area of a command (ZYR_Exception 19 for a command without
    // one, nothing written).
    void computeCommandArea(const attack_info& command, uint8_t* out);

    // --- Commands (command_dispatch.cpp) ---------------------------------------
    // Walks a role from its cell to (x, y): along a path while the battle is
    // seen, at once while a replay seeks or when no path leads there.  A walk
    // outside a command (the menu's move) goes into a live battle's record
    // with the command that follows it, or as a walk of its own
    // (replays/replay_recording.h).
    void walkRoleTo(int16_t battleIndex, int32_t x, int32_t y);
    // Command 11: the role gives its turn back and acts again after the others.
    void commandWait(attack_info& command);
    // Remembers the command whose hit rates the view shows.
    void beginCommandPreview(const attack_info& command);
    // Clears the pending effect of every role, dead ones too.
    void clearActionEffects();

    // --- Effects (commands/action_effects.cpp) ---------------------------------
    // Shows the pending effects as floating texts over the roles' cells
    // (detailed: stamina, injury and charge too) and waits for the first.
    void showActionEffects(bool detailed);
    // Writes the pending effects into the roles, lets the fallen die (deaths
    // off: they keep 1 HP) with the death hooks, credits kills across teams
    // to `actor` (-1 none), clears the effects, and live: applies what the
    // death hooks booked, then (reactions) the full-charge moves.
    void applyActionEffects(int16_t actor, bool reactions, bool deaths);
    // True when some role's pending effect holds anything.
    bool effectsPending() const;

    // --- Recording (commands/attack_command.cpp) -------------------------------
    // Writes bytes 0-48 of the command into the record of the innermost
    // running dispatch, its own (nothing when the battle records nothing).
    void writeOwnRecord(const attack_info& command);

    // --- Automatic replays (replays/replay_autosave.cpp) ----------------------
    // The screen as the battle starts, with its time, for the replay's
    // thumbnail (none without a screen).
    void makeSnapshotPicture();
    // With AutoSaveReplay: the replay saved as a new automatic replay (the
    // nine newest others kept) with the thumbnail; the replay is deleted.  A
    // replay that cannot be saved (a full disk, a read-only folder, one
    // leading out of the data folder) is logged and told in a box, once for
    // each cause (autoReplayFailureTold).
    void autoSaveReplay();

    // --- The attack (commands/attack_command.cpp, commands/attack_hit.cpp) ----
    // Command 1 as a whole: hooks, the script's chance to take it over, arts
    // with a script of their own, up to two attacks of up to three hits, then
    // the partners' follow-ups.
    void commandAttack(attack_info command);
    // One hit: pre-emptive counters, the trigger queries, the damage of each
    // receiver with its reflections, the costs, the effects, the counters and
    // the attached great move.
    void attackHit(attack_info command);
    // The hit's receiver strikes back at the hit's actor.
    void counterAttack(attack_info hit, bool preemptive);
    // The receiver's damage sent back onto the actor: the damage script asked
    // with the two swapped.  Amounts above 255 count as 255.
    void reflectDamage(attack_info command, int32_t amount);
    // The same onto the first living neighbour of the receiver's enemies.
    void reflectToNeighbour(attack_info command, int32_t amount);
    // The banner of an art at the first hit (into the battle log's text).
    void showArtBanner(const attack_info& command);
    // The outcome words of a hit; the text shown (empty: nothing).
    std::string showHitFlags(const attack_info& command);
    // Partners around the attacked enemy join the attack.
    void launchFollowUps(const attack_info& command);
    // The state part of an action's presentation: uiState, the actor's
    // facing, the area and "S攻击范围内的角色" (area type or size negative:
    // the command's own area).
    void playActionAnimation(const attack_info& command, int32_t areaType, int32_t areaSize);

    // --- Support commands (commands/support_commands.cpp) ----------------------
    void commandRest(attack_info& command);
    void commandCharge(attack_info& command);
    void commandDetox(attack_info& command);
    void commandPoison(attack_info& command);
    void commandHeal(attack_info& command);
    void commandHiddenWeapon(attack_info& command);
    void commandMedicine(int16_t battleIndex, int16_t item);
    void commandChangeArt(attack_info& command);

    // --- Art choice (rules/art_choice.cpp) ---------------------------------------
    // The centre nearest the actor from which the art at level 10 covers the
    // target cell; (-1, -1) when there is none.
    GridPoint findCellToHit(int16_t actor, int16_t art, int32_t targetX, int32_t targetY);
    // The actor's strongest fully trained damaging art that reaches the
    // target cell, written into the command (art, level index 9, target):
    // 0; 1 when none qualifies (the command untouched).
    int32_t chooseArtAgainst(attack_info& command, int32_t targetX, int32_t targetY);
    // The least Manhattan distance from (x, y) (the actor's cell when either
    // is negative) to a living role of the team other than the actor; 0 when
    // none lives.
    int32_t distanceToNearest(int16_t actor, int32_t team, int32_t x, int32_t y);

    // --- The computer's roles (ai/) ---------------------------------------------
    // The medicine the role would take for a purpose (0 HP, 1 MP, 2 stamina):
    // the carried items of an NPC, the bag for a party member; only medicine
    // with the strictly largest positive gain; -1 none (and under timed buff 5).
    int16_t pickMedicineItem(int16_t actor, int32_t purpose);
    // The cell this turn's steps lead the role to on its way to the nearest
    // enemy (a random free cell nearest the other side when none is reached).
    GridPoint approachNearestEnemy(int16_t actor);
    // One computer-led action of the role: the decision, the turn's least
    // time on screen, the dispatch (twice for a double attack).
    void runAITurn(int16_t battleIndex);
    // The command menu's "自动": an AI mode for the whole party or the role,
    // or the policy dialog.
    void chooseAutoMode(int16_t battleIndex);

    // --- The battle (loop/battle_run.cpp, loop/battle_loop.cpp) ---------------
    // Runs the battle from its set-up to its result and settles what it
    // leaves in the game (counters, the map left behind, its music, the state
    // words).  Always 0.
    int32_t runBattle(bool noExperience, bool noAllies);
    // The rounds until `result` is set.
    void runBattleLoop();
    // Sets and returns the result when a side has no living role (both
    // sides, or no role at all: won); else the current result.
    int32_t endTest();

    // --- Action order (loop/action_order.cpp) ----------------------------------
    // The battle index of the next actor, or -1: the round is over
    // (turn-based), or no role can reach the threshold (half-real-time).
    int16_t nextActor();
    // One tick of the half-real-time wait: true when it chose `tickActor`.
    bool halfRealTimeTick();
    // Half-real-time: some living role holds a time slice at the threshold or
    // grows towards it (a role that has acted counts as slice 0).
    bool someRoleCanReachThreshold() const;
    // What a living role's time slice grows by on each tick at BattleSpeed.
    static int32_t timeSliceGrowth(int32_t actionValue);
    // The half-real-time bar with each role's head at its time slice.
    void drawProgressBar();
    // The bar's x of a time slice: slice x 475 / threshold + 30, at most 505.
    static int32_t progressBarX(int32_t slice, int32_t threshold);

    // --- One role's action (loop/role_action.cpp) -------------------------------
    void oneRoleAction(int16_t battleIndex);

    // --- Script variables (bindings/battle_variables.cpp) -----------------------
    // Binds the thirteen S variables of the battle to this field.
    void bindBattleVariables();

    // --- Rule queries (rules/rule_queries.cpp) -----------------------------------
    // Each asks its script (the trace sees the call) unless a rule of the
    // command skips it (0); in playback the answer recorded in the command.
    int32_t askDoubleAttack(const attack_info& command);
    int32_t askCritical(const attack_info& command);
    int32_t askReverseMeridians(const attack_info& command);
    int32_t askSacredFire(const attack_info& command);
    int32_t askIgnoreEquipment(const attack_info& command);
    int32_t askPreemptiveCounter(const attack_info& command);
    // "计算攻击伤害" with its 16 arguments (estimate: the computer's estimate,
    // flag 2; else a real hit, 0); empty in playback.
    VELTCollection computeDamageTable(const attack_info& command, bool estimate);
    // "" when the role may take the medicine, else the script's reason; ""
    // in playback.
    std::string askMedicineAllowed(int16_t battleIndex, int16_t item);
    // Books an attack's costs into the actor's pending effect.
    void chargeAttackCosts(const attack_info& command);
    // The art's own script "skill/skill%04d": 0 when it handled the attack
    // (and its costs were booked), -1 otherwise.
    int32_t runArtScript(const attack_info& command);
    // Whether the actor of the command may use the art now.
    bool mayUseArt(const attack_info& command, int16_t art);

    // --- The view's pictures (view/battle_pictures.cpp) ----------------------------
    // The whole-map pictures of the battle map: ground, dark ground,
    // buildings with the cell outlines and the figures, and the field's own
    // picture of both; in half-real-time mode the bar's pictures.  A battle
    // map number outside the battle maps is ZYR_Exception 18.
    void setupPictures();
    // Puts the role's figure into the whole-map pictures (draw) or takes it
    // out, touching only the rectangle of its figure and cell (within clip
    // when given).
    void placeRoleSprite(int16_t battleIndex, bool draw, const ZYR_RECT* clip);
    // The see-through setting of buildings in front of roles; every role is
    // placed again when it changes.
    void setObstacleTransparency(uint8_t value);
    // The role drawn on the screen in its highlight mode, with what stands in
    // front of it.
    void drawRoleOnScreen(int16_t battleIndex);
    // The buildings and roles in front of a cell drawn again onto a surface
    // (the screen: at the view's places) within clip.
    void redrawCellsInFront(int32_t x, int32_t y, const ZYR_RECT& clip, CGraphInterface* surface);
    // HP, MP and stamina bars over every living role on the screen.
    void drawLifeBars();
    // Where the life bars of a role standing on the screen point `at` go:
    // centred over its figure's picture.
    ZYR_RECT lifeBarBox(const CBattleRole& role, const GridPoint& at) const;
    // The screen as it is now stands for the field until unfreezeView.
    void freezeView();
    void unfreezeView();
    // The view centre := the actor's cell (kept while the actor is off the grid).
    void centreViewOnActor();
    // The battle's timed message box and its log box; nothing while a replay
    // seeks.
    void showBattleMessage(const char* text, const ZYR_COLOR& colour);
    void showBattleLog(const char* text, const ZYR_COLOR& colour);

    // --- The frame (view/view_frame.cpp) ---------------------------------------------
    void draw() override;
    void drawView();
    // The ground of the map picture for a choice of cells: 0 the choosable
    // cells normal and the rest dark, 1 all normal again.
    void redrawSelectMask(int32_t mode);
    // The hit rate the view shows over a receiver of the previewed command
    // (0 when none is shown); asked of the damage script while 0, the
    // roles' pending effects untouched.
    int32_t previewHitRate(int16_t receiver);
    // The rates over the receivers inside the area while a target is chosen.
    void drawHitRatePreview();
    // The keyboard's target cell marked by a thick ring: its back half
    // under the figures standing there, its front half over everything.
    void drawTargetRing(bool front);

    // --- Choosing a cell (screens/target_choice.cpp) ------------------------------
    // Clears in selectMask the cells reachable from (x, y) within `range`
    // steps (Manhattan): mode 0 walking (walkable cells, free of roles but
    // for the start), 1 reach (any cell).
    // Roles never block the search.  Any other mode, or a start off the grid,
    // clears nothing.
    void findReachableCells(int32_t x, int32_t y, int32_t range, int32_t mode);
    // The player's choice of a target cell around the actor's (x, y), with
    // the area previewed around the cursor; (-1, -1) when cancelled, and at
    // once for a start off the grid.  targetTeam -1 (255) is the other side.
    GridPoint selectTargetCell(int16_t actor, int32_t x, int32_t y, int32_t range, int32_t areaType,
                               int32_t areaSize, int32_t extraArea, int32_t targetTeam);
    // The player's choice of a cell to walk to; (-1, -1) when cancelled.
    GridPoint chooseDestination(int32_t x, int32_t y, int32_t range);
    // The modal loop of both choices, in uiState `state`, the cursor on
    // (x, y); the chosen cell, (-1, -1) when cancelled or cut short.
    GridPoint runCellChoice(int32_t x, int32_t y, int32_t state);
    // The command menu's move: a destination within the steps left, walked to.
    void moveMenu(int16_t battleIndex);
    // The command menu's status: one role's status screen, the list of the
    // battle's roles or the equipment view.
    void statusMenu(int16_t battleIndex);

    // --- The player's menus (screens/command_menu.cpp, screens/item_menus.cpp) ---
    // The player leads the role's action: the command menu until a command
    // was dispatched (walking does not end the action) or the battle ended.
    void playerCommandMenu(int16_t battleIndex);
    // An attack: shortcut -1 chooses the art, 0 the weapon's attached art,
    // 1..3 the art of that shortcut.  True when the player backed out before
    // any attack was dispatched.
    bool attackMenu(int16_t battleIndex, int16_t shortcut);
    // The actor's learnt arts as a menu: the slot chosen (0-based) or -1.
    int32_t chooseArtMenu(attack_info& command);
    // The sub-menus: true = back to the command menu, false = a command was
    // dispatched.
    bool itemMenu(int16_t battleIndex);
    bool changeArtMenu(int16_t battleIndex);
    bool healMenu(int16_t battleIndex);
    bool detoxMenu(int16_t battleIndex);
    bool poisonMenu(int16_t battleIndex);
    bool oneRoleCommandMenu(int16_t battleIndex, int32_t reach, int32_t side, int16_t kind);

    // --- Replay control (replays/replay_control.cpp) ------------------------------
    // Pause points of a playback: a pending rewind is taken here (it throws
    // ZYR_Exception 3), and a running seek stops once the replay's cursors
    // reach its target.  A running seek also takes the input here from time
    // to time (stopSeekOnEscape).
    void checkSeekReached();
    // At a pause point of a running seek, when it looks at the input
    // (PlaybackState::seekLookDue): the quit requests are asked as always,
    // the presses the seek ignores are taken out of the queue, and an Escape
    // among them stops the seek where it has come and asks the playback's
    // stop question (endPlayback, yes the default).  True when it stopped.
    bool stopSeekOnEscape();
    void stopSeeking();
    // Holds the battle while the playback is paused (a modal loop that
    // resumePlayback ends); a pause point too.
    void waitWhilePaused();
    // The playback bar's play and pause.
    void pausePlayback();
    void resumePlayback();
    // The bar's stop: asks "确定要结束录像？" and on yes stops.  Escape asks
    // it too, with yes as the answer Return gives (the bar's stop: no).
    void endPlayback(int32_t defaultAnswer = 1);
    // Ends the playback as won: the battle unwinds at its next pause point,
    // skipping what is left (its end hooks and result message included).
    void stopPlayback();
    // Jumps to that recorded action and command: the battle runs again from
    // its start, silently and without waits, until the cursors reach them.
    void seekReplay(int32_t action, int32_t attack);
    // A playback ended by an error of its showing: the log and a box say
    // why (a script's error or the record's), the battle ends as stopped.
    void stopPlaybackOnError(const std::string& fault, bool scriptError);
    // The recorded roles on the field anew and the replay rewound (the
    // player's game written back first, then the recorded state); throws
    // ZYR_Exception 3 "Replay rewind" unless the playback is being set up.
    void rewindReplay();

    // --- Messages (field/battle_input.cpp) ---------------------------------------
    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    // --- Members ------------------------------------------------------------------
    BattleRecord record;
    int16_t battleNumber = 0;
    // The battle map's two layers in the loaded battle maps: 4096 ground cells,
    // then 4096 building cells, row by row; tile = value / 2.
    uint16_t* mapLayers = nullptr;
    int16_t musicNumber = 0;
    int32_t roundCount = 0;         // "S当前回合数"
    int32_t roleCount = 0;          // "S战场总人数"
    uint8_t noExperience = 0;       // "S战斗是否无经验"
    uint8_t noAllies = 0;           // "S战斗是否无友军"
    uint8_t adjustNpc = 0;          // "S调整NPC攻防"
    uint8_t obstacleTransparency = 0;
    std::vector<CBattleRole*> roles; // owned; the position is the battle index
    std::deque<int16_t> extraActions;
    std::unordered_map<int16_t, CBattleRole*> roleByNumber;
    VELTCollection aliveRoles;      // "S所有活着角色": battle index -> 0
    VELTCollection teamTalents[2];  // "S队伍0团队天赋", "S队伍1团队天赋"
    VELTCollection teamTimedBuffs[2]; // "S队伍0限时buff", "S队伍1限时buff"
    VELTCollection rolesInArea;     // "S攻击范围内的角色"
    // The battle plays a loaded replay back (fixed by the constructor); the
    // replay is the one recorded or played.
    bool playback = false;
    CReplayInfo* replay = nullptr;
    PlaybackState playbackState;
    std::vector<ZYR_Object*> effectAnimations;
    CGraphInterface* snapshotPicture = nullptr;
    CGraphInterface* groundDarkSurface = nullptr;
    CGraphInterface* groundSurface = nullptr;
    CGraphInterface* buildingSurface = nullptr;
    CGraphInterface* frozenScreen = nullptr;
    CGraphInterface* progressBarPicture = nullptr;
    CGraphInterface* team0MarkerPicture = nullptr;
    CGraphInterface* team1MarkerPicture = nullptr;
    CObjMiniStatusPage* actorStatusPage = nullptr;
    CObjMiniStatusPage* cursorStatusPage = nullptr;
    bool frozenScreenShown = false;
    CObjTimer* blinkTimer = nullptr;
    CObjTimer* tickTimer = nullptr;
    CObjMenu* artMenu = nullptr;
    CObjMenu* commandMenu = nullptr;
    CObjButton* cancelAutoButton = nullptr;
    CObjMsgBox* battleLog = nullptr;
    bool blinkPhase = false;
    bool dragging = false;
    bool freeView = false;
    bool pausedInspect = false;
    int32_t dragStartX = -1;
    int32_t dragStartY = -1;
    int32_t targetCellX = -1;
    int32_t targetCellY = -1;
    int32_t previewAreaType = 0;
    int32_t previewAreaSize = 0;
    uint8_t previewAreaExtra = 0;
    int32_t uiState = BATTLE_UI_IDLE;
    int32_t tickThreshold = 0;
    int32_t tickActor = 0;
    int32_t dragViewX = -1;
    int32_t dragViewY = -1;
    int32_t result = 0;             // "S战斗状态": 0 running, 1 won, 2 lost
    int16_t cellRoles[kBattleCells];
    uint8_t selectMask[kBattleCells];
    uint8_t areaMask[kBattleCells];
    std::vector<int16_t> actionOrder; // as long as roles
    std::map<int16_t, RoleRecord> preBattleRecords;
    int16_t currentActor = 0;       // "S行动者战场ID"
    int16_t turnArt = -1;
    uint8_t targetTeam = 0;
    bool showProgress = false;
    int32_t walkingRole = -1;
    uint8_t autoBattleAi = 0;
    bool previewHitsReady = false;
    int16_t walkingRoleDrawn = -1;
    attack_info previewCommand;
    std::vector<int32_t> hitRates;
    // The text the battle log showed last: what a round or turn start made
    // of its hook's table ("%s*%d#" entries); empty before the first.
    std::string battleLogText;
    // Half-real-time: the choices in a row that found no role able to act.
    int32_t idleChoices = 0;
    // Dispatches running now, one inside another.
    int32_t dispatchDepth = 0;

private:
    // What both constructors share: layer, name, music, the zeroed state, the
    // battle log and the cancel-auto button.
    void commonSetup();
    // The player's choice of fighters: a bit per party slot.
    uint32_t chooseFighters();
    // The roles of one group of the record.
    void addRecordGroup(const char* group, int firstField, int xField, int yField, int slots, bool team,
                        bool computerLed, int restoredSlots);
    // Repaints the pictures around a changed tile.
    void repaintTile(int32_t layer, int32_t x, int32_t y, int32_t oldTile, int32_t newTile);
    // The loop's parts (loop/battle_loop.cpp).
    void startRound();
    void playRoundActions();
    void endBattleLoop();
    // The after-battle counters, penalties and level-ups of each role.
    void settleAfterBattle();
    // The controller of the role's current action (role_action.cpp).
    void playOneAction(CBattleRole& role);
    // A hook's table (art number -> count) as the battle log's text.
    std::string hookTableText(const VELTCollection& table, const char* hook) const;
    // Applying (action_effects.cpp): the effect of one role written into it.
    void applyOneEffect(CBattleRole& role);
    // The fallen die, unless a death hook revives them.
    void settleDeaths(const std::vector<std::pair<int16_t, int32_t>>& fallen, int16_t actor);
    // The automatic moves of roles whose charge this apply filled
    // (full_charge_moves.cpp).
    void tryFullChargeMoves(const std::vector<int16_t>& chargeRaised);
    // Throws away the shown texts.
    void deleteEffectAnimations();
    // The parts of handle_message (field/battle_input.cpp).
    int32_t handleKeyPress(const KeyMessageData& key);
    int32_t handleMouse(int32_t code, const MouseMessageData& pointer);
    int32_t handleMouseMove(const MouseMessageData& pointer);
    int32_t handleTimerTick(void* timer);
    int32_t handleNotice(int32_t code, void* sender);
    // No role on the field (the grid and the role tables emptied).
    void removeAllRoles();
    // Rewinds when a rewind is pending (throws); false otherwise.
    bool takePendingRewind();
    // Playback: the actor's page while a key is waited for, then the
    // recorded commands of the turn dispatched (role_action.cpp).
    void playRecordedTurn(int16_t battleIndex);
    // Playback at the record's last action, whose live battle ended at that
    // point of it: the recorded result is set; true when the battle ends.
    bool endsAsRecorded(ReplayEnding at);
    // Playback: the next recorded turn's actor (-1 a round's marker or the
    // end, which sets the recorded result).
    int16_t nextRecordedActor();
    // Playback: the playback bar shows the replay's current action.
    void showPlaybackPosition();
};
