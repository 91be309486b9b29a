// The texts of the support commands, for the battle's timed box.
#pragma once

#include <cstdint>
#include <string>

// "%s 将内功更换为 %s" / "%s 将轻功更换为 %s" for an art above 0, else
// "%s 卸下所装内功" / "%s 卸下所装轻功"; the role's name with the lead's name
// put in.  `light`: the light art, else the internal art.
std::string artChangeMessage(int16_t roleNumber, bool light, int16_t art);
// The thrown item's name as the box shows it: its first 20 bytes.
std::string thrownItemMessage(int16_t item);
