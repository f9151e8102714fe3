#include "ffgl/param_table.h"

namespace ffglqs {

std::shared_ptr<Param> MakeParam(const ParamSpec& spec) {
  std::shared_ptr<Param> param;
  switch (spec.kind) {
    case ParamSpec::Kind::kRange:
      param = ParamRange::Create(spec.name, spec.defaultValue, spec.min, spec.max);
      break;
    case ParamSpec::Kind::kOption:
      param = ParamOption::Create(spec.name, spec.labels.strings(),
                                  static_cast<int>(spec.defaultValue));
      break;
    case ParamSpec::Kind::kText:
      param = ParamText::Create(spec.name, spec.defaultText);
      break;
    case ParamSpec::Kind::kFile:
      param = ParamFile::Create(spec.name, spec.labels.strings());
      break;
  }
  param->SetGroup(spec.group);
  return param;
}

std::shared_ptr<Param> MakeOption(const ParamSpec& spec, std::vector<std::string> labels,
                                  int defaultEntry) {
  auto param = ParamOption::Create(spec.name, std::move(labels), defaultEntry);
  param->SetGroup(spec.group);
  return param;
}

}  // namespace ffglqs
