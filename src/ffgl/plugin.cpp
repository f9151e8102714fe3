#include "ffgl/plugin.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kiln_ffgl_embedded.h"
#include "platform/platform.h"

namespace ffglex {
const char* EffectVertexShader() { return ffglsrc::sdk_vertex_glsl; }
const char* QuadVertexShader() { return ffglsrc::quad_vertex_glsl; }
}  // namespace ffglex

namespace ffglqs {

Plugin::Plugin() { clock_.startNanos = platform::wallClockNanos(); }

Plugin::~Plugin() = default;

// The result stays owned by params_. An index past the end gives null, which the setters below
// turn into FF_FAIL.
Param* Plugin::GetParam(unsigned index) const {
  return index < params_.size() ? params_[index].get() : nullptr;
}

// A linear search; when names repeat, the first one added wins.
std::shared_ptr<Param> Plugin::GetParam(const std::string& name) const {
  for (const auto& p : params_)
    if (p->GetName() == name) return p;
  return nullptr;
}

float Plugin::GetUsableValue(const std::string& name, float fallback) const {
  const auto p = GetParam(name);
  return p ? p->GetUsableValue() : fallback;
}

// The -1 for an unknown name can go straight to GetUsableValueAt, which then returns its fallback.
int Plugin::FindParamIndex(const char* name) const {
  for (size_t i = 0; i < params_.size(); ++i)
    if (params_[i]->GetName() == name) return static_cast<int>(i);
  return -1;
}

float Plugin::GetUsableValueAt(int index, float fallback) const {
  if (index < 0 || static_cast<size_t>(index) >= params_.size()) return fallback;
  return params_[static_cast<size_t>(index)]->GetUsableValue();
}

void Plugin::AddParam(std::shared_ptr<Param> param) { params_.push_back(std::move(param)); }

FFResult Plugin::SetFloatParameter(unsigned index, float value) {
  Param* p = GetParam(index);
  if (p == nullptr) return FF_FAIL;
  return p->SetFloat(value) ? FF_SUCCESS : FF_FAIL;
}

FFResult Plugin::SetTextParameter(unsigned index, const char* text) {
  Param* p = GetParam(index);
  if (p == nullptr) return FF_FAIL;
  return p->SetText(text) ? FF_SUCCESS : FF_FAIL;
}

// A time or beat that is not finite is refused: it would stay in the clocks
// that are derived from it.
FFResult Plugin::SetTime(double seconds) {
  if (!std::isfinite(seconds)) return FF_FAIL;
  hostTime_ = seconds;
  return FF_SUCCESS;
}

void Plugin::SetBeatInfo(float newBpm, float newBarPhase) {
  // Both numbers are checked before either is stored, so a refused call leaves the old pair and
  // the count untouched.
  if (!std::isfinite(newBpm) || !std::isfinite(newBarPhase)) return;
  bpm_ = newBpm;
  barPhase_ = newBarPhase;
  ++beatInfoCount_;
}

FFResult Plugin::Resize(const FFGLViewportStruct* vp) {
  if (vp == nullptr) return FF_FAIL;
  viewport_ = *vp;
  return FF_SUCCESS;
}

// The variant's defines go in ahead of fragmentCode_ so that its preprocessor conditions see them;
// variant 0 adds none. A parameter called Speed adds "uniform float Speed;", so names have to be
// valid GLSL identifiers.
std::string Plugin::BuildMainFragmentText(uint32_t variant) const {
  std::string text = ffglsrc::sdk_fragment_header_glsl;
  if (variant != 0) text += MainVariantDefines(variant);
  for (const auto& p : params_) {
    text += "uniform float ";
    text += p->GetName();
    text += ";\n";
  }
  text += fragmentCode_;
  return text;
}

FFResult Plugin::InitGL(const FFGLViewportStruct* vp) {
  if (vp == nullptr) return FF_FAIL;
  shaderVariant_ = MainVariant();
  if (!shader_.Compile(MainVertexText(), BuildMainFragmentText(shaderVariant_)) ||
      !quad_.Initialise()) {
    DeInitGL();
    return FF_FAIL;
  }
  FindFrameUniforms(shader_.GetGLID(), frameUniforms_, paramUniforms_);
  if (Init() != FF_SUCCESS) {
    DeInitGL();
    return FF_FAIL;
  }
  viewport_ = *vp;
  return FF_SUCCESS;
}

void Plugin::FindFrameUniforms(GLuint program, FrameUniforms& at,
                               std::vector<GLint>& paramAt) const {
  // A uniform the program does not use gives -1, which glUniform calls ignore, so the upload needs
  // no check for it.
  const auto find = [program](const char* name) { return glGetUniformLocation(program, name); };
  at.time = find("time");
  at.deltaTime = find("deltaTime");
  at.frame = find("frame");
  at.resolution = find("resolution");
  at.bpm = find("bpm");
  at.phase = find("phase");
  paramAt.resize(params_.size());
  for (size_t i = 0; i < params_.size(); ++i) paramAt[i] = find(params_[i]->GetName().c_str());
}

std::string Plugin::MainVertexText() const { return ffglex::EffectVertexShader(); }

bool Plugin::UseMainVariant(uint32_t variant) {
  if (variant == shaderVariant_) return shader_.IsReady();
  auto found = std::find_if(parkedPrograms_.begin(), parkedPrograms_.end(),
                            [variant](const auto& p) { return p->variant == variant; });
  std::unique_ptr<ParkedProgram> slot;
  if (found != parkedPrograms_.end()) {
    slot = std::move(*found);
    parkedPrograms_.erase(found);
  } else {
    slot = std::make_unique<ParkedProgram>();
    slot->variant = variant;
    if (slot->program.Compile(MainVertexText(), BuildMainFragmentText(variant)))
      FindFrameUniforms(slot->program.GetGLID(), slot->frameUniforms, slot->paramUniforms);
  }
  // The wanted variant in use, the former one parked.
  slot->program.Swap(shader_);
  std::swap(slot->frameUniforms, frameUniforms_);
  slot->paramUniforms.swap(paramUniforms_);
  std::swap(slot->variant, shaderVariant_);
  parkedPrograms_.push_back(std::move(slot));
  return shader_.IsReady();
}

// Programs are released one by one before clear() destroys their holders, because handle
// destructors do not delete GL objects.
void Plugin::ReleaseMainVariants() {
  shader_.Release();
  for (const auto& parked : parkedPrograms_) parked->program.Release();
  parkedPrograms_.clear();
  shaderVariant_ = 0;
}

FFResult Plugin::DeInitGL() {
  ReleaseMainVariants();
  frameUniforms_ = FrameUniforms();
  paramUniforms_.clear();
  quad_.Release();
  Clean();
  return FF_SUCCESS;
}

FFResult Plugin::ProcessOpenGL(ProcessOpenGLStruct* pGL) {
  // The clock is updated ahead of the checks that can fail, so a refused frame updates it too.
  clock_.Update(HostTimeClockEnabled(), hostTime_, platform::wallClockNanos());
  // Nothing is drawn between a teardown and the next initialise (the quad
  // is made by InitGL only), even though a variant could be compiled here.
  if (!quad_.IsReady() || !UseMainVariant(MainVariant())) return FF_FAIL;
  // glUniform calls write to the program in use, so this has to precede SetFrameUniforms. Update
  // and Render then start with the main program bound and its uniforms set.
  shader_.Use();
  SetFrameUniforms();
  Update();
  FFResult result = Render(pGL);
  glUseProgram(0);
  return result;
}

// Switches the main program after the frame's first choice, when what MainVariant returns has
// changed since. Uniform values belong to each program, so a newly chosen one is bound and given
// this frame's values again. An unchanged variant returns early and is neither rebound nor
// uploaded again.
bool Plugin::RechooseMainVariant() {
  const uint32_t variant = MainVariant();
  if (variant == shaderVariant_) return shader_.IsReady();
  if (!UseMainVariant(variant)) return false;
  shader_.Use();
  SetFrameUniforms();
  return true;
}

bool Plugin::HasMainVariant(uint32_t variant) const {
  if (variant == shaderVariant_) return true;
  return std::any_of(parkedPrograms_.begin(), parkedPrograms_.end(),
                     [variant](const auto& p) { return p->variant == variant; });
}

// Needs shader_ to be the program in use, since the locations are its own. The loop stops at the
// shorter list, so a parameter added after the lookup has no location and is skipped.
void Plugin::SetFrameUniforms() {
  glUniform1f(frameUniforms_.time, clock_.time);
  glUniform1f(frameUniforms_.deltaTime, clock_.deltaTime);
  glUniform1i(frameUniforms_.frame, static_cast<int>(clock_.frame));
  glUniform2f(frameUniforms_.resolution, static_cast<float>(viewport_.width),
              static_cast<float>(viewport_.height));
  glUniform1f(frameUniforms_.bpm, bpm_);
  glUniform1f(frameUniforms_.phase, barPhase_);
  // The shaders see every value inside its declared range.
  for (size_t i = 0; i < params_.size() && i < paramUniforms_.size(); ++i)
    glUniform1f(paramUniforms_[i], params_[i]->GetUsableValue());
}

// Equal limits mean an effect takes exactly one input.
Effect::Effect() {
  SetMinInputs(1);
  SetMaxInputs(1);
}

}  // namespace ffglqs
