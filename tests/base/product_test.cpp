#include "base/product.h"

#include <gtest/gtest.h>

#include <regex>

TEST(ProductVersion, HasTheFormThePatchHistoryComparesAsBytes)
{
    // Versions are ordered as byte strings ("V3.30" < "V3.40" < "V4.00"), which
    // holds only for an upper-case V, one digit, a point and two digits.
    EXPECT_TRUE(std::regex_match(GameVersion, std::regex("V[0-9]\\.[0-9][0-9]"))) << GameVersion;
}
