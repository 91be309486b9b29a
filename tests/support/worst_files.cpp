/*
 * Makes XML documents and PNG pictures that reach the limits the game sets for them, and pictures
 * that go just past one limit, paired with the refusal text expected. Documents are built with
 * WorstDocument, which counts nodes and attributes as they are added and pads the text to the byte
 * bound in finish(). Pictures start as an ordinary PNG and gain empty blocks and ancillary chunks
 * until a bound is met. The letters come from a seed, so one seed gives the same document again. A
 * builder that misses its bounds throws, so a test cannot quietly run on a milder file.
 */
#include "support/worst_files.h"

#include "base/product.h"
#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/xml_config.h"
#include "patch/patch_config.h"
#include "support/png_files.h"
#include "world/saves/save_thumbnail.h"

#include <pugixml.hpp>

#include <zlib.h>

#include <algorithm>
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
            // A linear congruential step modulo 2^32. The letter comes from the top eight bits,
            // since the low bits of such a generator repeat after short periods: a top byte of 200
            // gives 200 % 26 = 18, an 's'.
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
        // Nodes have to be added through element() and text(), and attributes through attribute(),
        // or the counts that finish() compares with the limits no longer match the tree.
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
        // Adds depth - level nodes: with a depth of 5 and a parent at level 3, two elements
        // follow, at levels 4 and 5.
        for (; level < limits.depth; ++level)
            parent = element(parent, "深");
    }
    // One attribute as long as a value may be.
    void longestValue()
    {
        // Needs at least one paddable attribute, so the fillers are added first. The length is set
        // outright because the padding in finish() may run out of bytes before any value is full,
        // and the bound on values would then not be reached.
        pugi::xml_attribute attribute = paddableAttributes.back();
        paddableAttributes.pop_back();
        attribute.set_value(letters.take(limits.attributeBytes).c_str());
    }

    // Lengthens the paddable values (each up to the longest a value may be)
    // and texts until the document, as the game writes it, is as long as it
    // may be; checks that every count is then at its bound.
    std::string finish()
    {
        // Padding changes only lengths, so both counts must already be exact here.
        if (nodes != limits.nodes || attributes != limits.attributes)
            throw std::runtime_error("the worst document's counts are not at their bounds");
        std::string written = serializeGbkDocument(document);
        // Also keeps the unsigned subtraction below from wrapping.
        if (written.size() > limits.bytes)
            throw std::runtime_error("the worst document's parts pass its size");
        size_t left = limits.bytes - written.size();
        for (pugi::xml_attribute attribute : paddableAttributes) {
            // The letters a to z take one byte each in GBK and need no escaping, so every letter
            // added makes the file one byte longer. With a limit of 100, a one-letter value and
            // 250 bytes left, this adds 99 and leaves 151.
            const size_t more = std::min<size_t>(left, limits.attributeBytes - strlen(attribute.value()));
            attribute.set_value((attribute.value() + letters.take(more)).c_str());
            left -= more;
        }
        for (pugi::xml_node text : paddableTexts) {
            // A text takes at most 64 KiB. If bytes are still left after the last text, the
            // document stays short and checkAtBounds throws.
            const size_t more = std::min<size_t>(left, 64 << 10);
            text.set_value((text.value() + letters.take(more)).c_str());
            left -= more;
        }
        written = serializeGbkDocument(document);
        checkAtBounds(written);
        return written;
    }

    // A reference, not a copy: the limits given to the constructor must outlive the document.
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
        // Each entry lowers one bound by one, so a document that is exactly at its bounds fails
        // all five. With a bound of 500 nodes, 500 nodes fail at 499, while a document of 499
        // would still pass and be reported.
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

    // These handles point into the tree, so changing a copy kept here changes the document itself.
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
    // The caller's keys are not paddable, so their values come through finish() unchanged.
    for (const auto& [key, value] : keys) {
        pugi::xml_node element = document.element(root, key.c_str());
        document.attribute(element, "value", value, false);
        document.attribute(element, "comment", document.letters.take(8), false);
    }
    // The root is level 1. The chain uses up nodes too, so it is added before the remaining nodes
    // are counted.
    document.deepest(root, 1);
    // Keys of many attributes fill the elements and the attributes left.
    const uint32_t elements = limits.nodes - document.nodes;
    const uint32_t attributes = limits.attributes - document.attributes;
    // Spreads the attributes evenly, the first elements taking the remainder: 10 attributes on 3
    // elements become 4, 3 and 3.
    for (uint32_t i = 0; i < elements; ++i)
        document.fillerAttributes(document.element(root, ("K" + std::to_string(i)).c_str()),
                                  attributes / elements + (i < attributes % elements ? 1 : 0));
    // Takes the last filler attribute, so it has to follow the loop.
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
        // The versions fall from patch to patch: the first carries `newest`, i = 1 gives V0.00511
        // and i = 511 gives V0.00001, still above the V0.00000 they all depend on.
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
    // Unlike in the settings store, one element takes the whole rest. Attributes add no nodes, so
    // the node count reached by the loop above stays at its bound.
    document.fillerAttributes(root, limits.attributes - document.attributes);
    document.longestValue();
    return document.finish();
}

