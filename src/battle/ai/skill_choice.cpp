// What a computer-led role does in its turn, decided in phases: the mode,
// rest, defence, survival (recovery, healing, medicine), hidden weapons,
// status arts, the attack art, the widest area, then where it is done; with
// nothing to strike, a light art, rest or charge.
#include "battle/ai/battle_ai.h"

#include "base/log.h"
#include "battle/ai/battle_random.h"
#include "battle/field/attack_area.h"
#include "battle/field/obj_battle.h"
#include "battle/rules/art_records.h"
#include "script/velt_variable.h"
#include "world/bindings/script_skills.h"
#include "world/records/game_data.h"
#include "world/rules/suit_rules.h"
#include "world/rules/item_use.h"
#include "world/rules/role_growth.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

constexpr int16_t kTopLevelIndex = 9;
constexpr int32_t kTopExperience = 900;
constexpr int16_t kRecoveryArt = 760;
constexpr int16_t kFormationArt = 902;
// Keys of timedBuffs: while 5 runs no medicine is picked, and while 8 runs a gathered charge no
// longer leads to rest.
constexpr double kNoMedicineBuff = 5;
constexpr double kNoRestBuff = 8;
constexpr int32_t kHotKeys = 3;

const int16_t kNeverConsidered[] = {160, 170, 881, 175, 880, 168, 761, 762, 763,
                                    764, 883, 884, 612, 185, 190, 680, 882, 185};
const int16_t kEnemyExcluded[] = {167, 211, 212, 213, 214};
// The order matters: without a fitting hot key, the first usable art of this list is chosen.
const int16_t kDefenceArts[] = {885, 908, 905, 901, 891, 217, 892, 172, 198,
                                753, 752, 755, 754, 617, 619, 181, 223};
struct ChanceArt {
    int16_t art;
    int32_t percent;
};
const ChanceArt kChanceArts[] = {{644, 40}, {646, 20}, {642, 20}, {625, 30},
                                 {765, 50}, {766, 50}, {767, 50}, {768, 50}};

// The two fixed tables as sets, made on first use.
const std::unordered_set<int16_t>& neverConsidered()
{
    static const std::unordered_set<int16_t> set(std::begin(kNeverConsidered), std::end(kNeverConsidered));
    return set;
}
const std::unordered_set<int16_t>& defenceArts()
{
    static const std::unordered_set<int16_t> set(std::begin(kDefenceArts), std::end(kDefenceArts));
    return set;
}

bool inCollection(const VELTCollection& collection, int16_t art)
{
    return collection.count(double(art)) != 0;
}

// One decision in the making.
class SkillChoice {
public:
    // The role's record must exist; selecteSkillAI makes sure of it first. record_ is a copy, so
    // the whole decision reads one state of the role.
    SkillChoice(CObjBattle& battle, attack_info& command, CBattleRole& role)
        : battle_(battle), c_(command), role_(role), record_(*gameData.role(role.roleNumber))
    {
    }
    void run();

private:
    enum class Next { Placement, Done, NoAttack };

    int32_t field(int index) const { return record_[index]; }
    bool partyMember() const { return role_.team == 0 && !role_.isNpc; }
    int32_t artSlots() const { return std::min(gameData.maxArtsPerRole, kLearnedArtSlots); }
    bool usable(int16_t art) const { return usable_.count(art) != 0; }
    // The art of hot key k, or -1 when the key names no art slot.
    int16_t hotKeyArt(int k) const;
    void castOnSelf(int16_t art);
    bool probe(int16_t art);

    void gatherCandidates();
    bool defencePhase();
    bool survivalPhase();
    bool hiddenWeaponPhase();
    bool statusPhase();
    bool attackPhase();
    bool widestAreaPhase();
    Next placement(bool afterNoAttack);
    void noAttack();

    CObjBattle& battle_;
    attack_info& c_;
    CBattleRole& role_;
    const RoleRecord record_;
    int32_t mode_ = 0;
    // candidates_ keeps the order of the art slots with the weapon's art last, and may name an art
    // twice. usable_ starts as the same arts without the light ones and then only shrinks, as
    // phases strike out what later ones must not choose.
    std::vector<int16_t> candidates_;
    std::unordered_set<int16_t> usable_;
    struct Power {
        int16_t art;
        int32_t power;
    };
    // Filled by attackPhase and read again by widestAreaPhase, so the two must run in that order.
    std::vector<Power> attackList_;
};

