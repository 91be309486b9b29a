// The seed corpora of the fuzz targets, made by the game's own writers: the
// demo builder's data folder, small cases written here, and generated deep
// cases of the nested formats (VELT, XML, rich text) that a fuzzer with small
// inputs never reaches.
//
//   fuzz_seeds <demo sources> <output folder>
//
// writes <output folder>/<target>/<case> for every target (the folder is
// emptied first) and builds the demo data folder in <output folder>/demo.
#include "demo_builder.h"

#include "base/zyr_exception.h"
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/lzma_codec.h"
#include "files/pak_archive.h"
#include "files/xml_config.h"
#include "graphics/rle8_picture.h"
#include "patch/patch_config.h"
#include "world/records/game_data.h"
#include "battle/replays/replay_info.h"
#include "battle/replays/replay_sample.h"
#include "files/save_format.h"
#include "support/png_files.h"
#include "support/worst_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path outputRoot;
fs::path demoRoot;
fs::path demoSources;

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    writeBytes(outputRoot / target / name, bytes);
}

std::string le16(size_t value)
{
    return std::string{char(uint8_t(value)), char(uint8_t(value >> 8))};
}

std::string le32(uint32_t value)
{
    return le16(value & 0xFFFF) + le16(value >> 16);
}

std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Writes through one of the engine's file writers into a scratch file and
// returns the bytes.
template <class Write>
std::string written(Write write)
{
    const fs::path scratch = outputRoot / "scratch.tmp";
    fs::remove(scratch);
    write(scratch.string());
    std::string bytes = readBytes(scratch);
    fs::remove(scratch);
    return bytes;
}

// --- packs --------------------------------------------------------------------

// Input of the two pack targets: list, names, pack image.
std::string packInput(const std::string& list, const std::string& names, const std::string& image)
{
    return le16(list.size()) + list + le16(names.size()) + names + image;
}

void packSeeds()
{
    const std::string demoNames = "mirel/text/battle_end_tip.txt\nmirel\\text\\battle_help.txt\n"
                                  "MIREL/TEXT/REPLAY_HELP.TXT\nmissing\n";
    const std::string demoPack = readBytes(demoRoot / "pak/demo.pak");

    // A pack of our own with an empty entry, a GBK name and a folder.
    const fs::path folder = outputRoot / "pack-sources";
    writeBytes(folder / "one.txt", "one");
    writeBytes(folder / "empty", "");
    writeBytes(folder / "sub" / "人物.txt", std::string(300, 'x'));
    writeBytes(outputRoot / "pack.lst", (folder / "one.txt").string() + "\n" + (folder / "empty").string() + "\n" +
                                            (folder / "sub").string() + "\n");
    const std::string ownPack = written([&](const std::string& path) {
        CPakArchive::buildPakFile((outputRoot / "pack.lst").string().c_str(), path.c_str());
    });
    fs::remove_all(folder);
    fs::remove(outputRoot / "pack.lst");
    const std::string ownNames =
        (folder / "one.txt").string() + "\n" + (folder / "empty").string() + "\n" + (folder / "sub/人物.txt").string();

    for (const char* target : {"pak_archive", "packreader"}) {
        seed(target, "demo", packInput("a.pak\n", demoNames, demoPack));
        seed(target, "demo-twice", packInput("a.pak\r\na.pak\n", demoNames, demoPack));
        seed(target, "own", packInput("a.pak\n", ownNames, ownPack));
        seed(target, "no-list", packInput("", "", demoPack));
    }
}

// --- compressed documents and archives -----------------------------------------

const std::string kSettingsText = "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<绛霓录配置>\n"
                                  "\t<OpenGL value=\"0\" comment=\"是否使用OpenGL绘图\" />\n</绛霓录配置>\n";

void containerSeeds()
{
    for (int flags = 0; flags < 4; ++flags) {
        const bool compress = flags & 1, scramble = flags & 2;
        const std::string suffix = std::to_string(flags);
        seed("compressed_document", "settings-" + suffix, written([&](const std::string& path) {
                 writeCompressedDocument(kSettingsText.data(), int32_t(kSettingsText.size()), path.c_str(), compress,
                                         scramble);
             }));
        seed("compressed_document", "empty-" + suffix, written([&](const std::string& path) {
                 writeCompressedDocument("", 0, path.c_str(), compress, scramble);
             }));
        seed("compressed_archive", "entries-" + suffix, written([&](const std::string& path) {
                 CFileCompress archive;
                 archive.addEntry("resource/talk.idx", "\x04\x00\x00\x00", 4);
                 archive.addEntry("resource/talk.grp", "\xFF\xFE\xFD\x00", 4);
                 archive.addEntry("", "", 0);
                 archive.addEntry("名字", kSettingsText.data(), uint32_t(kSettingsText.size()));
                 archive.saveArchive(path.c_str(), compress, scramble);
             }));
        seed("compressed_archive", "empty-" + suffix, written([&](const std::string& path) {
                 CFileCompress().saveArchive(path.c_str(), compress, scramble);
             }));
    }
    for (const char* file : {"gamec.zml", "gamepatch.zml"})
        seed("compressed_document", std::string("demo-") + file, readBytes(demoRoot / file));
    for (const char* file : {"resource/lists.z", "resource/velt.zts", "resource/td.zx"})
        seed("compressed_archive", std::string("demo-") + fs::path(file).filename().string(),
             readBytes(demoRoot / file));
}

// Input of the LZMA target: the decoded length, then the block.
std::string lzmaInput(const std::string& text)
{
    std::vector<char> block(2 * text.size() + 16384);
    const int32_t length = lzmaCompressBuffer(text.data(), text.size(), block.data(), block.size());
    if (length < 0)
        throw std::runtime_error("the LZMA encoder failed");
    return std::string(1, char(text.size() % 16)) + le16(text.size() / 16) + std::string(block.data(), size_t(length));
}

void lzmaSeeds()
{
    seed("lzma_block", "text", lzmaInput(kSettingsText));
    seed("lzma_block", "one-byte", lzmaInput("a"));
    seed("lzma_block", "runs", lzmaInput(std::string(5000, 'a') + repeat("abc", 700)));
    std::string noise;
    for (uint32_t i = 0, x = 12345; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += char(x >> 24);
    }
    seed("lzma_block", "noise", lzmaInput(noise));
}

// --- settings and patch descriptions ---------------------------------------------

// n elements, each inside the one before.
std::string nested(const std::string& open, const std::string& close, int depth)
{
    return repeat(open, depth) + repeat(close, depth);
}

