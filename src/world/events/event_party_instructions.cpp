// Party and role instructions: joining and leaving, rest, the tests of the
// party and of role values, the role values that rise with a notice, learning
// arts, portraits, and the companions sent home.
#include "world/events/event_instructions.h"

#include "ui/widgets/message_services.h"
#include "world/rules/companions.h"
#include "world/records/description_texts.h"
#include "world/events/event_callouts.h"
#include "world/events/event_interpreter.h"
#include "world/rules/role_growth.h"
#include "world/world_callouts.h"

#include <algorithm>
#include <cstdio>

namespace {

// A sum kept within the int16 range of the fields, so that a rise never wraps.
int16_t saturated(int value)
{
    // The sum arrives as an int, so it is still exact here: 32760 + 100 = 32860 is stored as
    // 32767.
    return int16_t(std::clamp(value, int(INT16_MIN), int(INT16_MAX)));
}

// Action scripts 101 to 325 belong to companions at home, two numbers to each entry of
// CompanionList.
constexpr int kFirstHomeEvent = 101;
constexpr int kLastHomeEvent = 325;

// The capacity comes from the game data, so it is held to the real length of TeamList before any
// loop or search uses it.
int teamSlots()
{
    return std::clamp(gameData.teamCapacity, 0, kTeamSlots);
}

// Calls `work` on the record of every role in the usable team slots.
template <class Work>
void forEachMember(Work work)
{
    // An entry without a role record is skipped and does not end the walk, so members after a gap
    // are still reached.
    for (int slot = 0; slot < teamSlots(); ++slot)
        if (RoleRecord* role = gameData.role(gameData.TeamList[slot]))
            work(*role);
}

// v of role p1 in p2..p3: p4, else p5.
int valueInRange(const int16_t* instruction, int field)
{
    // An unknown role counts as out of range and takes p5. Both limits belong to the range: with
    // p2 = 10 and p3 = 20, the values 10 and 20 both take p4.
    const RoleRecord* role = eventRole(instruction, instruction[1]);
    if (!role)
        return jumpBy(instruction[5]);
    const int v = (*role)[field];
    return instruction[2] <= v && v <= instruction[3] ? jumpBy(instruction[4]) : jumpBy(instruction[5]);
}

// The role-value family: role p1's field rises by `amount`, the caps apply,
// the follow-up field takes the new value, and the notice reports what
// remained of the change.
int raiseRoleValue(const int16_t* instruction, int field, int amount, int followUp, const char* label)
{
    // The order matters: the old value is read, the sum stored, the caps applied, and only then is
    // the follow-up field copied and the change measured. From 90 with a rise of 20 and a cap of
    // 100, the notice says 10, not 20.
    RoleRecord* role = eventRole(instruction, instruction[1]);
    if (!role)
        return 0;
    const int old = (*role)[field];
    (*role)[field] = saturated(old + amount);
    limitRoleData(instruction[1]);
    // A negative followUp means there is no such field. Copying after the caps sets the current
    // life or force to the capped maximum, so the role is refilled as well.
    if (followUp >= 0)
        (*role)[followUp] = (*role)[field];
    const std::string name = shownRoleName(*role);
    char text[128];
    std::snprintf(text, sizeof text, "%s %s增加 %d", name.c_str(), label, (*role)[field] - old);
    showEventNotice(text, NoticeStyle::Ability);
    return 0;
}

// Step 5 of joining: the companion's at-home events leave the home scenes.
void clearHomeEventsOf(int role)
{
    // Held to the length of CompanionList, since the index computed from a script number below can
    // be as high as 112.
    const int companions = std::clamp(gameData.companionCount, 0, kCompanionSlots);
    for (int scene : kHomeScenes) {
        for (int e = 0; e < kHomeSceneEvents; ++e) {
            SceneEvent& event = gameData.SceneEventTable[scene][e];
            const int script = event[SceneEventField::ActionScript];
            if (script < kFirstHomeEvent || script > kLastHomeEvent)
                continue;
            // Two scripts share one companion: 101 and 102 give index 0, 103 and 104 give 1, and
            // 325 gives 112.
            const int companion = (script - kFirstHomeEvent) / 2;
            if (companion >= companions || gameData.CompanionList[companion] != role)
                continue;
            // The cell is read before the wipe below, which may reset the coordinates too, and is
            // tested because an unused event can hold values off the map.
            const int x = event[SceneEventField::X], y = event[SceneEventField::Y];
            if (x >= 0 && x < kSceneMapSize && y >= 0 && y < kSceneMapSize)
                gameData.SceneLayerTable[scene][SceneLayer::Event][y][x] = -1;
            // Fields 0 up to and including FirstPicture become -1; later fields keep their values.
            for (int k = 0; k <= SceneEventField::FirstPicture; ++k)
                event[k] = -1;
        }
    }
}

// The art slot that learning writes: p2 when it is a slot of the role, else
// the first empty one, else 0.
int learningSlot(const RoleRecord& role, int wanted)
{
    // An entry below 1 counts as empty. With slots 0 and 1 in use, a wanted slot of -1 gives 2; if
    // no slot is empty the result is 0, so the first art is replaced.
    const int slots = std::clamp(gameData.maxArtsPerRole, 0, kLearnedArtSlots);
    if (wanted >= 0 && wanted < slots)
        return wanted;
    for (int slot = 0; slot < slots; ++slot)
        if (role[RoleField::ArtFirst + slot] < 1)
            return slot;
    return 0;
}

// Art and experience are written together, so the new art does not inherit the experience of the
// one it replaces.
void learnInSlot(RoleRecord& role, int slot, int art, int value)
{
    role[RoleField::ArtFirst + slot] = int16_t(art);
    role[RoleField::ArtExperienceFirst + slot] = int16_t(value);
    char text[128];
    std::snprintf(text, sizeof text, "%s 习得武功 %s", shownRoleName(role).c_str(), getSkillName(art));
    showEventNotice(text, NoticeStyle::Ability);
}

// Lead portraits that never ask before an art is replaced.
constexpr int kPlainLeadPortraits[] = {0, 528};
// Portraits that differ by a multiple of 10000 count as the same figure in another set, such as
// 528 and 10528.
constexpr int kPortraitSetSize = 10000;

} // namespace

