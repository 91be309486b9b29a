#include "form_table.h"

#include <array>

namespace {

// The forms of the data menu and the simulator, by FormId.
std::array<FormFactory, kFormCount>& factories()
{
    static std::array<FormFactory, kFormCount> table = {};
    return table;
}

} // namespace

FormFactory formFactory(FormId id)
{
    return factories()[size_t(id)];
}

void setFormFactory(FormId id, FormFactory factory)
{
    factories()[size_t(id)] = std::move(factory);
}
