// The handlers of the instruction table, by family, and the small helpers
// they share.  Every handler takes a pointer to its instruction's opcode word
// (parameter k is word k after it) and returns the extra jump; a test returns
// one of its jump parameters as an unsigned 16-bit value, which the
// interpreter's 16-bit offset turns into a signed count.
//
// Index parameters are checked against their tables; outside, the handler
// logs it (logBadEventIndex) and does nothing, returning 0.
#pragma once

#include "world/records/game_data.h"

#include <cstdint>
#include <string>

// ---- Shared helpers ---------------------------------------------------------

// A jump parameter as the handler returns it.
inline int jumpBy(int16_t parameter)
{
    return uint16_t(parameter);
}

// Role n, or null (logged) outside the role table.
RoleRecord* eventRole(const int16_t* instruction, int n);
// Item n, or null (logged) outside 0..967 and the item table.
ItemRecord* eventItem(const int16_t* instruction, int n);
// The scene number a parameter names (`current` stands for the current
// scene), or -1 (logged) outside 0..199.
int eventScene(const int16_t* instruction, int parameter, int current);
// Scene event `event` of `scene`, or null (logged) outside 0..199.
SceneEvent* eventSlot(const int16_t* instruction, int scene, int event);
// True inside 0..63 (logged otherwise).
bool eventCell(const int16_t* instruction, int x, int y);
// True inside 0..5 (logged otherwise).
bool eventLayer(const int16_t* instruction, int layer);

// The item's name as rich text to draw (itemName).
std::string eventItemName(int item);
// A notice in the box's default colour (packed 0), without time-out.
void showEventNotice(const char* text, int style);
// The talk as instruction 1 shows it: a parentless message box runs it.
void showEventTalk(int talk, int portrait, int position);
// Whether the game stands in a scene (`currentPlace` 1).
bool inScene();

// Notice box styles.
struct NoticeStyle {
    enum : int { Plain = 0, Task = 1, Item = 2, Ability = 3, Other = 5 };
};

// ---- Text, talk and questions --------------------------------------------------
int inst_requestFullRedraw(const int16_t* instruction); // 0, 13
int inst_talk(const int16_t* instruction);              // 1
int inst_askFight(const int16_t* instruction);          // 5
int inst_noOperation(const int16_t* instruction);       // 8
int inst_askJoin(const int16_t* instruction);           // 9
int inst_askYesNo(const int16_t* instruction);          // 11
int inst_randomRemark(const int16_t* instruction);      // 51
int inst_showMorality(const int16_t* instruction);      // 52
int inst_showReputation(const int16_t* instruction);    // 53
int inst_pass(const int16_t* instruction);              // 57, 65
int inst_task(const int16_t* instruction);              // 77, 78

// ---- Items and the bag ---------------------------------------------------------
int inst_item(const int16_t* instruction);              // 2
int inst_itemUsed(const int16_t* instruction);          // 4
int inst_ownsItem(const int16_t* instruction);          // 18
int inst_money(const int16_t* instruction);             // 31
int inst_itemShort(const int16_t* instruction);         // 32
int inst_roleGainsItem(const int16_t* instruction);     // 41
int inst_obtained(const int16_t* instruction);          // 43
int inst_obtainedAndOwned(const int16_t* instruction);  // 69, 72
int inst_forge(const int16_t* instruction);             // 74
int inst_sell(const int16_t* instruction);              // 76
// The forging filter: the bag count of an item that may be forged into the
// slot `forgeSlotKind`, else 0.
int forgingFilter(int item);
extern int forgeSlotKind;

