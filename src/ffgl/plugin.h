// The SDK's plugin and effect classes: an ordered parameter list, the main
// shader (SDK header + one float uniform per parameter + the effect's
// fragment code), the instance clock and the frame hooks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/clock.h"
#include "ffgl/ffglex.h"
#include "ffgl/param_table.h"
#include "ffgl/params.h"
#include "ffgl/plugin_base.h"
#include "ffgl/program.h"

namespace ffglqs {

class Plugin : public CFFGLPlugin {
 public:
  Plugin();
  ~Plugin() override;

  FFResult InitGL(const FFGLViewportStruct* viewport) final;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* pGL) final;
  FFResult DeInitGL() final;
  FFResult Resize(const FFGLViewportStruct* viewport) override;
  FFResult SetTime(double seconds) final;
  void SetBeatInfo(float bpm, float barPhase) final;

  unsigned GetNumParams() const final { return static_cast<unsigned>(params_.size()); }
  Param* GetParam(unsigned index) const final;
  FFResult SetFloatParameter(unsigned index, float value) final;
  FFResult SetTextParameter(unsigned index, const char* text) final;

  // Lookup by exact, case-sensitive name; null when absent.
  std::shared_ptr<Param> GetParam(const std::string& name) const;
  // The value a frame uses: the named parameter's value clamped to its
  // declared range, or the fallback when there is no such parameter.
  float GetUsableValue(const std::string& name, float fallback) const;
  // Position of the named parameter in the list, or -1 when absent. A
  // parameter's position never changes once declared, so per-frame readers
  // resolve it once, after registration, and read by position.
  int FindParamIndex(const char* name) const;
  template <size_t N>
  std::array<int, N> FindParamIndices(const ParamRow (&table)[N]) const {
    std::array<int, N> at{};
    for (size_t i = 0; i < N; ++i) at[i] = FindParamIndex(table[i].name);
    return at;
  }
  // The value a frame uses of the parameter at `index` (clamped to its
  // range), or the fallback when the index is -1 or outside the list.
  float GetUsableValueAt(int index, float fallback) const;
  const std::vector<std::shared_ptr<Param>>& GetParams() const { return params_; }

  const InstanceClock& GetClock() const { return clock_; }
  double GetHostTime() const { return hostTime_; }
  float GetBpm() const { return bpm_; }
  float GetBarPhase() const { return barPhase_; }
  // How many times the host has sent beat information to this instance.
  uint64_t GetBeatInfoCount() const { return beatInfoCount_; }

  const std::string& GetFragmentShader() const { return fragmentCode_; }
  // The main fragment text as compiled: header, the variant's defines,
  // uniforms, fragment code. Variant 0 is the whole program.
  std::string BuildMainFragmentText(uint32_t variant = 0) const;
  // The main program's vertex text (every variant has the same).
  virtual std::string MainVertexText() const;

 protected:
  // Hooks, in slot order.
  virtual FFResult Init() { return FF_SUCCESS; }
  virtual FFResult Render(ProcessOpenGLStruct* pGL) = 0;
  virtual void Clean() {}
  virtual void Update() {}

  void AddParam(std::shared_ptr<Param> param);
  void SetFragmentShader(std::string code) { fragmentCode_ = std::move(code); }

  // Variants of the main program. MainVariant() names, from this frame's
  // values, the parts of the main program those values leave unused, to be
  // compiled out (0: none, the whole program); MainVariantDefines() gives
  // the GLSL defines that do it. Each variant is compiled at the first frame
  // that needs it and kept until the GL teardown; `shader_` is the one in use.
  virtual uint32_t MainVariant() const { return 0; }
  virtual std::string MainVariantDefines(uint32_t variant) const { return {}; }
  // Asks MainVariant() again, for an effect whose frame decisions (made
  // after the frame started) change what its program needs: on a change
  // the new variant is made current and in use, and given this frame's
  // standard uniforms and parameter values. False when it does not compile.
  bool RechooseMainVariant();
  // Whether the variant was made in this GL context (in use or parked;
  // compiled or failed).
  bool HasMainVariant(uint32_t variant) const;

  ffglex::FFGLShader shader_;  // the main program: the variant of this frame
  ffglex::FFGLScreenQuad quad_;

 private:
  // Locations in the main program of the uniforms every frame sets, looked
  // up once after it is compiled: the standard ones and one per parameter,
  // in list order.
  struct FrameUniforms {
    GLint time = -1, deltaTime = -1, frame = -1, resolution = -1, bpm = -1, phase = -1;
  };
  void FindFrameUniforms(GLuint program, FrameUniforms& at, std::vector<GLint>& paramAt) const;
  // The standard uniforms and one per parameter, on `shader_` (in use).
  void SetFrameUniforms();
  // Makes `shader_` the given variant, compiling it on its first use. False
  // when it does not compile (tried once per variant).
  bool UseMainVariant(uint32_t variant);
  void ReleaseMainVariants();
  FrameUniforms frameUniforms_;
  std::vector<GLint> paramUniforms_;
  uint32_t shaderVariant_ = 0;
  // The other variants compiled so far, with their uniform locations.
  struct ParkedProgram {
    uint32_t variant = 0;
    ffglex::FFGLShader program;
    FrameUniforms frameUniforms;
    std::vector<GLint> paramUniforms;
  };
  std::vector<std::unique_ptr<ParkedProgram>> parkedPrograms_;

  std::vector<std::shared_ptr<Param>> params_;
  std::string fragmentCode_;
  InstanceClock clock_;
  double hostTime_ = 0.0;
  float bpm_ = 120.0f;
  float barPhase_ = 0.0f;
  uint64_t beatInfoCount_ = 0;
};

// An effect: exactly one input texture.
class Effect : public Plugin {
 public:
  Effect();
};

}  // namespace ffglqs

namespace ffglex {
// The SDK's vertex shader: passes i_uv = UV × maxUV.
const char* EffectVertexShader();
// A plain vertex shader for offscreen passes: passes `uv` 0..1.
const char* QuadVertexShader();
}  // namespace ffglex