void xmlSeeds()
{
    const std::string plain = std::string(1, '\0');
    seed("xml_config", "settings", plain + kSettingsText);
    seed("xml_config", "store", plain + written([](const std::string& path) {
                                    CXMLConfig store(path, false);
                                    store.setInt("RefreshRate", 30, "每秒帧数");
                                    store.setString("FontName", "微软雅黑", "");
                                    store.save();
                                }));
    seed("xml_config", "compressed", std::string(1, '\1') + readBytes(demoRoot / "gamec.zml"));
    seed("xml_config", "entities", plain + "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"x\">]>\n<绛霓录配置>"
                                           "<a value=\"&lt;&#x41;&e;\"/><![CDATA[<b>]]><!-- c --><?p?></绛霓录配置>");
    for (int depth : {100, 1000, 10000})
        seed("xml_config", "refused-deep-" + std::to_string(depth),
             plain + "<绛霓录配置>" + nested("<a value=\"1\">", "</a>", depth) + "</绛霓录配置>");
    // Every count at its bound, plain and compressed, and a byte past the size.
    const std::string worstStore = worstSettingsStore({{"OpenGL", "0"}, {"Audio", "1"}}, kWorstFileSeed);
    seed("xml_config", "worst", plain + worstStore);
    seed("xml_config", "worst-compressed", std::string(1, '\1') + written([&](const std::string& path) {
                                               writeCompressedDocument(worstStore.data(), int32_t(worstStore.size()),
                                                                       path.c_str(), true, true);
                                           }));
    seed("xml_config", "refused-a-byte-past-the-size", plain + worstStore + "\n");

    const std::string chain = written([](const std::string& path) {
        CPatchConfig patches(path, false, false, CPatchConfig::Source::Fetched);
        const char* versions[] = {"V1.00", "V1.01", "V1.02", "V1.10"};
        for (int i = 0; i < 4; ++i) {
            PatchInfo patch;
            patch.version = versions[i];
            patch.releaseDate = "2024-06-0" + std::to_string(i + 1);
            patch.saveCompatible = i == 0 ? "" : "兼容";
            patch.cycleCompatible = i == 3 ? "V1.01" : "兼容";
            patch.replayCompatible = "无";
            patch.patchType = "普通补丁";
            patch.description = "修正了一些问题。";
            patch.notes = "无";
            patches.addPatch(patch);
        }
        patches.save();
    });
    seed("patch_config", "chain", chain);
    seed("patch_config", "empty-root", "<绛霓录补丁/>");
    const std::string worstHistory = worstPatchDescription("V3.30", kWorstFileSeed);
    seed("patch_config", "worst", worstHistory);
    seed("patch_config", "refused-a-byte-past-the-size", worstHistory + "\n");
    for (int depth : {100, 10000})
        seed("patch_config", "refused-deep-" + std::to_string(depth),
             "<绛霓录补丁><补丁><基本信息 版本=\"V1.00\" 存档兼容=\"兼容\"/><描述>" + nested("<补丁>", "</补丁>", depth) +
                 "</描述></补丁></绛霓录补丁>");
}

// --- a slot's picture -------------------------------------------------------------

void slotPictureSeeds()
{
    const char* target = "slot_picture";
    seed(target, "as-the-game-writes", pngFile({640, 480}, 3));
    seed(target, "largest", pngFile({1280, 960}));
    seed(target, "rgba-16-interlaced", pngFile({64, 48, 16, true, true}, 5));
    seed(target, "one-pixel", pngFile({1, 1}));
    // 33 KB of a picture too tall for the zoom, and headers past the bounds.
    seed(target, "refused-too-tall-for-the-zoom", pngFile({256, 33000, 8, true}));
    seed(target, "refused-16000-square", pngHeaderOnly(16000, 16000));
    seed(target, "refused-a-row-past", pngHeaderOnly(1280, 961));
    seed(target, "refused-no-pixels", pngHeaderOnly(64, 48));
    seed(target, "refused-cut", pngFile({64, 48}, 9).substr(0, 120));
    seed(target, "refused-no-png", "BM" + std::string(60, '\0'));
    // The gate's walk: text chunks skipped, the walk's refusals, image data
    // unpacking past the rows (a few KB of a stream of megabytes).
    const std::string small = pngFile({64, 48}, 9);
    std::string texts, chunks;
    for (int i = 0; i < 100; ++i)
        texts += pngChunk(i % 2 ? "zTXt" : "iTXt", std::string("Comment\0\0", 9) + std::string(200, char('a' + i % 26)));
    for (uint32_t i = 0; i + 3 < kSlotPictureBounds.chunks + 1; ++i)
        chunks += pngChunk("tEXt", "");
    seed(target, "text-chunks-skipped", withChunksAfterHeader(small, texts + pngChunk("iCCP", std::string(300, 'c'))));
    seed(target, "transparent-colour", withChunksAfterHeader(small, pngChunk("tRNS", std::string(6, '\0'))));
    seed(target, "refused-a-chunk-past", withChunksAfterHeader(pngFile({1, 1}), chunks));
    seed(target, "refused-unknown-critical-chunk", withChunksAfterHeader(small, pngChunk("ABCD", "x")));
    seed(target, "refused-no-end", small.substr(0, small.size() - 12));
    seed(target, "refused-image-data-past-the-rows", pngOfImageData(1280, 960, std::string(960 * 3841 + 1, '\0')));
    seed(target, "refused-image-data-short", pngOfImageData(64, 48, std::string(48 * 193 - 1, '\0')));
    // Empty compressed blocks before the rows: within what the rows pack
    // into, and past it.
    seed(target, "empty-blocks-first", withEmptyBlocksFirst(pngFile({64, 48}), 4000, 1024));
    seed(target, "refused-empty-blocks-past-the-rows", withEmptyBlocksFirst(pngFile({64, 48}), 20000));
}

// --- record files, talk texts, pictures ---------------------------------------------

// Input of the pair targets: the index, then the data.
std::string pairInput(const std::string& index, const std::string& data)
{
    return le16(index.size()) + index + data;
}