// All refusals come before the first change, so a role that cannot join keeps its items and its
// events at home.
int inst_joinTeam(const int16_t* instruction)
{
    const int id = instruction[1];
    RoleRecord* role = eventRole(instruction, id);
    if (!role || gameData.teamMemberCount == gameData.teamCapacity)
        return 0;
    int16_t* team = gameData.TeamList;
    // The first negative entry is the free slot. If there is none, find_if returns the end and
    // slot equals teamSlots(), which must be caught before anything is written.
    const int slot = int(std::find_if(team, team + teamSlots(), [](int16_t r) { return r < 0; }) - team);
    if (slot == teamSlots())
        return 0;
    gameData.CompanionsMet.thisPlaythrough.insert(int16_t(id));
    gameData.CompanionsMet.allPlaythroughs.insert(int16_t(id));
    team[slot] = int16_t(id);
    // Counts the members as slot + 1, which holds as long as the list has no gaps; inst_leaveTeam
    // keeps it so by moving later members up.
    gameData.teamMemberCount = slot + 1;
    for (int i = 0; i < kCarriedItemSlots; ++i) {
        int16_t& item = (*role)[RoleField::CarriedItemFirst + i];
        int16_t& count = (*role)[RoleField::CarriedCountFirst + i];
        if (item < 0 || count <= 0)
            continue;
        // An instruction 2 built by hand, opcode first, moves the items to the bag by the same
        // route as an event script. The slot is emptied afterwards, so that the role does not keep
        // them as well.
        const int16_t handOver[3] = {2, item, count};
        inst_item(handOver);
        item = -1;
        count = 0;
    }
    clearHomeEventsOf(id);
    rebuildHomeCompanionList();
    return 0;
}

int inst_restAll(const int16_t*)
{
    forEachMember([](RoleRecord& role) {
        role[RoleField::Injury] = 0;
        role[RoleField::Poisoned] = 0;
        role[RoleField::Life] = role[RoleField::MaxLife];
        role[RoleField::Force] = role[RoleField::MaxForce];
        role[RoleField::Stamina] = 100;
    });
    return 0;
}

int inst_inParty(const int16_t* instruction)
{
    return isRoleInTeam(instruction[1]) ? jumpBy(instruction[2]) : jumpBy(instruction[3]);
}

// Goes by the entries of the list, not by teamMemberCount: p1 when no usable slot is empty, p2
// when there is room.
int inst_partyFull(const int16_t* instruction)
{
    const int16_t* team = gameData.TeamList;
    const bool room = std::any_of(team, team + teamSlots(), [](int16_t r) { return r < 0; });
    return room ? jumpBy(instruction[2]) : jumpBy(instruction[1]);
}

