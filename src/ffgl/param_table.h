// Parameter tables: each layer lists its host parameters once — name, kind,
// default, range or entry labels, group — in declaration order, and the same
// list makes the parameters, gives the fallbacks of its per-frame readers and
// lets tests check what the host is offered.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/params.h"

namespace ffglqs {

// A fixed list of texts (option entries, file extensions), usually a
// constexpr array of literals.
struct TextList {
  const char* const* items = nullptr;
  size_t count = 0;

  constexpr TextList() = default;
  template <size_t N>
  constexpr TextList(const char* const (&list)[N]) : items(list), count(N) {}

  std::vector<std::string> strings() const { return {items, items + count}; }
};

struct ParamRow {
  enum class Kind { kRange, kOption, kText, kFile, kBoolean, kEvent };

  Kind kind = Kind::kRange;
  const char* name = "";
  float defaultValue = 0.0f;  // range, boolean: the value; option: the entry index
  float min = 0.0f;           // ranges only
  float max = 1.0f;
  TextList labels;               // option entries, or a file's extensions
  const char* defaultText = "";  // texts only
  const char* group = "";
};

constexpr ParamRow RangeRow(const char* name, float defaultValue, float min, float max,
                            const char* group = "") {
  ParamRow s;
  s.kind = ParamRow::Kind::kRange;
  s.name = name;
  s.defaultValue = defaultValue;
  s.min = min;
  s.max = max;
  s.group = group;
  return s;
}

// An option whose entries are known only at run time (such as the font
// list) leaves `labels` empty and is made with MakeOption.
constexpr ParamRow OptionRow(const char* name, TextList labels, int defaultEntry,
                             const char* group = "") {
  ParamRow s;
  s.kind = ParamRow::Kind::kOption;
  s.name = name;
  s.defaultValue = static_cast<float>(defaultEntry);
  s.labels = labels;
  s.group = group;
  return s;
}

constexpr ParamRow TextRow(const char* name, const char* defaultText, const char* group = "") {
  ParamRow s;
  s.kind = ParamRow::Kind::kText;
  s.name = name;
  s.defaultText = defaultText;
  s.group = group;
  return s;
}

constexpr ParamRow FileRow(const char* name, TextList extensions, const char* group = "") {
  ParamRow s;
  s.kind = ParamRow::Kind::kFile;
  s.name = name;
  s.labels = extensions;
  s.group = group;
  return s;
}

// An on/off switch (0 or 1).
constexpr ParamRow BooleanRow(const char* name, bool on, const char* group = "") {
  ParamRow s;
  s.kind = ParamRow::Kind::kBoolean;
  s.name = name;
  s.defaultValue = on ? 1.0f : 0.0f;
  s.group = group;
  return s;
}

// A button: each set to on is one press (ParamEvent).
constexpr ParamRow EventRow(const char* name, const char* group = "") {
  ParamRow s;
  s.kind = ParamRow::Kind::kEvent;
  s.name = name;
  s.group = group;
  return s;
}

// The parameter the entry describes, with its group.
std::shared_ptr<Param> MakeParam(const ParamRow& row);
// An option of the entry with the given entries and default entry in place
// of the table's (for lists and defaults only known at run time).
std::shared_ptr<Param> MakeOption(const ParamRow& row, std::vector<std::string> labels,
                                  int defaultEntry);

}  // namespace ffglqs