void recordSeeds()
{
    for (const auto& [index, data] : std::map<std::string, std::string>{
             {"resource/Eft.idx", "resource/Eft.grp"}, {"resource/wdx", "resource/wmp"},
             {"resource/warfld.idx", "resource/warfld.grp"}, {"resource/Ranger.idx", "resource/War.sta"}}) {
        // At most the first 20,000 bytes of data, with the offsets within
        // them: an offset past the data would have the pair refused.
        std::string offsets = readBytes(demoRoot / index);
        std::string records = readBytes(demoRoot / data);
        size_t kept = 0;
        while (kept + 4 <= offsets.size() && kept < 4096) {
            uint32_t end = 0;
            memcpy(&end, offsets.data() + kept, 4);
            if (end > 20000 || end > records.size())
                break;
            kept += 4;
        }
        offsets.resize(kept);
        records.resize(std::min<size_t>(records.size(), 20000));
        seed("record_pairs", fs::path(index).filename().string(), pairInput(offsets, records));
    }
    seed("record_pairs", "trailing-ends", pairInput(le32(2) + le32(2) + le32(5) + le32(5), "abcde"));
    seed("record_pairs", "no-index", pairInput("", "whole"));

    CFileCompress talk;
    if (talk.loadArchive((demoRoot / "resource/td.zx").string().c_str()) < 0)
        throw std::runtime_error("the demo's talk archive does not load");
    const char* index = nullptr;
    const char* texts = nullptr;
    uint32_t indexSize = 0, textSize = 0;
    if (talk.findEntry("resource/talk.idx", index, indexSize) != 0 ||
        talk.findEntry("resource/talk.grp", texts, textSize) != 0)
        throw std::runtime_error("the demo's talk archive lacks its texts");
    seed("talk_texts", "demo", pairInput(std::string(index, indexSize), std::string(texts, textSize)));
    seed("talk_texts", "separator", pairInput(le32(3), std::string("\xE0\x1F\xFF", 3) + "\x5A\x5A\xFF"));
}

// Input of the picture target: x, y, mode, alpha, choices, the entry.
std::string pictureInput(int x, int y, int mode, int alpha, int choices, const std::string& entry)
{
    return std::string{char(x), char(y), char(mode), char(alpha), char(choices)} + entry;
}

void pictureSeeds()
{
    const int w = 7, h = 5;
    std::vector<uint8_t> indices(w * h), mask(w * h);
    for (int i = 0; i < w * h; ++i) {
        indices[size_t(i)] = uint8_t(i * 7);
        mask[size_t(i)] = (i % 3) != 0;
    }
    const std::string own = encodeRLE8Pic(w, h, 2, 3, indices.data(), mask.data());
    seed("rle8_picture", "own", pictureInput(10, 8, 0, 255, 1, own));
    seed("rle8_picture", "own-clipped", pictureInput(-3, 30, 1, 128, 0, own));
    std::vector<uint8_t> wide(600, 9), gaps(600);
    for (size_t i = 0; i < gaps.size(); i += 290)
        gaps[i] = 1;
    seed("rle8_picture", "gaps", pictureInput(0, 0, 2, 255, 1, encodeRLE8Pic(600, 1, 0, 0, wide.data(), gaps.data())));

    const std::string index = readBytes(demoRoot / "resource/wdx");
    const std::string data = readBytes(demoRoot / "resource/wmp");
    uint32_t start = 0;
    for (size_t at = 0; at + 4 <= index.size() && at < 16; at += 4) {
        uint32_t end = uint8_t(index[at]) | uint8_t(index[at + 1]) << 8 | uint8_t(index[at + 2]) << 16 |
                       uint32_t(uint8_t(index[at + 3])) << 24;
        if (end > data.size() || end < start)
            break;
        seed("rle8_picture", "demo-" + std::to_string(at / 4), pictureInput(20, 15, 0, 255, 1,
                                                                             data.substr(start, end - start)));
        start = end;
    }
}

// --- rich text --------------------------------------------------------------------

// Input of the rich-text target: size, wrap, choices, the text.
std::string richInput(int size, int wrap, int choices, const std::string& text)
{
    return std::string(1, char(size)) + le16(size_t(wrap)) + std::string(1, char(choices)) + text;
}

void richTextSeeds()
{
    const std::string codes = "中文ab#c\r\nd\n\re\x1a\x40\x1b\x05\x1c\x1e" "f\x1d\x1e\x1f|A|a|B|N|S|n|r|y|9g|#||"
                              "〈甲〉「乙」『丙』【丁】`resource/none.png`h\x81";
    seed("rich_text", "codes", richInput(20, 600, 3, codes));
    seed("rich_text", "codes-narrow", richInput(12, 30, 2, codes));
    seed("rich_text", "talk", richInput(0, 560, 3, "【青禾渡】新的旅程从青禾村开始。#|r小心|n前面的〈山路〉。"));
    seed("rich_text", "picture", richInput(20, 100, 2, "a`resource/icon.png`b"));
    for (int depth : {100, 10000}) {
        seed("rich_text", "brackets-" + std::to_string(depth), richInput(20, 640, 3, nested("〈「", "」〉", depth)));
        seed("rich_text", "codes-" + std::to_string(depth), richInput(16, 640, 2, repeat("|9|1\x1b\x07|B", depth)));
    }
}

// --- scripts and INI files ----------------------------------------------------------------

