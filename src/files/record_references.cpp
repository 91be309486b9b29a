/*
 * Checks the table numbers held by a role, the bag and the party against the sizes of the tables,
 * and answers with a sentence for the first one that lies past its table's end, or with an empty
 * string. The three checkers share one test, pastTable, which lets negative numbers through. They
 * change nothing and need no order of calls, so a caller joins the sentences to its own subject.
 */
#include "files/record_references.h"

namespace {

// A number the rules read as an entry of a table of `count` entries.
bool pastTable(int32_t number, uint32_t count)
{
    // The sign is tested first because -1 cast to uint32_t is 4294967295 and would lie past the
    // table. With 968 entries 967 passes and 968 does not; with an empty table 0 is already past.
    return number >= 0 && uint32_t(number) >= count;
}

} // namespace

std::string roleReferenceFault(const RoleRecord& role, const RecordTableSizes& tables)
{
    struct Named {
        int field;
        const char* before; // the words before the number
        const char* after;  // and after it
    };
    static constexpr Named kItems[] = {{RoleField::Weapon, "wears item ", " as its weapon"},
                                       {RoleField::Armour, "wears item ", " as its armour"},
                                       {RoleField::Mount, "rides item ", " as its mount"}};
    static constexpr Named kArts[] = {{RoleField::InternalArt, "has art ", " as its internal art"},
                                      {RoleField::LightArt, "has art ", " as its light art"},
                                      {RoleField::Talent, "has art ", " as its talent"}};
    const auto say = [&role](const Named& named, const char* table) {
        return named.before + std::to_string(role[named.field]) + named.after + ", outside the " + table + " table";
    };
    for (const Named& worn : kItems)
        if (pastTable(role[worn.field], tables.items))
            return say(worn, "item");
    // Reached only when weapon, armour and mount passed, so a role with several faults reports the
    // first in this order. The sentence counts carried slots from 1.
    for (int k = 0; k < kCarriedItemSlots; ++k)
        if (pastTable(role[RoleField::CarriedItemFirst + k], tables.items))
            return "carries item " + std::to_string(role[RoleField::CarriedItemFirst + k]) + " in slot " +
                   std::to_string(k + 1) + ", outside the item table";
    for (const Named& art : kArts)
        if (pastTable(role[art.field], tables.arts))
            return say(art, "art");
    for (int k = 0; k < kLearnedArtSlots; ++k)
        if (pastTable(role[RoleField::ArtFirst + k], tables.arts))
            return "has learned art " + std::to_string(role[RoleField::ArtFirst + k]) + " in slot " +
                   std::to_string(k + 1) + ", outside the art table";
    return {};
}

std::string bagReferenceFault(std::span<const BagSlot> bag, const RecordTableSizes& tables)
{
    // Unlike the role's slots, bag slots are named from 0, as the party's are.
    for (size_t k = 0; k < bag.size(); ++k)
        if (pastTable(bag[k].item, tables.items))
            return "bag slot " + std::to_string(k) + " holds item " + std::to_string(bag[k].item) +
                   ", outside the item table";
    return {};
}

std::string partyReferenceFault(std::span<const int16_t> party, const RecordTableSizes& tables)
{
    for (size_t k = 0; k < party.size(); ++k)
        if (pastTable(party[k], tables.roles))
            return "party slot " + std::to_string(k) + " is role " + std::to_string(party[k]) +
                   ", outside the role table";
    return {};
}
