// The software back end's fonts: the files, the pool, the stand-in for a
// refused glyph and the trial of a font.
#include "graphics/graph_sdl_fonts.h"

#include "base/processor_clock.h"
#include "graphics/fonts.h"
#include "graphics/graph_sdl.h"
#include "graphics/graphics_seams.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "base/log.h"
#include "base/text_encoding.h"
#include "files/player_file_gate.h"
#include "files/regular_file.h"

namespace {

// Font files are read into memory once and the fonts opened from there:
// SDL_ttf reading a file through stdio seeks and reads for every glyph it
// draws.  A file is known by its real path, size and time of change; its
// bytes stay while a font made from them is open.
struct FontFile {
    std::string key;
    std::shared_ptr<const std::string> bytes;
};

// The fonts are shared: one font of a file at a size serves every surface that
// asks for it, and the last fonts given up stay open for the next request, so
// that a surface switching to another size and back (a caption, a name, a hot
// key) opens nothing.  releaseFontPool closes the fonts no surface uses.
struct PooledFont {
    FontFile file;
    std::string path; // as asked for (GBK), for the log
    int size = 0;
    int users = 0;
};
constexpr size_t kIdleFonts = 8;
std::unordered_map<TTF_Font*, PooledFont> pooledFonts;
std::vector<TTF_Font*> idleFonts; // given up by every surface, the most recent last

// What is known of font files by their key: the verdict of a trial, or why
// a file failed (no font, not read whole).  A file refused here is not read
// again while its key stays the same: a large file that is no font would
// otherwise be read whole at every font change.
std::map<std::string, FontTrial> knownFontFiles;
// The font files whose refusal of a glyph was logged.
std::set<std::string> glyphRefusalsLogged;

FontTrial refusal(FontRefusal why, std::string reason)
{
    FontTrial trial;
    trial.refusal = why;
    trial.reason = std::move(reason);
    return trial;
}

std::string utf8Of(const char* gbkPath)
{
    const size_t length = std::strlen(gbkPath);
    std::vector<char> utf8Path(3 * length + 1, '\0');
    gbkToUtf8(gbkPath, utf8Path.data(), utf8Path.size());
    return utf8Path.data();
}

// The bytes of a font file, or null with why in `failure` when it cannot
// be read, is no regular file (a FIFO or a device is never waited on), is
// past the font's bound or failed before as it is now.  The path is GBK, as
// the names on disk are.
FontFile fontFile(const char* gbkPath, FontTrial& failure)
{
    PlayerFileRead pass(PlayerFileKind::Font);
    char resolved[PATH_MAX];
    struct stat info = {};
    if (realpath(gbkPath, resolved) == nullptr || stat(resolved, &info) != 0) {
        failure = refusal(FontRefusal::Unreadable, "it cannot be found");
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        failure = refusal(FontRefusal::Unreadable, "it is no regular file");
        return {};
    }
    const uint64_t bound = playerFileBounds(PlayerFileKind::Font).fileBytes;
    if (uint64_t(info.st_size) > bound) {
        static std::set<std::string> refused; // told once a file
        if (refused.insert(resolved).second)
            logWarning("Font %s holds %lld bytes, more than the %llu a font may hold; it is not read.\n", gbkPath,
                       static_cast<long long>(info.st_size), static_cast<unsigned long long>(bound));
        failure = refusal(FontRefusal::Unreadable, "it holds " + std::to_string(info.st_size) +
                                                       " bytes, more than the " + std::to_string(bound) +
                                                       " a font may hold");
        return {};
    }
    const std::string key = std::string(resolved) + ":" + std::to_string(info.st_size) + ":" +
                            std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    const auto known = knownFontFiles.find(key);
    if (known != knownFontFiles.end() && !known->second.taken()) {
        failure = known->second;
        return {};
    }
    for (const auto& [font, pooled] : pooledFonts)
        if (pooled.file.key == key)
            return pooled.file;
    // One read of the size stat gave: a CJK font is several megabytes and
    // every text widget opens one.
    FILE* in = openRegularFileStream(resolved);
    if (in == nullptr) {
        failure = refusal(FontRefusal::Unreadable, "it cannot be opened");
        return {};
    }
    auto bytes = std::make_shared<std::string>(static_cast<size_t>(info.st_size), '\0');
    const bool read = fread(bytes->data(), 1, bytes->size(), in) == bytes->size();
    fclose(in);
    if (!read) {
        failure = knownFontFiles[key] = refusal(FontRefusal::Unreadable, "it cannot be read whole");
        return {};
    }
    return FontFile{key, std::move(bytes)};
}

void closePooledFont(TTF_Font* font)
{
    if (TTF_WasInit())
        TTF_CloseFont(font);
    pooledFonts.erase(font);
}

// The font of the file at `size`, from the pool or opened now with light
// hinting.  Null, with why in `failure` (remembered for the file), when the font
// library does not open it.
TTF_Font* openFontOf(const FontFile& file, const char* gbkPath, int size, FontTrial& failure)
{
    for (auto& [font, pooled] : pooledFonts) {
        if (pooled.file.key != file.key || pooled.size != size)
            continue;
        if (pooled.users++ == 0)
            idleFonts.erase(std::find(idleFonts.begin(), idleFonts.end(), font));
        return font;
    }
    TTF_Font* font = nullptr;
    if (!file.bytes->empty()) {
        SDL_RWops* stream = SDL_RWFromConstMem(file.bytes->data(), int(file.bytes->size()));
        if (stream != nullptr)
            font = TTF_OpenFontRW(stream, 1, size);
    } else {
        SDL_SetError("the file is empty");
    }
    if (font == nullptr) {
        failure = knownFontFiles[file.key] =
            refusal(FontRefusal::NoFont, "the font library does not open it at " + std::to_string(size) + " px (" +
                                             SDL_GetError() + ")");
        return nullptr;
    }
    // The glyph programs of a TrueType font (its hinting instructions) run
    // for every glyph drawn, and a font's may loop for seconds a glyph.  Light
    // hinting snaps the outline to the pixel rows only, and the font library
    // does it for a TrueType font with its own auto-hinter, never with the
    // font's programs: their cost is gone, the glyphs keep their rows and
    // advances.  (No hinting at all would drop the auto-hinter's cost too,
    // small and growing with the outline's points, but lets glyphs reach a
    // row further than the layout keeps for them.)
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    pooledFonts[font] = PooledFont{file, gbkPath, size, 1};
    return font;
}

// Closes the fonts of a file that no surface uses.
void closeIdleFontsOf(const std::string& key)
{
    for (auto it = idleFonts.begin(); it != idleFonts.end();) {
        const auto pooled = pooledFonts.find(*it);
        if (pooled != pooledFonts.end() && pooled->second.file.key == key) {
            closePooledFont(*it);
            it = idleFonts.erase(it);
        } else {
            ++it;
        }
    }
}

double processorSeconds()
{
    if (fontTrialClock != nullptr)
        return fontTrialClock();
    return double(threadProcessorNs()) * 1e-9;
}

// The trial's sample drawn at each of its sizes: stops at the first size
// the font library does not open, the first glyph it refuses and the first
// glyph drawn past the time bound.
FontTrial runTrial(const FontFile& file, const char* gbkPath)
{
    const double start = processorSeconds();
    const SDL_Color white{255, 255, 255, 0};
    FontTrial trial;
    int drawn = 0;
    for (int size : kFontTrialSizes) {
        TTF_Font* font = openFontOf(file, gbkPath, size, trial);
        if (font == nullptr)
            break;
        for (const char* c = kFontTrialSample; *c != '\0' && trial.taken();) {
            const size_t length = uint8_t(*c) >= 0x80 && c[1] != '\0' ? 2 : 1;
            const std::string character(c, length);
            c += length;
            uint16_t units[8] = {};
            toUnicodeText(character.c_str(), units, sizeof units);
            SDL_Surface* glyph = TTF_RenderUNICODE_Blended(font, units, white);
            if (glyph == nullptr) {
                trial = refusal(FontRefusal::GlyphRefused, "it cannot draw " + character + " at " +
                                                               std::to_string(size) + " px (" + SDL_GetError() + ")");
                break;
            }
            SDL_FreeSurface(glyph);
            ++drawn;
            if (processorSeconds() - start > kFontTrialSeconds) {
                char spent[120];
                std::snprintf(spent, sizeof spent, "%d characters took more than %.1f s of processor time", drawn,
                              kFontTrialSeconds);
                trial = refusal(FontRefusal::Slow, spent);
            }
        }
        closeFont(font);
        if (!trial.taken())
            break;
    }
    trial.seconds = processorSeconds() - start;
    return trial;
}

} // namespace

