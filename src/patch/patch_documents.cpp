#include "patch/patch_documents.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "patch/patch_config.h"

#include <pugixml.hpp>

#include <string>

namespace {

constexpr const char* kPatchSource = "mirel/gamepatch.xml";
constexpr const char* kConfigSource = "mirel/gamec.xml";

// The cancel line of the tool, naming the source.
void reportUnusableSource(const char* source)
{
    writeConsole("%s 不存在或没写对，请检查。操作取消。\n", source);
}

// True when the source is missing or empty (the stores start from their
// template then), or is well-formed XML within the limits the game reads it
// with and has the root element `rootName`; otherwise prints the cancel line
// and the fault.
bool sourceIsUsable(const char* source, const char* rootName, const XmlLimits& limits)
{
    char* bytes = nullptr;
    int32_t length = 0;
    if (readWholeFile(source, bytes, &length) != 0 || length == 0) {
        deleteBuffer(bytes);
        return true;
    }
    const std::string fault = xmlLimitFault(std::string_view(bytes, size_t(length)), limits);
    if (!fault.empty()) {
        deleteBuffer(bytes);
        reportUnusableSource(source);
        writeConsole("%s: %s\n", source, fault.c_str());
        return false;
    }
    pugi::xml_document document;
    // The stores parse the same way: the GBK bytes pass through unchanged.
    pugi::xml_parse_result parsed = document.load_buffer(bytes, size_t(length), pugi::parse_default,
                                                         pugi::encoding_utf8);
    deleteBuffer(bytes);
    if (!parsed) {
        reportUnusableSource(source);
        writeConsole("%s: %s, at byte %lld\n", source, parsed.description(), (long long)parsed.offset);
        return false;
    }
    if (!document.child(rootName)) {
        reportUnusableSource(source);
        writeConsole("%s: the root element %s is missing\n", source, rootName);
        return false;
    }
    return true;
}

// Writes the source's bytes unchanged as a compressed, scrambled document.
bool convertSource(const char* source, const char* sourceName, const char* target)
{
    char* bytes = nullptr;
    int32_t length = 0;
    if (readWholeFile(source, bytes, &length) != 0) {
        writeConsole("%s open error!\n", sourceName);
        return false;
    }
    int32_t written = writeCompressedDocument(bytes, length, target, true, true); // logs its own failure
    deleteBuffer(bytes);
    if (written < 0)
        return false;
    writeConsole("%s created.\n", target);
    return true;
}

} // namespace

bool buildPatchDocuments()
{
    if (!sourceIsUsable(kPatchSource, CPatchConfig::kRootName, kPatchDescriptionLimits) ||
        !sourceIsUsable(kConfigSource, CXMLConfig::kRootName, kSettingsStoreLimits))
        return false;

    try {
        // A missing history is written as the template when the store goes.
        CPatchConfig history(kPatchSource, false, false);
        const PatchInfo newest = history.firstPatch();
        if (newest.version.empty()) {
            reportUnusableSource(kPatchSource);
            return false;
        }
        writeConsole("最新的版本信息是 %s\n", newest.version.c_str());
    } catch (ZYR_Exception& e) {
        reportUnusableSource(kPatchSource);
        writeConsole("%s: %s\n", kPatchSource, e.message());
        return false;
    }

    // The loaded history goes first (a store made from the template would
    // write it at its deletion) and is read again from the new file.
    const bool reload = InstalledPatches != nullptr;
    delete InstalledPatches;
    InstalledPatches = nullptr;
    const bool patchWritten = convertSource(kPatchSource, "gamepatch.xml", kInstalledPatchFile);
    if (reload) {
        try {
            loadInstalledPatches();
        } catch (ZYR_Exception& e) {
            logError("%s: %s\n", kInstalledPatchFile, e.message());
        }
    }

    const bool configWritten = convertSource(kConfigSource, "gamec.xml", kGameConfigFile);
    return patchWritten && configWritten;
}
