// The host side of the FFGL 2.x boundary: loads any plugin library that
// exports plugMain, reads everything it says about itself, and drives
// instances of it the way a video host does. Every plugMain call goes through
// Plugin::call, where strict mode checks the GL state contract.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ffgl/abi.h"
#include "host/core/gl_state_check.h"
#include "host/core/gl_surfaces.h"
#include "host/core/image.h"

namespace kiln::host {

struct PluginInfo {
  uint32_t apiMajor = 0, apiMinor = 0;
  std::string id;    // 4 characters
  std::string name;  // up to 16 characters
  uint32_t type = FF_EFFECT;
  // Extended information; absent when the plugin does not answer it.
  uint32_t versionMajor = 0, versionMinor = 0;
  std::string description, about;
  // Capabilities.
  bool canSetTime = false;
  bool topLeftTextures = false;
  uint32_t minInputs = 0, maxInputs = 0;
};

struct ParameterOption {
  std::string label;
  float value = 0;
};

struct ParameterInfo {
  uint32_t index = 0;
  std::string name;         // as the host reads it: at most 16 characters
  std::string displayName;  // code 51; the name when not answered
  uint32_t type = FF_TYPE_STANDARD;
  float defaultValue = 0;   // for float-valued types
  std::string defaultText;  // for text and file types
  bool hasRange = false;
  float min = 0, max = 1;
  std::vector<ParameterOption> options;  // option entries, in order
  std::string group;
  std::vector<std::string> fileExtensions;
  bool visible = true;
  uint32_t usage = 0;  // 0 standard, 1 FFT

  bool isText() const { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }
};

// A value for one parameter: float bits, or text for text and file types.
struct ParameterValue {
  bool isText = false;
  float number = 0;
  std::string text;
};

// The word for a parameter type ("range", "option", "text", "file", ...).
const char* parameterTypeWord(uint32_t type);
// The conventional name of a function code ("FF_PROCESS_OPENGL"), or
// "code N" for codes without one.
std::string functionName(uint32_t code);

class Plugin {
 public:
  // Loads the library, initialises the plugin (FF_INITIALISE_V2) and reads its
  // metadata. Null with a readable reason when the file is missing, is not a
  // library, exports no plugMain, or the plugin refuses to initialise.
  static std::unique_ptr<Plugin> load(const std::string& path, std::string* error);
  // Deinitialises (FF_DEINITIALISE, no GL) and unloads. Every instance must
  // have been closed before.
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const std::string& path() const { return path_; }
  const PluginInfo& info() const { return info_; }
  const std::vector<ParameterInfo>& parameters() const { return parameters_; }
  // By exact name, then by display name; null when there is none.
  const ParameterInfo* findParameter(const std::string& name) const;
  // Display names are answered per instance (code 51 takes one); re-reads
  // them through a live instance, keeping the names where it fails.
  void readDisplayNames(void* instance);

  // One plugMain call. In strict mode, with a GL context current, the GL
  // state is checked around it.
  FFMixed call(uint32_t code, FFMixed input, void* instance = nullptr);
  FFMixed call(uint32_t code, uint32_t input, void* instance = nullptr);
  FFMixed call(uint32_t code, const void* input, void* instance = nullptr);

  void setStrict(bool on) { strict_ = on; }
  bool strict() const { return strict_; }
  // Strict-mode findings, one line each: "<call>: <what differed>".
  const std::vector<std::string>& violations() const { return checker_.violations(); }
  void clearViolations() { checker_.clear(); }

  // Log lines the plugin sent through SetLogCallback (when it exports one).
  static std::vector<std::string> takeLog();
  // Log lines that arrived on a thread that was not inside a call into a
  // plugin (a plugin must log from the threads that call it), since load.
  static int strayLogLines();

 private:
  Plugin() = default;
  bool readMetadata(std::string* error);

  using PlugMain = FFMixed(FF_CALL*)(uint32_t, FFMixed, void*);
  std::string path_;
  void* library_ = nullptr;
  PlugMain plugMain_ = nullptr;
  bool initialised_ = false;
  PluginInfo info_;
  std::vector<ParameterInfo> parameters_;
  bool strict_ = false;
  void* checkedContext_ = nullptr;  // the context the checker was attached to
  GLStateChecker checker_;
};

// One instance of a plugin with the host's output framebuffer. All calls are
// made on the thread where the GL context is current.
class Instance {
 public:
  // FF_INSTANTIATE_GL with a viewport of the given size. Null with a reason
  // when the plugin refuses.
  static std::unique_ptr<Instance> create(Plugin& plugin, int width, int height,
                                          std::string* error);
  // Makes no GL call: close() must have run (an open instance is reported on
  // standard error and its GL objects leak).
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // FF_DEINSTANTIATE_GL and release of the host framebuffer; idempotent.
  void close();

  bool setParameter(uint32_t index, float value);
  bool setParameter(uint32_t index, const std::string& text);
  bool setParameter(const ParameterInfo& parameter, const ParameterValue& value);
  // By name (or display name); false when the plugin has no such parameter.
  bool setParameter(const std::string& name, float value);
  bool setParameterText(const std::string& name, const std::string& text);
  std::optional<float> parameter(uint32_t index);
  std::optional<std::string> parameterText(uint32_t index);
  std::optional<std::string> parameterDisplay(uint32_t index);

  bool setTime(double seconds);
  bool setBeatInfo(float bpm, float barPhase);
  bool resize(int width, int height);

  // Clears the host framebuffer to transparent, binds it (draw and read) with
  // its viewport, and asks the plugin for a frame from the input (none when
  // null). True when the plugin answers success.
  bool process(const InputTexture* input);
  // The host framebuffer as a picture, rows top first.
  Image readOutput() const { return framebuffer_.read(); }

  int width() const { return framebuffer_.width(); }
  int height() const { return framebuffer_.height(); }
  unsigned framebuffer() const { return framebuffer_.id(); }
  void* handle() const { return instance_; }
  Plugin& plugin() { return plugin_; }

 private:
  Instance(Plugin& plugin, void* instance) : plugin_(plugin), instance_(instance) {}
  Plugin& plugin_;
  void* instance_;
  HostFramebuffer framebuffer_;
};

}  // namespace kiln::host
