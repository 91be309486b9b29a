/*
 * Loads a patch history into two parallel forms, the XML tree that is written back and a vector of
 * records sorted newest first, and keeps them in step through edits. The constructor reads, parses
 * and sorts, falling back to an empty template where the source and the kind of damage allow it.
 * Reading goes through a cursor into the sorted vector, which the compatibility walk relies on to
 * step from a version to older ones. Edits change both forms and set the flags that save, also run
 * by the destructor, consults together with the file's source to decide whether to write.
 */
#include "patch/patch_config.h"

#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/xml_config.h"
#include "files/file_services.h"
#include "base/log.h"
#include "base/product.h"
#include "files/settings.h"
#include "base/zyr_exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

std::string SaveCompatibleVersion;
std::string CycleCompatibleVersion;
std::string ReplayCompatibleVersion;

const char* const CPatchConfig::kRootName = "绛霓录补丁";

namespace {

constexpr const char* kPatchElement = "补丁";
constexpr const char* kBasicElement = "基本信息";
constexpr const char* kExtraElement = "扩展信息";
constexpr const char* kDescriptionElement = "描述";
constexpr const char* kNotesElement = "注意事项";
constexpr const char* kVersionAttribute = "版本";
constexpr const char* kCompatibleMark = "兼容";

// The rules written at the head of every patch that addPatch writes.
constexpr const char* kRulesComment =
    "\n\t\t基本信息里，所有版本信息都是以大写Vx.xx的形式。"
    "\n\t\t兼容版本是可兼容的最早的版本，或写兼容表示兼容上一版本。不兼容时留空或写无。"
    "\n\t\t补丁类型为：主要版本、普通补丁、bug修复。"
    "\n\t\t重要性取值为普通、重要、推荐。"
    "\n\t\t动作的取值为自动下载、推荐下载、无。\n\t\t";

// One attribute of a patch element: the child element it sits on, its name
// and the record field; listed in the order they are written.
struct PatchAttribute {
    const char* element;
    const char* name;
    std::string PatchInfo::*field;
};

// Loading and writing both walk this table, so a row added here needs no further code; the names
// are the file format, and changing one makes existing files read as empty in that field.
const PatchAttribute kPatchAttributes[] = {
    {kBasicElement, kVersionAttribute, &PatchInfo::version},
    {kBasicElement, "发布日期", &PatchInfo::releaseDate},
    {kBasicElement, "依赖版本", &PatchInfo::requiredVersion},
    {kBasicElement, "发布页面", &PatchInfo::releasePage},
    {kBasicElement, "存档兼容", &PatchInfo::saveCompatible},
    {kBasicElement, "周目兼容", &PatchInfo::cycleCompatible},
    {kBasicElement, "录像兼容", &PatchInfo::replayCompatible},
    {kExtraElement, "编译信息", &PatchInfo::buildInfo},
    {kExtraElement, "补丁类型", &PatchInfo::patchType},
    {kExtraElement, "重要性", &PatchInfo::importance},
    {kExtraElement, "下载地址", &PatchInfo::downloadAddress},
    {kExtraElement, "支持平台", &PatchInfo::platforms},
    {kExtraElement, "动作", &PatchInfo::action},
};

// A missing child or attribute gives a null pugixml handle whose value is an empty string, so an
// incomplete element yields empty fields instead of a failure.
PatchInfo parsePatch(const pugi::xml_node& element)
{
    PatchInfo patch;
    for (const PatchAttribute& attribute : kPatchAttributes)
        patch.*attribute.field = element.child(attribute.element).attribute(attribute.name).value();
    patch.description = trimText(element.child(kDescriptionElement).child_value());
    patch.notes = trimText(element.child(kNotesElement).child_value());
    return patch;
}

bool writeDescription(const std::string& path, const std::string& text, bool compressed, bool scrambled)
{
    if (compressed)
        return writeCompressedDocument(text.data(), int32_t(text.size()), path.c_str(), true, scrambled) >= 0;
    return writeFileAtomically(path, text.data(), text.size());
}

} // namespace

bool PatchInfo::isEmpty() const
{
    return *this == PatchInfo();
}

// The first differing byte decides: V1.10 ranks above V1.09 but below V1.9, so versions need equal
// digit counts to sort by number.
bool isNewerPatch(const PatchInfo& first, const PatchInfo& second)
{
    // std::string compares bytes as unsigned, the shorter string first on a common prefix.
    return first.version > second.version;
}