namespace {

// Ancillary chunks of `count` and `bytes` in all (frames included), the kinds
// the gate skips in turn; the compressed text holds a stream that would
// unpack to about a thousand times its size.
std::string skippedChunks(uint32_t count, uint64_t bytes)
{
    static const char* const kKinds[] = {"zTXt", "iTXt", "tEXt", "iCCP", "prVt"};
    std::string out;
    out.reserve(size_t(bytes));
    // Every PNG chunk has 12 bytes of frame: length, type and checksum. For 10 chunks in 1123
    // bytes, 1003 bytes of data remain: 100 for each chunk and 103 for the last.
    const uint64_t data = bytes - uint64_t(count) * 12;
    std::string bomb;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t size = size_t(data / count + (i + 1 == count ? data % count : 0));
        const char* kind = kKinds[i % 5];
        std::string body;
        // The lower bound on the size also keeps size - 9 from wrapping; a smaller zTXt chunk gets
        // plain letters like the other kinds.
        if (std::strcmp(kind, "zTXt") == 0 && size > 32) {
            // The stream is kept from chunk to chunk. Only the last chunk can differ in size, so
            // the slow compression runs at most twice.
            if (bomb.size() != size - 9) {
                uLongf packed = compressBound(uLong(size) * 1000);
                bomb.assign(packed, '\0');
                const std::string zeros(size_t(size) * 1000, '\0');
                compress2(reinterpret_cast<Bytef*>(bomb.data()), &packed, reinterpret_cast<const Bytef*>(zeros.data()),
                          uLong(zeros.size()), 9);
                // zlib decides the packed length, so the stream is cut or filled up with zeros to
                // exactly size - 9 bytes, or the total would miss `bytes`.
                bomb.resize(std::min<size_t>(packed, size - 9));
                bomb.resize(size - 9, '\0');
            }
            // The nine bytes are the keyword, its terminating zero and the compression method 0.
            // The explicit length is needed because the string would otherwise end at the first
            // zero.
            body = std::string("Comment\0\0", 9) + bomb;
        } else {
            body = std::string(size, 'a' + char(i % 26));
        }
        out += pngChunk(kind, body);
    }
    return out;
}

// The chunks of a file: their number.
uint32_t chunkCount(const std::string& png)
{
    uint32_t count = 0;
    // Starts behind the eight bytes of the PNG signature and steps over each chunk by its
    // big-endian length plus 12: a header chunk of 13 data bytes moves `at` from 8 to 33.
    for (size_t at = 8; at + 12 <= png.size(); ++count) {
        const auto* b = reinterpret_cast<const uint8_t*>(png.data() + at);
        at += 12 + (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
    }
    return count;
}

} // namespace