void scriptSeeds()
{
    std::vector<std::pair<std::string, std::string>> scripts = {
        {"display", "~名字 <-- \"甲\"\n显示 1+1, ~名字\n显示并换行 0.1, 1000000, -0.5\n"},
        {"operators", "显示 2 ** 3 ** 2, 7 % -2, 1 = 1.00005, 1 < 2 < 3, 1 属于 {1, 2:5}, 0 且 1 或 1\n"},
        {"collections", "&c <-- {1, 2:5}\n显示 $c[2], {1:2} +. {1:3, 4}, {1:2, 4:1} -. {4:9}, {1:5} *. {1:7}\n"},
        {"assignments", "$x <-- 7.6\n$x % <-- 2.5\n~s <-- \"a\"\n~s + <-- \"b\"\n&s + <-- {5}\n"
                        "$结果 <-- 5 以及 $y <-- 2 以及 结束\n"},
        {"control", "$n <-- 0\n每当 $n < 3 的时候 {\n$n + <-- 1\n如果 $n = 2 那么 重新循环 否则 显示 $n\n}\n"
                    "对每一个 从 1 到 9 步长 2 之中的 $i {\n如果 $i > 5 那么 结束循环\n}\n"
                    "对每一个 {1:2, 3:4} 之中的 $k:$v 显示 $k, $v\n"},
        {"structures", "#甲.乙 <-- 1\n显示 #甲, 大小 &c\n? S不存在(1, \"a\")\n? 别的脚本\n"},
        {"full-width", "＄甲　＜－－　１\n显示　￥甲＋（３），｛１｝\n"},
        {"continuation", "显示 1 + '\n 2 ; 注释\n"},
        {"errors", "显示 (1 + 2\n显示 \"open\n显示 1 / 0\n"},
        {"loop-forever", "每当 1 的时候 {}\n"},
        {"number-rows", "$a <-- 1\n$b <-- 2\n$a + <-- 3\n$a * <-- $b + 1\n$a - <-- 2 * $b % 3\n$a / <-- 2\n"
                        "$a % <-- 4\n如果 $a < $b 那么 $a <-- 7 否则 {\n$b <-- $a\n$a + <-- 1\n}\n"
                        "对每一个 从 1 到 5 之中的 $i $a + <-- $i * 2 - $b\n每当 $b < 9 的时候 $b + <-- $a % 3 + 1\n"
                        "显示 $a, $b, $i\n$结果 <-- $a * 1000 + $b\n"},
        // The scripts the runner's target gives a text to call (velt_runner_fuzz.cpp).
        {"calls", "$a <-- ?加(1, 2)\n~s <-- ?文(\"x\")\n&c <-- ?集(3)\n? 停()\n$d <-- ?环(3) + ?环(20)\n"
                  "显示 $a, ~s, $c[2], $d\n$结果 <-- ?加(?加($a, 2), $d) + ?错()\n"},
        {"calls-refused", "$b <-- ?深(1)\n显示 $b\n$b <-- ?深(4)\n"},
        {"calls-formula", "对每一个 从 -2 到 7 之中的 $i {\n  $f <-- ?式($i)\n  显示 $f\n}\n"},
    };
    for (const char* file : {"加载存档后的处理.velt", "游戏开始后的处理.velt", "进入场景时的处理.velt", "alias.velt"})
        scripts.emplace_back(std::string("demo-") + std::to_string(scripts.size()),
                             readBytes(demoRoot / "mirel/velt" / file));
    for (int depth : {100, 10000}) {
        const std::string n = std::to_string(depth);
        scripts.emplace_back("deep-parentheses-" + n, "显示 " + nested("(", ")", depth).insert(size_t(depth), "1") + "\n");
        scripts.emplace_back("deep-blocks-" + n, nested("如果 1 那么 {\n", "}\n", depth));
        scripts.emplace_back("deep-loops-" + n, nested("对每一个 从 1 到 2 之中的 $i {\n", "}\n", depth));
        scripts.emplace_back("deep-collections-" + n, "&c <-- " + nested("{", "}", depth) + "\n");
        scripts.emplace_back("deep-signs-" + n, "显示 " + repeat("-", depth) + "1\n");
    }
    for (const auto& [name, text] : scripts) {
        seed("velt_lexer", name, text);
        seed("velt_runner", name, text);
    }
    seed("ini_parser", "settings", "; 设置\nFullScreen=0 \t\t;全屏\nFontName=微软雅黑\nPath=a/b\\c.$d\nEmpty=\n");
    seed("ini_parser", "only-comments", ";一\n;二\n");
    seed("ini_parser", "errors", "a b\n=1\nc=\"x\"\n");
}

// --- the console tools and the viewer ------------------------------------------------

// Input of the console-tools target: typed input, choices, history source, script.
std::string consoleInput(const std::string& typed, int choices, const std::string& history, const std::string& script)
{
    return le16(typed.size()) + typed + std::string(1, char(choices)) + le16(history.size()) + history + script;
}

// An entry of one of the demo's archives.
std::string demoEntry(const char* archivePath, const std::string& name)
{
    CFileCompress archive;
    if (archive.loadArchive((demoRoot / archivePath).string().c_str()) < 0)
        throw std::runtime_error(std::string("the demo's archive does not load: ") + archivePath);
    const char* bytes = nullptr;
    uint32_t size = 0;
    if (archive.findEntry(name, bytes, size) != 0)
        throw std::runtime_error(std::string(archivePath) + " lacks " + name);
    return std::string(bytes, size);
}

void consoleToolSeeds()
{
    // The history as the game's folder holds it (GBK; the demo's source is UTF-8).
    const std::string history = readBytes(demoRoot / "mirel/gamepatch.xml");
    const std::string script = readBytes(demoRoot / "mirel/velt/游戏开始后的处理.velt");
    seed("console_tools", "rename", consoleInput("甲 乙\n", 0, history, "@甲 @甲乙 @乙 @甲\n" + script));
    seed("console_tools", "numbers", consoleInput("  5 -3 99999999999 x y Y\n", 0x56, history, script));
    seed("console_tools", "settings-source", consoleInput("a b", 1, history, kSettingsText));
    seed("console_tools", "refused-no-root", consoleInput("a b", 0, "<补丁/>", "@"));
}

// Input of the viewer's loader: the section index and the six lists (16-bit
// length each), then the record block.
void viewerSeeds()
{
    const std::string index = readBytes(demoRoot / "resource/Ranger.idx");
    std::string load = le16(index.size()) + index;
    for (const char* list : {"list/leave.bin", "list/suit.bin", "list/match.bin", "list/Match2.bin", "list/match3.bin",
                             "list/Comprehend.bin"}) {
        const std::string bytes = demoEntry("resource/lists.z", list);
        load += le16(std::min<size_t>(bytes.size(), 0xFFFE)) + bytes.substr(0, 0xFFFE);
    }
    std::string records = demoEntry("resource/mirel_save0.zx", "save/Ranger.grp");
    unscrambleBuffer(records.data(), records.size());
    seed("viewer_load", "demo", load + records);

    const std::string talkIndex = demoEntry("resource/td.zx", "resource/talk.idx");
    const std::string talk = demoEntry("resource/td.zx", "resource/talk.grp");
    seed("viewer_talk", "demo", le16(talkIndex.size()) + talkIndex + std::string(1, char(33)) + talk);
    seed("viewer_ini", "settings", "[Setup]\r\nLanguage=2\r\nStealAttack=4000\r\n[Game]\r\nPath=/games/mirel\r\n");
    seed("viewer_ini", "odd", "[Setup\nLanguage=\n=\n[]\n[Game]Path=x\n;c\n");

    // A plan of the first role of the demo's save (the index's first offset
    // is the role table's), whole and without the spare word.
    size_t roles = 0;
    for (size_t k = 0; k < 4 && k < index.size(); ++k)
        roles |= size_t(uint8_t(index[k])) << (8 * k);
    roles = std::min(roles, records.size());
    std::string plan("BrevalundKOVSIM\0\0\0\0\0V3.01", 25);
    plan.resize(40, '\0');
    plan += le32(0) + records.substr(roles, 322);
    plan.resize(366, '\0');
    for (int k = 0; k < 30; ++k)
        plan += le16(k < 3 ? 20 + k : 0);
    for (int k = 0; k < 30; ++k)
        plan += le16(k < 3 ? 100 * k : 0);
    for (int k = 0; k < 8; ++k)
        plan += le16(k);
    seed("viewer_plan", "demo-role", plan + le16(0));
    seed("viewer_plan", "no-spare", plan);

    // The forms over small tables filled from the demo's role records.
    seed("viewer_forms", "demo", std::string("\x06\x08\x08\x03\x03\x03\x03\x03\x03\x1f", 10) +
                                     records.substr(roles, 4000));
    seed("viewer_forms", "full", std::string("\x17\x17\x17\x17\x17\x17\x17\x17\x17\x00", 10) +
                                     records.substr(roles / 2, 600));
}

