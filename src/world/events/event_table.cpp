// The instruction table: one row per opcode, its parameter count, its name in
// the event sources (the demo builder's assembler reads them from here) and
// its handler.
#include "world/events/event_instructions.h"
#include "world/events/event_interpreter.h"

namespace {

// Handler of opcodes 24, 33, 44, 58 and 64, which have no function of their own here. They still
// need a row and a parameter count, because a row's position must equal its opcode.
constexpr auto reportUnknown = reportUnknownInstruction;

} // namespace

// The count leaves out the opcode, which is word 0: set_event has 13 parameters and fills 14
// words. It must therefore reach the highest word its handler reads, as random_event does with 14
// for instruction[14]. Some opcodes share a handler, such as 0 and 13, 57 and 65, or 77 and 78,
// but each has its own name, so that a name in the sources stands for one opcode. A new opcode
// goes at the end and needs a higher kInstructionCount.
constexpr InstructionEntry instructionTable[] = {
    {0, 0, "redraw", inst_requestFullRedraw},
    {1, 3, "talk", inst_talk},
    {2, 2, "item", inst_item},
    {3, 13, "set_event", inst_setSceneEvent},
    {4, 3, "item_used", inst_itemUsed},
    {5, 2, "ask_fight", inst_askFight},
    {6, 4, "battle", inst_battle},
    {7, 0, "end", inst_endInstruction},
    {8, 1, "nop", inst_noOperation},
    {9, 2, "ask_join", inst_askJoin},
    {10, 1, "join", inst_joinTeam},
    {11, 2, "ask", inst_askYesNo},
    {12, 0, "rest", inst_restAll},
    {13, 0, "redraw_all", inst_requestFullRedraw},
    {14, 0, "fade", inst_fadeToBlack},
    {15, 0, "game_over", inst_gameOver},
    {16, 3, "in_party", inst_inParty},
    {17, 5, "set_tile", inst_setTile},
    {18, 3, "owns_item", inst_ownsItem},
    {19, 2, "place_lead", inst_placeLead},
    {20, 2, "party_full", inst_partyFull},
    {21, 1, "leave", inst_leaveTeam},
    {22, 0, "drain_force", inst_drainForce},
    {23, 2, "set_poison", inst_setPoisonSkill},
    {24, 0, "op24", reportUnknown},
    {25, 4, "walk_straight", inst_straightWalk},
    {26, 5, "add_event_scripts", inst_addToSceneEvent},
    {27, 3, "event_animation", inst_eventAnimation},
    {28, 5, "morality_in", inst_moralityInRange},
    {29, 5, "attack_in", inst_attackInRange},
    {30, 4, "walk_path", inst_pathWalk},
    {31, 3, "money", inst_money},
    {32, 2, "item_short", inst_itemShort},
    {33, 3, "op33", reportUnknown},
    {34, 2, "aptitude_up", inst_aptitudeUp},
    {35, 4, "learn_art", inst_learnArt},
    {36, 3, "sex_is", inst_sexOrComparison},
    {37, 1, "morality_up", inst_moralityUp},
    {38, 4, "replace_tiles", inst_replaceTiles},
    {39, 1, "open_scene", inst_openScene},
    {40, 1, "set_facing", inst_setFacing},
    {41, 3, "role_gains_item", inst_roleGainsItem},
    {42, 2, "woman_in_party", inst_womanInParty},
    {43, 3, "obtained", inst_obtained},
    {44, 6, "op44", reportUnknown},
    {45, 2, "light_up", inst_lightSkillUp},
    {46, 2, "force_up", inst_forceUp},
    {47, 2, "attack_up", inst_attackUp},
    {48, 2, "life_up", inst_lifeUp},
    {49, 2, "balanced_force", inst_balancedForce},
    {50, 7, "extended", inst_50},
    {51, 0, "remark", inst_randomRemark},
    {52, 0, "show_morality", inst_showMorality},
    {53, 0, "show_reputation", inst_showReputation},
    {54, 0, "open_all_scenes", inst_openAllScenes},
    {55, 4, "event_action_is", inst_sceneEventAction},
    {56, 2, "reputation_up", inst_reputationUp},
    {57, 0, "pass", inst_pass},
    {58, 0, "op58", reportUnknown},
    {59, 0, "dismiss_companions", inst_dismissCompanions},
    {60, 5, "event_picture_is", inst_sceneEventPicture},
    {61, 2, "skip", inst_skip},
    {62, 1, "end_playthrough", inst_endPlaythrough},
    {63, 2, "set_sex", inst_setSex},
    {64, 0, "op64", reportUnknown},
    {65, 0, "pass_too", inst_pass},
    {66, 1, "music", inst_music},
    {67, 1, "sound", inst_sound},
    {68, 0, "summon_companions", inst_summonCompanions},
    {69, 3, "obtained_owned", inst_obtainedAndOwned},
    {70, 0, "companion_list", inst_companionList},
    {71, 0, "save_point", inst_savePoint},
    {72, 3, "obtained_owned_too", inst_obtainedAndOwned},
    {73, 1, "switch_portrait", inst_switchPortraitSet},
    {74, 1, "forge", inst_forge},
    {75, 3, "battle_rounds", inst_battleRounds},
    {76, 1, "sell", inst_sell},
    {77, 1, "new_task", inst_task},
    {78, 1, "task_done", inst_task},
    {79, 2, "defence_up", inst_defenceUp},
    {80, 3, "skill_up", inst_weaponSkillUp},
    {81, 3, "free_slots", inst_freePartySlots},
    {82, 3, "playthrough_at_least", inst_playthroughAtLeast},
    {83, 4, "level_below", inst_levelBelow},
    {84, 0, "all_companions_leave", inst_allCompanionsLeave},
    {85, 14, "random_event", inst_randomSceneEvent},
    {86, 4, "battle_alone", inst_battleAlone},
};

namespace {

// Compares each row's written opcode with its index and stops at the first difference: if rows 40
// and 41 were swapped, it would return false at i = 40. Being constexpr, it runs in the compiler
// and costs nothing in the game.
constexpr bool rowsAreInOpcodeOrder()
{
    for (int i = 0; i < kInstructionCount; ++i)
        if (instructionTable[i].opcode != i)
            return false;
    return true;
}

} // namespace

// Total size divided by the size of one row gives the number of rows, here 87. A row added or
// removed without changing kInstructionCount stops the build.
static_assert(sizeof instructionTable / sizeof instructionTable[0] == kInstructionCount,
              "the instruction table has a row for every opcode 0..86");
// Together with the size check this lets a row be fetched by using the opcode as the index,
// without a search, as long as the opcode lies in 0 to 86.
static_assert(rowsAreInOpcodeOrder(), "row i of the instruction table is opcode i");