int16_t SkillChoice::hotKeyArt(int k) const
{
    const int32_t slot = shortcutSlot(record_, k + 1);
    if (slot < 0)
        return -1;
    const int16_t art = record_[RoleField::ArtFirst + slot];
    return art > 0 && battleArt(art) ? art : -1;
}

// The cells set here are provisional: placement() searches afterwards and may change them.
void SkillChoice::castOnSelf(int16_t art)
{
    c_.command = CMD_ATTACK;
    c_.art = art;
    c_.level = kTopLevelIndex;
    c_.targetX = int16_t(role_.x);
    c_.targetY = int16_t(role_.y);
}

// Whether an attack with the art reaches anyone (the command untouched).
bool SkillChoice::probe(int16_t art)
{
    attack_info copy = c_;
    copy.command = CMD_ATTACK;
    copy.art = art;
    copy.level = kTopLevelIndex;
    return selectAttackPosAI(battle_, copy, AI_PROBE) == 0;
}

void SkillChoice::gatherCandidates()
{
    const bool enemy = role_.team == 1;
    for (int32_t slot = 0; slot < artSlots(); ++slot) {
        const int16_t art = record_[RoleField::ArtFirst + slot];
        const SkillRecord* skill = battleArt(art);
        if (art <= 0 || !skill)
            continue;
        if (record_[RoleField::ArtExperienceFirst + slot] < kTopExperience && !isSpecialSkill(art))
            continue;
        if (neverConsidered().count(art) || !battle_.mayUseArt(c_, art) || !artHarms(*skill))
            continue;
        if (enemy && std::find(std::begin(kEnemyExcluded), std::end(kEnemyExcluded), art) != std::end(kEnemyExcluded))
            continue;
        candidates_.push_back(art);
    }
    const ItemRecord* weapon = wornItem(field(RoleField::Weapon));
    // aiType is tested and not mode_, because run() has already turned mode 1 into 2. The weapon's
    // art needs no experience and is not tested for harm.
    if (weapon && role_.aiType != AI_AS_DEFAULT) {
        const int16_t art = (*weapon)[ItemField::AttachedArt];
        if (art > 0 && battleArt(art) && battle_.mayUseArt(c_, art) && !neverConsidered().count(art))
            candidates_.push_back(art);
    }
    for (int16_t art : candidates_)
        if (!inCollection(gameData.lightSkillSet, art))
            usable_.insert(art);
}

// Casts a defence art when none is running. A party member's hot keys come first and need not be
// among the usable arts; after them the order of kDefenceArts decides.
bool SkillChoice::defencePhase()
{
    int16_t chosen = -1;
    if (partyMember())
        for (int k = 0; k < kHotKeys && chosen < 0; ++k)
            if (const int16_t art = hotKeyArt(k); art > 0 && defenceArts().count(art))
                chosen = art;
    if (chosen < 0)
        for (int16_t art : kDefenceArts)
            if (usable(art)) {
                chosen = art;
                break;
            }
    bool cast = false;
    // Nothing is cast while the chosen art still runs, or while one from commonDefenceSkillSet
    // does.
    if (chosen > 0 && !role_.timedBuffs.count(double(chosen))) {
        bool generalActive = false;
        for (const auto& entry : gameData.commonDefenceSkillSet)
            generalActive = generalActive || role_.timedBuffs.count(entry.first);
        if (!generalActive) {
            castOnSelf(chosen);
            cast = true;
        }
    }
    // Struck out even when nothing was cast, so that the attack phases do not take a defence art
    // for an attack. Mode 4 skips this phase and with it this step.
    for (int16_t art : kDefenceArts)
        usable_.erase(art);
    return cast;
}