// --- saves and profiles -------------------------------------------------------

// Input of the save-slot target: flags, index, profile, scene events, scene
// layers, story state (16-bit length each), then the plain record set.
std::string slotInput(int flags, const std::string& index, const std::string& profile, const std::string& events,
                      const std::string& layers, const std::string& story, const std::string& records,
                      const std::string& ownIndex = "", const std::string& cycles = "")
{
    // Flag 16: the profile, story and cycle profile parts have 32-bit lengths.
    const auto length = [flags](const std::string& part, bool canBeLong) {
        return canBeLong && (flags & 16) ? le32(uint32_t(part.size())) : le16(part.size());
    };
    std::string input(1, char(flags));
    input += length(index, false) + index + length(profile, true) + profile + length(events, false) + events +
             length(layers, false) + layers + length(story, true) + story;
    if (flags & 64)
        input += length(ownIndex, false) + ownIndex;
    if (flags & 128)
        input += length(cycles, true) + cycles;
    return input + records;
}

// Every 16-bit number once.
std::set<int16_t> everyNumber()
{
    std::set<int16_t> all;
    for (int n = INT16_MIN; n <= INT16_MAX; ++n)
        all.insert(all.end(), int16_t(n));
    return all;
}

// A list of `n` 16-bit values 0, 1, 2 ...
template <class Value>
std::vector<Value> counting(size_t n)
{
    std::vector<Value> values(n);
    for (size_t k = 0; k < n; ++k)
        values[k] = Value(k);
    return values;
}

// The plain bytes of a story state of a slot of `roles` roles with every
// count at its bound: a key per role, the relation sets every number each
// until kRelationNumberLimit in all, every item and companion number, every
// task, a carried level per role.
std::string storyAtItsBounds(uint32_t roles)
{
    StoryState story;
    const std::set<int16_t> all = everyNumber();
    for (uint32_t k = 0; k < roles; ++k)
        story.relations[int16_t(k)] = k < kRelationNumberLimit / kNumberSetLimit ? all : std::set<int16_t>{};
    story.itemsObtained = all;
    story.companionsMet = all;
    story.tasks = counting<uint16_t>(kTaskListLimit);
    story.carriedLevels = counting<int16_t>(roles);
    const std::vector<uint8_t> bytes = encodeStoryState(story);
    return std::string(bytes.begin(), bytes.end());
}

// A cycle profile of five cycles of `companions` values, snapshots of
// `roles` roles and sets of `metRoles` numbers (past 65536 repeated).
std::string cyclesOf(uint32_t companions, uint32_t roles, uint32_t metRoles)
{
    CycleProfileBody body;
    body.unlockedPlaythroughs = 6;
    for (int cycle = 0; cycle < kProfileCycles; ++cycle) {
        body.companionValues.push_back(counting<int16_t>(companions));
        body.roleSnapshots.push_back(std::vector<RoleRecord>(roles));
        body.bestDifficulty.push_back(uint32_t(cycle));
    }
    const std::vector<uint8_t> head = encodeCycleProfile("V3.30", kBuildText, body);
    std::string out(head.begin(), head.end() - 4 * kProfileCycles);
    for (int d = 0; d < kProfileCycles; ++d) {
        out += le32(metRoles);
        for (uint32_t k = 0; k < metRoles; ++k)
            out += le16(k & 0xFFFF);
    }
    return out;
}

// Takes out what the roles, the bag and the party name past the tables of a
// cut record set: the loader refuses a slot that names an item, art or role
// its tables do not hold.
void keepReferencesWithin(RecordSetImage& image)
{
    const auto within = [](int16_t& number, size_t count) {
        if (number >= 0 && size_t(number) >= count)
            number = -1;
    };
    for (RoleRecord& role : image.roles) {
        for (int field : {int(RoleField::Weapon), int(RoleField::Armour), int(RoleField::Mount)})
            within(role[field], image.items.size());
        for (int k = 0; k < kCarriedItemSlots; ++k)
            within(role[RoleField::CarriedItemFirst + k], image.items.size());
        for (int field : {int(RoleField::InternalArt), int(RoleField::LightArt), int(RoleField::Talent)})
            within(role[field], image.skills.size());
        for (int k = 0; k < kLearnedArtSlots; ++k)
            within(role[RoleField::ArtFirst + k], image.skills.size());
    }
    for (BagSlot& slot : image.bag)
        if (slot.item >= 0 && size_t(slot.item) >= image.items.size())
            slot = BagSlot{-1, 0};
    for (int16_t& member : image.team)
        within(member, image.roles.size());
}

// At most a 16-bit length of a table, without the zeros at its end (the
// target pads the tables with zeros).
std::string tablePart(const std::string& table)
{
    std::string part = table.substr(0, 0xFFFF);
    part.erase(part.find_last_not_of('\0') + 1);
    return part;
}

