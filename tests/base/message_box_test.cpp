// The message box of the low layers without the desktop's box: the console.
#include "base/message_box.h"

#include "base/base_callouts.h"
#include "support/text.h"

#include <gtest/gtest.h>

TEST(MessageBox, WithoutTheDesktopTheWholeTextGoesToStandardError)
{
    ASSERT_EQ(baseCallouts.messageBox, nullptr);
    testing::internal::CaptureStderr();
    showMessageBox("不能创建存档文件 save/\xFF\xFE.zx", "Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), utf8(u8"Error: 不能创建存档文件 save/") + "\\xFF\\xFE.zx\n");
}