// Looks at life and injury, then force, then stamina. The chance stands behind the other
// conditions where they share a test, so a draw is made only when those hold; reordering them
// would shift the later draws of the battle.
bool SkillChoice::survivalPhase()
{
    const double hp = field(RoleField::Life), maxHp = field(RoleField::MaxLife);
    const double mp = field(RoleField::Force), maxMp = field(RoleField::MaxForce);
    const int32_t stamina = field(RoleField::Stamina), injury = field(RoleField::Injury);
    const int32_t healing = field(RoleField::Healing);
    bool knowsRecovery = false;
    for (int32_t slot = 0; slot < artSlots(); ++slot)
        knowsRecovery = knowsRecovery || record_[RoleField::ArtFirst + slot] == kRecoveryArt;
    // Kept as the rule reads: the recovery art counts as available when art 0
    // may not be used.
    const bool recovery = knowsRecovery && !battle_.mayUseArt(c_, 0);
    usable_.erase(kRecoveryArt);
    auto medicine = [&](int32_t purpose) {
        const int16_t item = battle_.pickMedicineItem(role_.battleIndex, purpose);
        if (item < 0)
            return false;
        c_.command = CMD_MEDICINE_SELF;
        c_.item = item;
        return true;
    };
    auto heal = [&]() {
        c_.command = CMD_HEAL;
        return true;
    };

    // With a maximum of 500 this applies below 150 life.
    if (hp < 0.3 * maxHp && recovery && stamina > 9 && battleChance(50)) {
        castOnSelf(kRecoveryArt);
        return true;
    }
    // Once the 25 percent draw succeeds, this block settles the phase: if neither healing nor
    // medicine works out it answers false, and low force or stamina is not looked at. A healing
    // skill of 500 or more may go before medicine, one of 200 or more only after it. With injury
    // above 49 the first heal is ruled out, as it asks for less than 30.
    if ((hp < 0.2 * maxHp || injury > 49) && battleChance(25)) {
        if (healing > 499 && stamina > 49 && injury < 30 && battleChance(25))
            return heal();
        if (medicine(0))
            return true;
        if (stamina > 49 && healing > 199 && battleChance(30))
            return heal();
        return false;
    }
    if (mp < 0.2 * maxMp) {
        if (recovery && stamina > 9 && battleChance(50)) {
            castOnSelf(kRecoveryArt);
            return true;
        }
        if (battleChance(80) && medicine(1))
            return true;
    }
    // Recovery still needs 10 stamina, so from 10 to 19 both ways can be open, and below that only
    // medicine.
    if (stamina < 20) {
        if (recovery && stamina > 9 && battleChance(50)) {
            castOnSelf(kRecoveryArt);
            return true;
        }
        if (battleChance(80) && medicine(2))
            return true;
    }
    return false;
}

// Picks the carried hidden weapon with the most negative AddLife (-80 before -30, the first of
// equals) and aims it at the weakest enemy in reach. Half the time it does not even look.
bool SkillChoice::hiddenWeaponPhase()
{
    if (!battleChance(50))
        return false;
    int16_t best = -1;
    int32_t bestHp = 0;
    for (int k = 0; k < kCarriedItemSlots; ++k) {
        const int16_t number = record_[RoleField::CarriedItemFirst + k];
        const ItemRecord* item = number >= 0 ? gameData.item(number) : nullptr;
        if (!item || record_[RoleField::CarriedCountFirst + k] <= 0 || (*item)[ItemField::Kind] != ItemKind::HiddenWeapon)
            continue;
        const int32_t change = (*item)[ItemField::AddLife];
        if (change < 0 && change < bestHp) {
            bestHp = change;
            best = number;
        }
    }
    if (best < 0)
        return false;
    // Searched on a copy, so a throw that reaches nobody leaves the command as it was. On success
    // the cells are already set, and run() returns without placement().
    attack_info copy = c_;
    copy.command = CMD_HIDDEN_WEAPON;
    copy.item = best;
    if (selectAttackPosAI(battle_, copy, AI_WEAKEST_ENEMY) != 0)
        return false;
    c_ = copy;
    return true;
}

bool SkillChoice::statusPhase()
{
    const VELTCollection& status = gameData.statusSkillSet;
    const bool formation = anyFormationComplete(battle_);
    // Defence arts belong to the earlier phase, and art 902 waits until a formation stands
    // complete. A hot key's art passes on this test alone, while a candidate must also be usable.
    auto fits = [&](int16_t art) {
        return art > 0 && !defenceArts().count(art) && inCollection(status, art) &&
               (art != kFormationArt || formation);
    };
    int16_t chosen = -1;
    if (partyMember())
        for (int k = 0; k < kHotKeys && chosen < 0; ++k)
            if (const int16_t art = hotKeyArt(k); fits(art))
                chosen = art;
    if (chosen < 0)
        for (int16_t art : candidates_)
            if (fits(art) && usable(art)) {
                chosen = art;
                break;
            }
    // A chosen art that is already running ends the phase; no second one is looked for.
    if (chosen < 0 || role_.timedBuffs.count(double(chosen)))
        return false;
    castOnSelf(chosen);
    return true;
}