std::string worstPicture(const PictureBounds& bounds, uint32_t seed)
{
    const uint64_t rows16 = uint64_t(bounds.width) * bounds.height * 8 + bounds.height * 2;
    // Uses 16 bits a channel only if the stored rows then stay below three quarters of the file
    // bound, which leaves room for the other chunks. 1000 x 1000 pixels come to 8,013,712 bytes:
    // 16 bits under a bound of 12,000,000, but 8 bits under 10,000,000.
    const int depth = rows16 + rows16 / 8192 * 12 < uint64_t(bounds.fileBytes) * 3 / 4 ? 16 : 8;
    const std::string stored = pngFile({bounds.width, bounds.height, depth, true, true, 0, 0, 8192}, seed);
    // Its image data at their bound: empty blocks before the stored rows.
    const uint64_t packed = packedImageDataBound(pngRowBytes(bounds.width, bounds.height, 4, depth, true));
    const std::string image = withEmptyBlocksFirst(stored, size_t(packed - imageDataSize(stored)), 8192);
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += {char(i), char(255 - i), char(i * 7)};
    const std::string needed = pngChunk("PLTE", palette) + pngChunk("tRNS", std::string(256, '\xFF'));
    // The 2 stands for PLTE and tRNS: with a bound of 1000 and 300 chunks in the image, 698 are
    // added here.
    const uint32_t count = bounds.chunks - chunkCount(image) - 2;
    // Whatever the image and the two tables leave free goes to the skipped chunks, which brings
    // the file to exactly fileBytes.
    const uint64_t bytes = uint64_t(bounds.fileBytes) - image.size() - needed.size();
    // The bound is compared with the data alone, so the 12 frame bytes of each chunk come off
    // first.
    if (bytes - uint64_t(count) * 12 > bounds.ancillaryBytes)
        throw std::logic_error("the ancillary chunks would pass their bound");
    return withChunksAfterHeader(image, skippedChunks(count, bytes) + needed);
}

std::string worstSlotPicture(uint32_t seed)
{
    return worstPicture(kSlotPictureBounds, seed);
}

std::string worstReplayPicture(uint32_t seed)
{
    return worstPicture(kReplayPictureBounds, seed);
}

std::string slowPicture(const PictureBounds& bounds)
{
    const std::string picture = pngFile({640, 480});
    // The room is measured on the picture as rebuilt with no added blocks, not on `picture`
    // itself, because the rebuilt form is the one that grows.
    return withEmptyBlocksFirst(picture, bounds.fileBytes - withEmptyBlocksFirst(picture, 0).size());
}

std::string slowestPicture(const PictureBounds& bounds)
{
    const std::string picture = pngFile({bounds.width, bounds.height, 16, true, true});
    const uint64_t packed = packedImageDataBound(pngRowBytes(bounds.width, bounds.height, 4, 16, true));
    // Two bounds apply, on the packed image data and on the whole file, and the blocks stop at the
    // nearer one: room for 5,000,000 and 3,000,000 bytes gives 3,000,000.
    const uint64_t room = std::min<uint64_t>(packed - imageDataSize(picture),
                                             bounds.fileBytes - withEmptyBlocksFirst(picture, 0).size());
    return withEmptyBlocksFirst(picture, size_t(room));
}

