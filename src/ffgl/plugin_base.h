// What the dispatcher knows of a plugin instance: the host protocol as
// virtual calls, and the registration record that describes the plugin.
#pragma once

#include <memory>
#include <string>

#include "ffgl/abi.h"
#include "ffgl/plugin_log.h"

namespace ffglqs {
class Param;
}

class CFFGLPlugin {
 public:
  CFFGLPlugin() = default;
  virtual ~CFFGLPlugin() = default;
  CFFGLPlugin(const CFFGLPlugin&) = delete;
  CFFGLPlugin& operator=(const CFFGLPlugin&) = delete;

  // GL lifecycle, with the host's context current.
  virtual FFResult InitGL(const FFGLViewportStruct* viewport) = 0;
  virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* pGL) = 0;
  virtual FFResult DeInitGL() = 0;
  virtual FFResult Resize(const FFGLViewportStruct* viewport) = 0;

  // Host clock and beat.
  virtual FFResult SetTime(double seconds) = 0;
  virtual void SetBeatInfo(float bpm, float barPhase) = 0;
  virtual void SetHostInfo(const char* name, const char* version) {
    hostName_ = name ? name : "";
    hostVersion_ = version ? version : "";
  }

  // Parameters, by index. Out-of-range indices answer null / FF_FAIL.
  virtual unsigned GetNumParams() const = 0;
  virtual ffglqs::Param* GetParam(unsigned index) const = 0;
  virtual FFResult SetFloatParameter(unsigned index, float value) = 0;
  virtual FFResult SetTextParameter(unsigned index, const char* text) = 0;

  // Inputs.
  unsigned GetMinInputs() const { return minInputs_; }
  unsigned GetMaxInputs() const { return maxInputs_; }

  // The host's viewport as GL initialise or the last resize gave it.
  const FFGLViewportStruct& GetViewport() const { return viewport_; }

  // Where this instance's messages go (ffgl/plugin_log.h).
  const std::shared_ptr<kiln::log::Channel>& LogChannel() const { return log_; }

 protected:
  void SetMinInputs(unsigned n) { minInputs_ = n; }
  void SetMaxInputs(unsigned n) { maxInputs_ = n; }

  FFGLViewportStruct viewport_ = {0, 0, 0, 0};
  std::string hostName_;
  std::string hostVersion_;

 private:
  unsigned minInputs_ = 0;
  unsigned maxInputs_ = 0;
  std::shared_ptr<kiln::log::Channel> log_ = std::make_shared<kiln::log::Channel>();
};

namespace ffgl {

using PluginFactory = FFResult (*)(CFFGLPlugin** out);

// The registration record: made once by static initialisation of the
// plugin's entry module, read by the dispatcher for every call.
struct PluginInfo {
  PluginFactory factory = nullptr;
  char id[4] = {};
  char name[16] = {};
  uint32_t apiMajor = 2;
  uint32_t apiMinor = 1;
  uint32_t versionMajor = 1;
  uint32_t versionMinor = 0;
  uint32_t type = FF_EFFECT;
  std::string description;
  std::string about;
};

// Registers the plugin; the identifier is cut to 4 and the name to 16
// characters. Later registrations replace earlier ones.
class PluginRegistration {
 public:
  PluginRegistration(PluginFactory factory, const char* id, const char* name, uint32_t apiMajor,
                     uint32_t apiMinor, uint32_t versionMajor, uint32_t versionMinor, uint32_t type,
                     const char* description, const char* about);
};

const PluginInfo* RegisteredPlugin();

// The registered plugin's display name (16 characters at most); empty when
// no plugin has registered.
std::string RegisteredDisplayName();

}  // namespace ffgl