int inst_leaveTeam(const int16_t* instruction)
{
    int16_t* team = gameData.TeamList;
    const int slots = teamSlots();
    const int slot = int(std::find(team, team + slots, instruction[1]) - team);
    if (slot == slots)
        return 0;
    // Later members move up one slot and the last is then emptied: with four slots, 0, 5, 7, 9
    // without 5 becomes 0, 7, 9, 9 and then 0, 7, 9, -1. The forward copy is valid although the
    // ranges overlap, because the target starts before the source.
    std::copy(team + slot + 1, team + slots, team + slot);
    team[slots - 1] = -1;
    gameData.teamMemberCount -= 1;
    rebuildHomeCompanionList();
    return 0;
}

int inst_drainForce(const int16_t*)
{
    forEachMember([](RoleRecord& role) { role[RoleField::Force] = 0; });
    return 0;
}

int inst_setPoisonSkill(const int16_t* instruction)
{
    if (RoleRecord* role = eventRole(instruction, instruction[1]))
        (*role)[RoleField::Poisoning] = instruction[2];
    return 0;
}

int inst_moralityInRange(const int16_t* instruction)
{
    return valueInRange(instruction, RoleField::Morality);
}

int inst_attackInRange(const int16_t* instruction)
{
    return valueInRange(instruction, RoleField::Attack);
}

int inst_aptitudeUp(const int16_t* instruction)
{
    return raiseRoleValue(instruction, RoleField::Aptitude, instruction[2], -1, "资质");
}

int inst_lightSkillUp(const int16_t* instruction)
{
    return raiseRoleValue(instruction, RoleField::LightSkill, instruction[2], -1, "轻功");
}

int inst_forceUp(const int16_t* instruction)
{
    return raiseRoleValue(instruction, RoleField::MaxForce, instruction[2], RoleField::Force, "最大内力");
}

int inst_attackUp(const int16_t* instruction)
{
    return raiseRoleValue(instruction, RoleField::Attack, instruction[2], -1, "攻击力");
}

int inst_lifeUp(const int16_t* instruction)
{
    return raiseRoleValue(instruction, RoleField::MaxLife, instruction[2], RoleField::Life, "血量");
}

int inst_defenceUp(const int16_t* instruction)
{
    return raiseRoleValue(instruction, RoleField::Defence, instruction[2], -1, "防御");
}

int inst_weaponSkillUp(const int16_t* instruction)
{
    static const char* const kLabels[5] = {"拳掌系数", "御剑系数", "兵器系数", "指腿系数", "暗毒系数"};
    const int skill = instruction[2];
    // The number picks both the label and the field counted from Fist, so it must be 0 to 4 before
    // either is used.
    if (skill < 0 || skill > 4) {
        logBadEventIndex(instruction, "weapon skill", skill);
        return 0;
    }
    return raiseRoleValue(instruction, RoleField::Fist + skill, instruction[3], -1, kLabels[skill]);
}

// p1 is the role, p2 the wanted slot, p3 the art and p4 its experience. Every check and the
// question come before the first write, so a refusal changes nothing.
int inst_learnArt(const int16_t* instruction)
{
    const int id = instruction[1], art = instruction[3], value = instruction[4];
    RoleRecord* role = eventRole(instruction, id);
    RoleRecord* lead = gameData.role(0);
    if (!role || !lead)
        return 0;
    if (!gameData.skill(art)) {
        logBadEventIndex(instruction, "art", art);
        return 0;
    }
    // If the art has a manual and the role has already practised it above level 0, nothing is
    // taught.
    const auto manual = gameData.ArtManualMap.find(int16_t(art));
    if (manual != gameData.ArtManualMap.end() && practisedSkillLevel(id, manual->second) > 0)
        return 0;
    const int slot = learningSlot(*role, instruction[2]);
    const std::string artName = getSkillName(art);
    char question[160];
    const int leadPortrait = (*lead)[RoleField::Figure];
    // Only the lead is asked, and only with a portrait outside the plain list; other roles learn
    // at once.
    if (id == 0 && std::find(std::begin(kPlainLeadPortraits), std::end(kPlainLeadPortraits), leadPortrait) ==
                       std::end(kPlainLeadPortraits)) {
        std::snprintf(question, sizeof question, "%s 将要在第%d格洗武功 %s，是否确定？", shownRoleName(*role).c_str(),
                      slot + 1, artName.c_str());
        // An answer of 0 is yes; anything else ends the instruction.
        if (askYesNo(question, 7, 0) != 0)
            return 0;
    }
    learnInSlot(*role, slot, art, value);
    // A companion with the lead's figure, such as portrait 10528 beside 528, offers the art to the
    // lead too. The slot was chosen from the companion's arts, so it may already be in use for the
    // lead, hence the second question.
    if (id != 0 && (*role)[RoleField::Figure] % kPortraitSetSize == leadPortrait % kPortraitSetSize) {
        std::snprintf(question, sizeof question, "是否也将主角的第%d格洗为武功 %s？", slot + 1, artName.c_str());
        if (askYesNo(question, 8, 0) == 0)
            learnInSlot(*lead, slot, art, value);
    }
    return 0;
}