TTF_Font* openFont(const char* gbkPath, int size)
{
    const std::string utf8Path = utf8Of(gbkPath);
    FontTrial failure;
    const FontFile file = fontFile(gbkPath, failure);
    if (!file.bytes) {
        SDL_SetError("Couldn't open %s", utf8Path.c_str());
        return nullptr;
    }
    TTF_Font* font = openFontOf(file, gbkPath, size, failure);
    if (font == nullptr) {
        logWarning("Font %s cannot be opened: %s; it is not read again while it stays as it is.\n", gbkPath,
                   failure.reason.c_str());
        SDL_SetError("Couldn't open %s", utf8Path.c_str());
    }
    return font;
}

void closeFont(TTF_Font* font)
{
    auto found = pooledFonts.find(font);
    if (found == pooledFonts.end()) {
        if (TTF_WasInit())
            TTF_CloseFont(font);
        return;
    }
    if (--found->second.users > 0)
        return;
    idleFonts.push_back(font);
    if (idleFonts.size() > kIdleFonts) {
        TTF_Font* oldest = idleFonts.front();
        idleFonts.erase(idleFonts.begin());
        closePooledFont(oldest);
    }
}

void releaseFontPool()
{
    for (TTF_Font* font : idleFonts)
        closePooledFont(font);
    idleFonts.clear();
}

