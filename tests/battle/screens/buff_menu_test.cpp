// The buff list's team talents: one line per stack, each naming the role it
// comes from, and a script's huge stack count listed at 99 with one warning.
#include "battle/battle_fixture.h"
#include "battle/screens/buff_menu.h"
#include "support/log_guard.h"

#include <cmath>
#include <map>

namespace {

// The same id is used as the art of the state skill entry, as the key of the side's stacks and as
// the key of each holder's passive buff.
constexpr int16_t kTalent = 150;

class BuffList : public BattleWorld {
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        StateSkillEntry entry;
        entry.art = kTalent;
        entry.ownSideValue = 1;
        entry.otherSideValue = 2;
        gameData.stateSkills[kTalent] = entry;
        CObjBattle& field = makeField(0);
        for (int n : {1, 2}) {
            role(n)[RoleField::Life] = role(n)[RoleField::MaxLife] = 100;
            field.addRole(int16_t(n), false, 10 + n, 10, false, false);
        }
    }
};

// Sources are places on the field, with -1 for a stack that no holder accounts for. Holders are
// used up in order before -1: three stacks with holds of 1 and 2 give one line for role 0 and two
// for role 1, while a million stacks with one hold give 1 + 98 = 99 lines. A holder of a million
// among three stacks fills all three and still logs the warning.
TEST_F(BuffList, ATeamTalentListsItsStacksUpTo99WithOneWarning)
{
    struct Case {
        const char* name;
        double stacks, firstHolds, secondHolds;
        std::map<int, size_t> sources; // lines per source (-1 none)
        const char* logged;
    };
    const Case cases[] = {
        {"two stacks, one from each", 2, 1, 1, {{0, 1}, {1, 1}}, ""},
        {"three stacks, two from the second", 3, 1, 2, {{0, 1}, {1, 2}}, ""},
        {"a stack without its holder", 2, 1, 0, {{-1, 1}, {0, 1}}, ""},
        {"99 stacks", 99, 0, 0, {{-1, 99}}, ""},
        {"a million stacks", 1e6, 1, 0, {{-1, 98}, {0, 1}}, "more than 99 stacks of a team talent"},
        {"a holder of a million", 3, 1e6, 1, {{0, 3}}, "more than 99 stacks of a team talent"},
        {"not a number", std::nan(""), 0, 0, {}, ""},
        {"below a half", 0.4, 0, 0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field().teamTalents[0].clear();
        field().teamTalents[0][kTalent] = c.stacks;
        field().roleAt(0)->passiveBuffs.clear();
        field().roleAt(1)->passiveBuffs.clear();
        // A hold of 0 leaves the key out altogether, which is how a role without the talent looks.
        if (c.firstHolds > 0)
            field().roleAt(0)->passiveBuffs[kTalent] = c.firstHolds;
        if (c.secondHolds > 0)
            field().roleAt(1)->passiveBuffs[kTalent] = c.secondHolds;
        ExpectLogged warning(c.logged);
        // The log keeps growing over the cases, so only the difference counts.
        const size_t before = loggedLines().size();
        std::map<int, size_t> sources;
        for (const BuffEntry& e : collectBuffEntries(field().roleAt(0)))
            if (e.kind == BUFF_TEAM_TALENT && e.key == kTalent)
                ++sources[e.source];
        // Comparing whole maps also fails on a line from an unexpected source.
        EXPECT_EQ(sources, c.sources);
        EXPECT_EQ(loggedLines().size() - before, *c.logged ? 1u : 0u) << "one line for the whole list";
    }
}

} // namespace
