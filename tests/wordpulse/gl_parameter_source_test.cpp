// The three layers' parameter tables are what the host is offered: every
// entry, in table order, with its kind, default, range or entries and group,
// apart from what the tables leave to registration (the font lists, the
// "Logo_Place" default the effect chooses).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brand/brand_params.h"
#include "ffgl/param_table.h"
#include "framework/framework_params.h"
#include "host/gl_context.h"
#include "host/plugin_host.h"
#include "wordpulse/wordpulse_params.h"

namespace {

using ffglqs::ParamSpec;
using kiln::host::ParameterInfo;

uint32_t typeOf(ParamSpec::Kind kind) {
  switch (kind) {
    case ParamSpec::Kind::kRange:
      return FF_TYPE_STANDARD;
    case ParamSpec::Kind::kOption:
      return FF_TYPE_OPTION;
    case ParamSpec::Kind::kText:
      return FF_TYPE_TEXT;
    case ParamSpec::Kind::kFile:
      return FF_TYPE_FILE;
  }
  return 0;
}

void expectOffered(const ParamSpec& spec, const ParameterInfo& got, bool defaultFromTable) {
  SCOPED_TRACE(spec.name);
  EXPECT_EQ(got.name, spec.name);
  EXPECT_EQ(got.type, typeOf(spec.kind));
  EXPECT_EQ(got.group, spec.group);
  switch (spec.kind) {
    case ParamSpec::Kind::kRange:
      EXPECT_EQ(got.defaultValue, spec.defaultValue);
      EXPECT_EQ(got.min, spec.min);
      EXPECT_EQ(got.max, spec.max);
      break;
    case ParamSpec::Kind::kOption: {
      if (defaultFromTable) {
        EXPECT_EQ(got.defaultValue, spec.defaultValue);
      }
      if (spec.labels.count == 0) break;  // entries made at run time
      std::vector<std::string> labels;
      for (const auto& option : got.options) labels.push_back(option.label);
      EXPECT_EQ(labels, spec.labels.strings());
      break;
    }
    case ParamSpec::Kind::kText:
      EXPECT_EQ(got.defaultText, spec.defaultText);
      break;
    case ParamSpec::Kind::kFile:
      EXPECT_EQ(got.fileExtensions, spec.labels.strings());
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
  std::vector<std::pair<const ParamSpec*, bool>> offered;
  for (const ParamSpec& spec : wp::kTable) offered.push_back({&spec, true});
  // The effect declares its own "Font"; the brand layer adds none.
  for (const ParamSpec& spec : br::kTable)
    if (&spec != &br::spec(br::Id::Font))
      offered.push_back({&spec, &spec != &br::spec(br::Id::LogoPlace)});
  for (const ParamSpec& spec : fw::kTable) offered.push_back({&spec, true});

  ASSERT_EQ(params.size(), offered.size());
  for (size_t i = 0; i < offered.size(); ++i)
    expectOffered(*offered[i].first, params[i], offered[i].second);
}

}  // namespace
