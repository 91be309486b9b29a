// Pack files for tests, made with the engine's own pack writer: the files are
// written below a staging folder, listed in a pack list and packed from there,
// so every entry is stored under its relative path.
#pragma once

#include <string>
#include <utility>
#include <vector>

using PakContents = std::vector<std::pair<std::string, std::string>>; // path, bytes

// Builds the pack `pakPath` (absolute, or relative to the working folder)
// from the given files, staged in `stagingFolder` (made when missing).
// Returns true when the writer reported success.
bool buildTestPak(const std::string& stagingFolder, const std::string& pakPath, const PakContents& files);
