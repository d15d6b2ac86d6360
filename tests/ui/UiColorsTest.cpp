#include "ui/Colors.h"

#include <gtest/gtest.h>

TEST(UiColors, Placeholder) { EXPECT_TRUE(fromHexString(QStringLiteral("#FF0000")).has_value()); }
