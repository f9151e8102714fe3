/*
 * Checks how typed text becomes a parameter value, which depends on the parameter's type.
 * Standard, option and boolean parameters yield a number and are driven by one table of accepted
 * and refused texts. Text and file parameters keep the string, spaces included, and have their own
 * test.
 */
#include "host/core/param_value.h"

#include <gtest/gtest.h>

namespace kiln::host {
namespace {

ParameterInfo parameterOf(uint32_t type) {
  ParameterInfo p;
  p.name = "P";
  p.type = type;
  // The value 2.5 differs from the entry's index 2, so a lookup that returned the position instead
  // of the value would fail.
  if (type == FF_TYPE_OPTION) p.options = {{"Black", 0}, {"White", 1}, {"Flash B/W", 2.5f}};
  return p;
}

TEST(ParamValue, ParsesByParameterType) {
  struct Case {
    uint32_t type;
    const char* text;
    bool ok;
    float number;
  };
  // The whole text must be a finite number, so "1.5x", the overflowing "1e999" and "nan" are
  // refused. An option also takes a plain number: "2" passes although no entry has that value.
  const Case cases[] = {
      {FF_TYPE_STANDARD, "0.25", true, 0.25f},   {FF_TYPE_STANDARD, "-3", true, -3.0f},
      {FF_TYPE_STANDARD, "abc", false, 0},       {FF_TYPE_STANDARD, "", false, 0},
      {FF_TYPE_STANDARD, "1.5x", false, 0},      {FF_TYPE_STANDARD, "1e999", false, 0},
      {FF_TYPE_STANDARD, "nan", false, 0},       {FF_TYPE_OPTION, "White", true, 1.0f},
      {FF_TYPE_OPTION, "flash b/w", true, 2.5f}, {FF_TYPE_OPTION, "2", true, 2.0f},
      {FF_TYPE_OPTION, "Purple", false, 0},      {FF_TYPE_BOOLEAN, "on", true, 1.0f},
      {FF_TYPE_BOOLEAN, "False", true, 0.0f},    {FF_TYPE_BOOLEAN, "maybe", false, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto value = parseParameterValue(parameterOf(c.type), c.text, &error);
    ASSERT_EQ(value.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_FALSE(value->isText) << c.text;
      EXPECT_EQ(value->number, c.number) << c.text;
    } else {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
  }
}

TEST(ParamValue, TextAndFileTakeTheTextAsItStands) {
  for (uint32_t type : {FF_TYPE_TEXT, FF_TYPE_FILE}) {
    const auto value = parseParameterValue(parameterOf(type), " Hello, world = 1 ", nullptr);
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->isText);
    EXPECT_EQ(value->text, " Hello, world = 1 ");
  }
}

}  // namespace
}  // namespace kiln::host
