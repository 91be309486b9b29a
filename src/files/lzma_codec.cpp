#include "files/lzma_codec.h"

#include "base/log.h"
#include "base/message_box.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include "LzmaDec.h"
#include "LzmaEnc.h"
}

namespace {

constexpr size_t kPropsSize = LZMA_PROPS_SIZE; // 5
constexpr int kLevel = 3;
constexpr uint32_t kDictionarySize = 1u << 20;

void* lzmaAlloc(void*, size_t size)
{
    return size ? malloc(size) : nullptr;
}

void lzmaFree(void*, void* address)
{
    free(address);
}

ISzAlloc lzmaAllocator = {lzmaAlloc, lzmaFree};

// The encoder settings of every block the game writes.
CLzmaEncProps encoderProps()
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = kLevel;
    props.dictSize = kDictionarySize;
    props.lc = 3;
    props.lp = 0;
    props.pb = 2;
    props.fb = 32;
    props.numThreads = 1;
    return props;
}

// A compression failure is shown to the player (a save that did not happen) and logged.
void reportCompressionFailure(int result, int propsSize)
{
    char text[128];
    snprintf(text, sizeof text, "数据压缩时出错。错误代码:%d, 属性大小%d", result, propsSize);
    logError("%s\n", text);
    showMessageBox(text, "Error");
}

} // namespace

int32_t lzmaCompressBuffer(const void* source, size_t sourceLength, void* destination, size_t destinationCapacity)
{
    if (sourceLength > size_t(INT32_MAX) / 2 || destinationCapacity <= kPropsSize) {
        reportCompressionFailure(SZ_ERROR_PARAM, 0);
        return -1;
    }
    Byte* out = static_cast<Byte*>(destination);
    SizeT streamLength = destinationCapacity - kPropsSize;
    if (streamLength > SizeT(INT32_MAX) - kPropsSize)
        streamLength = SizeT(INT32_MAX) - kPropsSize;
    SizeT propsSize = kPropsSize;
    CLzmaEncProps props = encoderProps();
    SRes result = LzmaEncode(out + kPropsSize, &streamLength, static_cast<const Byte*>(source), sourceLength, &props,
                             out, &propsSize, 0, nullptr, &lzmaAllocator, &lzmaAllocator);
    if (result != SZ_OK || propsSize != kPropsSize) {
        reportCompressionFailure(int(result), int(propsSize));
        return -1;
    }
    return int32_t(kPropsSize + streamLength);
}

namespace {

// Decodes `decodedLength` bytes; the stream must end there when `whole`.
int32_t lzmaDecodeBlock(const void* source, size_t sourceLength, void* destination, size_t decodedLength, bool whole)
{
    if (sourceLength <= 4 || sourceLength < kPropsSize || decodedLength > size_t(INT32_MAX)) {
        logError("数据解压时出错。\n");
        return -1;
    }
    const Byte* in = static_cast<const Byte*>(source);
    CLzmaProps checked;
    if (LzmaProps_Decode(&checked, in, kPropsSize) != SZ_OK) {
        logError("数据解压时出错。\n");
        return -1;
    }
    if (decodedLength == 0)
        return 0;
    SizeT outLength = decodedLength;
    SizeT inLength = sourceLength - kPropsSize;
    ELzmaStatus status;
    // A whole block's stream must end exactly there: either the range coder
    // is finished or an end marker follows, and a block that holds more is
    // refused.  A block's head stops where the bytes wanted end.
    SRes result = LzmaDecode(static_cast<Byte*>(destination), &outLength, in + kPropsSize, &inLength, in,
                             kPropsSize, whole ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status, &lzmaAllocator);
    if (result != SZ_OK || outLength != decodedLength) {
        logError("数据解压时出错。\n");
        return -1;
    }
    return int32_t(outLength);
}

} // namespace

