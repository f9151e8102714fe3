#include "ffgl/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ffglqs::ParamOption;

TEST(ParamOption, StoresValueAsSentWhenItTruncatesToAnEntry) {
  struct Case {
    float sent;
    float stored;
    int index;
  };
  const Case cases[] = {
      {2.7f, 2.7f, 3},
      {3.9f, 3.9f, 3},
      {0.0f, 0.0f, 0},
      {99.0f, 0.0f, 0},
      {4.0f, 0.0f, 0},
      {-0.5f, 0.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0},
  };
  for (const Case& c : cases) {
    ParamOption option("Mode", {"a", "b", "c", "d"}, 1);
    EXPECT_TRUE(option.SetFloat(c.sent));
    EXPECT_EQ(option.GetValue(), c.stored) << "sent " << c.sent;
    EXPECT_EQ(option.GetIndex(), c.index) << "sent " << c.sent;
  }
}

TEST(ParamOption, EntriesCarryTheirIndexAsValue) {
  ParamOption option("Mode", {"a", "b", "c"}, 2);
  EXPECT_EQ(option.GetDefault(), 2.0f);
  ASSERT_EQ(option.GetElements().size(), 3u);
  EXPECT_EQ(option.GetElements()[2].name, "c");
  EXPECT_EQ(option.GetElements()[2].value, 2.0f);
  EXPECT_EQ(option.GetMax(), 2.0f);
}

TEST(ParamDisplay, SixDecimalsCutTo16Characters) {
  ffglqs::ParamRange range("Amount", 0.0f, -1e9f, 1e9f);
  range.SetFloat(0.35f);
  EXPECT_STREQ(range.GetDisplay(), "0.350000");
  range.SetFloat(-123456789.0f);
  EXPECT_STREQ(range.GetDisplay(), "-123456792.00000");
  ffglqs::ParamText text("Caption", "x");
  EXPECT_EQ(text.GetDisplay(), nullptr);
}

TEST(ParamText, NullTextStoresEmptyAndFloatStaysZero) {
  ffglqs::ParamFile file("Logo", {"png"});
  EXPECT_TRUE(file.SetText("C:/a.png"));
  EXPECT_EQ(file.GetText(), "C:/a.png");
  EXPECT_TRUE(file.SetText(nullptr));
  EXPECT_EQ(file.GetText(), "");
  file.SetFloat(3.0f);
  EXPECT_EQ(file.GetValue(), 0.0f);
  ffglqs::ParamRange range("Amount", 0.0f, 0.0f, 1.0f);
  EXPECT_FALSE(range.SetText("5"));
}

}  // namespace
