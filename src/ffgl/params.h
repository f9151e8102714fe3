// Host-visible parameters. Every parameter carries a name (also its float
// uniform in the main shader), a display name, a group and a float value;
// options, texts and files add their own data. The host reads and writes them
// by index through the dispatcher; the program reads them by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/abi.h"

namespace ffglqs {

class Param {
 public:
  Param(std::string name, FFUInt32 type, float value);
  virtual ~Param() = default;

  const std::string& GetName() const { return name_; }
  FFUInt32 GetType() const { return type_; }

  const std::string& GetDisplayName() const { return displayName_; }
  void SetDisplayName(std::string text) { displayName_ = std::move(text); }
  const std::string& GetGroup() const { return group_; }
  void SetGroup(std::string text) { group_ = std::move(text); }
  bool IsVisible() const { return visible_; }

  // The value as stored: what the host sent, also when outside the range.
  float GetValue() const { return value_; }
  // The value for use in a frame: the stored value clamped to GetMin() ...
  // GetMax(). Every reader that acts on a value (the CPU and the shader
  // uniforms alike) takes this one; read-back and display keep GetValue().
  float GetUsableValue() const;
  float GetDefault() const { return defaultValue_; }
  virtual float GetMin() const { return 0.0f; }
  virtual float GetMax() const { return 1.0f; }

  // Host set of a float value; false when this kind of parameter takes none
  // or the value is not finite (the stored value is then unchanged).
  virtual bool SetFloat(float v);
  // Host set of a text value (null stores the empty text); false for kinds
  // that hold no text.
  virtual bool SetText(const char* text);

  virtual bool IsText() const { return false; }
  virtual const std::string& GetText() const;
  virtual const std::string& GetDefaultText() const;

  // Option entries (empty for other kinds).
  struct Element {
    std::string name;
    float value;
  };
  virtual const std::vector<Element>& GetElements() const;
  virtual bool SetElementValue(unsigned index, float v);

  // Accepted file extensions (empty for other kinds).
  virtual const std::vector<std::string>& GetExtensions() const;

  // "%f" of the value cut to 16 characters, or the effect's own display
  // text; null for text parameters.
  const char* GetDisplay();
  // The effect's display text in place of the value's (cut to 16
  // characters); null or empty gives the value's back. Allocates nothing.
  void SetDisplayText(const char* text);

 protected:
  std::string name_;
  std::string displayName_;
  std::string group_;
  FFUInt32 type_;
  float value_;
  float defaultValue_;
  bool visible_ = true;
  char display_[17] = {};
  bool ownDisplay_ = false;
};

class ParamRange : public Param {
 public:
  static std::shared_ptr<ParamRange> Create(std::string name, float defaultValue, float min,
                                            float max);
  ParamRange(std::string name, float defaultValue, float min, float max);
  float GetMin() const override { return min_; }
  float GetMax() const override { return max_; }

 private:
  float min_, max_;
};

// On (value at least 0.5) or off.
class ParamBoolean : public Param {
 public:
  static std::shared_ptr<ParamBoolean> Create(std::string name, bool on);
  ParamBoolean(std::string name, bool on);
  bool IsOn() const { return value_ >= 0.5f; }
};

// A button. Hosts send 1 on the press and 0 on the release, some only the 1:
// every set to on (at least 0.5) counts as one press, a set to off as none,
// so a press held over many frames is one press.
class ParamEvent : public Param {
 public:
  static std::shared_ptr<ParamEvent> Create(std::string name);
  explicit ParamEvent(std::string name);
  bool SetFloat(float v) override;
  // Presses since the parameter was made; a reader keeps the count it saw.
  uint64_t Presses() const { return presses_; }

 private:
  uint64_t presses_ = 0;
};

class ParamOption : public Param {
 public:
  static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> entries,
                                             int defaultIndex);
  ParamOption(std::string name, std::vector<std::string> entries, int defaultIndex);

  // Stores the value as sent when it truncates to a valid entry index, 0
  // otherwise; refuses a value that is not finite.
  bool SetFloat(float v) override;
  const std::vector<Element>& GetElements() const override { return elements_; }
  bool SetElementValue(unsigned index, float v) override;
  float GetMax() const override;

  // Entry index of the current value, rounded and clamped.
  int GetIndex() const;

 private:
  std::vector<Element> elements_;
};

class ParamText : public Param {
 public:
  static std::shared_ptr<ParamText> Create(std::string name, std::string defaultText);
  ParamText(std::string name, std::string defaultText, FFUInt32 type = FF_TYPE_TEXT);

  bool SetFloat(float v) override;
  bool SetText(const char* text) override;
  bool IsText() const override { return true; }
  const std::string& GetText() const override { return text_; }
  const std::string& GetDefaultText() const override { return defaultText_; }
  // How often a text was set (the same text again counts too).
  uint64_t SetCount() const { return setCount_; }

 private:
  uint64_t setCount_ = 0;
  std::string text_;
  std::string defaultText_;
};

class ParamFile : public ParamText {
 public:
  static std::shared_ptr<ParamFile> Create(std::string name, std::vector<std::string> extensions);
  ParamFile(std::string name, std::vector<std::string> extensions);
  const std::vector<std::string>& GetExtensions() const override { return extensions_; }

 private:
  std::vector<std::string> extensions_;
};

}  // namespace ffglqs
