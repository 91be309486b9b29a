#include "support/worst_files.h"

#include "base/product.h"
#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/xml_config.h"
#include "patch/patch_config.h"
#include "support/png_files.h"
#include "world/saves/save_thumbnail.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

// Letters drawn from a seed.
class Letters {
public:
    explicit Letters(uint32_t seed) : state_(seed) {}
    std::string take(size_t count)
    {
        std::string text(count, 'a');
        for (char& c : text) {
            state_ = state_ * 1103515245u + 12345u;
            c = char('a' + (state_ >> 24) % 26);
        }
        return text;
    }

private:
    uint32_t state_;
};

// A document built as a tree and written as the game writes it, its nodes
// and attributes counted as the limits count them.
class WorstDocument {
public:
    WorstDocument(const XmlLimits& limits, uint32_t seed) : limits(limits), letters(seed) {}

    pugi::xml_node element(pugi::xml_node parent, const char* name)
    {
        ++nodes;
        return parent.append_child(name);
    }
    // A text inside `parent`, lengthened by padTo when `paddable`.
    void text(pugi::xml_node parent, size_t length, bool paddable)
    {
        ++nodes;
        pugi::xml_node text = parent.append_child(pugi::node_pcdata);
        text.set_value(letters.take(length).c_str());
        if (paddable)
            paddableTexts.push_back(text);
    }
    void attribute(pugi::xml_node element, const std::string& name, const std::string& value, bool paddable)
    {
        ++attributes;
        pugi::xml_attribute attribute = element.append_attribute(name.c_str());
        attribute.set_value(value.c_str());
        if (paddable)
            paddableAttributes.push_back(attribute);
    }
    // Attributes a0, a1 ... of one letter each.
    void fillerAttributes(pugi::xml_node element, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            attribute(element, "a" + std::to_string(i), letters.take(1), true);
    }
    // A chain of elements from `parent` (at `level`) down to the deepest level.
    void deepest(pugi::xml_node parent, uint32_t level)
    {
        for (; level < limits.depth; ++level)
            parent = element(parent, "深");
    }
    // One attribute as long as a value may be.
    void longestValue()
    {
        pugi::xml_attribute attribute = paddableAttributes.back();
        paddableAttributes.pop_back();
        attribute.set_value(letters.take(limits.attributeBytes).c_str());
    }

    // Lengthens the paddable values (each up to the longest a value may be)
    // and texts until the document, as the game writes it, is as long as it
    // may be; checks that every count is then at its bound.
    std::string finish()
    {
        if (nodes != limits.nodes || attributes != limits.attributes)
            throw std::runtime_error("the worst document's counts are not at their bounds");
        std::string written = serializeGbkDocument(document);
        if (written.size() > limits.bytes)
            throw std::runtime_error("the worst document's parts pass its size");
        size_t left = limits.bytes - written.size();
        for (pugi::xml_attribute attribute : paddableAttributes) {
            const size_t more = std::min<size_t>(left, limits.attributeBytes - strlen(attribute.value()));
            attribute.set_value((attribute.value() + letters.take(more)).c_str());
            left -= more;
        }
        for (pugi::xml_node text : paddableTexts) {
            const size_t more = std::min<size_t>(left, 64 << 10);
            text.set_value((text.value() + letters.take(more)).c_str());
            left -= more;
        }
        written = serializeGbkDocument(document);
        checkAtBounds(written);
        return written;
    }

    const XmlLimits& limits;
    Letters letters;
    pugi::xml_document document;
    uint32_t nodes = 0;
    uint32_t attributes = 0;

private:
    // Within the limits, and past them with any one bound a step lower.
    void checkAtBounds(const std::string& text) const
    {
        if (!xmlLimitFault(text, limits).empty())
            throw std::runtime_error("the worst document passes its limits: " + xmlLimitFault(text, limits));
        const XmlLimits tighter[] = {
            {limits.bytes - 1, limits.nodes, limits.depth, limits.attributes, limits.attributeBytes},
            {limits.bytes, limits.nodes - 1, limits.depth, limits.attributes, limits.attributeBytes},
            {limits.bytes, limits.nodes, limits.depth - 1, limits.attributes, limits.attributeBytes},
            {limits.bytes, limits.nodes, limits.depth, limits.attributes - 1, limits.attributeBytes},
            {limits.bytes, limits.nodes, limits.depth, limits.attributes, limits.attributeBytes - 1},
        };
        for (const XmlLimits& less : tighter)
            if (xmlLimitFault(text, less).empty())
                throw std::runtime_error("the worst document leaves a count below its bound");
    }

