// Fuzz target of the simulator's plan reader: the input is a plan file.  A
// plan that reads must write back to the same bytes (the version field, the
// spare word and the bytes after the magic's NUL aside: the reader reads the
// magic as a text, up to its NUL) and read again to the same slot.
#include "sim_model.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SimSlot slot;
    if (!ReadSimPlan(bytes, slot))
        return 0;
    const std::string written = SimPlanBytes(slot, u"V3.01");
    SimSlot again;
    if (written.size() != kSimPlanSize || !ReadSimPlan(written, again) ||
        memcmp(written.data(), bytes.data(), sizeof kSimPlanMagic) != 0 ||
        memcmp(written.data() + 40, bytes.data() + 40, std::min<size_t>(size, kSimPlanMinimum) - 40) != 0 ||
        again.role != slot.role || memcmp(&again.record, &slot.record, sizeof slot.record) != 0 ||
        again.washArts != slot.washArts || again.washExp != slot.washExp || again.points != slot.points)
        abort();
    return 0;
}