// Narrows down in steps: a chance art, a hot key, a 5 percent random pick, then the strongest art
// of the preferred kind. The first step to give an art wins. A chance art is left to placement()
// without a probe.
bool SkillChoice::attackPhase()
{
    for (const auto& entry : gameData.statusSkillSet)
        usable_.erase(int16_t(entry.first));
    int16_t chance = -1;
    // At most one is taken, and after a success no more draws are made. With only 644 and 625
    // usable, 644 has 40 percent and 625 has 30 percent of the remaining 60, that is 18. All are
    // struck out either way and so never enter attackList_.
    for (const ChanceArt& pair : kChanceArts) {
        if (!usable(pair.art))
            continue;
        if (chance < 0 && battleChance(pair.percent))
            chance = pair.art;
        usable_.erase(pair.art);
    }
    if (chance > 0) {
        c_.command = CMD_ATTACK;
        c_.art = chance;
        c_.level = kTopLevelIndex;
        return true;
    }
    for (int16_t art : candidates_)
        if (usable(art))
            attackList_.push_back({art, getRoleSkillPower(role_.roleNumber, art)});
    if (attackList_.empty())
        return false;

    int16_t chosen = -1;
    if (partyMember())
        for (int k = 0; k < kHotKeys && chosen < 0; ++k)
            if (const int16_t art = hotKeyArt(k); art > 0 && usable(art) && battle_.mayUseArt(c_, art))
                chosen = art;
    // The values 0 to 4 pass, five in a hundred; a second draw then picks the art regardless of
    // power or force.
    if (chosen < 0 && battleRand() % 100 <= 4)
        chosen = attackList_[size_t(battleRand()) % attackList_.size()].art;
    if (chosen < 0) {
        // The preferred kind: the highest weapon skill, a later one only
        // when strictly higher.
        const int skills[] = {RoleField::HiddenWeapon, RoleField::Fist, RoleField::Sword, RoleField::Blade,
                              RoleField::FingerLeg};
        // The index is compared with SkillField::Kind below, so the order of skills[] is fixed. If
        // Fist and Sword share the highest value, kind is 1, the earlier one.
        int32_t kind = 0;
        for (int k = 1; k < 5; ++k)
            if (field(skills[k]) > field(skills[kind]))
                kind = k;
        const bool otherKinds = battleChance(25);
        int32_t best = -1;
        std::vector<int16_t> ties;
        for (const Power& p : attackList_) {
            // One comparison covers both cases: with otherKinds set it drops arts of the preferred
            // kind, without it those of the other kinds.
            if (isSpecialSkill(p.art) || (((*battleArt(p.art))[SkillField::Kind] == kind) == otherKinds))
                continue;
            if (p.power > best) {
                best = p.power;
                ties.clear();
            }
            if (p.power == best)
                ties.push_back(p.art);
        }
        if (!ties.empty())
            chosen = ties[size_t(battleRand()) % ties.size()];
        // Too little force for the pick: all non-special arts that can be paid for compete
        // instead, whatever their kind, and the strongest wins. If none can be paid, chosen stays
        // -1 and the phase fails. Hot key and random picks do not come through here.
        if (chosen > 0 && field(RoleField::Force) < (*battleArt(chosen))[SkillField::ForceCost]) {
            chosen = -1;
            best = -1;
            for (const Power& p : attackList_)
                if (!isSpecialSkill(p.art) && (*battleArt(p.art))[SkillField::ForceCost] <= field(RoleField::Force) &&
                    p.power > best) {
                    best = p.power;
                    chosen = p.art;
                }
        }
    }
    if (chosen <= 0)
        return false;
    if (!inCollection(gameData.statusSkillSet, chosen) && !probe(chosen))
        return false;
    c_.command = CMD_ATTACK;
    c_.art = chosen;
    c_.level = kTopLevelIndex;
    return true;
}