// Works on role 0 whatever the team is, with p1 as the change. The caps are applied, but no notice
// is shown.
int inst_moralityUp(const int16_t* instruction)
{
    if (RoleRecord* lead = eventRole(instruction, 0)) {
        (*lead)[RoleField::Morality] = saturated((*lead)[RoleField::Morality] + instruction[1]);
        limitRoleData(0);
    }
    return 0;
}

// Slot 0 is left out, so only companions count, and the search ends at the first empty slot.
int inst_womanInParty(const int16_t* instruction)
{
    for (int slot = 1; slot < teamSlots() && gameData.TeamList[slot] >= 0; ++slot) {
        const RoleRecord* role = gameData.role(gameData.TeamList[slot]);
        if (role && (*role)[RoleField::Sex] == 1)
            return jumpBy(instruction[1]);
    }
    return jumpBy(instruction[2]);
}

int inst_balancedForce(const int16_t* instruction)
{
    if (RoleRecord* role = eventRole(instruction, instruction[1]))
        (*role)[RoleField::ForceNature] = 2;
    return 0;
}

int inst_reputationUp(const int16_t* instruction)
{
    if (RoleRecord* role = eventRole(instruction, instruction[1]))
        (*role)[RoleField::Kills] = int16_t((*role)[RoleField::Kills] + instruction[2]);
    return 0;
}

int inst_dismissCompanions(const int16_t*)
{
    // The max keeps the range valid when there are no usable slots: it is then empty instead of
    // ending before its start.
    std::fill(gameData.TeamList + 1, gameData.TeamList + std::max(teamSlots(), 1), int16_t(-1));
    gameData.teamMemberCount = 1;
    return 0;
}

int inst_setSex(const int16_t* instruction)
{
    if (RoleRecord* role = eventRole(instruction, instruction[1]))
        (*role)[RoleField::Sex] = instruction[2];
    return 0;
}

int inst_summonCompanions(const int16_t* instruction)
{
    if (!worldCallouts.events.summonCompanion)
        throwUnavailableInstruction(instruction);
    worldCallouts.events.summonCompanion();
    return 0;
}

int inst_companionList(const int16_t* instruction)
{
    if (!worldCallouts.events.chooseRole)
        throwUnavailableInstruction(instruction);
    worldCallouts.events.chooseRole(4, 1, -1);
    return 0;
}

int inst_switchPortraitSet(const int16_t* instruction)
{
    if (RoleRecord* role = eventRole(instruction, instruction[1])) {
        int16_t& portrait = (*role)[RoleField::Figure];
        // Switches to and fro: 528 becomes 10528, and 10528 becomes 528 again.
        portrait = int16_t(portrait > kPortraitSetSize - 1 ? portrait % kPortraitSetSize : portrait + kPortraitSetSize);
    }
    return 0;
}

// Reckons with the two counters, unlike inst_partyFull, which looks at the slots themselves.
int inst_freePartySlots(const int16_t* instruction)
{
    const int16_t free = int16_t(gameData.teamCapacity - gameData.teamMemberCount);
    return free >= instruction[1] ? jumpBy(instruction[2]) : jumpBy(instruction[3]);
}

// The branches are the other way round from the usual order: below p2 takes p4, at or above it p3.
// An unknown role takes neither.
int inst_levelBelow(const int16_t* instruction)
{
    const RoleRecord* role = eventRole(instruction, instruction[1]);
    if (!role)
        return 0;
    return (*role)[RoleField::Level] < instruction[2] ? jumpBy(instruction[4]) : jumpBy(instruction[3]);
}

int inst_allCompanionsLeave(const int16_t*)
{
    while (gameData.teamMemberCount > 1) {
        // Slot 1 is sent home on each pass. If the count has not changed after the call, the loop
        // ends, since it would otherwise run forever on the same companion.
        const int before = gameData.teamMemberCount;
        sendCompanionHome(gameData.TeamList[1]);
        if (gameData.teamMemberCount == before)
            break;
    }
    return 0;
}