std::vector<PictureOnePast> picturesOnePast(const PictureBounds& bounds, uint32_t seed)
{
    const std::string small = pngFile({1, 1});
    // Rounds down, so the full width fits this many rows and not one more: 2,000,500 pixels at a
    // width of 1000 give 2000 rows.
    const uint32_t tallest = bounds.pixels / bounds.width;
    // An RGB row is a filter byte and three bytes a pixel, 3001 bytes for a width of 1000.
    const uint64_t rows = uint64_t(1 + bounds.width * 3) * tallest;
    std::string ancillary;
    for (uint64_t left = uint64_t(bounds.ancillaryBytes) + 1; left > 0;) {
        const size_t piece = size_t(std::min<uint64_t>(left, 1u << 20));
        ancillary += pngChunk("zTXt", std::string(piece, 'z'));
        left -= piece;
    }
    std::string chunks;
    // The small picture brings three chunks of its own (IHDR, IDAT, IEND). With a bound of 10 the
    // loop adds 8, which makes 11.
    for (uint32_t i = 0; i + 3 < bounds.chunks + 1; ++i)
        chunks += pngChunk("tEXt", "");
    const auto n = [](uint64_t value) { return std::to_string(value); };
    // The largest RGB picture, black, its image data beginning with empty
    // blocks up to a byte past what its rows pack into.
    const uint64_t packed = packedImageDataBound(rows);
    const std::string black = pngFile({bounds.width, tallest});
    const std::string packedOnePast = withEmptyBlocksFirst(black, size_t(packed + 1 - imageDataSize(black)));
    const std::string outside = " is outside 1 x 1 to " + n(bounds.width) + " x " + n(bounds.height) + " and " +
                                n(bounds.pixels) + " pixels; it is not shown.";
    // A file should break only the bound it is named after, or a different refusal could come
    // first and the expected text would not match. In the first entry, worstPicture already fills
    // the file to fileBytes, so one more byte passes that bound.
    std::vector<PictureOnePast> files = {
        {"a byte past the file", worstPicture(bounds, seed) + "x",
         " holds " + n(uint64_t(bounds.fileBytes) + 1) + " bytes, more than the " + n(bounds.fileBytes) +
             " it may have; it is not read."},
        {"a column past", pngHeaderOnly(bounds.width + 1, 1), " of " + n(bounds.width + 1) + " x 1" + outside},
        {"a row past", pngHeaderOnly(1, bounds.height + 1), " of 1 x " + n(bounds.height + 1) + outside},
        {"a chunk past", withChunksAfterHeader(small, chunks),
         " cannot be decoded (it holds more than " + n(bounds.chunks) + " chunks); it is not shown."},
        {"an ancillary byte past", withChunksAfterHeader(small, ancillary),
         " cannot be decoded (its ancillary chunks hold more than " + n(bounds.ancillaryBytes) +
             " bytes); it is not shown."},
        {"image data a byte past their rows", pngOfImageData(bounds.width, tallest, std::string(size_t(rows) + 1, '\0')),
         " cannot be decoded (its image data unpack to more than the " + n(rows) + " bytes of its rows); it is not shown."},
        {"image data a byte past what their rows pack into", packedOnePast,
         " cannot be decoded (its image data pass the " + n(packed) + " bytes its " + n(rows) +
             " bytes of rows pack into); it is not shown."},
        {"another format", "BM" + std::string(size_t(bounds.width) * 3 * 64, '\x7F'),
         " is no PNG picture; it is not shown."},
    };
    // Otherwise one row past `tallest` would pass the height bound as well. With sides of 4000 x
    // 3000 and 8,000,000 pixels, `tallest` is 2000, and 4000 x 2001 passes the pixels alone.
    if (uint64_t(bounds.width) * bounds.height > bounds.pixels) // the pixels bind before the sides
        files.push_back({"a pixel past", pngHeaderOnly(bounds.width, tallest + 1),
                         " of " + n(bounds.width) + " x " + n(tallest + 1) + outside});
    return files;
}

SettingKeys settingKeysOf(const std::string& storeText)
{
    pugi::xml_document document;
    document.load_buffer(storeText.data(), storeText.size(), pugi::parse_default, pugi::encoding_utf8);
    SettingKeys keys;
    // A missing root or value is no error here: pugixml's null node has no children, and a null
    // attribute reads as an empty string.
    for (pugi::xml_node key : document.child(CXMLConfig::kRootName).children())
        keys.emplace_back(key.name(), key.attribute("value").value());
    return keys;
}

void writeWorstFiles(const std::string& root, const SettingKeys& userKeys, uint32_t seed)
{
    // Each file gets a seed of its own, so their letters differ while one starting seed still
    // reproduces the whole set.
    writeBytes(root + "/config.xml", worstSettingsStore(userKeys, seed));
    // The document limits were met by the unpacked text; the compressed file on disk has a size of
    // its own.
    writeDocument(root + "/gamec.zml", worstSettingsStore({{"RemindIncompatible", "1"}}, seed + 1));
    writeDocument(root + "/gamepatch.zml", worstPatchDescription(GameVersion, seed + 2));
    writeDocument(root + "/updatepatch.zml", worstPatchDescription("V9.99", seed + 3));
    writeBytes(root + "/save/save1.png", worstSlotPicture(seed + 4));
    writeBytes(root + "/replay/worst.png", worstReplayPicture(seed + 5));
}
