/*
 * Turns table rows into parameter objects: the row's kind picks the class and decides which of the
 * row's fields are read, and the group is set afterwards. MakeOption ignores the kind and takes
 * entries and default from its caller.
 */
#include "ffgl/param_table.h"

namespace ffglqs {

std::shared_ptr<Param> MakeParam(const ParamRow& row) {
  std::shared_ptr<Param> param;
  switch (row.kind) {
    case ParamRow::Kind::kRange:
      param = ParamRange::Create(row.name, row.defaultValue, row.min, row.max);
      break;
    case ParamRow::Kind::kOption:
      param =
          ParamOption::Create(row.name, row.labels.strings(), static_cast<int>(row.defaultValue));
      break;
    case ParamRow::Kind::kText:
      param = ParamText::Create(row.name, row.defaultText);
      break;
    case ParamRow::Kind::kFile:
      param = ParamFile::Create(row.name, row.labels.strings());
      break;
    case ParamRow::Kind::kBoolean:
      param = ParamBoolean::Create(row.name, row.defaultValue >= 0.5f);
      break;
    case ParamRow::Kind::kEvent:
      param = ParamEvent::Create(row.name);
      break;
  }
  // This needs a parameter made by one of the cases above, so a kind added to the enum needs its
  // own case.
  param->SetGroup(row.group);
  return param;
}

std::shared_ptr<Param> MakeOption(const ParamRow& row, std::vector<std::string> labels,
                                  int defaultEntry) {
  auto param = ParamOption::Create(row.name, std::move(labels), defaultEntry);
  param->SetGroup(row.group);
  return param;
}

}  // namespace ffglqs