void saveSeeds()
{
    const std::string index = readBytes(demoRoot / "resource/Ranger.idx");
    std::string records = demoEntry("resource/mirel_save0.zx", "save/Ranger.grp");
    unscrambleBuffer(records.data(), records.size());
    const std::string events = tablePart(demoEntry("resource/mirel_save0.zx", "save/alldef.grp"));
    std::string layers = demoEntry("resource/mirel_save0.zx", "save/allsin.grp");
    unscrambleBuffer(layers.data(), layers.size());
    layers = tablePart(layers);
    // Flags of the target: 1 new game, 2 index in the archive, 4 and 8 the
    // tables padded, 32 no story.
    seed("save_slot", "demo-new-game", slotInput(1 | 4 | 8, index, "", events, layers, "", records));
    seed("save_slot", "demo-new-game-own-index", slotInput(1 | 2 | 4 | 8, index, "", events, layers, "", records));

    // A saved slot: the new game's records under a save header, a story and a profile.
    int16_t words[kStateWords];
    memcpy(words, records.data(), sizeof words);
    uint8_t header[kSaveHeaderBytes];
    buildSaveHeader(words, header);
    std::string saved = records;
    saved.replace(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
    StoryState story;
    story.relations = {{1, {2, 3}}, {76, {}}};
    story.itemsObtained = {4, 5};
    story.companionsMet = {76};
    story.tasks = {9, 8, 9};
    story.carriedLevels = {30, 31};
    const std::vector<uint8_t> storyBytes = encodeStoryState(story);
    const std::string storyPart(storyBytes.begin(), storyBytes.end());
    const std::vector<uint8_t> lists = encodeGlobalProfile({{4, 5, 6}, {56, 76}});
    const std::string profile = written([&](const std::string& path) {
        writeCompressedDocument(lists.data(), int32_t(lists.size()), path.c_str(), true, true);
    });
    seed("save_slot", "slot", slotInput(4 | 8, index, profile, events, layers, storyPart, saved));
    seed("save_slot", "slot-own-index", slotInput(2 | 4 | 8, index, profile, events, layers, storyPart, saved));
    // Refused: a slot without its story entry, and one whose scene tables end
    // with their last non-zero byte as given.
    seed("save_slot", "refused-slot-no-story", slotInput(4 | 8 | 32, index, "", events, layers, "", saved));
    seed("save_slot", "refused-slot-as-given", slotInput(0, index, "", events, layers, storyPart, saved));
    seed("save_slot", "refused-empty", "");

    // The same slot and new game with a few records of each table: the same
    // decoders at a fraction of the bytes, and so many more runs a second.
    RecordSections sections;
    RecordSetImage image;
    std::string why;
    if (!parseRecordSections(reinterpret_cast<const uint8_t*>(index.data()), index.size(), sections, why) ||
        !decodeRecordSet(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), sections, image, why))
        throw std::runtime_error("the demo's record set does not decode: " + why);
    int16_t state[kStateWords];
    memcpy(state, image.header, sizeof state);
    image.roles.resize(std::min<size_t>(image.roles.size(), 4));
    image.items.resize(std::min<size_t>(image.items.size(), 4));
    image.scenes.resize(std::min<size_t>(image.scenes.size(), size_t(std::max<int16_t>(state[StateWord::currentScene], 0)) + 1));
    image.skills.resize(std::min<size_t>(image.skills.size(), 4));
    image.shops.resize(std::min<size_t>(image.shops.size(), 2));
    keepReferencesWithin(image);
    const std::vector<uint8_t> smallIndex = encodeRecordSections(
        uint32_t(image.roles.size()), uint32_t(image.items.size()), uint32_t(image.scenes.size()),
        uint32_t(image.skills.size()), uint32_t(image.shops.size()));
    const std::vector<uint8_t> smallSet = encodeRecordSet(image);
    const std::string smallIndexPart(smallIndex.begin(), smallIndex.end());
    std::string smallSaved(smallSet.begin(), smallSet.end());
    const std::string smallLayers = layers.substr(0, image.scenes.size() * kSceneLayerBytesPerScene);
    seed("save_slot", "slot-small", slotInput(4 | 8, smallIndexPart, profile, events, smallLayers, storyPart, smallSaved));

    // Each entry's decoders at the bounds of the small slot's tables (four
    // roles): a story state of every count at its bound, an empty one, the
    // profiles at their bounds (stored plainly, so that mutations reach the
    // decoders), the slot's own index within the data folder's; and the same
    // past a bound: a profile past its bounds is set aside and the slot
    // loads; a slot past its tables' or its story's bounds is refused.
    const uint32_t smallRoles = uint32_t(image.roles.size());
    const std::string storyAtBounds = storyAtItsBounds(smallRoles);
    const auto plainDocument = [](const std::string& payload) {
        return written([&](const std::string& path) {
            writeCompressedDocument(payload.data(), int32_t(payload.size()), path.c_str(), false, true);
        });
    };
    const std::vector<uint8_t> allLists = encodeGlobalProfile({everyNumber(), everyNumber()});
    const std::string profileAtBounds = plainDocument(std::string(allLists.begin(), allLists.end()));
    const std::string cyclesAtBounds = cyclesOf(kCompanionSlots, smallRoles, kNumberSetLimit);
    seed("save_slot", "slot-small-story-at-its-bounds",
         slotInput(4 | 8 | 16, smallIndexPart, profile, events, smallLayers, storyAtBounds, smallSaved));
    const std::vector<uint8_t> emptyStory = encodeStoryState({});
    seed("save_slot", "slot-small-story-empty",
         slotInput(4 | 8, smallIndexPart, "", events, smallLayers, std::string(emptyStory.begin(), emptyStory.end()),
                   smallSaved));
    seed("save_slot", "slot-small-profiles-at-their-bounds",
         slotInput(4 | 8 | 16 | 128, smallIndexPart, profileAtBounds, events, smallLayers, storyPart, smallSaved, "",
                   cyclesAtBounds));
    const std::vector<uint8_t> largerIndex =
        encodeRecordSections(smallRoles + 1, uint32_t(image.items.size()), uint32_t(image.scenes.size()),
                             uint32_t(image.skills.size()), uint32_t(image.shops.size()) + 3);
    const std::string largerIndexPart(largerIndex.begin(), largerIndex.end());
    seed("save_slot", "slot-small-own-index",
         slotInput(4 | 8 | 64, largerIndexPart, profile, events, smallLayers, storyPart, smallSaved, smallIndexPart));
    // One item number more than there are (and no companion): within the
    // profile's bytes, past its set's bound.
    std::string profilePast = le32(kNumberSetLimit + 1) + std::string(allLists.begin() + 4, allLists.begin() + 4 + 2 * kNumberSetLimit);
    profilePast += le16(7) + le32(0);
    seed("save_slot", "slot-small-profiles-past-their-bounds",
         slotInput(4 | 8 | 16 | 128, smallIndexPart, plainDocument(profilePast), events, smallLayers, storyPart,
                   smallSaved, "", cyclesOf(kCompanionSlots + 1, smallRoles + 1, kNumberSetLimit + 1)));
    seed("save_slot", "refused-slot-small-tables-past-the-data-folders",
         slotInput(4 | 8 | 64, smallIndexPart, profile, events, smallLayers, storyPart, smallSaved, largerIndexPart));
    const auto storyPast = [&](const std::function<void(StoryState&)>& change) {
        StoryState past;
        past.relations = {{0, {1, 2}}};
        past.carriedLevels = counting<int16_t>(smallRoles);
        change(past);
        const std::vector<uint8_t> bytes = encodeStoryState(past);
        return std::string(bytes.begin(), bytes.end());
    };
    seed("save_slot", "refused-slot-small-story-keys-past-the-roles",
         slotInput(4 | 8, smallIndexPart, "", events, smallLayers, storyPast([&](StoryState& s) {
                       for (uint32_t k = 0; k <= smallRoles; ++k)
                           s.relations[int16_t(100 + k)] = {};
                   }),
                   smallSaved));
    seed("save_slot", "refused-slot-small-story-levels-past-the-roles",
         slotInput(4 | 8, smallIndexPart, "", events, smallLayers,
                   storyPast([&](StoryState& s) { s.carriedLevels.push_back(1); }), smallSaved));
    std::string itemsPast = storyPast([](StoryState&) {});
    // The items obtained (after the one key of two numbers): one past every number.
    const size_t itemsAt = 4 + 6 + 4;
    itemsPast.replace(itemsAt, 4, le32(kNumberSetLimit + 1));
    itemsPast.insert(itemsAt + 4, std::string(2 * (kNumberSetLimit + 1), '\x07'));
    seed("save_slot", "refused-slot-small-story-items-past-every-number",
         slotInput(4 | 8 | 16, smallIndexPart, "", events, smallLayers, itemsPast, smallSaved));

    smallSaved.replace(0, kSaveHeaderBytes, records.data(), kSaveHeaderBytes);
    seed("save_slot", "new-game-small", slotInput(1 | 4 | 8, smallIndexPart, "", events, smallLayers, "", smallSaved));

    CycleProfileBody body;
    body.unlockedPlaythroughs = 3;
    body.companionValues = {{1, 2, 3}, {}, {-1}};
    body.roleSnapshots = {std::vector<RoleRecord>(2), {}};
    body.bestDifficulty = {1, 2, 0, 3, 1};
    body.metRoles = {{0, 76}, {}, {56}, {}, {229, 332}};
    const std::vector<uint8_t> cycles = encodeCycleProfile("V3.30", kBuildText, body);
    const std::string plain(cycles.begin(), cycles.end());
    // Flags of the target: 1 the plain profile written by the game's writer,
    // 4 an earliest version.
    seed("cycle_profile", "plain", std::string(1, '\1') + plain);
    seed("cycle_profile", "plain-earliest", std::string(1, '\5') + plain);
    // Too old, read as the defaults: the values are not read.
    const std::vector<uint8_t> older = encodeCycleProfile("V2.0", kBuildText, body);
    seed("cycle_profile", "refused-older", std::string(1, '\5') + std::string(older.begin(), older.end()));
    // Newer: nobody is asked, it is read.
    const std::vector<uint8_t> newer = encodeCycleProfile("V9.9", "Build20991231", body);
    seed("cycle_profile", "newer", std::string(1, '\1') + std::string(newer.begin(), newer.end()));
    for (const bool compress : {false, true})
        seed("cycle_profile", compress ? "file-compressed" : "file", std::string(1, '\0') + written([&](const std::string& path) {
                 writeCompressedDocument(plain.data(), int32_t(plain.size()), path.c_str(), compress, true);
             }));
    seed("cycle_profile", "refused-empty", std::string(1, '\1'));
    // The target's data folder has 400 roles: every list at its bound, and
    // one past it.
    seed("cycle_profile", "at-its-bounds", std::string(1, '\1') + cyclesOf(kCompanionSlots, 400, kNumberSetLimit));
    seed("cycle_profile", "refused-companion-values-past-the-list",
         std::string(1, '\1') + cyclesOf(kCompanionSlots + 1, 2, 3));
    seed("cycle_profile", "refused-snapshot-past-the-roles", std::string(1, '\1') + cyclesOf(3, 401, 3));
    seed("cycle_profile", "refused-met-roles-past-every-number",
         std::string(1, '\1') + cyclesOf(3, 2, kNumberSetLimit + 1));
}

