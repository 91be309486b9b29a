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

namespace {

// Entries given back, by size in steps of 16 bytes up to kLargestEntry;
// larger ones go straight to the system.  Under AddressSanitizer every
// entry goes to the system, so that a use after release is still caught.
constexpr size_t kEntryStep = 16;
constexpr size_t kLargestEntry = 1024;
constexpr size_t kChunkBytes = size_t(64) << 10;

struct FreeEntry {
    FreeEntry* next;
};

struct EntryShelves {
    FreeEntry* shelf[kLargestEntry / kEntryStep + 1] = {};
    char* chunk = nullptr; // the rest of the latest chunk, carved front to back
    size_t left = 0;
};

EntryShelves& entryShelves()
{
    // Never destroyed: tables of static variables give their entries back
    // at exit, after any other static object may be gone.
    static EntryShelves* shelves = new EntryShelves;
    return *shelves;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepEntries = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepEntries = false;
#else
constexpr bool kKeepEntries = true;
#endif
#else
constexpr bool kKeepEntries = true;
#endif

} // namespace

void* allocateTableEntry(size_t bytes)
{
    if (!kKeepEntries || bytes > kLargestEntry)
        return ::operator new(bytes);
    size_t rounded = (bytes + kEntryStep - 1) / kEntryStep * kEntryStep;
    EntryShelves& shelves = entryShelves();
    FreeEntry*& shelf = shelves.shelf[rounded / kEntryStep];
    if (FreeEntry* entry = shelf) {
        shelf = entry->next;
        return entry;
    }
    if (shelves.left < rounded) {
        // The rest of the chunk before is too small and stays unused.
        shelves.chunk = static_cast<char*>(::operator new(kChunkBytes));
        shelves.left = kChunkBytes;
    }
    void* block = shelves.chunk;
    shelves.chunk += rounded;
    shelves.left -= rounded;
    return block;
}

void releaseTableEntry(void* block, size_t bytes) noexcept
{
    if (!kKeepEntries || bytes > kLargestEntry) {
        ::operator delete(block);
        return;
    }
    size_t rounded = (bytes + kEntryStep - 1) / kEntryStep * kEntryStep;
    FreeEntry*& shelf = entryShelves().shelf[rounded / kEntryStep];
    FreeEntry* entry = static_cast<FreeEntry*>(block);
    entry->next = shelf;
    shelf = entry;
}
