/*
 * Script variables made here hold a member's address and its role's token, and go through
 * locateMember, which gives out the address only while the token is in liveTokens. A role
 * therefore registers its token before its variables are used and retires it when its members go.
 */
#include "battle/roles/member_binding.h"

#include "script/velt_parser.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"

#include <unordered_set>

namespace {

std::unordered_set<uint32_t> liveTokens;
uint32_t lastToken = 0;

void* locateMember(const CVELTVariable& variable)
{
    if (!bindingLive(uint32_t(variable.accessorArgument))) {
        // Only a dead token gets this far. The place decides the message: no battle at all, or a
        // battle this role has left.
        if (gameData.GameStateWords[StateWord::currentPlace] != Place::Battle || !currentBattle)
            throwScriptError(4096, "不在战斗中，不可以使用 战场人物资料 函数。");
        throwScriptError(4096, "战场人物资料 %s 的角色已不在战场上。", variable.name.c_str());
    }
    return variable.address;
}

CVELTVariable& bindMember(VELTVarTable& table, const char* name, int type, void* place, uint32_t token)
{
    CVELTVariable& variable = createVariable(name, type, table);
    variable.bound = true;
    variable.address = place;
    // Stored signed and cast back to uint32_t in locateMember.
    variable.accessorArgument = int32_t(token);
    variable.locate = locateMember;
    return variable;
}

} // namespace

uint32_t registerBinding()
{
    // Passes over 0 and live tokens, which matters once the counter wraps: after 4294967295 comes
    // 0, so the loop goes on to 1.
    do
        ++lastToken;
    while (lastToken == 0 || liveTokens.count(lastToken));
    liveTokens.insert(lastToken);
    return lastToken;
}

void retireBinding(uint32_t token)
{
    liveTokens.erase(token);
}

bool bindingLive(uint32_t token)
{
    return liveTokens.count(token) != 0;
}

CVELTVariable& bindMemberNumber(VELTVarTable& table, const char* name, void* member, int width, uint32_t token,
                                bool readOnly)
{
    CVELTVariable& variable = bindMember(table, name, VELT_NUMBER, member, token);
    variable.width = uint8_t(width);
    variable.readOnly = readOnly;
    return variable;
}

CVELTVariable& bindMemberCollection(VELTVarTable& table, const char* name, VELTCollection* collection,
                                    uint32_t token)
{
    return bindMember(table, name, VELT_COLLECTION, collection, token);
}
