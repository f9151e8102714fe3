/*
 * Checks how parameters treat the values and texts sent to them, with no GL context needed. A sent
 * number is refused, replaced or stored, and the stored value is then read in several forms: as it
 * is, as an option index, clamped for use in a frame, or as display text. Numeric parameters and
 * text parameters each turn away the other's kind of input. Every test builds its own parameters,
 * so the order of the tests does not matter.
 */
#include "ffgl/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ffglqs::ParamOption;

// Acceptance goes by truncation, the index by rounding: 2.7 truncates to entry 2 and is stored,
// yet its index is 3. 3.9 would round to 4, but the index stops at the last entry, 3. Values
// outside the list, such as 4.0 or -0.5, are stored as 0 and not as the default of 1.
TEST(ParamOption, StoresValueAsSentWhenItTruncatesToAnEntry) {
  struct Case {
    float sent;
    float stored;
    int index;
  };
  const Case cases[] = {
      {2.7f, 2.7f, 3},  {3.9f, 3.9f, 3}, {0.0f, 0.0f, 0},
      {99.0f, 0.0f, 0}, {4.0f, 0.0f, 0}, {-0.5f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    ParamOption option("Mode", {"a", "b", "c", "d"}, 1);
    // True even for a value outside the list: it is replaced, not refused.
    EXPECT_TRUE(option.SetFloat(c.sent));
    EXPECT_EQ(option.GetValue(), c.stored) << "sent " << c.sent;
    EXPECT_EQ(option.GetIndex(), c.index) << "sent " << c.sent;
  }
}

TEST(Param, NonFiniteValuesAreRefusedAndLeaveTheValue) {
  const float hostile[] = {
      std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  ParamOption option("Mode", {"a", "b", "c", "d"}, 1);
  ffglqs::ParamRange range("Size", 1.0f, 0.3f, 1.6f);
  // Both values are moved off their defaults first, so a refusal that reset the parameter would be
  // noticed.
  ASSERT_TRUE(option.SetFloat(2.0f));
  ASSERT_TRUE(range.SetFloat(1.25f));
  for (float v : hostile) {
    EXPECT_FALSE(option.SetFloat(v)) << v;
    EXPECT_FALSE(range.SetFloat(v)) << v;
    EXPECT_EQ(option.GetValue(), 2.0f);
    EXPECT_EQ(range.GetValue(), 1.25f);
  }
}

// Values outside the range are stored and shown as sent; a frame uses them
// clamped to the range.
TEST(Param, UsableValueIsTheStoredValueClampedToTheRange) {
  struct Case {
    float sent, usable;
  };
  // The smallest positive float: above zero but far below the minimum of 0.3, so it must still be
  // raised.
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float huge = std::numeric_limits<float>::max();
  ffglqs::ParamRange size("Size", 1.0f, 0.3f, 1.6f);
  for (const Case& c : {Case{0.0f, 0.3f}, Case{-1.0f, 0.3f}, Case{tiny, 0.3f}, Case{0.7f, 0.7f},
                        Case{1.6f, 1.6f}, Case{huge, 1.6f}, Case{-huge, 0.3f}}) {
    ASSERT_TRUE(size.SetFloat(c.sent));
    EXPECT_EQ(size.GetValue(), c.sent);
    EXPECT_EQ(size.GetUsableValue(), c.usable) << c.sent;
  }
  ffglqs::ParamRange offset("Y_Offset", 0.0f, -0.3f, 0.3f);
  ASSERT_TRUE(offset.SetFloat(1.0f));
  EXPECT_EQ(offset.GetUsableValue(), 0.3f);
  EXPECT_STREQ(offset.GetDisplay(), "1.000000");

  // An option's index stays in its list: 3.9 is kept, but used as entry 3.
  ParamOption option("Mode", {"a", "b", "c", "d"}, 1);
  ASSERT_TRUE(option.SetFloat(3.9f));
  EXPECT_EQ(option.GetUsableValue(), 3.0f);
  ffglqs::ParamText text("Caption", "x");
  // A text has no number to use, so it gives 0.
  EXPECT_EQ(text.GetUsableValue(), 0.0f);
}

TEST(ParamOption, EntriesCarryTheirIndexAsValue) {
  ParamOption option("Mode", {"a", "b", "c"}, 2);
  EXPECT_EQ(option.GetDefault(), 2.0f);
  ASSERT_EQ(option.GetElements().size(), 3u);
  EXPECT_EQ(option.GetElements()[2].name, "c");
  EXPECT_EQ(option.GetElements()[2].value, 2.0f);
  // The maximum is the last index, so three entries give 2.
  EXPECT_EQ(option.GetMax(), 2.0f);
}

TEST(ParamDisplay, SixDecimalsCutTo16Characters) {
  ffglqs::ParamRange range("Amount", 0.0f, -1e9f, 1e9f);
  range.SetFloat(0.35f);
  EXPECT_STREQ(range.GetDisplay(), "0.350000");
  range.SetFloat(-123456789.0f);
  // A float cannot hold 123456789; the nearest value is 123456792. With six decimals the text
  // would have 17 characters, so the last zero is cut.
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
  // The number is ignored, and the value read back stays 0.
  file.SetFloat(3.0f);
  EXPECT_EQ(file.GetValue(), 0.0f);
  ffglqs::ParamRange range("Amount", 0.0f, 0.0f, 1.0f);
  EXPECT_FALSE(range.SetText("5"));
}

}  // namespace