SDL_Surface* renderGlyphs(TTF_Font* font, const uint16_t* units, const char* text, uint8_t red, uint8_t green,
                          uint8_t blue)
{
    const SDL_Color colour{red, green, blue, 0};
    SDL_Surface* drawn = TTF_RenderUNICODE_Blended(font, units, colour);
    if (drawn != nullptr)
        return drawn;
    const std::string error = SDL_GetError();
    const auto pooled = pooledFonts.find(font);
    const std::string key = pooled != pooledFonts.end() ? pooled->second.file.key : std::string();
    const std::string path = pooled != pooledFonts.end() ? pooled->second.path : std::string("?");
    const int size = pooled != pooledFonts.end() ? pooled->second.size : 20;
    TTF_Font* standIn = openFont(kGameFontPath, size);
    const bool other = standIn != nullptr && standIn != font;
    if (glyphRefusalsLogged.insert(key).second)
        logWarning("Font %s cannot draw %s (%s); %s.\n", path.c_str(), text, error.c_str(),
                   other ? "the game's font draws the glyphs it refuses" : "they are left out");
    if (other)
        drawn = renderGlyphs(standIn, units, text, red, green, blue);
    if (standIn != nullptr)
        closeFont(standIn);
    return drawn;
}

FontTrial tryFont(const char* gbkPath)
{
    FontTrial failure;
    const FontFile file = fontFile(gbkPath, failure);
    if (!file.bytes)
        return failure;
    const auto known = knownFontFiles.find(file.key);
    if (known != knownFontFiles.end())
        return known->second;
    const FontTrial trial = runTrial(file, gbkPath);
    knownFontFiles[file.key] = trial;
    if (!trial.taken())
        closeIdleFontsOf(file.key);
    return trial;
}