    std::vector<pugi::xml_attribute> paddableAttributes;
    std::vector<pugi::xml_node> paddableTexts;
};

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!writeFileAtomically(path, bytes.data(), bytes.size()))
        throw std::runtime_error("cannot write " + path);
}

void writeDocument(const std::string& path, const std::string& text)
{
    if (writeCompressedDocument(text.data(), int32_t(text.size()), path.c_str(), true, true) < 0)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

std::string worstSettingsStore(const SettingKeys& keys, uint32_t seed)
{
    WorstDocument document(kSettingsStoreLimits, seed);
    const XmlLimits& limits = document.limits;
    pugi::xml_node root = document.element(document.document, CXMLConfig::kRootName);
    for (const auto& [key, value] : keys) {
        pugi::xml_node element = document.element(root, key.c_str());
        document.attribute(element, "value", value, false);
        document.attribute(element, "comment", document.letters.take(8), false);
    }
    document.deepest(root, 1);
    // Keys of many attributes fill the elements and the attributes left.
    const uint32_t elements = limits.nodes - document.nodes;
    const uint32_t attributes = limits.attributes - document.attributes;
    for (uint32_t i = 0; i < elements; ++i)
        document.fillerAttributes(document.element(root, ("K" + std::to_string(i)).c_str()),
                                  attributes / elements + (i < attributes % elements ? 1 : 0));
    document.longestValue();
    return document.finish();
}

std::string worstPatchDescription(const std::string& newest, uint32_t seed)
{
    constexpr uint32_t kWholePatches = 512; // seven nodes and 13 attributes each
    WorstDocument document(kPatchDescriptionLimits, seed);
    const XmlLimits& limits = document.limits;
    pugi::xml_node root = document.element(document.document, CPatchConfig::kRootName);
    for (uint32_t i = 0; i < kWholePatches; ++i) {
        char older[16];
        snprintf(older, sizeof older, "V0.%05u", unsigned(kWholePatches - i));
        pugi::xml_node patch = document.element(root, "补丁");
        pugi::xml_node basic = document.element(patch, "基本信息");
        for (const auto& [name, value] :
             {std::pair<const char*, std::string>{"版本", i == 0 ? newest : older}, {"发布日期", "2024-06-01"},
              {"依赖版本", "V0.00000"}, {"发布页面", document.letters.take(8)}, {"存档兼容", "兼容"},
              {"周目兼容", "兼容"}, {"录像兼容", "兼容"}})
            document.attribute(basic, name, value, false);
        pugi::xml_node extra = document.element(patch, "扩展信息");
        for (const char* name : {"编译信息", "补丁类型", "重要性", "下载地址", "支持平台", "动作"})
            document.attribute(extra, name, document.letters.take(4), true);
        document.text(document.element(patch, "描述"), 8, true);
        document.text(document.element(patch, "注意事项"), 8, false);
    }
    // One patch nested to the deepest level.
    document.deepest(document.element(document.element(root, "补丁"), "描述"), 3);
    // Patches of no element up to the bound of nodes, the attributes left on the root.
    while (document.nodes < limits.nodes)
        document.element(root, "补丁");
    document.fillerAttributes(root, limits.attributes - document.attributes);
    document.longestValue();
    return document.finish();
}

std::string worstSlotPicture(uint32_t seed)
{
    const PictureBounds& bounds = kSlotPictureBounds;
    return pngFile({bounds.width, bounds.height, 16, true, true, 0, bounds.fileBytes}, seed);
}

SettingKeys settingKeysOf(const std::string& storeText)
{
    pugi::xml_document document;
    document.load_buffer(storeText.data(), storeText.size(), pugi::parse_default, pugi::encoding_utf8);
    SettingKeys keys;
    for (pugi::xml_node key : document.child(CXMLConfig::kRootName).children())
        keys.emplace_back(key.name(), key.attribute("value").value());
    return keys;
}

void writeWorstFiles(const std::string& root, const SettingKeys& userKeys, uint32_t seed)
{
    writeBytes(root + "/config.xml", worstSettingsStore(userKeys, seed));
    writeDocument(root + "/gamec.zml", worstSettingsStore({{"RemindIncompatible", "1"}}, seed + 1));
    writeDocument(root + "/gamepatch.zml", worstPatchDescription(GameVersion, seed + 2));
    writeDocument(root + "/updatepatch.zml", worstPatchDescription("V9.99", seed + 3));
    writeBytes(root + "/save/save1.png", worstSlotPicture(seed + 4));
}
