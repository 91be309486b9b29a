/*
 * Checks the MD5 class against known digests, and that neither the way the input is cut nor a
 * repeated finalize changes the result.
 */
#include "base/md5.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(Md5, Rfc1321TestSuite)
{
    // The 62 and 80 character texts need a second 64-byte block: 62 bytes leave no room for the
    // padding byte and the 8-byte length.
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : vectors) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MD5(text).hexdigest(), digest);
    }
}

TEST(Md5, PiecewiseFeedingGivesTheSameDigest)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text.push_back(char(i * 7 + 3));
    const std::string whole = MD5(text).hexdigest();
    // The sizes lie around MD5's 64-byte block. Pieces of 63 and 65 bytes straddle block borders,
    // so the object has to carry a partly filled block from one update to the next.
    for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(65)}) {
        SCOPED_TRACE(piece);
        MD5 md5;
        for (size_t at = 0; at < text.size(); at += piece)
            md5.update(text.data() + at, std::min(piece, text.size() - at));
        // The last piece is usually shorter: with 64 bytes, 15 pieces cover 960 and 40 remain.
        EXPECT_EQ(md5.finalize().hexdigest(), whole);
    }
}

TEST(Md5, HexdigestIsEmptyUntilFinalizedAndFinalizeIsIdempotent)
{
    MD5 md5;
    md5.update("abc", 3);
    EXPECT_EQ(md5.hexdigest(), "");
    md5.finalize();
    md5.finalize();
    EXPECT_EQ(md5.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
    // The stream operator prints the same hex digits as hexdigest().
    std::ostringstream out;
    out << md5;
    EXPECT_EQ(out.str(), "900150983cd24fb0d6963f7d28e17f72");
}
