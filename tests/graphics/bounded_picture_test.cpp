// Picture files held to bounds before they are decoded, the PNG header they
// are judged by, and the zoom's refusal of sides it cannot take.
#include "graphics/bounded_picture.h"
#include "base/base_callouts.h"
#include "graphics/graphics_seams.h"
#include "graphics/surface_factory.h"

#include "graphics/surface_fixture.h"

#include "support/log_guard.h"
#include "support/png_files.h"
#include "support/temp_dir.h"

#include <SDL/SDL.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Each test runs inside a temporary directory of its own, so the files and the logged messages can
// use relative names such as p.png.
class BoundedPictureTest : public SurfaceTest {
protected:
    TempDir dir;
    // Declared after the directory and therefore destroyed before it: the change of working
    // directory ends before the directory object goes.
    ScopedChdir inDir{dir.path()};
};

// What reaches the PNG decoder while it lives: the pieces handed to it, one
// after the other.
class DecoderWatch {
public:
    DecoderWatch()
    {
        // The hook's lambda captures nothing, so the bytes go to a string shared by all watches.
        // Clearing it here lets each watch start empty; only one may live at a time, since a
        // second would wipe what the first has collected.
        handed().clear();
        pictureDecoderWatch = [](const uint8_t* bytes, size_t length) {
            handed().append(reinterpret_cast<const char*>(bytes), length);
        };
    }
    ~DecoderWatch() { pictureDecoderWatch = nullptr; }
    // A copy's destructor would unset the hook while the other watch still relied on it.
    DecoderWatch(const DecoderWatch&) = delete;
    DecoderWatch& operator=(const DecoderWatch&) = delete;