// The demo's event lists, each non-empty one run from its start: the event,
// the offset, the index (16-bit each, the index with its length), the data.
void eventListSeeds()
{
    CFileCompress talk;
    if (talk.loadArchive((demoRoot / "resource/td.zx").string().c_str()) < 0)
        throw std::runtime_error("the demo's talk archive does not load");
    const char* bytes = nullptr;
    uint32_t size = 0;
    if (talk.findEntry("resource/Kdef.grp", bytes, size) != 0)
        throw std::runtime_error("the demo's talk archive lacks its event lists");
    const std::string lists(bytes, size);
    const std::string index = talk.findEntry("resource/Kdef.idx", bytes, size) == 0
                                  ? std::string(bytes, size)
                                  : readBytes(demoRoot / "resource/Kdef.idx");
    uint32_t start = 0;
    for (size_t at = 0, written = 0; at + 4 <= index.size() && written < 40; at += 4) {
        uint32_t end = 0;
        memcpy(&end, index.data() + at, 4);
        if (end > start && end <= lists.size()) {
            seed("event_list", "demo-" + std::to_string(at / 4),
                 le16(at / 4) + le16(0) + le16(index.size()) + index + lists);
            ++written;
        }
        start = end;
    }
    // A list that jumps back to its start for ever (20, "is the party full",
    // jumps back either way): only the busy guard ends it.
    seed("event_list", "loop", le16(0) + le16(0) + le16(4) + le32(6) + le16(20) + le16(0xFFFD) + le16(0xFFFD));
}

// The demo's battles on their maps, with areas of every type, and records
// that fill the grid's corners, name roles outside the table, or come with a
// map too short for its layers (refused).
void battleSetupSeeds()
{
    const std::string table = readBytes(demoRoot / "resource/War.sta");
    const std::string index = readBytes(demoRoot / "resource/warfld.idx");
    const std::string maps = readBytes(demoRoot / "resource/warfld.grp");
    const auto mapBytes = [&](int map) {
        uint32_t start = 0, end = 0;
        if (map > 0)
            memcpy(&start, index.data() + 4 * (map - 1), 4);
        memcpy(&end, index.data() + 4 * map, 4);
        return maps.substr(start, end - start);
    };
    std::string areas;
    for (int type = 0; type <= 16; ++type)
        areas += le16(20 + type) + le16(30) + le16(size_t(type)) + le16(size_t(type % 6)) + le16(size_t(type % 5)) +
                 std::string(1, char(type % 3)) + std::string(1, char(type % 4 == 3));
    constexpr size_t kRecordBytes = 870;
    for (int battle = 0; battle < 3 && (battle + 1) * kRecordBytes <= table.size(); ++battle) {
        std::string record = table.substr(battle * kRecordBytes, kRecordBytes);
        int16_t map = 0;
        memcpy(&map, record.data() + 2 * 6, 2);
        record.replace(2 * 6, 2, le16(0)); // the target's one map is the battle's
        seed("battle_setup", "demo-" + std::to_string(battle),
             le16(record.size()) + record + le16(2 * 8192) + mapBytes(map) + areas);
    }
    // Every enemy slot on the corner cell, then roles outside the table.
    std::string crowd(kRecordBytes, '\xFF');
    for (int i = 0; i < 100; ++i) {
        const std::string number = le16(size_t(i < 90 ? i % 120 : 119 + i));
        crowd.replace(2 * (135 + i), 2, number);
        crowd.replace(2 * (235 + i), 2, le16(63));
        crowd.replace(2 * (335 + i), 2, le16(i % 2 ? 63 : 0xFFFF));
    }
    crowd.replace(2 * 6, 2, le16(0));
    seed("battle_setup", "crowd", le16(crowd.size()) + crowd + le16(2 * 8192) + mapBytes(0) + areas);
    seed("battle_setup", "refused-short-map", le16(crowd.size()) + crowd + le16(100) + std::string(100, '\x02'));
}

