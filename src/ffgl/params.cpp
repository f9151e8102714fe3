/*
 * Stores what the host sets and answers what it asks about a parameter. The base class holds the
 * float and gives refusals or empty results for texts, entries and extensions, which the derived
 * kinds override. Range limits are not applied on the way in: GetUsableValue clamps on reading,
 * through the virtual GetMin and GetMax. Display text lives in a buffer inside the object, so the
 * pointer from GetDisplay lasts as long as the parameter, while its content can change with later
 * calls.
 */
#include "ffgl/params.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ffglqs {

namespace {
// The getters below return references, so these empty values need static lifetime.
const std::string kEmptyText;
const std::vector<Param::Element> kNoElements;
const std::vector<std::string> kNoExtensions;
}  // namespace

Param::Param(std::string paramName, FFUInt32 paramType, float initial)
    : name_(std::move(paramName)),
      displayName_(name_),
      type_(paramType),
      value_(initial),
      defaultValue_(initial) {}

bool Param::SetFloat(float v) {
  // NaN compares false both ways and would pass straight through the clamp in GetUsableValue.
  if (!std::isfinite(v)) return false;
  value_ = v;
  return true;
}

float Param::GetUsableValue() const {
  const float lo = GetMin();
  const float hi = GetMax();
  // Written as a negation so that a NaN bound is caught as well as a reversed range. With 0 to 1,
  // a stored 1.5 reads as 1; with the bounds reversed as 2 to 1, the result is 2.
  if (!(lo <= hi)) return lo;
  return value_ < lo ? lo : (value_ > hi ? hi : value_);
}

bool Param::SetText(const char*) { return false; }

const std::string& Param::GetText() const { return kEmptyText; }
const std::string& Param::GetDefaultText() const { return kEmptyText; }
const std::vector<Param::Element>& Param::GetElements() const { return kNoElements; }
bool Param::SetElementValue(unsigned, float) { return false; }
const std::vector<std::string>& Param::GetExtensions() const { return kNoExtensions; }

void Param::SetDisplayText(const char* text) {
  ownDisplay_ = text != nullptr && text[0] != '\0';
  if (!ownDisplay_) return;
  // strncpy writes no terminator when the text has 16 characters or more, hence the explicit one
  // in the 17th byte.
  std::strncpy(display_, text, 16);
  display_[16] = '\0';
}

const char* Param::GetDisplay() {
  if (IsText()) return nullptr;
  if (ownDisplay_) return display_;
  // The largest float prints as 46 characters with "%f", so it fits here before the cut to 16.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value_));
  std::memcpy(display_, buf, 16);
  display_[16] = '\0';
  return display_;
}

std::shared_ptr<ParamRange> ParamRange::Create(std::string n, float d, float lo, float hi) {
  return std::make_shared<ParamRange>(std::move(n), d, lo, hi);
}

ParamRange::ParamRange(std::string n, float d, float lo, float hi)
    : Param(std::move(n), FF_TYPE_STANDARD, d), min_(lo), max_(hi) {}

std::shared_ptr<ParamBoolean> ParamBoolean::Create(std::string n, bool on) {
  return std::make_shared<ParamBoolean>(std::move(n), on);
}

ParamBoolean::ParamBoolean(std::string n, bool on)
    : Param(std::move(n), FF_TYPE_BOOLEAN, on ? 1.0f : 0.0f) {}

std::shared_ptr<ParamEvent> ParamEvent::Create(std::string n) {
  return std::make_shared<ParamEvent>(std::move(n));
}

ParamEvent::ParamEvent(std::string n) : Param(std::move(n), FF_TYPE_EVENT, 0.0f) {}

bool ParamEvent::SetFloat(float v) {
  // The base check comes first because infinity would otherwise count as a press. Sets are
  // counted, not changes: 1, 0, 1 and 1, 1 both add two presses.
  if (!Param::SetFloat(v)) return false;
  if (v >= 0.5f) ++presses_;
  return true;
}

std::shared_ptr<ParamOption> ParamOption::Create(std::string n, std::vector<std::string> entries,
                                                 int defaultIndex) {
  return std::make_shared<ParamOption>(std::move(n), std::move(entries), defaultIndex);
}

ParamOption::ParamOption(std::string n, std::vector<std::string> entries, int defaultIndex)
    : Param(std::move(n), FF_TYPE_OPTION, static_cast<float>(defaultIndex)) {
  // Each entry's value starts as its position. SetElementValue can change it, but GetIndex works
  // from the parameter's own value and does not consult it.
  elements_.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    elements_.push_back({std::move(entries[i]), static_cast<float>(i)});
}

bool ParamOption::SetFloat(float v) {
  if (!std::isfinite(v)) return false;
  // Truncation towards zero decides validity; the value itself is kept as sent.
  bool valid = v >= 0.0f && std::trunc(v) < static_cast<float>(elements_.size());
  // With three entries, 2.9 is kept as sent, while 3.0 and -0.5 become 0. Either way the set
  // succeeds.
  value_ = valid ? v : 0.0f;
  return true;
}

bool ParamOption::SetElementValue(unsigned index, float v) {
  if (index >= elements_.size()) return false;
  elements_[index].value = v;
  return true;
}

float ParamOption::GetMax() const {
  // The empty case is split off because size() - 1 is unsigned and would wrap to a huge maximum.
  return elements_.empty() ? 0.0f : static_cast<float>(elements_.size() - 1);
}

int ParamOption::GetIndex() const {
  if (elements_.empty()) return 0;
  // Rounding can pass the last entry: with three entries, 2.9 rounds to 3 and is clamped to 2.
  long i = std::lround(value_);
  if (i < 0) i = 0;
  if (i >= static_cast<long>(elements_.size())) i = static_cast<long>(elements_.size()) - 1;
  return static_cast<int>(i);
}

std::shared_ptr<ParamText> ParamText::Create(std::string n, std::string defaultText) {
  return std::make_shared<ParamText>(std::move(n), std::move(defaultText));
}

// Members are initialised in declaration order, so text_ copies the default before defaultText_
// moves it away. Swapping their declarations would make text_ copy a moved-from string.
ParamText::ParamText(std::string n, std::string def, FFUInt32 t)
    : Param(std::move(n), t, 0.0f), text_(def), defaultText_(std::move(def)) {}

// A text parameter's float is always 0; a float set from the host is ignored.
bool ParamText::SetFloat(float) { return true; }

bool ParamText::SetText(const char* t) {
  text_ = t ? t : "";
  ++setCount_;
  return true;
}

std::shared_ptr<ParamFile> ParamFile::Create(std::string n, std::vector<std::string> ext) {
  return std::make_shared<ParamFile>(std::move(n), std::move(ext));
}

ParamFile::ParamFile(std::string n, std::vector<std::string> ext)
    : ParamText(std::move(n), "", FF_TYPE_FILE), extensions_(std::move(ext)) {}

}  // namespace ffglqs
