// hostile_folder FOLDER [--seed S] KIND...
//
// Writes into the data folder FOLDER (a copy of the demo, its first slot
// saved) the worst files of each kind a player can hand the game, made by the
// tests' own builders (support/worst_files.h, support/worst_saves.h,
// tools/hostile_replays.h), and prints "wrote PATH" for each (relative to
// FOLDER), so that the monkey knows which files to mutate.  KIND is
//
//   settings   config.xml (its own keys and values kept), gamec.zml,
//              gamepatch.zml and updatepatch.zml at every bound of their
//              limits, and save/save1.png the largest picture a slot may show
//   slots      slot 2 the worst slot the folder lets through (every count of
//              its story state at its bound), slot 3 the same one byte past
//              the slot's bound, each with the largest picture beside it; the
//              two profiles at their bounds
//   replays    replay/worst.zyrrep (every bound of the reader at once, at the
//              memory a record may take), replay/crowd.zyrrep (one
//              participant more than a battle holds), replay/buffs.zyrrep (an
//              effect of more buffs than there are states and arts), nine
//              automatic replays auto2036_N.zyrrep of empty round markers up
//              to a payload's bound, dated 2036
//   listing    1000 copies of the worst replay, replay/worst_NNNN.zyrrep: a
//              folder the replay panel lists
//   past       gamec.zml, gamepatch.zml and updatepatch.zml one byte past
//              their bound, the profiles one number or byte past theirs
//              (the global profile's item set, the cycle profile's build
//              text), and slot 5 (a copy of slot 1) with a picture one byte
//              past a slot picture's file size
//   pictures   pictures whose headers are within every bound checked: slot
//              4 (a copy of slot 1) with a 640 x 480 picture of 100
//              compressed text chunks of 7.9 MB each, beside the replay
//              bandits_turns.zyrrep a picture of 16383 x 16383 black pixels;
//              slot 6 (a copy of slot 1) and the replay
//              bandits_half_real_time.zyrrep each with the slow picture of its
//              kind, 640 x 480 whose image data begin with empty compressed
//              blocks up to the file's bound
//   links      links in the place of the files the automatic save writes,
//              as a save pack may carry them: save/save11.png to slot 1,
//              save/mirel_save11.zx to the game's font resource/qinghe.ttf,
//              save/profile to the pack pak/demo.pak; printed as "linked
//              PATH -> TARGET" (no file of its own to mutate)
//   fonts      two valid fonts the settings' font list offers
//              (support/hostile_fonts.h): resource/cut.ttf, whose glyphs the
//              font library refuses, named by config.xml's FontName, and
//              resource/slow.ttf, whose glyph programs loop for seconds
//   handed     nine automatic replays a friend's folder brings, recorded
//              now (replay/autoYYYYMMDD_HHMMSS_hN.zyrrep, the kept bandit
//              fight, each with a picture): newer than the game's own
//   sparse     ten files of the largest size a replay may have that are the
//              header of a packed document and a hole
//              (replay/auto_hole_N.zyrrep), and the kept bandit fight
//              followed by a hole to that size (replay/holed.zyrrep): tiny on
//              disk
//   names      a million names in replay/, replay/mNNNNNNN.zyrrep, hard links
//              of a few files of the kept bandit fight (only the first is
//              printed)
//
// S (kWorstFileSeed by default) draws the noise and letters of the files.
// Exit status 0 when every file was written, 1 when one was not, 2 for bad
// arguments.
#include "support/archive_entries.h"
#include "support/hostile_fonts.h"
#include "support/worst_files.h"
#include "support/worst_saves.h"
#include "tools/hostile_replays.h"

#include "battle/replays/replay_info.h"
#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/xml_config.h"
#include "files/save_format.h"
#include "world/saves/cycle_profile.h"
#include "world/saves/save_game.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string root;