// ---- Maps and scene events -----------------------------------------------------
int inst_setSceneEvent(const int16_t* instruction);     // 3
int inst_setTile(const int16_t* instruction);           // 17
int inst_placeLead(const int16_t* instruction);         // 19
int inst_straightWalk(const int16_t* instruction);      // 25
int inst_addToSceneEvent(const int16_t* instruction);   // 26
int inst_eventAnimation(const int16_t* instruction);    // 27
int inst_pathWalk(const int16_t* instruction);          // 30
int inst_replaceTiles(const int16_t* instruction);      // 38
int inst_openScene(const int16_t* instruction);         // 39
int inst_setFacing(const int16_t* instruction);         // 40
int inst_openAllScenes(const int16_t* instruction);     // 54
int inst_sceneEventAction(const int16_t* instruction);  // 55
int inst_sceneEventPicture(const int16_t* instruction); // 60
int inst_randomSceneEvent(const int16_t* instruction);  // 85

// ---- The party and role values -------------------------------------------------
int inst_joinTeam(const int16_t* instruction);          // 10
int inst_restAll(const int16_t* instruction);           // 12
int inst_inParty(const int16_t* instruction);           // 16
int inst_partyFull(const int16_t* instruction);         // 20
int inst_leaveTeam(const int16_t* instruction);         // 21
int inst_drainForce(const int16_t* instruction);        // 22
int inst_setPoisonSkill(const int16_t* instruction);    // 23
int inst_moralityInRange(const int16_t* instruction);   // 28
int inst_attackInRange(const int16_t* instruction);     // 29
int inst_aptitudeUp(const int16_t* instruction);        // 34
int inst_learnArt(const int16_t* instruction);          // 35
int inst_moralityUp(const int16_t* instruction);        // 37
int inst_womanInParty(const int16_t* instruction);      // 42
int inst_lightSkillUp(const int16_t* instruction);      // 45
int inst_forceUp(const int16_t* instruction);           // 46
int inst_attackUp(const int16_t* instruction);          // 47
int inst_lifeUp(const int16_t* instruction);            // 48
int inst_balancedForce(const int16_t* instruction);     // 49
int inst_reputationUp(const int16_t* instruction);      // 56
int inst_dismissCompanions(const int16_t* instruction); // 59
int inst_setSex(const int16_t* instruction);            // 63
int inst_summonCompanions(const int16_t* instruction);  // 68
int inst_companionList(const int16_t* instruction);     // 70
int inst_switchPortraitSet(const int16_t* instruction); // 73
int inst_defenceUp(const int16_t* instruction);         // 79
int inst_weaponSkillUp(const int16_t* instruction);     // 80
int inst_freePartySlots(const int16_t* instruction);    // 81
int inst_levelBelow(const int16_t* instruction);        // 83
int inst_allCompanionsLeave(const int16_t* instruction); // 84

// ---- Battle, flow and tests of the game --------------------------------------------
int inst_battle(const int16_t* instruction);            // 6
int inst_fadeToBlack(const int16_t* instruction);       // 14
int inst_gameOver(const int16_t* instruction);          // 15
int inst_sexOrComparison(const int16_t* instruction);   // 36
int inst_skip(const int16_t* instruction);              // 61
int inst_endPlaythrough(const int16_t* instruction);    // 62
int inst_music(const int16_t* instruction);             // 66
int inst_sound(const int16_t* instruction);             // 67
int inst_savePoint(const int16_t* instruction);         // 71
int inst_battleRounds(const int16_t* instruction);      // 75
int inst_playthroughAtLeast(const int16_t* instruction); // 82
int inst_battleAlone(const int16_t* instruction);       // 86

// ---- The extended instruction ----------------------------------------------------
int inst_50(const int16_t* instruction);                // 50
// Sub-instruction p1 by its row of `extendedTable` (event_extended.h).
int inst_50x(const int16_t* instruction);

// ---- The end of a playthrough -------------------------------------------------------
// "save/npc%d.grp": the role table of a finished playthrough, 322 bytes per
// role, no header.
constexpr const char* kPlaythroughRoleFile = "save/npc%d.grp";
// What a finished playthrough leaves for the next (difficulty above 1): the
// companions met, their values, the role snapshot, the best difficulty, the
// unlocked count, and the role file.
void recordFinishedPlaythrough();
