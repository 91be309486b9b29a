#include "script/velt_variable.h"

#include "base/log.h"

VELTVarTable systemVariables;
VELTVarTable globalVariables;

CVELTVariable CVELTVariable::makeNumber(const std::string& name, double value)
{
    CVELTVariable variable;
    variable.name = name;
    variable.type = VELT_NUMBER;
    variable.number = value;
    return variable;
}

CVELTVariable& createVariable(const std::string& name, int type, VELTVarTable& table)
{
    auto [entry, inserted] = table.try_emplace(name);
    if (!inserted) {
        if (!entry->second.unused)
            logError("错误：变量 %s 已经存在。", name.c_str());
        entry->second = CVELTVariable();
    }
    CVELTVariable& variable = entry->second;
    variable.name = name;
    variable.type = int8_t(type);
    if (type == VELT_STRUCT)
        variable.members = std::make_shared<VELTVarTable>();
    return variable;
}

VELTCollection unionCollections(const VELTCollection& a, const VELTCollection& b)
{
    VELTCollection result = a;
    for (const auto& [key, value] : b)
        result[key] = value;
    return result;
}

VELTCollection subtractCollections(const VELTCollection& a, const VELTCollection& b)
{
    VELTCollection result;
    for (const auto& [key, value] : a)
        if (!b.count(key))
            result.emplace(key, value);
    return result;
}

VELTCollection intersectCollections(const VELTCollection& a, const VELTCollection& b)
{
    VELTCollection result;
    for (const auto& [key, value] : b)
        if (a.count(key))
            result.emplace(key, value);
    return result;
}
