// The three layers' parameter tables, then the effect's cue controls, are
// what the host is offered: every
// entry, in table order, with its kind, default, range or entries and group,
// apart from what the tables leave to registration (the font lists, the
// "Logo_Place" default the effect chooses).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brand/brand_params.h"
#include "ffgl/param_table.h"
#include "framework/framework_params.h"
#include "host/core/gl_context.h"
#include "host/core/plugin_host.h"
#include "wordpulse/wordpulse_params.h"

namespace {

using ffglqs::ParamRow;
using kiln::host::ParameterInfo;

uint32_t typeOf(ParamRow::Kind kind) {
  switch (kind) {
    case ParamRow::Kind::kRange:
      return FF_TYPE_STANDARD;
    case ParamRow::Kind::kOption:
      return FF_TYPE_OPTION;
    case ParamRow::Kind::kText:
      return FF_TYPE_TEXT;
    case ParamRow::Kind::kFile:
      return FF_TYPE_FILE;
    case ParamRow::Kind::kBoolean:
      return FF_TYPE_BOOLEAN;
    case ParamRow::Kind::kEvent:
      return FF_TYPE_EVENT;
  }
  return 0;
}

void expectOffered(const ParamRow& row, const ParameterInfo& got, bool defaultFromTable) {
  SCOPED_TRACE(row.name);
  EXPECT_EQ(got.name, row.name);
  EXPECT_EQ(got.type, typeOf(row.kind));
  EXPECT_EQ(got.group, row.group);
  switch (row.kind) {
    case ParamRow::Kind::kRange:
      EXPECT_EQ(got.defaultValue, row.defaultValue);
      EXPECT_EQ(got.min, row.min);
      EXPECT_EQ(got.max, row.max);
      break;
    case ParamRow::Kind::kBoolean:
    case ParamRow::Kind::kEvent:
      EXPECT_EQ(got.defaultValue, row.defaultValue);
      break;
    case ParamRow::Kind::kOption: {
      if (defaultFromTable) {
        EXPECT_EQ(got.defaultValue, row.defaultValue);
      }
      if (row.labels.count == 0) break;  // entries made at run time
      std::vector<std::string> labels;
      for (const auto& option : got.options) labels.push_back(option.label);
      EXPECT_EQ(labels, row.labels.strings());
      break;
    }
    case ParamRow::Kind::kText:
      EXPECT_EQ(got.defaultText, row.defaultText);
      break;
    case ParamRow::Kind::kFile:
      EXPECT_EQ(got.fileExtensions, row.labels.strings());
      break;
  }
}

TEST(GlParameterTable, HostIsOfferedTheLayersTables) {
  std::string error;
  auto context = kiln::host::GLContext::create(&error);
  ASSERT_TRUE(context) << error;
  auto plugin = kiln::host::Plugin::load(KILN_WORDPULSE_PLUGIN, &error);
  ASSERT_TRUE(plugin) << error;
  const std::vector<ParameterInfo>& params = plugin->parameters();

  namespace wp = kiln::wordpulse::param;
  namespace br = kiln::brand::param;
  namespace fw = kiln::framework::param;
  std::vector<std::pair<const ParamRow*, bool>> offered;
  for (const ParamRow& row : wp::kTable) offered.push_back({&row, true});
  // The effect declares its own "Font"; the brand layer adds none.
  for (const ParamRow& row : br::kTable)
    offered.push_back({&row, &row != &br::row(br::Id::LogoPlace)});
  for (const ParamRow& row : fw::kTable) offered.push_back({&row, true});
  for (const ParamRow& row : wp::kCueTable) offered.push_back({&row, true});
  for (const ParamRow& row : wp::kLetterCaseTable) offered.push_back({&row, true});

  ASSERT_EQ(params.size(), offered.size());
  for (size_t i = 0; i < offered.size(); ++i)
    expectOffered(*offered[i].first, params[i], offered[i].second);
}

}  // namespace