// Second attempt after attackPhase has failed: takes the art with the largest area, the first of
// equals, and probes only that one. An empty attackList_ fails at once.
bool SkillChoice::widestAreaPhase()
{
    int16_t chosen = -1;
    int32_t best = 0;
    for (const Power& p : attackList_) {
        const SkillRecord& art = *battleArt(p.art);
        const int32_t type = art[SkillField::AreaType], size = art[SkillField::AreaSize];
        if (isSpecialSkill(p.art) || type == AREA_SELF)
            continue;
        // A rough rank of shapes, not a cell count: at size 3 a point art counts 3, a whole-map
        // art 103 and other shapes 6.
        const int32_t value = type == AREA_POINT ? size : type == AREA_WHOLE_MAP ? 100 + size : 2 * size;
        if (chosen < 0 || value > best) {
            best = value;
            chosen = p.art;
        }
    }
    if (chosen < 0 || !probe(chosen))
        return false;
    c_.command = CMD_ATTACK;
    c_.art = chosen;
    c_.level = kTopLevelIndex;
    return true;
}

// Sets the cells for the chosen command. NoAttack comes back only for an attack that found no
// target, and makes run() fall back to noAttack().
SkillChoice::Next SkillChoice::placement(bool afterNoAttack)
{
    switch (c_.command) {
    case CMD_ATTACK: {
        const bool special = isSpecialSkill(c_.art);
        // Special arts go by the number of enemies, without a draw. Others do so on 0 to 19, one
        // time in five, and otherwise go by estimated damage.
        const int32_t searchMode = special || battleRand() % 100 <= 19 ? AI_COUNT_ENEMIES : AI_ESTIMATE_DAMAGE;
        const int32_t found = selectAttackPosAI(battle_, c_, searchMode);
        // Set even when no target was found; noAttack() takes it back.
        if (!special && role_.charge > 9)
            c_.fullStrike = 1;
        // A light art cast for want of an attack stands, wherever it leads.
        if (found != 0 && !afterNoAttack && !inCollection(gameData.statusSkillSet, c_.art))
            return Next::NoAttack;
        return Next::Done;
    }
    case CMD_HEAL:
    case CMD_HEAL_GROUP:
    case CMD_DETOX:
    case CMD_MEDICINE_SELF:
    case CMD_REST:
    case CMD_CHARGE:
        selectAttackPosAI(battle_, c_, AI_COUNT_ENEMIES);
        return Next::Done;
    case CMD_POISON:
    case CMD_HIDDEN_WEAPON:
        selectAttackPosAI(battle_, c_, AI_WEAKEST_ENEMY);
        return Next::Done;
    default:
        logError("Internal error: unknown command selected in selecteSkillAI()\n");
        return Next::Done;
    }
}

// Last resort: a light art if lightArtRounds is 0, otherwise rest or charge. Passing true to
// placement() keeps its answer from being NoAttack, so the fallback does not start over.
void SkillChoice::noAttack()
{
    c_.fullStrike = 0;
    if (role_.lightArtRounds == 0) {
        const VELTCollection& light = gameData.lightSkillSet;
        int16_t chosen = -1;
        double best = 0;
        for (int32_t slot = 0; slot < artSlots(); ++slot) {
            const int16_t art = record_[RoleField::ArtFirst + slot];
            const SkillRecord* skill = battleArt(art);
            const double* value = art > 0 && skill ? light.find(double(art)) : nullptr;
            // The art must be affordable five times over: a cost of 30 asks for 150 force.
            if (!value || !battle_.mayUseArt(c_, art) || 5 * (*skill)[SkillField::ForceCost] > field(RoleField::Force))
                continue;
            if (chosen < 0 || roundHalfAway(*value) > best) {
                best = roundHalfAway(*value);
                chosen = art;
            }
        }
        const int16_t equipped = record_[RoleField::LightArt];
        if (const double* value = equipped > 0 && battleArt(equipped) ? light.find(double(equipped)) : nullptr;
            value && (chosen < 0 || roundHalfAway(*value) > best))
            chosen = equipped;
        if (chosen > 0) {
            castOnSelf(chosen);
            placement(true);
            return;
        }
    }
    // A charge above 4 leads to rest unless buff 8 runs; a role whose aiType is resting or fleeing
    // rests in any case.
    const bool rests = (!role_.timedBuffs.count(kNoRestBuff) && role_.charge > 4) || role_.aiType == AI_RESTING ||
                       role_.aiType == AI_FLEEING;
    c_.command = rests ? CMD_REST : CMD_CHARGE;
    c_.art = -1;
    placement(true);
}

