#include "files/lzma_codec.h"

#include "base/log.h"
#include "base/message_box.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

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
