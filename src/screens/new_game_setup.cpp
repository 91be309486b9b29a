/*
 * Turns the answers of the options screen into role 0 and the settings of the running game.
 * setUpNewGameFrom picks one of three branches, each of which loads the new-game data before it
 * changes the lead and calls startPlaythrough once the lead is final. The drawn and the rolled
 * branch loop: they write a candidate into the live record, show it through keepThisLead and
 * repeat until Y is pressed. All steps work on the global gameData, so their order matters.
 */
#include "screens/new_game_setup.h"

#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "graphics/graph_interface.h"
#include "ui/widgets/message_services.h"
#include "screens/status/status_ui.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/game_data.h"
#include "world/maps/lead_role.h"
#include "world/events/event_extended.h"
#include "world/events/event_instructions.h"
#include "world/events/event_interpreter.h"
#include "world/rules/new_playthrough.h"
#include "world/saves/save_game.h"
#include "world/records/text_building.h"

#include <cstdlib>
#include <cstring>
#include <memory>

const char kKeepRollQuestion[] = "选择这个属性请按Y，按其它键重选...";

namespace {

constexpr int kCopiedFirst = RoleField::Name; // fields 4..142
constexpr int kCopiedLast = 142;

RoleRecord& lead()
{
    RoleRecord* role = gameData.role(0);
    if (!role)
        throw ZYR_Exception(ERR_INDEX, "The role table holds no lead.");
    return *role;
}

void setPlace(int place)
{
    gameData.GameStateWords[StateWord::currentPlace] = int16_t(place);
}

// Shows the question under the lead's values and waits for a key: true for Y.
bool keepThisLead()
{
    // The rolled lead's attribute page stays up under the question until
    // the key (and goes on every way out).
    CObjStatusUI page(0, -1);
    page.showPlainPage(STATUS_TEAM_MEMBER, 0);
    CObjMsgBox box(nullptr);
    // Pure red reads on black alone: the box is black, not shaded.
    box.fill = colorBlack;
    const ZYR_COLOR red(255, 0, 0, 255);
    const ZYR_RECT rect{40, 40, 360, 28};
    box.showText(kKeepRollQuestion, &red, &rect);
    const int32_t key = waitForKey(false, 0);
    return key == 'Y' || key == 'y';
}

// Clears the whole field first, so no bytes of a longer old name remain. A name that fills
// kRoleNameBytes gets no terminator, so readers must pass the field size, as copyRoleAsLead does.
void writeName(RoleRecord& role, const std::string& name)
{
    char* field = role.text(RoleField::Name);
    memset(field, 0, kRoleNameBytes);
    memcpy(field, name.data(), std::min(name.size(), size_t(kRoleNameBytes)));
}

} // namespace

// The order of the tests matters: a chosen companion wins even at difficulty index 0, which
// otherwise draws a legend.
NewGameBranch newGameBranch(const NewGameChoices& choices)
{
    if (choices.chosenCompanion > 0)
        return NewGameBranch::CompanionCopy;
    if (choices.difficultyIndex == 0)
        return NewGameBranch::RandomLegend;
    return NewGameBranch::Rolled;
}

// Four bytes are two GBK characters, and the result counts characters. strncmp stops at a
// terminator, so a shorter name simply gives 1.
int16_t surnameLengthOf(const char* name)
{
    for (const char* two : {"东方", "公孙", "独孤"})
        if (strncmp(name, two, 4) == 0)
            return 2;
    return 1;
}

// Drops the first byte without testing that it is '&'. The name must not be empty, since substr(1)
// would throw.
std::string murongName(const std::string& stored)
{
    return cutOnCharacters("慕容" + stored.substr(1), kRoleNameBytes);
}

void copyCompanionAsLead(int32_t companion)
{
    // Loads with fixed values; the player's playthrough and difficulty come in later, when
    // setUpNewGameFrom calls startPlaythrough.
    loadGame(0, 1, 1);
    copyRoleAsLead(companion);
}

void copyRoleAsLead(int32_t companion)
{
    const RoleRecord* source = gameData.role(companion);
    if (!source)
        throw ZYR_Exception(ERR_INDEX, "Role %d cannot be copied as the lead: the role table has %u roles.",
                            companion, gameData.roleCount);
    RoleRecord& role = lead();
    // Read before the loop, so the lead's own values can be put back over the companion's.
    const int16_t morality = role[RoleField::Morality];
    const int16_t family = role[RoleField::Family];
    for (int f = kCopiedFirst; f <= kCopiedLast; ++f)
        role[f] = (*source)[f];
    role[RoleField::Morality] = morality;
    role[RoleField::Family] = family;
    role[RoleField::AttributePoints] = 0;
    role[RoleField::Figure] = (*source)[RoleField::Figure];
    role[RoleField::Weapon] = role[RoleField::Armour] = role[RoleField::Mount] = -1;
    updateLeadFigureBase();

    const std::string name(role.textOf(RoleField::Name, kRoleNameBytes));
    int16_t& surname = gameData.GameStateWords[StateWord::surnameLength];
    if (!name.empty() && name[0] == '&') {
        writeName(role, murongName(name));
        surname = 2;
    } else {
        char padded[kRoleNameBytes] = {};
        memcpy(padded, name.data(), name.size());
        surname = surnameLengthOf(padded);
    }
}