    // The types of the chunks handed over, in order, after the signature
    // (a "?" for bytes that are no signature and chunks).
    std::vector<std::string> chunkTypes() const
    {
        const std::string& bytes = handed();
        std::vector<std::string> types;
        if (bytes.empty())
            return types;
        if (bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0)
            return {"?"};
        size_t at = 8;
        // Twelve bytes are the smallest chunk: four each for the length, the type and the
        // checksum, with no data between.
        while (at + 12 <= bytes.size()) {
            const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
            types.push_back(bytes.substr(at + 4, 4));
            // The length is big-endian and counts the data only. A header chunk of 13 bytes moves
            // the position from 8 to 33.
            at += 12 + (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
        }
        // The position matches the size only if the last chunk ended exactly there. A cut chunk
        // overshoots and a few stray bytes fall short; both add the "?".
        if (at != bytes.size())
            types.push_back("?");
        return types;
    }
    size_t bytesHanded() const { return handed().size(); }

private:
    static std::string& handed()
    {
        static std::string bytes;
        return bytes;
    }
};

using Types = std::vector<std::string>;

// The image data of a file replaced by `data` (one chunk).
std::string withImageData(const std::string& png, const std::string& data)
{
    // The length field stands four bytes before the type. Only the first chunk of image data is
    // replaced, so the file must hold its data in a single one, and the letters must not occur
    // earlier.
    const size_t at = png.find("IDAT") - 4;
    const auto* b = reinterpret_cast<const uint8_t*>(png.data() + at);
    const size_t length = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return png.substr(0, at) + pngChunk("IDAT", data) + png.substr(at + 12 + length);
}

// `unpacked` packed by zlib as one stream: its header, its blocks, its
// checksum; with `flush` the blocks end with an empty stored block and the
// stream has no last block (nor checksum).
std::string zlibStream(const std::string& unpacked, bool flush = false)
{
    // Zeroed allocator fields make zlib use its own memory functions, as deflateInit requires them
    // to be set beforehand.
    z_stream stream = {};
    deflateInit(&stream, 9);
    // The buffer is large enough for one deflate call to take all the input, so no loop is needed;
    // the 64 bytes more leave room for what a flush appends.
    std::string out(compressBound(uLong(unpacked.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(unpacked.data()));
    stream.avail_in = uInt(unpacked.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // A sync flush ends on a byte boundary without a last block, which lets a caller append
    // further blocks as plain bytes.
    deflate(&stream, flush ? Z_SYNC_FLUSH : Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

TEST(PngHeader, GivesTheSizeItDeclaresOrNothing)
{
    // The two sides use different bytes of their fields: 256 is 0x100 and 33000 is 0x80E8. Reading
    // them in the wrong byte order, or swapping width and height, would show in the values below.
    const std::string good = pngHeaderOnly(256, 33000);
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
    };
    std::string notIhdr = good;
    // The type follows the 8 bytes of signature and the 4 of length, so it starts at offset 12.
    notIhdr.replace(12, 4, "IDAT");
    std::string longIhdr = good;
    // Offset 11 is the lowest byte of the big-endian length, which turns 13 into 14 while
    // everything after it stays the same.
    longIhdr[11] = 14;
    // Signature, length, type and the 13 bytes of header data make 29 bytes. Cutting there drops
    // just the four of the checksum, and the reader must refuse even though both sides are
    // present.
    const Case cases[] = {
        {"a header", good, true},
        {"a header without its checksum", good.substr(0, 29), false},
        {"another signature", "\x89PNG\r\n\x1A\r" + good.substr(8), false},
        {"another first chunk", notIhdr, false},
        {"a header chunk of another length", longIhdr, false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        uint32_t width = 0, height = 0;
        EXPECT_EQ(readPngSize(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), width, height), c.read)
            << c.name;
        if (c.read) {
            EXPECT_EQ(width, 256u);
            EXPECT_EQ(height, 33000u);
        }
    }
}

TEST_F(BoundedPictureTest, OnlyAPictureWithinItsBoundsIsDecoded)
{
    // The bounds are file bytes, width, height and pixels. The pixel bound is tighter than the
    // sides together: 64 x 40 meets it exactly with 2560, while 64 x 41 keeps within both sides
    // and still fails with 2624.
    const PictureBounds bounds = {100000, 64, 48, 2560};
    struct Case {
        const char* name;
        std::optional<std::string> file; // nothing: no file
        int width;                       // decoded, or 0: refused
        const char* logged;
    };
    // Sizes outside the bounds are also given as bare headers, such as 10 x 33000: the refusal
    // must come from the declared size, since there are no pixels to decode. The same kind of file
    // with an allowed size fails later, in decoding, with another message.
    const Case cases[] = {
        {"within", pngFile({64, 40}), 64, ""},
        {"16-bit RGBA, interlaced", pngFile({40, 48, 16, true, true}, 5), 40, ""},
        {"too wide", pngFile({65, 10}), 0, "Picture p.png of 65 x 10 is outside 1 x 1 to 64 x 48 and 2560 pixels"},
        {"too tall", pngHeaderOnly(10, 33000), 0, "Picture p.png of 10 x 33000 is outside"},
        {"too many pixels", pngFile({64, 41}), 0, "Picture p.png of 64 x 41 is outside"},
        {"no pixels", pngHeaderOnly(0, 10), 0, "Picture p.png of 0 x 10 is outside"},
        {"a file too long", pngFile({8, 8, 8, false, false, 9, 100001}), 0,
         "File p.png holds 100001 bytes, more than the 100000 it may have; it is not read."},
        {"no PNG", std::string("BM") + std::string(100, '\0'), 0, "Picture p.png is no PNG picture; it is not shown."},
        {"a header without pixels", pngHeaderOnly(10, 10), 0, "Picture p.png cannot be decoded ("},
        {"missing", std::nullopt, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the case before must go, or the missing-file case would load a leftover
        // picture.
        std::remove("p.png");
        if (c.file)
            dir.write("p.png", *c.file);
        // The guard must exist before the load, as the message is logged during it.
        ExpectLogged refused(c.logged);
        std::unique_ptr<CGraphInterface> picture(loadBoundedPng("p.png", bounds));
        if (c.width == 0) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, c.width);
        // The size is checked both on the wrapper and on the SDL surface inside it, as the two are
        // stored separately.
        EXPECT_EQ(picture->getSDLSurface()->w, c.width);
    }
}

// The gate's walk: what the decoder is handed and what is refused before it
// decodes anything.
TEST_F(BoundedPictureTest, TheChunksAreWalkedAndOnlyThoseAPictureNeedsAreDecoded)
{
    // The last two numbers are the most chunks and the most ancillary bytes a file may have. They
    // are small so that the cases can reach them exactly.
    const PictureBounds bounds = {200000, 64, 48, 2560, 20, 1000};
    const std::string picture = pngFile({64, 40}); // IHDR, one IDAT, IEND
    const auto text = [](const char* type, size_t bytes) { return pngChunk(type, std::string(bytes, 'z')); };
    const auto repeated = [](const std::string& chunk, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += chunk;
        return out;
    };
    // Each of the 40 rows is one filter byte and 64 pixels of three bytes, 193 in all, which makes
    // 7720.
    const size_t rows = 40 * (1 + 64 * 3);
    std::string cutChunk = picture;
    // The header chunk ends at offset 33, so this is the top byte of the next length; 0x7F there
    // declares more than two billion bytes.
    cutChunk[33] = char(0x7F); // the image data's length runs past the file
    struct Case {
        const char* name;
        std::string file;
        bool decoded;
        const char* logged;
    };
    // The plain picture has three chunks, so 17 more reach the bound of 20 and 18 pass it.
    // Ancillary bytes count data only: 300 + 300 + 200 + 200 is exactly 1000 and passes, although
    // the chunks' own framing comes on top. The two oversized images fail on different checks: one
    // extra byte still packs small and is found by unpacking, while 16 MiB of zeros are already
    // too long in packed form.
    const Case cases[] = {
        {"text, compressed text and a colour profile, skipped",
         withChunksAfterHeader(picture, text("zTXt", 300) + text("iTXt", 300) + text("tEXt", 200) + text("iCCP", 200)),
         true, ""},
        {"ancillary bytes one past their bound", withChunksAfterHeader(picture, repeated(text("zTXt", 500), 2) + text("tEXt", 1)),
         false, "Picture p.png cannot be decoded (its ancillary chunks hold more than 1000 bytes); it is not shown."},
        {"chunks at their bound", withChunksAfterHeader(picture, repeated(text("tEXt", 0), 17)), true, ""},
        {"a chunk past their bound", withChunksAfterHeader(picture, repeated(text("tEXt", 0), 18)), false,
         "Picture p.png cannot be decoded (it holds more than 20 chunks); it is not shown."},
        {"a chunk past the end of the file", cutChunk, false, "runs past the end of the file); it is not shown."},
        {"an unknown critical chunk", withChunksAfterHeader(picture, text("ABCD", 4)), false,
         "(it holds the unknown or repeated critical chunk ABCD)"},
        {"a second header", withChunksAfterHeader(picture, picture.substr(8, 25)), false,
         "(it holds the unknown or repeated critical chunk IHDR)"},
        {"no end chunk", picture.substr(0, picture.size() - 12), false, "(it ends before its end chunk)"},
        {"bytes after the end chunk, not read", picture + "trailing bytes", true, ""},
        {"image data of exactly its rows", pngOfImageData(64, 40, std::string(rows, '\0')), true, ""},
        {"image data a byte past its rows", pngOfImageData(64, 40, std::string(rows + 1, '\0')), false,
         "(its image data unpack to more than the 7720 bytes of its rows)"},
        {"image data of 16 MiB in 16 KB", pngOfImageData(64, 40, std::string(16u << 20, '\0')), false,
         "(its image data pass the 7741 bytes its 7720 bytes of rows pack into)"},
        {"image data a byte short of its rows", pngOfImageData(64, 40, std::string(rows - 1, '\0')), false,
         "(its image data end before its rows)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("p.png", c.file);
        ExpectLogged refused(c.logged);
        std::unique_ptr<CGraphInterface> decoded(loadBoundedPng("p.png", bounds));
        EXPECT_EQ(decoded != nullptr, c.decoded);
        if (decoded) {
            EXPECT_EQ(decoded->getSDLSurface()->w, 64);
            EXPECT_EQ(decoded->getSDLSurface()->h, 40);
        }
    }
}

// Text, compressed text and colour profiles would be unpacked by the decoder
// (megabytes each): none of them reaches it, nor any other chunk a picture
// does not need.
TEST_F(BoundedPictureTest, OnlyTheChunksAPictureNeedsReachTheDecoder)
{
    // The chunk and ancillary bounds are wide here, so the extra chunks are skipped and not
    // refused, and the watch can show what was left out.
    const PictureBounds bounds = {200000, 64, 48, 2560, 40, 100000};
    // The length 9 is given because the text holds zero bytes, at which a plain string literal
    // would be cut.
    const auto text = [](const char* type) { return pngChunk(type, std::string("Comment\0\0", 9) + "zzzz"); };
    const std::string inChunks = pngFile({64, 40, 8, false, false, 0, 0, 1024});
    Types chunked = {"IHDR"};
    // The division rounds up, as a last partial chunk counts too: 5000 bytes would need 5023 +
    // 1000 = 6023, divided by 1024, which is 5 chunks.
    chunked.insert(chunked.end(), (imageDataSize(inChunks) + 1023) / 1024, "IDAT");
    chunked.push_back("IEND");
    // Among these only tRNS changes the pixels, so it alone is expected in the decoder's list,
    // between the header and the image data. For an RGB picture it holds one 16-bit value per
    // channel, hence six bytes.
    const std::string ancillary = text("zTXt") + text("iTXt") + text("iCCP") + text("tEXt") + text("prVt") +
                                  pngChunk("tRNS", std::string(6, '\0')) + text("sPLT");
    struct Case {
        const char* name;
        std::string file;
        Types handed;
    };
    const Case cases[] = {
        {"a picture as the game writes it", pngFile({64, 40}), {"IHDR", "IDAT", "IEND"}},
        {"text, compressed text, a colour profile and more around a transparency",
         withChunksAfterHeader(pngFile({64, 40}), ancillary), {"IHDR", "tRNS", "IDAT", "IEND"}},
        {"image data stored in chunks of 1 KiB, text before them", withChunksAfterHeader(inChunks, text("zTXt")),
         chunked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("p.png", c.file);
        // A new watch for each case clears what the previous one collected.
        DecoderWatch watch;
        std::unique_ptr<CGraphInterface> decoded(loadBoundedPng("p.png", bounds));
        EXPECT_NE(decoded, nullptr);
        EXPECT_EQ(watch.chunkTypes(), c.handed);
    }
}

// Image data that begin with megabytes of empty compressed blocks unpack to
// the rows, slowly: they are refused before anything reaches the decoder when
// they pass what a real encoder packs the rows into.
TEST_F(BoundedPictureTest, ImageDataPastWhatTheirRowsPackIntoAreRefusedBeforeTheDecoderSeesThem)
{
    // 64 x 40 RGB: 7720 bytes of rows, packed into at most 7741.
    EXPECT_EQ(pngRowBytes(64, 40, 3, 8, false), 7720u);
    EXPECT_EQ(packedImageDataBound(7720), 7741u);
    // The file bound of 2 MiB lets the case with a megabyte of empty blocks through, so that its
    // refusal comes from the bound on the image data.
    const PictureBounds bounds = {2u << 20, 64, 48, 2560};
    const std::string black = pngFile({64, 40});
    // What the bound leaves after the real data. Filling it with empty blocks brings the image
    // data to exactly 7741 bytes, and one more byte must tip them over.
    const size_t room = 7741 - imageDataSize(black);
    const std::string noise = pngFile({64, 40, 8, false, false, 0}, 9); // stored: the rows and zlib's frame
    struct Case {
        const char* name;
        std::string file;
        bool decoded;
        const char* logged;
    };
    // The cases cut into chunks of 100 bytes show that the sum over the chunks counts: each piece
    // alone is far below the bound.
    const Case cases[] = {
        {"empty blocks up to the bound, then the rows", withEmptyBlocksFirst(black, room), true, ""},
        {"the same in chunks of 100 bytes", withEmptyBlocksFirst(black, room, 100), true, ""},
        {"a byte past", withEmptyBlocksFirst(black, room + 1), false,
         "Picture p.png cannot be decoded (its image data pass the 7741 bytes its 7720 bytes of rows pack into); "
         "it is not shown."},
        {"a byte past in chunks of 100 bytes", withEmptyBlocksFirst(black, room + 1, 100), false,
         "(its image data pass the 7741 bytes"},
        {"noise stored as it is", noise, true, ""},
        {"noise stored, a megabyte of empty blocks first", withEmptyBlocksFirst(noise, 1u << 20), false,
         "(its image data pass the 7741 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("p.png", c.file);
        ExpectLogged refused(c.logged);
        DecoderWatch watch;
        std::unique_ptr<CGraphInterface> decoded(loadBoundedPng("p.png", bounds));
        EXPECT_EQ(decoded != nullptr, c.decoded);
        if (!c.decoded) {
            // Not even the signature or the header may have been handed over, so the whole walk
            // has to finish before the decoder starts.
            EXPECT_EQ(watch.bytesHanded(), 0u);
        }
    }
}

// Image data within their bound still unpack slowly when they are mostly
// empty blocks: the decoder is handed them in pieces with the game's pause
// point between (64 KiB at most from one to the next, the chunks cut or
// not), and a quit the pause point throws leaves the picture half decoded
// with nothing held (the sanitizer's leak check) and the next one whole.
TEST_F(BoundedPictureTest, TheDecoderPausesBetweenPiecesOfTheImageDataAndAQuitThereHoldsNothing)
{
    // Both counters are static so that the callout, a lambda without captures, can reach them.
    static int pauses = 0;
    static int quitAt = 0;
    struct PausePoint {
        PausePoint()
        {
            pauses = 0;
            baseCallouts.pausePoint = [] {
                // The count is raised before the comparison, so the first pause is 1 and a quitAt
                // of 0 never throws.
                if (++pauses == quitAt)
                    throw std::runtime_error("quit");
            };
        }
        // The callout is removed on each way out of the block, a failed assertion included, so no
        // later load runs into it.
        ~PausePoint() { baseCallouts.pausePoint = nullptr; }
    };
    const uint64_t rows = pngRowBytes(512, 512, 3, 8, false);
    const PictureBounds bounds = {4u << 20, 512, 512, 512 * 512};
    const std::string black = pngFile({512, 512});
    // As in the test before, the padding fills the image data up to their bound, the longest input
    // that is still accepted.
    const size_t room = packedImageDataBound(rows) - imageDataSize(black);
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"one chunk of image data", withEmptyBlocksFirst(black, room)},
        {"chunks of 1000 bytes", withEmptyBlocksFirst(black, room, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("p.png", c.file);
        quitAt = 0;
        {
            PausePoint pausePoint;
            std::unique_ptr<CGraphInterface> decoded(loadBoundedPng("p.png", bounds));
            ASSERT_NE(decoded, nullptr);
            // The division rounds down, so an unfinished last piece demands no pause: 787000 bytes
            // would ask for at least 12.
            EXPECT_GE(size_t(pauses), imageDataSize(c.file) / (64 * 1024));
        }
        // The third pause lies after pieces have already been handed over, so the exception meets
        // a decoder at work.
        quitAt = 3;
        {
            PausePoint pausePoint;
            EXPECT_THROW(loadBoundedPng("p.png", bounds), std::runtime_error);
            // Exactly three means that the exception ended the load at once: it was neither
            // swallowed nor followed by another pause.
            EXPECT_EQ(pauses, 3);
        }
        quitAt = 0;
        // The same file must load again, which shows that the abandoned load left no state that
        // spoils the next.
        std::unique_ptr<CGraphInterface> again(loadBoundedPng("p.png", bounds));
        EXPECT_NE(again, nullptr);
    }
}

// The image data are unpacked once, by the decoder, which refuses them as the
// walk did before it: past the rows, short of them, damaged or never ending.
// No unpack before its own refuses them: they reach it.
TEST_F(BoundedPictureTest, TheDecoderRefusesImageDataThatDoNotGiveTheRowsExactly)
{
    const PictureBounds bounds = {200000, 64, 48, 2560};
    const std::string rows(40 * (1 + 64 * 3), '\0');
    const std::string picture = pngOfImageData(64, 40, rows);
    std::string badChecksum = zlibStream(rows);
    // The stream ends with its checksum, so flipping one bit of the last byte leaves the blocks
    // intact and only the final comparison can fail.
    badChecksum.back() = char(badChecksum.back() ^ 1);
    // All the rows can be unpacked from this stream, but it has no last block. Giving every row is
    // therefore not enough to be accepted.
    const std::string unended = zlibStream(rows, true);
    // 13 x 11 RGB, interlaced: the seven passes' rows, of 2 x 2, 2 x 2, 4 x 1,
    // 3 x 3, 7 x 3, 6 x 6 and 13 x 5 pixels.
    const std::string interlaced(451, '\0');
    // Each pass's row has a filter byte of its own: 2 * 7 + 2 * 7 + 1 * 13 + 3 * 10 + 3 * 22 + 6 *
    // 19 + 5 * 40 = 451.
    EXPECT_EQ(pngRowBytes(13, 11, 3, 8, true), interlaced.size());
    // The header is written out by hand: 13 x 11, 8 bits per channel, colour type 2 for RGB, and a
    // last byte of 1 for Adam7. The explicit lengths are needed because of the zero bytes.
    const std::string interlacedPicture =
        std::string("\x89PNG\r\n\x1A\n", 8) +
        pngChunk("IHDR", std::string("\0\0\0\x0D\0\0\0\x0B\x08\x02\x00\x00\x01", 13)) +
        pngChunk("IDAT", zlibStream(interlaced)) + pngChunk("IEND", "");
    struct Case {
        const char* name;
        std::string file;
        const char* logged; // "": decoded
    };
    // The last case relies on the byte boundary the flush leaves: the low three bits of the
    // appended 0x07 are read as a block header, a last block of the reserved type 3.
    const Case cases[] = {
        {"exactly the rows", picture, ""},
        {"exactly the rows, interlaced", interlacedPicture, ""},
        {"bytes after the end of the stream, not unpacked", withImageData(picture, zlibStream(rows) + "more"), ""},
        {"a byte past the rows", withImageData(picture, zlibStream(rows + '\0')),
         "(its image data unpack to more than the 7720 bytes of its rows)"},
        {"a byte past the rows, interlaced", withImageData(interlacedPicture, zlibStream(interlaced + '\0')),
         "(its image data unpack to more than the 451 bytes of its rows)"},
        {"a byte short of the rows", withImageData(picture, zlibStream(rows.substr(1))),
         "(its image data end before its rows)"},
        {"a byte short of the rows, interlaced", withImageData(interlacedPicture, zlibStream(interlaced.substr(1))),
         "(its image data end before its rows)"},
        {"the rows, and the stream never ends", withImageData(picture, unended),
         "(its image data end before its rows)"},
        {"the rows, then empty blocks, and the stream never ends",
         withImageData(picture, unended + emptyDeflateBlocks(5000)), "(its image data end before its rows)"},
        {"the rows, then a checksum that does not match", withImageData(picture, badChecksum),
         "(its image data are damaged)"},
        {"the rows, then a block of no known kind", withImageData(picture, unended + "\x07"),
         "(its image data are damaged)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("p.png", c.file);
        ExpectLogged refused(c.logged);
        DecoderWatch watch;
        std::unique_ptr<CGraphInterface> decoded(loadBoundedPng("p.png", bounds));
        // An empty message stands for a picture that decodes, so the table needs no separate flag.
        EXPECT_EQ(decoded != nullptr, c.logged[0] == '\0');
        // The refused files must show all three chunks as well. Had a check before the decoder
        // turned them away, the list would be empty.
        EXPECT_EQ(watch.chunkTypes(), (Types{"IHDR", "IDAT", "IEND"}));
    }
}

// Each pass's pixels land where Adam7 puts them: an interlaced picture
// decodes to the same pixels as the same picture not interlaced.
TEST_F(BoundedPictureTest, AnInterlacedPictureDecodesToThePixelsOfTheSamePictureNotInterlaced)
{
    // The pixel bound is the full 64 x 48 = 3072 here, so that the largest case fits.
    const PictureBounds bounds = {1u << 20, 64, 48, 3072};
    struct Case {
        uint32_t width, height;
        int depth;
        bool alpha;
    };
    // Small sizes leave some of the seven passes without pixels. 1 x 1 fills only the first, a
    // width of 2 empties passes two and four, and a height of 2 empties passes three and five;
    // such passes must take no bytes from the stream.
    const Case cases[] = {{1, 1, 8, false}, {2, 9, 8, true},  {9, 2, 16, false},
                          {13, 11, 8, false}, {64, 48, 16, true}, {5, 5, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::unique_ptr<CGraphInterface> decoded[2];
        for (int interlaced = 0; interlaced < 2; ++interlaced) {
            // Both files are made from the same arguments but for the interlace flag, so any
            // difference in the pixels comes from the decoding.
            dir.write("p.png", pngFile({c.width, c.height, c.depth, c.alpha, interlaced != 0}, 31));
            decoded[interlaced].reset(loadBoundedPng("p.png", bounds));
            ASSERT_NE(decoded[interlaced], nullptr);
        }
        SDL_Surface* plain = decoded[0]->getSDLSurface();
        SDL_Surface* interlaced = decoded[1]->getSDLSurface();
        ASSERT_EQ(plain->format->BytesPerPixel, interlaced->format->BytesPerPixel);
        // Rows are compared one by one and only over their pixels, because the padding up to the
        // pitch has no defined content: 13 pixels of three bytes use 39 bytes of a longer row.
        for (int y = 0; y < plain->h; ++y)
            ASSERT_EQ(std::memcmp(static_cast<const uint8_t*>(plain->pixels) + y * plain->pitch,
                                  static_cast<const uint8_t*>(interlaced->pixels) + y * interlaced->pitch,
                                  size_t(plain->w) * plain->format->BytesPerPixel),
                      0)
                << "row " << y;
    }
}

TEST_F(BoundedPictureTest, ColoursAndTransparencyComeThroughTheDecoder)
{
    const PictureBounds bounds = {200000, 64, 48, 2560};
    // One row: filter 0, then red, green and blue.
    dir.write("p.png", pngOfImageData(3, 1, std::string("\0\xFF\0\0\0\xFF\0\0\0\xFF", 10)));
    std::unique_ptr<CGraphInterface> opaque(loadBoundedPng("p.png", bounds));
    ASSERT_NE(opaque, nullptr);
    SDL_Surface* surface = opaque->getSDLSurface();
    EXPECT_EQ(surface->format->BytesPerPixel, 3);
    EXPECT_EQ(opaque->alphaFlag, 0);
    for (int x = 0; x < 3; ++x) {
        Uint8 rgb[3];
        const auto* at = static_cast<const uint8_t*>(surface->pixels) + x * 3;
        // The three bytes are joined with the lowest first and then split by the surface's own
        // masks, so the check does not depend on whether red or blue is stored first.
        SDL_GetRGB(at[0] | at[1] << 8 | at[2] << 16, surface->format, &rgb[0], &rgb[1], &rgb[2]);
        // Pixel x must have channel x full and the other two at zero, which also catches swapped
        // channels.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgb[c], c == x ? 255 : 0) << x << " " << c;
    }
    // A transparent colour (black) makes a picture with alpha.
    dir.write("p.png", withChunksAfterHeader(pngFile({4, 4}), pngChunk("tRNS", std::string(6, '\0'))));
    std::unique_ptr<CGraphInterface> transparent(loadBoundedPng("p.png", bounds));
    ASSERT_NE(transparent, nullptr);
    EXPECT_EQ(transparent->getSDLSurface()->format->BytesPerPixel, 4);
    EXPECT_EQ(transparent->alphaFlag, 1);
    Uint8 r, g, b, a;
    SDL_GetRGBA(*static_cast<const Uint32*>(transparent->getSDLSurface()->pixels), transparent->getSDLSurface()->format,
                &r, &g, &b, &a);
    // The first pixel is black like the rest of the picture and matches the transparent colour, so
    // its alpha must have become 0.
    EXPECT_EQ(a, 0);
}

// Whatever loads a picture beside a slot or a replay (a rich text's picture,
// a panel) reads it through the gate of its kind: PNG only, its chunks walked.
TEST_F(BoundedPictureTest, APlayersPictureLoadedAsAnyPictureStillPassesItsGate)
{
    struct Case {
        const char* path;
        std::string file;
        const char* logged;
    };
    // The leading "./" of one path must not keep the file from being recognised as lying in the
    // replay directory. The BMP signature under a .png name is refused as well, although the call
    // is the one for any picture.
    const Case cases[] = {
        {"replay/r.png", withChunksAfterHeader(pngFile({64, 40}), pngChunk("ABCD", "x")),
         "Picture replay/r.png cannot be decoded (it holds the unknown or repeated critical chunk ABCD)"},
        {"save/s.png", "BM" + std::string(100, '\0'), "Picture save/s.png is no PNG picture; it is not shown."},
        {"./replay/big.png", pngHeaderOnly(1281, 10), "Picture ./replay/big.png of 1281 x 10 is outside"},
        {"replay/good.png", pngFile({64, 40}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dir.write(c.path, c.file);
        ExpectLogged refused(c.logged);
        // No bounds are passed, so the loader has to choose the gate from the path alone.
        std::unique_ptr<CGraphInterface> picture(loadImageSurface(c.path));
        EXPECT_EQ(picture != nullptr, c.logged[0] == '\0');
    }
}

TEST_F(BoundedPictureTest, AZoomPastTheLongestSideIsRefusedAndLeavesTheSurfaceAsItIs)
{
    struct Case {
        int width, height, toWidth, toHeight;
        bool zoomed;
    };
    // The limit is tried from both sides: a source side equal to it is zoomed, and a target side
    // one past it is refused. A negative target side is judged by its magnitude, so the minus sign
    // does not slip past the check.
    const Case cases[] = {
        {16, 33000, 520, 390, false}, // the zoom library would read past the pixels
        {4, kZoomSideLimit, 52, 39, true},
        {10, 10, 10, kZoomSideLimit + 1, false},
        {10, 10, -(kZoomSideLimit + 1), 10, false},
        {10, 10, 20, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " to " + std::to_string(c.toWidth) +
                     " x " + std::to_string(c.toHeight));
        ExpectLogged refused(c.zoomed ? "" : "is not zoomed to");
        CGraphSDL surface(c.width, c.height);
        surface.zoomTo(c.toWidth, c.toHeight, 1);
        // After a refusal both the wrapper's width and the SDL surface's height must still be the
        // old ones, so neither may be changed before the sides are checked.
        EXPECT_EQ(surface.width, c.zoomed ? c.toWidth : c.width);
        EXPECT_EQ(surface.getSDLSurface()->h, c.zoomed ? c.toHeight : c.height);
    }
}
