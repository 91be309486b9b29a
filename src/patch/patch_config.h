// Patch descriptions: small GBK XML documents with one element per patch.
//
//   <绛霓录补丁>
//     <补丁>
//       <基本信息 版本= 发布日期= 依赖版本= 发布页面= 存档兼容= 周目兼容= 录像兼容= />
//       <扩展信息 编译信息= 补丁类型= 重要性= 下载地址= 支持平台= 动作= />
//       <描述>text</描述>
//       <注意事项>text</注意事项>
//     </补丁>
//   </绛霓录补丁>
//
// `CPatchConfig` is the store of one such file: it keeps the patches sorted
// newest first (versions compare as byte strings), hands out copies through
// a cursor, edits the document and writes it back when it changed.
#pragma once

#include "files/xml_limits.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

// One patch.  A record whose fields are all empty means "none".
struct PatchInfo {
    std::string version;          // Vx.xx
    std::string releaseDate;
    std::string requiredVersion;
    std::string releasePage;
    std::string saveCompatible;   // "兼容", a version, or empty/"无"
    std::string cycleCompatible;
    std::string replayCompatible;
    std::string buildInfo;
    std::string patchType;
    std::string importance;
    std::string downloadAddress;
    std::string action;
    std::string description;      // trimmed
    std::string notes;            // trimmed
    std::string platforms;

    bool isEmpty() const;
    bool operator==(const PatchInfo& other) const = default;
};

// The limits of a patch description, installed ("gamepatch.zml") or fetched
// ("updatepatch.zml").  A real patch takes under a kilobyte: its element, the
// two elements of its attributes (13 in all), its description and notes with
// their texts, seven nodes three levels deep.  Bounded for a history of 1024
// patches: the unpacked size (1 MiB), the elements and texts (8192), the
// nesting (8 levels), the attributes (16384 in all) and one attribute value
// (4096 bytes: a download address, a build line).  At those bounds the tree,
// the records of the patches and their copies take about 9 MB.
inline constexpr XmlLimits kPatchDescriptionLimits = {1u << 20, 8192, 8, 16384, 4096};

// The sort order: true when the first record's version is greater, comparing
// the versions as byte strings (on a common prefix the longer one is greater).
bool isNewerPatch(const PatchInfo& first, const PatchInfo& second);

// The earliest versions whose saves, new-game-plus profiles and replays the
// running version reads (set by computeCompatibleVersions).
extern std::string SaveCompatibleVersion;
extern std::string CycleCompatibleVersion;
extern std::string ReplayCompatibleVersion;

class CPatchConfig {
public:
    // Where the file comes from decides how a damaged file is met and what is
    // written back.
    enum class Source {
        // The game's own history: a damaged document is an error (ZYR_Exception
        // 6); a file that cannot be read at all (a damaged container) is kept
        // as "<path>.bad", and a store started from the template is written
        // at deletion.
        Installed,
        // Fetched from the network by the updater: a damaged file is logged
        // and read as empty, and only a store that was edited is written back.
        Fetched,
    };

    // Loads the file (as a compressed document when `compressed` is set, else
    // as plain text from disk or the pack set), or starts from the empty
    // template when it is missing, empty or unreadable.  A document past
    // `kPatchDescriptionLimits` is damaged; one that could not be read for
    // want of memory reads as empty and its file is never written over.
    CPatchConfig(const std::string& path, bool compressed, bool scrambled, Source source = Source::Installed);
    // Saves when needed; failures are logged, never thrown.
    virtual ~CPatchConfig();

    CPatchConfig(const CPatchConfig&) = delete;
    CPatchConfig& operator=(const CPatchConfig&) = delete;

    // Cursor reading; each returns a copy (the empty record for "none").
    PatchInfo firstPatch();
    PatchInfo nextPatch();
    PatchInfo findPatch(const std::string& version);

    // From the patch of `version`, walks to older patches while they are
    // marked compatible and sets the three compatible-version globals.
    void computeCompatibleVersions(const std::string& version);

    // Replaces any patch of the same version (nothing for an empty version).
    void addPatch(const PatchInfo& patch);
    // Removes the first patch of that version; nothing when there is none.
    void removePatch(const std::string& version);
    // Removes every patch whose version is not greater than `version`.
    void removePatchesUpTo(const std::string& version);

    // Writes the document when it must be written; true when nothing is left
    // unsaved.  Failures are logged; a document that would pass
    // kPatchDescriptionLimits (refused when read again) is not written.
    bool save() noexcept;

    const std::vector<PatchInfo>& patchList() const { return patches; }
    int32_t cursorIndex() const { return cursor; }
    bool isModified() const { return modified; }
    const std::string& filePath() const { return path; }

    static const char* const kRootName; // "绛霓录补丁"

private:
    void sortPatches();

    std::vector<PatchInfo> patches;
    bool modified = false;
    bool scrambled = false;
    bool compressed = false;
    std::string path;
    int32_t cursor = -1;
    pugi::xml_document document;
    pugi::xml_node root;
    std::string rootName;
    Source source;
    bool edited = false;
    bool keepFile = false; // not read for want of memory, or damaged and not set aside: never written

};

// The store of "updatepatch.zml", the description the updater fetches.
CPatchConfig* openUpdatePatches();

// The start-up step after the settings: deletes any previous
// `InstalledPatches`, makes the store of "gamepatch.zml" (compressed,
// scrambled) and computes the versions that the running version stays
// compatible with.  A damaged history throws and leaves `InstalledPatches` null.
void loadInstalledPatches();

// The shutdown step of the settings: saves the user settings and deletes the
// two settings stores and both patch stores (a modified patch store is
// written first).  Harmless when they are gone already.
void releaseConfigs();