// The order of the rand() calls decides what a given seed yields, so moving a line changes the
// rolls.
void rollLeadAttributes(RoleRecord& role, int32_t playthrough, int32_t talentIndex)
{
    // rand() % 51 gives 0 to 50, hence 950 to 1000; the current value and its maximum share one
    // roll.
    role[RoleField::Life] = role[RoleField::MaxLife] = int16_t(950 + rand() % 51);
    role[RoleField::Force] = role[RoleField::MaxForce] = int16_t(950 + rand() % 51);
    // Talent 9 gets 2 without drawing, so its later rolls come one rand() call earlier than for
    // other talents.
    role[RoleField::ForceNature] = talentIndex == 9 ? 2 : int16_t(rand() % 2);
    role[RoleField::Constitution] = int16_t(1 + rand() % 10);
    for (int f : {RoleField::Attack, RoleField::Defence, RoleField::LightSkill})
        role[f] = int16_t(91 + rand() % 10);
    for (int f : {RoleField::Healing, RoleField::Detoxing, RoleField::PoisonResistance})
        role[f] = int16_t(11 + rand() % 10);
    role[RoleField::Poisoning] = role[RoleField::AttackPoison] = 0;
    // The base grows by 20 per playthrough: 21 to 30 on the first, 121 to 130 on the sixth.
    for (int f = RoleField::Fist; f <= RoleField::HiddenWeapon; ++f)
        role[f] = int16_t(20 * playthrough + 1 + rand() % 10);
    // Comes after the rolls because it raises or replaces them. Talents 0 to 4 count fields up
    // from Fist, so a first-playthrough roll of 21 to 30 becomes 71 to 80 there. Talents 7 to 9
    // change nothing here.
    switch (talentIndex) {
    case 0: case 1: case 2: case 3: case 4:
        role[RoleField::Fist + talentIndex] = int16_t(role[RoleField::Fist + talentIndex] + 50);
        break;
    case 5: role[RoleField::Healing] = role[RoleField::Detoxing] = 300; break;
    case 6: role[RoleField::Poisoning] = role[RoleField::PoisonResistance] = role[RoleField::AttackPoison] = 300; break;
    default: break;
    }
    role[RoleField::Aptitude] = int16_t(50 * (1 + rand() % 2));
}

void setUpNewGameFrom(const NewGameChoices& choices)
{
    const int32_t playthrough = choices.playthroughIndex + 1;
    const int32_t difficulty = choices.difficultyIndex + 1;
    switch (newGameBranch(choices)) {
    case NewGameBranch::CompanionCopy:
        copyCompanionAsLead(choices.chosenCompanion);
        startPlaythrough(uint32_t(playthrough), difficulty);
        break;
    case NewGameBranch::RandomLegend:
        // From the new-game data, not from what a game before left in memory.
        loadGame(0, playthrough, difficulty);
        setPlace(Place::Title);
        for (;;) {
            // The mask gives presets 0 to 7. Each draw goes over the one before, as the data is
            // loaded only once.
            applyLegendPreset(rand() & 7);
            if (keepThisLead())
                break;
        }
        startPlaythrough(uint32_t(playthrough), difficulty);
        break;
    case NewGameBranch::Rolled: {
        loadGame(0, playthrough, difficulty);
        gameData.GameStateWords[StateWord::surnameLength] = 2;
        const int16_t nameInput[8] = {Opcode::Extended, SubInstruction::EnterAName, 0, 0, 0, 0, 0, 0};
        inst_50x(nameInput);
        RoleRecord& role = lead();
        role[RoleField::Talent] = int16_t(choices.talentArt);
        const bool monster = choices.sexIndex == 1;
        role[RoleField::Sex] = monster ? 2 : 0;
        role[RoleField::Figure] = monster ? kOtherLeadFigure : 0;
        setPlace(Place::Title);
        for (;;) {
            // Rolls on a copy and stores it whole. Fields the roll does not set, such as the
            // talent and sex chosen above, carry over from pass to pass.
            RoleRecord rolled = role;
            rollLeadAttributes(rolled, playthrough, choices.talentIndex);
            role = rolled;
            if (keepThisLead())
                break;
        }
        startPlaythrough(uint32_t(playthrough), difficulty);
        break;
    }
    }
    // Stored after loadGame and startPlaythrough have run, as numbers from 1: battle mode index 0
    // becomes 1.
    gameData.difficulty = difficulty;
    gameData.playthrough = uint32_t(playthrough);
    gameData.battleMode = choices.battleModeIndex + 1;
}
