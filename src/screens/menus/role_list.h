// The role list: the one dialog that lists roles (the party, the companions
// at home, the roles of the running battle, the legends, the 绛霓
// companions), choosing one or browsing their status pages, with a live
// status preview of the entry under the cursor; and the party operations
// built on it and on the member chooser: summoning companions, sending
// members home and the party-order opener.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CObjButton;
class CObjMenu;
class CObjStatusUI;
class ZYR_Object;

// One entry of the list.
struct RoleListEntry {
    int16_t role = 0;
    int16_t battleIndex = -1;
    int32_t lightSkill = 0;
};

// The dialog's state while it runs.
struct RoleList {
    int32_t kind = 0;
    std::vector<RoleListEntry> entries;
    int32_t order = 0;
    int16_t previewRole = -1;
    int16_t previewIndex = -1;
    ZYR_Object* holder = nullptr;
    CObjMenu* menu = nullptr;
    CObjStatusUI* preview = nullptr;
    CObjButton* sortButtons[4] = {};
};
extern RoleList roleList;

// The entries of a list kind (0 party, 1 at home, 2 battle roles, 3
// legends: the named roles not hidden from them, 4 绛霓 companions),
// unsorted but for kind 2.
std::vector<RoleListEntry> buildRoleListEntries(int32_t kind);
// The entry texts: the names with the lead's name put in.
std::string roleListEntryText(const RoleListEntry& entry);
// The four orders of the sort buttons: role number, level (descending),
// light skill (descending), name.
bool compareRoleListEntries(int32_t order, const RoleListEntry& a, const RoleListEntry& b);
// The battle list's order: alive first, then not acted, then the higher
// action value (turn-based) or time slice.
bool compareBattleRoles(const RoleListEntry& a, const RoleListEntry& b);

// Choosing (browse 0): the role chosen, -1 on Escape or for an empty list.
// Browsing: each choice opens the role's status view until Escape; 0.
int32_t chooseRole(int32_t kind, int32_t browse, int32_t preselected);
int32_t onRoleListMessage(int32_t type, int32_t code, void* data);

int32_t summonCompanion();
int32_t dismissChosenMembers();
int32_t dismissAllMembers();
int32_t runMemberOrder();
