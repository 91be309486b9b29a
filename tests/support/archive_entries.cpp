/*
 * Loads an archive with the engine's reader and copies each entry into strings, so the result
 * outlives the archive object.
 */
#include "files/player_file_gate.h"
#include "support/archive_entries.h"

#include "files/compressed_file.h"

#include <gtest/gtest.h>

ArchiveEntries entriesOf(const CFileCompress& archive)
{
    ArchiveEntries entries;
    // The explicit size keeps zero bytes inside an entry.
    for (int32_t i = 0; i < archive.count(); ++i)
        entries.emplace_back(archive.entryName(i), std::string(archive.entryData(i), archive.entrySize(i)));
    return entries;
}

ArchiveEntries readArchiveEntries(const std::string& path)
{
    CFileCompress archive;
    PlayerFileRead pass(PlayerFileKind::SaveSlot); // what the game wrote, read back
    EXPECT_GE(archive.loadArchive(path.c_str()), 0) << path;
    return entriesOf(archive);
}
