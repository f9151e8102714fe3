#include "ffgl/params.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ffglqs {

namespace {
const std::string kEmptyText;
const std::vector<Param::Element> kNoElements;
const std::vector<std::string> kNoExtensions;
}  // namespace

Param::Param(std::string paramName, FFUInt32 paramType, float initial)
    : name(std::move(paramName)),
      displayName(name),
      type(paramType),
      value(initial),
      defaultValue(initial) {}

bool Param::SetFloat(float v) {
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

float Param::GetUsableValue() const {
  const float lo = GetMin();
  const float hi = GetMax();
  if (!(lo <= hi)) return lo;
  return value < lo ? lo : (value > hi ? hi : value);
}

bool Param::SetText(const char*) { return false; }

const std::string& Param::GetText() const { return kEmptyText; }
const std::string& Param::GetDefaultText() const { return kEmptyText; }
const std::vector<Param::Element>& Param::GetElements() const { return kNoElements; }
bool Param::SetElementValue(unsigned, float) { return false; }
const std::vector<std::string>& Param::GetExtensions() const { return kNoExtensions; }

const char* Param::GetDisplay() {
  if (IsText()) return nullptr;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
  std::memcpy(display, buf, 16);
  display[16] = '\0';
  return display;
}

std::shared_ptr<ParamRange> ParamRange::Create(std::string n, float d, float lo, float hi) {
  return std::make_shared<ParamRange>(std::move(n), d, lo, hi);
}

ParamRange::ParamRange(std::string n, float d, float lo, float hi)
    : Param(std::move(n), FF_TYPE_STANDARD, d), min(lo), max(hi) {}

std::shared_ptr<ParamOption> ParamOption::Create(std::string n, std::vector<std::string> entries,
                                                 int defaultIndex) {
  return std::make_shared<ParamOption>(std::move(n), std::move(entries), defaultIndex);
}

ParamOption::ParamOption(std::string n, std::vector<std::string> entries, int defaultIndex)
    : Param(std::move(n), FF_TYPE_OPTION, static_cast<float>(defaultIndex)) {
  elements.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    elements.push_back({std::move(entries[i]), static_cast<float>(i)});
}

bool ParamOption::SetFloat(float v) {
  if (!std::isfinite(v)) return false;
  // Truncation towards zero decides validity; the value itself is kept as sent.
  bool valid = v >= 0.0f && std::trunc(v) < static_cast<float>(elements.size());
  value = valid ? v : 0.0f;
  return true;
}

bool ParamOption::SetElementValue(unsigned index, float v) {
  if (index >= elements.size()) return false;
  elements[index].value = v;
  return true;
}

float ParamOption::GetMax() const {
  return elements.empty() ? 0.0f : static_cast<float>(elements.size() - 1);
}

int ParamOption::GetIndex() const {
  if (elements.empty()) return 0;
  long i = std::lround(value);
  if (i < 0) i = 0;
  if (i >= static_cast<long>(elements.size())) i = static_cast<long>(elements.size()) - 1;
  return static_cast<int>(i);
}

std::shared_ptr<ParamText> ParamText::Create(std::string n, std::string defaultText) {
  return std::make_shared<ParamText>(std::move(n), std::move(defaultText));
}

ParamText::ParamText(std::string n, std::string def, FFUInt32 t)
    : Param(std::move(n), t, 0.0f), text(def), defaultText(std::move(def)) {}

// A text parameter's float is always 0; a float set from the host is ignored.
bool ParamText::SetFloat(float) { return true; }

bool ParamText::SetText(const char* t) {
  text = t ? t : "";
  return true;
}

std::shared_ptr<ParamFile> ParamFile::Create(std::string n, std::vector<std::string> ext) {
  return std::make_shared<ParamFile>(std::move(n), std::move(ext));
}

ParamFile::ParamFile(std::string n, std::vector<std::string> ext)
    : ParamText(std::move(n), "", FF_TYPE_FILE), extensions(std::move(ext)) {}

}  // namespace ffglqs
