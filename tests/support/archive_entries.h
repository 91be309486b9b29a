// The entries of a compressed archive as plain (name, bytes) pairs, for
// comparing archives in tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CFileCompress;

using ArchiveEntries = std::vector<std::pair<std::string, std::string>>;

// In archive order.
ArchiveEntries entriesOf(const CFileCompress& archive);
// The archive file read with the engine's reader; empty (and a test failure)
// when it cannot be loaded.
ArchiveEntries readArchiveEntries(const std::string& path);
