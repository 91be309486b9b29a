#include "base/product.h"

#include <gtest/gtest.h>

TEST(ProductCaption, NameAndVersion)
{
    EXPECT_STREQ(versionText, "V3.30");
    EXPECT_STREQ(productName, "玉简绛霓录");
}