// Replay payloads and files by the game's writer: without and with tables,
// no actions (a battle ended before its first round) and several, a version
// the program refuses, and the files as the game saves them, stored plainly,
// and as payloads for the writer.  All but the refused ones fit the small game
// of the replay targets (replay_fuzz_game.h), and its playback target plays
// them.
void replaySeeds()
{
    const auto bytes = [](const CReplayInfo& replay) {
        const std::vector<uint8_t> payload = replay.serialized();
        return std::string(payload.begin(), payload.end());
    };
    for (bool tables : {false, true})
        for (int actions : {0, 3, 12}) {
            const std::string name = std::string(tables ? "tables-" : "plain-") + std::to_string(actions);
            const std::unique_ptr<CReplayInfo> replay = sampleReplay(tables, actions);
            if (actions == 0)
                replay->rounds = 0;
            const std::string payload = bytes(*replay);
            seed("replay_payload", name, payload);
            seed("replay_playback", name, payload);
            seed("replay_file", name + "-stored", std::string(1, '\1') + payload);
            seed("replay_file", name + "-packed", std::string(1, '\2') + payload);
            const fs::path file = outputRoot / "replay.zyrrep";
            replay->saveToFile(file.string().c_str());
            seed("replay_file", name + "-file", std::string(1, '\0') + readBytes(file));
            fs::remove(file);
        }
    std::unique_ptr<CReplayInfo> newer = sampleReplay(false, 1);
    newer->version = "V3.31";
    seed("replay_payload", "refused-newer", bytes(*newer));
    // Records the check refuses for what they would write into the game:
    // items and arts past the small game's tables in a participant's record,
    // the bag and the crafted words, strike frames no action set can hold,
    // and a battle without participants; and records the reader refuses for
    // counts no battle records (more participants than a battle's role
    // slots, a party past its slots, turn-based rounds past the limit, round
    // markers past the rounds, turns of a role past its rounds, commands past
    // what a turn can give, lists of effects past the commands).
    const std::pair<const char*, std::function<void(CReplayInfo&)>> hostile[] = {
        {"worn-item-968", [](CReplayInfo& r) { r.participantRecords[0][RoleField::Weapon] = 968; }},
        {"carried-item-past", [](CReplayInfo& r) { r.participantRecords[1][RoleField::CarriedItemFirst + 2] = 5000; }},
        {"learned-art-past", [](CReplayInfo& r) { r.participantRecords[1][RoleField::ArtFirst + 39] = 1000; }},
        {"talent-past", [](CReplayInfo& r) { r.participantRecords[0][RoleField::Talent] = 32767; }},
        {"bag-item-968", [](CReplayInfo& r) { r.bag[0].item = 968; }},
        {"crafted-item-968", [](CReplayInfo& r) { r.craftedItem = 968; }},
        {"crafted-art-past", [](CReplayInfo& r) { r.craftedArmourInternalArt = 1000; }},
        {"action-set-past",
         [](CReplayInfo& r) {
             r.participantRecords[0][RoleField::Figure] = 1016;
             r.participantRecords[0][RoleField::ActionFramesFirst] = 1; // a role without frames needs no set
         }},
        {"frames-past", [](CReplayInfo& r) { r.participantRecords[1][RoleField::ActionFramesFirst] = 32767; }},
        {"no-participants", clearParticipants},
        // Counts no battle records: refused as they are read.
        {"crowd-143",
         [](CReplayInfo& r) {
             for (size_t k = r.participantRoles.size(); k <= size_t(kReplayMostParticipants); ++k) {
                 r.participantRoles.push_back(r.participantRoles[k % 2]);
                 r.participantTeams.push_back(r.participantTeams[k % 2]);
                 r.participantNpc.push_back(r.participantNpc[k % 2]);
                 r.participantX.push_back(int16_t(k % 64));
                 r.participantY.push_back(int16_t(k / 64 % 64));
                 r.participantRecords.push_back(r.participantRecords[k % 2]);
             }
             r.roleCount = int32_t(r.participantRoles.size());
         }},
        {"party-31", [](CReplayInfo& r) { r.team.assign(31, 3); }},
        {"rounds-past", [](CReplayInfo& r) { r.rounds = 152; }},
        {"round-markers-past", [](CReplayInfo& r) { r.actions.resize(7, ReplayAction(-1, 1, 0)); r.actions[1].actor = -1; }},
        {"turns-of-a-role-past", [](CReplayInfo& r) { r.actions.resize(24, ReplayAction(1, 1, 0)); }},
        {"commands-past", [](CReplayInfo& r) { r.actions[1].attacks.resize(129, r.actions[1].attacks[0]); }},
        {"lists-past-commands", [](CReplayInfo& r) { r.actions[1].damageLists.resize(5); }},
    };
    for (const auto& [name, change] : hostile) {
        const std::unique_ptr<CReplayInfo> replay = sampleReplay(true, 3);
        change(*replay);
        const std::string payload = bytes(*replay);
        seed("replay_payload", std::string("refused-") + name, payload);
        seed("replay_file", std::string("refused-") + name + "-packed", std::string(1, '\2') + payload);
    }
}

// The demo's animation scripts, as the game reads them.
void animationScriptSeeds()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(demoRoot / "mirel/ani_script"))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            seed("animation_script", "demo-" + entry.path().filename().string(), readBytes(entry.path()));
    seed("animation_script", "odd", "0 a\r\n-5 b\n\n99999999999 c\n0\n 7 \n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: fuzz_seeds <demo sources> <output folder>\n");
        return 2;
    }
    try {
        outputRoot = fs::absolute(argv[2]);
        fs::remove_all(outputRoot);
        fs::create_directories(outputRoot);
        demoRoot = outputRoot / "demo";
        demoSources = argv[1];
        buildDemoData(argv[1], demoRoot.string());
        packSeeds();
        containerSeeds();
        lzmaSeeds();
        xmlSeeds();
        recordSeeds();
        pictureSeeds();
        slotPictureSeeds();
        richTextSeeds();
        scriptSeeds();
        consoleToolSeeds();
        viewerSeeds();
        saveSeeds();
        animationScriptSeeds();
        eventListSeeds();
        battleSetupSeeds();
        replaySeeds();
    } catch (const ZYR_Exception& e) {
        fprintf(stderr, "fuzz_seeds: %s\n", e.message());
        return 1;
    } catch (const std::exception& e) {
        fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