int32_t lzmaUncompressBuffer(const void* source, size_t sourceLength, void* destination, size_t decodedLength)
{
    return lzmaDecodeBlock(source, sourceLength, destination, decodedLength, true);
}

int32_t lzmaUncompressHead(const void* source, size_t sourceLength, void* destination, size_t headLength)
{
    return lzmaDecodeBlock(source, sourceLength, destination, headLength, false);
}

namespace {

// The decoder's state and its probabilities, freed on every way out.
struct PieceDecoder {
    CLzmaDec state;
    PieceDecoder() { LzmaDec_Construct(&state); }
    ~PieceDecoder() { LzmaDec_FreeProbs(&state, &lzmaAllocator); }
    PieceDecoder(const PieceDecoder&) = delete;
    PieceDecoder& operator=(const PieceDecoder&) = delete;
};

// The packed bytes as the decoder takes them: the current piece and how far
// into it the decoder has come.
struct PieceCursor {
    const LzmaPieces& pieces;
    std::span<const uint8_t> piece;
    size_t at = 0;
    uint64_t taken = 0;

    size_t left() const { return piece.size() - at; }
    // The next piece once this one is used up: false when there is none.
    bool more()
    {
        if (left() > 0)
            return true;
        piece = pieces();
        at = 0;
        return !piece.empty();
    }
    void take(size_t n)
    {
        at += n;
        taken += n;
    }
};

} // namespace

int32_t lzmaUncompressPieces(const LzmaPieces& pieces, void* destination, size_t decodedLength, bool whole,
                             const LzmaProgress& progress, uint64_t& consumed)
{
    consumed = 0;
    if (decodedLength > size_t(INT32_MAX)) {
        logError("数据解压时出错。\n");
        return -1;
    }
    PieceCursor in{pieces, {}};
    Byte properties[kPropsSize];
    for (size_t got = 0; got < kPropsSize;) {
        if (!in.more()) {
            logError("数据解压时出错。\n");
            return -1;
        }
        const size_t n = std::min(kPropsSize - got, in.left());
        std::memcpy(properties + got, in.piece.data() + in.at, n);
        in.take(n);
        got += n;
    }
    PieceDecoder decoder;
    CLzmaDec& state = decoder.state;
    if (LzmaDec_AllocateProbs(&state, properties, unsigned(kPropsSize), &lzmaAllocator) != SZ_OK) {
        logError("数据解压时出错。\n");
        return -1;
    }
    consumed = in.taken;
    if (decodedLength == 0)
        return 0;
    // The destination is the decoder's window: nothing is copied out of it.
    state.dic = static_cast<Byte*>(destination);
    state.dicBufSize = decodedLength;
    LzmaDec_Init(&state);
    size_t limit = std::min(kLzmaProgressBytes, decodedLength);
    for (;;) {
        const bool last = limit == decodedLength;
        SizeT inLength = in.left();
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const size_t before = state.dicPos;
        const SRes result = LzmaDec_DecodeToDic(&state, limit, in.piece.data() + in.at, &inLength,
                                                last && whole ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        in.take(inLength);
        consumed = in.taken;
        if (result != SZ_OK || (status == LZMA_STATUS_FINISHED_WITH_MARK && state.dicPos < limit)) {
            logError("数据解压时出错。\n");
            return -1;
        }
        // The end of a whole block may need more of its bytes to be told.
        const bool needsMore = state.dicPos < limit || (last && whole && status == LZMA_STATUS_NEEDS_MORE_INPUT);
        if (needsMore) {
            // A decoder that took nothing and gave nothing with bytes left
            // would never come further.
            const bool stuck = inLength == 0 && state.dicPos == before && in.left() > 0;
            if (stuck || !in.more()) {
                logError("数据解压时出错。\n");
                return -1;
            }
            continue;
        }
        if (last)
            return int32_t(decodedLength);
        if (progress && !progress())
            return kLzmaStopped;
        limit = std::min(limit + kLzmaProgressBytes, decodedLength);
    }
}