CPatchConfig::CPatchConfig(const std::string& filePath, bool compressedFile, bool scrambleFile, Source from)
    : scrambled(scrambleFile), compressed(compressedFile), path(filePath), rootName(kRootName), source(from)
{
    std::string bytes;
    std::string fault;
    bool unread = false;
    bool parsed = false;
    try {
        switch (readDocumentBytes(path, compressed, kPatchDescriptionLimits.bytes, bytes)) {
        case DocumentRead::Read:
            if (!bytes.empty()) {
                fault = parseGbkDocument(document, bytes, kPatchDescriptionLimits);
                parsed = fault.empty();
            }
            break;
        case DocumentRead::Missing:
            break;
        case DocumentRead::Unreadable:
        case DocumentRead::TooLarge:
            unread = true;
            break;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file, so it gets a fault text of its own,
        // which the checks below tell apart from real damage.
        fault = kOutOfMemoryFault;
        parsed = false;
    }
    std::string().swap(bytes); // the tree holds its own copy

    if (unread && source == Source::Installed) {
        // A history that is there but cannot be read would be replaced by the
        // empty template at shutdown: it is kept aside first.
        std::string aside = setDamagedFileAside(path);
        if (!aside.empty()) {
            logWarning("Patch history %s is damaged; kept as %s, an empty history is used.\n", path.c_str(),
                     aside.c_str());
        } else {
            // Not set aside, it is not written over either.
            logError("Patch history %s is damaged and cannot be renamed to %s.bad: %s; an empty history is used "
                     "and the file is kept as it is.\n",
                     path.c_str(), path.c_str(), strerror(errno));
            keepFile = true;
        }
    }
    if (fault == kOutOfMemoryFault) {
        // The file may be sound: it is read as empty this time and never
        // written over.
        logWarning("Patch description %s cannot be read for want of memory; it is read as empty and kept as it "
                   "is.\n",
                   path.c_str());
        keepFile = true;
    } else if (!fault.empty()) {
        // A throw here leaves the object unconstructed, so the destructor and its save do not run
        // and the damaged file stays as it was.
        if (source == Source::Installed)
            throw ZYR_Exception(ERR_NOT_PAK, "版本信息文件不正确");
        logWarning("Patch description %s is damaged (%s); it is read as empty.\n", path.c_str(), fault.c_str());
    }
    if (parsed) {
        root = document.child(rootName.c_str());
        if (!root) {
            logError("XML文件操作异常。未找到根节点。\n");
            if (source == Source::Installed)
                throw ZYR_Exception(ERR_NOT_PAK, "XML文件操作异常。未找到根节点。");
            logWarning("Patch description %s has no root element; it is read as empty.\n", path.c_str());
            parsed = false;
        }
    }
    // Covers missing, empty, unreadable and rejected files alike. Loading the template discards
    // the old tree, so root has to be fetched again; modified makes an installed store write the
    // template at deletion unless keepFile is set.
    if (!parsed) {
        parseGbkDocument(document, newGbkDocumentText(rootName), kPatchDescriptionLimits);
        root = document.child(rootName.c_str());
        modified = true;
    }

    for (pugi::xml_node element = root.child(kPatchElement); element; element = element.next_sibling(kPatchElement))
        patches.push_back(parsePatch(element));
    sortPatches();
}

CPatchConfig::~CPatchConfig()
{
    save();
}

// The stable sort leaves patches of equal version in document order, so the first one in the
// vector is also the first in the tree, the pair that removePatch takes out together.
void CPatchConfig::sortPatches()
{
    std::stable_sort(patches.begin(), patches.end(), isNewerPatch);
}

PatchInfo CPatchConfig::firstPatch()
{
    cursor = 0;
    return patches.empty() ? PatchInfo() : patches.front();
}

// Before the cursor is first set this acts as firstPatch. At the last patch the cursor stays put
// and the empty record comes back, on repeated calls too.
PatchInfo CPatchConfig::nextPatch()
{
    if (cursor < 0)
        return firstPatch();
    if (cursor < int32_t(patches.size()) - 1) {
        ++cursor;
        return patches[size_t(cursor)];
    }
    return PatchInfo();
}

// A hit also moves the cursor, so nextPatch goes on from that patch; a miss leaves the cursor
// where it was.
PatchInfo CPatchConfig::findPatch(const std::string& version)
{
    for (size_t i = 0; i < patches.size(); ++i) {
        if (patches[i].version == version) {
            cursor = int32_t(i);
            return patches[i];
        }
    }
    return PatchInfo();
}

void CPatchConfig::computeCompatibleVersions(const std::string& version)
{
    static const struct {
        std::string PatchInfo::*field;
        std::string* global;
    } kWalks[] = {
        {&PatchInfo::saveCompatible, &SaveCompatibleVersion},
        {&PatchInfo::cycleCompatible, &CycleCompatibleVersion},
        {&PatchInfo::replayCompatible, &ReplayCompatibleVersion},
    };
    for (const auto& walk : kWalks) {
        std::string earliest = version;
        PatchInfo patch = findPatch(version);
        // Ends at the latest past the oldest patch, where nextPatch returns an empty record that
        // lacks the mark. With V1.03 and V1.02 marked compatible and V1.01 blank, a walk from
        // V1.03 takes earliest through V1.02 to V1.01 and stops there.
        while (patch.*walk.field == kCompatibleMark) {
            patch = nextPatch();
            if (!patch.version.empty())
                earliest = patch.version;
        }
        // A version written in the record where the walk stopped wins over the walk: had V1.01
        // named V0.95, the result would be V0.95. Blank or 无 keeps earliest, which is the given
        // version itself when no patch matches it.
        const std::string& value = patch.*walk.field;
        *walk.global = !value.empty() && value[0] == 'V' ? value : earliest;
    }
}

void CPatchConfig::removePatch(const std::string& version)
{
    for (pugi::xml_node element = root.child(kPatchElement); element; element = element.next_sibling(kPatchElement)) {
        if (version != element.child(kBasicElement).attribute(kVersionAttribute).value())
            continue;
        // The handle is invalid once its element is removed; the return below keeps the loop from
        // stepping on from it.
        root.remove_child(element);
        auto found = std::find_if(patches.begin(), patches.end(),
                                  [&](const PatchInfo& patch) { return patch.version == version; });
        if (found != patches.end())
            patches.erase(found);
        modified = true;
        edited = true;
        return;
    }
}

void CPatchConfig::addPatch(const PatchInfo& patch)
{
    if (patch.version.empty())
        return;
    removePatch(patch.version);

    pugi::xml_node element = root.append_child(kPatchElement);
    element.append_child(pugi::node_comment).set_value(kRulesComment);
    pugi::xml_node basic = element.append_child(kBasicElement);
    pugi::xml_node extra = element.append_child(kExtraElement);
    for (const PatchAttribute& attribute : kPatchAttributes) {
        // Compares pointers, not text: it works because the table rows use this same constant.
        pugi::xml_node target = attribute.element == kBasicElement ? basic : extra;
        target.append_attribute(attribute.name).set_value((patch.*attribute.field).c_str());
    }
    element.append_child(kDescriptionElement).append_child(pugi::node_pcdata).set_value(patch.description.c_str());
    element.append_child(kNotesElement).append_child(pugi::node_pcdata).set_value(patch.notes.c_str());

    patches.push_back(patch);
    sortPatches();
    modified = true;
    edited = true;
}

void CPatchConfig::removePatchesUpTo(const std::string& version)
{
    // removePatch erases from patches, so the loop runs over a copy, which also keeps each version
    // string alive during its call.
    std::vector<PatchInfo> copy = patches;
    for (const PatchInfo& patch : copy)
        if (!(patch.version > version))
            removePatch(patch.version);
}

bool CPatchConfig::save() noexcept
{
    if (!modified)
        return true;
    if (source == Source::Fetched && !edited)
        return true; // never written over what the updater may have fetched meanwhile
    if (keepFile) {
        if (!edited)
            return true;
        logError("Patch description %s was not saved: the file it was read from is kept.\n", path.c_str());
        return false;
    }
    bool written = false;
    try {
        const std::string text = serializeGbkDocument(document);
        // Never a file that would be refused when read.
        const std::string fault = xmlLimitFault(text, kPatchDescriptionLimits);
        if (!fault.empty())
            logError("Patch description %s would pass its limits (%s).\n", path.c_str(), fault.c_str());
        else
            written = writeDescription(path, text, compressed, scrambled);
    } catch (...) {
        // save is noexcept and runs in the destructor: an exception escaping here would end the
        // program, so it becomes a failed write.
        written = false;
    }
    if (!written) {
        logError("Patch description %s was not saved.\n", path.c_str());
        return false;
    }
    // Cleared after a successful write alone, so a failed save is tried again by the next call or
    // the destructor.
    modified = false;
    edited = false;
    return true;
}

CPatchConfig* openUpdatePatches()
{
    return new CPatchConfig(kUpdatePatchFile, true, true, CPatchConfig::Source::Fetched);
}

void loadInstalledPatches()
{
    delete InstalledPatches;
    // Nulled before the constructor runs, since a throw would otherwise leave a pointer to the
    // deleted store.
    InstalledPatches = nullptr;
    InstalledPatches = new CPatchConfig(kInstalledPatchFile, true, true);
    InstalledPatches->computeCompatibleVersions(GameVersion);
}

void releaseConfigs()
{
    releaseSettingStores();
    delete InstalledPatches;
    InstalledPatches = nullptr;
    delete UpdatePatches;
    UpdatePatches = nullptr;
}