// Runs the phases in a fixed order until one decides. Mode 2 goes through them all, with hidden
// weapons for NPCs only; 3 skips survival and hidden weapons; 4 goes straight to the attack; 6 may
// defend or cast a status art but skips the attack phases.
void SkillChoice::run()
{
    // An NPC follows its own aiType even under automatic battle; for other roles a non-zero
    // autoBattleAi overrides it.
    mode_ = (role_.isNpc || battle_.autoBattleAi == 0) ? role_.aiType : battle_.autoBattleAi;
    c_.command = CMD_NONE;
    if (mode_ == AI_MANUAL)
        return;
    if (mode_ == AI_AS_DEFAULT)
        mode_ = AI_BALANCED;
    // A follow-up attack keeps the art and cells the command already carries, so nothing is chosen
    // or placed anew.
    if (c_.attacksTwice == 1 && c_.attackIndex) {
        c_.command = CMD_ATTACK;
        return;
    }
    if (mode_ == AI_RESTING) {
        c_.command = CMD_REST;
        return;
    }
    gatherCandidates();
    const bool defends = mode_ == AI_BALANCED || mode_ == AI_RECKLESS || mode_ == AI_FLEEING;
    bool decided = defends && defencePhase();
    if (!decided && mode_ == AI_BALANCED)
        decided = survivalPhase();
    if (!decided && mode_ == AI_BALANCED && role_.isNpc && hiddenWeaponPhase())
        return;
    if (!decided && defends)
        decided = statusPhase();
    if (!decided && mode_ != AI_FLEEING)
        decided = attackPhase() || widestAreaPhase();
    if (!decided) {
        noAttack();
        return;
    }
    if (placement(false) == Next::NoAttack)
        noAttack();
}

} // namespace

void selecteSkillAI(CObjBattle& battle, attack_info& command)
{
    CBattleRole* role = battle.roleAt(command.actor);
    if (!role || !gameData.role(role->roleNumber)) {
        command.command = CMD_NONE;
        return;
    }
    SkillChoice(battle, command, *role).run();
}

// Looks for the medicine with the largest gain in life (0), force (1) or stamina (2). A gain must
// exceed 0, the first of equals is kept, and -1 means none. The item is only named here, not used
// up.
int16_t CObjBattle::pickMedicineItem(int16_t actorIndex, int32_t purpose)
{
    static const int kPurposeFields[] = {ItemField::AddLife, ItemField::AddForce, ItemField::AddStamina};
    const CBattleRole* actor = roleAt(actorIndex);
    const RoleRecord* record = actor ? gameData.role(actor->roleNumber) : nullptr;
    if (!record || purpose < 0 || purpose > 2 || actor->timedBuffs.count(kNoMedicineBuff))
        return -1;
    const int fieldIndex = kPurposeFields[purpose];
    int16_t best = -1;
    int32_t bestValue = 0;
    auto consider = [&](int16_t number) {
        const ItemRecord* item = gameData.item(number);
        if (!item || (*item)[ItemField::Kind] != ItemKind::Medicine)
            return;
        if ((*item)[fieldIndex] > bestValue) {
            bestValue = (*item)[fieldIndex];
            best = number;
        }
    };
    if (actor->isNpc) {
        for (int k = 0; k < kCarriedItemSlots; ++k)
            if ((*record)[RoleField::CarriedItemFirst + k] > 0 && (*record)[RoleField::CarriedCountFirst + k] > 0)
                consider((*record)[RoleField::CarriedItemFirst + k]);
    } else {
        // Stops at the first empty slot, so it relies on the bag being packed without gaps.
        for (const BagSlot& slot : gameData.Bag) {
            if (slot.item < 0 || slot.count <= 0)
                break;
            consider(slot.item);
        }
    }
    return best;
}

// Each row is tested for team 0 and then team 1, as its members must all stand on one side. A
// negative first member ends the table, a later one ends the row: members 12, 40, -1 need only
// roles 12 and 40 alive on the same side.
bool anyFormationComplete(const CObjBattle& battle)
{
    for (int i = 0; i < kFormationRows; ++i) {
        const FormationRecord& row = gameData.FormationTable[i];
        if (row[FormationField::MemberFirst] < 0)
            break;
        for (int team = 0; team < 2; ++team) {
            bool complete = true;
            for (int m = 0; m < kFormationMembers && complete; ++m) {
                const int16_t member = row[FormationField::MemberFirst + m];
                if (member < 0)
                    break;
                const CBattleRole* role = battle.findRoleByNumber(member);
                complete = role && role->alive && role->team == team;
            }
            if (complete)
                return true;
        }
    }
    return false;
}
