// Building the lead of a new game from the answers of the options screen: a
// companion copied, a legendary lead drawn at random, or rolled attributes
// that the player keeps or rolls again.
#pragma once

#include <cstdint>
#include <string>

struct RoleRecord;

// The answers of the options screen, as indexes of its rows.
struct NewGameChoices {
    int32_t playthroughIndex = 0; // 0..5
    int32_t difficultyIndex = 0;  // 0 江湖少侠 .. 4
    int32_t battleModeIndex = 0;  // 0 turn-based, 1 half real time
    int32_t sexIndex = 0;         // 0 男, 1 妖
    int32_t talentIndex = 0;      // 0..9
    int32_t talentArt = 0;        // the initial art of that talent
    int32_t chosenCompanion = 0;  // role copied from the card browser; 0 none
};

enum class NewGameBranch { CompanionCopy, RandomLegend, Rolled };
NewGameBranch newGameBranch(const NewGameChoices& choices);

// The question under a rolled or drawn lead.
extern const char kKeepRollQuestion[]; // "选择这个属性请按Y，按其它键重选..."

// Surname length of a lead name (its 10 GBK bytes): 2 for 东方, 公孙 and
// 独孤, else 1.
int16_t surnameLengthOf(const char* name);
// A stored companion name starting with '&' as a lead's name: "慕容" and the
// rest, cut to the 10-byte field on a character boundary.
std::string murongName(const std::string& stored);

// The new-game data, then role `companion` copied over the lead (role 0):
// fields 4 to 142 with its morality and family kept, no attribute points, no
// worn items, its portrait; the surname length from the name.
void copyCompanionAsLead(int32_t companion);
// The copy alone, over the data in memory.
void copyRoleAsLead(int32_t companion);
// One roll of the lead's attributes, with rand() in the fixed order.
// `playthrough` is 1..6.
void rollLeadAttributes(RoleRecord& lead, int32_t playthrough, int32_t talentIndex);

// Runs the chosen branch to its end (the player keeps a roll with Y), then
// stores difficulty, playthrough and battle mode.
void setUpNewGameFrom(const NewGameChoices& choices);