std::string readFile(const std::string& path)
{
    std::ifstream in(root + "/" + path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void wrote(const std::string& path)
{
    std::printf("wrote %s\n", path.c_str());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(root + "/" + path).parent_path());
    if (!writeFileAtomically(root + "/" + path, bytes.data(), bytes.size()))
        throw std::runtime_error("cannot write " + path);
    wrote(path);
}

void writeDocument(const std::string& path, const std::string& text)
{
    if (writeCompressedDocument(text.data(), int32_t(text.size()), (root + "/" + path).c_str(), true, true) <= 0)
        throw std::runtime_error("cannot write " + path);
    wrote(path);
}

RecordSections dataFolderSections()
{
    const std::string index = readFile(kSectionIndexPath);
    RecordSections sections;
    std::string fault;
    if (!parseRecordSections(reinterpret_cast<const uint8_t*>(index.data()), index.size(), sections, fault))
        throw std::runtime_error(std::string(kSectionIndexPath) + ": " + fault);
    return sections;
}

// Slot 1 of the folder saved again as slot `to` (its entries renamed).
void copySlotOne(int to)
{
    const ArchiveEntries entries = readArchiveEntries(root + "/save/mirel_save1.zx");
    if (entries.empty())
        throw std::runtime_error("cannot read save/mirel_save1.zx");
    const std::string path = "save/mirel_save" + std::to_string(to) + ".zx";
    if (!worst_saves::writeSlot(root + "/" + path,
                                worst_saves::asSlot(worst_saves::Entries(entries.begin(), entries.end()), to), true))
        throw std::runtime_error("cannot write " + path);
    wrote(path);
}

void writeSettings(uint32_t seed)
{
    writeWorstFiles(root, settingKeysOf(readFile("config.xml")), seed);
    for (const char* path : {"config.xml", "gamec.zml", "gamepatch.zml", "updatepatch.zml", "save/save1.png"})
        wrote(path);
}

void writeSlots(uint32_t seed)
{
    const RecordSections dataFolder = dataFolderSections();
    CFileCompress newGame;
    if (newGame.loadArchive((root + "/" + kNewGameArchivePath).c_str()) < 0)
        throw std::runtime_error(std::string("cannot read ") + kNewGameArchivePath);
    const uint32_t roles = dataFolder.count(1);
    const auto worst = worst_saves::worstSlot(worst_saves::newGameAsSlot(newGame, dataFolder, 2), 2, dataFolder,
                                              worst_saves::worstStory(roles, roles));
    std::filesystem::create_directories(root + "/save");
    if (!worst_saves::writeSlot(root + "/save/mirel_save2.zx", worst, true))
        throw std::runtime_error("cannot write save/mirel_save2.zx");
    wrote("save/mirel_save2.zx");
    const auto past = worst_saves::paddedTo(worst_saves::asSlot(worst, 3), 3, slotArchiveByteLimit(dataFolder) + 1);
    if (!worst_saves::writeSlot(root + "/save/mirel_save3.zx", past, true))
        throw std::runtime_error("cannot write save/mirel_save3.zx");
    wrote("save/mirel_save3.zx");
    const std::string picture = worstSlotPicture(seed);
    writeBytes("save/save2.png", picture);
    writeBytes("save/save3.png", picture);

    if (!worst_saves::writeProfile(root + "/" + kGlobalProfilePath, worst_saves::globalProfile()))
        throw std::runtime_error(std::string("cannot write ") + kGlobalProfilePath);
    wrote(kGlobalProfilePath);
    const std::vector<RoleRecord> records = worst_saves::slotRoles(worst, 2, dataFolder);
    if (!worst_saves::writeProfile(root + "/" + kCycleProfilePath,
                                   worst_saves::cycleProfile(worst_saves::worstCycles({300, roles}), records)))
        throw std::runtime_error(std::string("cannot write ") + kCycleProfilePath);
    wrote(kCycleProfilePath);
}

// The worst payload for the folder's arts, with as many filler snapshots as
// the memory a record may take leaves room for.
std::string worstReplayPayload()
{
    const int32_t arts = int32_t(dataFolderSections().count(4));
    const auto counted = [](const std::string& payload) {
        CReplayInfo replay;
        const uint8_t* cursor = reinterpret_cast<const uint8_t*>(payload.data());
        if (replay.parse(cursor, cursor + payload.size()) != int32_t(payload.size()))
            throw std::runtime_error("the worst replay is refused: " + replay.refusal);
        return replay.memoryCounted;
    };
    const int64_t room = kReplayRecordMemoryLimit - counted(hostile_replays::worstPayload(arts, 0)) - 8192;
    return hostile_replays::worstPayload(arts, int32_t(room / int64_t(sizeof(RoleActionEffect))));
}

void writeListing()
{
    std::filesystem::create_directories(root + "/replay");
    writeDocument("replay/worst_0001.zyrrep", worstReplayPayload());
    for (int k = 2; k <= 1000; ++k) {
        char name[40];
        std::snprintf(name, sizeof name, "replay/worst_%04d.zyrrep", k);
        std::filesystem::copy_file(root + "/replay/worst_0001.zyrrep", root + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
        wrote(name);
    }
}

void writeReplays()
{
    std::filesystem::create_directories(root + "/replay");
    writeDocument("replay/worst.zyrrep", worstReplayPayload());
    writeDocument("replay/crowd.zyrrep", hostile_replays::crowdPayload(kReplayMostParticipants + 1));
    writeDocument("replay/buffs.zyrrep", hostile_replays::buffsPayload());
    // Dated 2036: later than every replay the game writes now.
    const std::string markers = hostile_replays::markersPayload(2100000000);
    for (int k = 1; k <= 9; ++k)
        writeDocument("replay/auto2036_" + std::to_string(k) + ".zyrrep", markers);
}

// A document one byte past its bound: a blank more before its root's end.
std::string onePast(const std::string& text)
{
    const size_t end = text.rfind("</");
    if (end == std::string::npos)
        throw std::runtime_error("a document without an end tag");
    return text.substr(0, end) + " " + text.substr(end);
}

void writePast(uint32_t seed)
{
    writeDocument("gamec.zml", onePast(worstSettingsStore({{"RemindIncompatible", "1"}}, seed + 1)));
    writeDocument("gamepatch.zml", onePast(worstPatchDescription(GameVersion, seed + 2)));
    writeDocument("updatepatch.zml", onePast(worstPatchDescription("V9.99", seed + 3)));

    if (!worst_saves::writeProfile(root + "/" + kGlobalProfilePath, worst_saves::globalProfile(kNumberSetLimit + 1)))
        throw std::runtime_error(std::string("cannot write ") + kGlobalProfilePath);
    wrote(kGlobalProfilePath);
    const RecordSections dataFolder = dataFolderSections();
    CFileCompress newGame;
    if (newGame.loadArchive((root + "/" + kNewGameArchivePath).c_str()) < 0)
        throw std::runtime_error(std::string("cannot read ") + kNewGameArchivePath);
    const uint32_t roles = dataFolder.count(1);
    worst_saves::CycleCounts cycles = worst_saves::worstCycles({300, roles});
    ++cycles.buildText;
    const std::vector<RoleRecord> records =
        worst_saves::slotRoles(worst_saves::newGameAsSlot(newGame, dataFolder, 1), 1, dataFolder);
    if (!worst_saves::writeProfile(root + "/" + kCycleProfilePath, worst_saves::cycleProfile(cycles, records)))
        throw std::runtime_error(std::string("cannot write ") + kCycleProfilePath);
    wrote(kCycleProfilePath);

    copySlotOne(5);
    writeBytes("save/save5.png", worstSlotPicture(seed) + std::string(1, '\0'));
}

// ---- Pictures ---------------------------------------------------------------

std::string be32(uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return std::string(bytes, 4);
}

std::string chunk(const char* type, const std::string& data)
{
    const std::string typed = std::string(type, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
    return be32(uint32_t(data.size())) + typed + be32(uint32_t(crc));
}

// `rows` copies of `row` packed with zlib at its strongest, a row at a time.
std::string deflated(uint64_t rows, const std::string& row)
{
    z_stream stream = {};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib cannot start");
    std::string out;
    std::vector<Bytef> buffer(1 << 16);
    for (uint64_t r = 0; r <= rows; ++r) {
        const bool last = r == rows;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// An 8-bit RGB PNG of black pixels with `extra` chunks after its header.
std::string blackPicture(uint32_t width, uint32_t height, const std::string& extra)
{
    const std::string header = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string row = std::string(1, '\0') + std::string(size_t(width) * 3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + extra +
           chunk("IDAT", deflated(height, row)) + chunk("IEND", "");
}

void writePictures()
{
    // 100 compressed text chunks, each unpacking to 7.9 MB: just within the
    // 8 MB the picture library unpacks one to.
    const std::string text = "Comment" + std::string(1, '\0') + std::string(1, '\0') +
                             deflated(79, std::string(100000, 'a'));
    std::string texts;
    for (int k = 0; k < 100; ++k)
        texts += chunk("zTXt", text);
    copySlotOne(4);
    writeBytes("save/save4.png", blackPicture(640, 480, texts));
    writeBytes("replay/bandits_turns.png", blackPicture(16383, 16383, ""));
    copySlotOne(6);
    writeBytes("save/save6.png", slowPicture(kSlotPictureBounds));
    writeBytes("replay/bandits_half_real_time.png", slowPicture(kReplayPictureBounds));
}

// ---- Links ------------------------------------------------------------------

void writeLinks()
{
    const struct {
        const char* path;
        const char* target; // relative to the folder of `path`
    } links[] = {
        {"save/save11.png", "mirel_save1.zx"},
        {"save/mirel_save11.zx", "../resource/qinghe.ttf"},
        {"save/profile", "../pak/demo.pak"},
    };
    for (const auto& link : links) {
        const std::filesystem::path at = std::filesystem::path(root) / link.path;
        if (!std::filesystem::is_regular_file(at.parent_path() / link.target))
            throw std::runtime_error(std::string("no file ") + link.target + " beside " + link.path);
        std::filesystem::remove(at);
        std::filesystem::create_symlink(link.target, at);
        std::printf("linked %s -> %s\n", link.path, link.target);
    }
}

void writeFonts()
{
    writeBytes("resource/cut.ttf", refusingFont(u""));
    writeBytes("resource/slow.ttf", slowFont());
    CXMLConfig config(root + "/config.xml", false);
    config.setString("FontName", "cut.ttf", "");
    if (!config.trySave())
        throw std::runtime_error("cannot write config.xml");
}

// ---- Replays handed over ------------------------------------------------------

void writeHanded()
{
    std::filesystem::create_directories(root + "/replay");
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stem[64];
    strftime(stem, sizeof stem, "replay/auto%Y%m%d_%H%M%S_h", &local);
    const std::string picture = blackPicture(640, 480, "");
    for (int k = 1; k <= 9; ++k) {
        const std::string name = stem + std::to_string(k);
        writeDocument(name + ".zyrrep", hostile_replays::keptPayloadRecordedAt(int32_t(now) + k));
        writeBytes(name + ".png", picture);
    }
}

void writeHoled(const std::string& path, const std::string& head)
{
    if (!hostile_replays::writeHoled(root + "/" + path, head, hostile_replays::kHoledReplayBytes))
        throw std::runtime_error("cannot write " + path);
    wrote(path);
}

void writeSparse()
{
    std::filesystem::create_directories(root + "/replay");
    for (int k = 1; k <= 10; ++k)
        writeHoled("replay/auto_hole_" + std::to_string(k) + ".zyrrep", hostile_replays::declaringHeader());
    writeDocument("replay/holed.zyrrep", hostile_replays::keptBanditPayload());
    writeHoled("replay/holed.zyrrep", readFile("replay/holed.zyrrep"));
}

void writeNames()
{
    std::filesystem::create_directories(root + "/replay");
    constexpr int kNames = 1000000;
    // A file takes no more than 60000 names (ext4 holds 65000 a file): a new
    // copy after each 60000.
    constexpr int kNamesAFile = 60000;
    const std::string first = "replay/m0000000.zyrrep";
    writeDocument(first, hostile_replays::keptBanditPayload());
    std::string source = first;
    for (int k = 1; k < kNames; ++k) {
        char name[40];
        std::snprintf(name, sizeof name, "replay/m%07d.zyrrep", k);
        if (k % kNamesAFile == 0) {
            std::filesystem::copy_file(root + "/" + first, root + "/" + name);
            source = name;
        } else if (link((root + "/" + source).c_str(), (root + "/" + name).c_str()) != 0) {
            throw std::runtime_error(std::string("cannot link ") + name);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: hostile_folder FOLDER [--seed S] "
                             "settings|slots|replays|listing|past|pictures|links|fonts|handed|sparse|names...\n");
        return 2;
    }
    root = argv[1];
    uint32_t seed = kWorstFileSeed;
    std::vector<std::string> kinds;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else
            kinds.push_back(argv[i]);
    }
    try {
        for (const std::string& kind : kinds) {
            if (kind == "settings") {
                writeSettings(seed);
            } else if (kind == "slots") {
                writeSlots(seed);
            } else if (kind == "replays") {
                writeReplays();
            } else if (kind == "listing") {
                writeListing();
            } else if (kind == "past") {
                writePast(seed);
            } else if (kind == "pictures") {
                writePictures();
            } else if (kind == "links") {
                writeLinks();
            } else if (kind == "fonts") {
                writeFonts();
            } else if (kind == "handed") {
                writeHanded();
            } else if (kind == "sparse") {
                writeSparse();
            } else if (kind == "names") {
                writeNames();
            } else {
                std::fprintf(stderr, "hostile_folder: unknown kind %s\n", kind.c_str());
                return 2;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hostile_folder: %s\n", e.what());
        return 1;
    }
    return 0;
}
