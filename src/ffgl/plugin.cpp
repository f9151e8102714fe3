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

Plugin::Plugin() { clock.startNanos = platform::wallClockNanos(); }

Plugin::~Plugin() = default;

Param* Plugin::GetParam(unsigned index) const {
  return index < params.size() ? params[index].get() : nullptr;
}

std::shared_ptr<Param> Plugin::GetParam(const std::string& name) const {
  for (const auto& p : params)
    if (p->GetName() == name) return p;
  return nullptr;
}

float Plugin::GetUsableValue(const std::string& name, float fallback) const {
  const auto p = GetParam(name);
  return p ? p->GetUsableValue() : fallback;
}

int Plugin::FindParamIndex(const char* name) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i]->GetName() == name) return static_cast<int>(i);
  return -1;
}

float Plugin::GetUsableValueAt(int index, float fallback) const {
  if (index < 0 || static_cast<size_t>(index) >= params.size()) return fallback;
  return params[static_cast<size_t>(index)]->GetUsableValue();
}

void Plugin::AddParam(std::shared_ptr<Param> param) { params.push_back(std::move(param)); }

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
  hostTime = seconds;
  return FF_SUCCESS;
}

void Plugin::SetBeatInfo(float newBpm, float newBarPhase) {
  if (!std::isfinite(newBpm) || !std::isfinite(newBarPhase)) return;
  bpm = newBpm;
  barPhase = newBarPhase;
  ++beatInfoCount;
}

FFResult Plugin::Resize(const FFGLViewportStruct* vp) {
  if (vp == nullptr) return FF_FAIL;
  viewport = *vp;
  return FF_SUCCESS;
}

std::string Plugin::BuildMainFragmentText(uint32_t variant) const {
  std::string text = ffglsrc::sdk_fragment_header_glsl;
  if (variant != 0) text += MainVariantDefines(variant);
  for (const auto& p : params) {
    text += "uniform float ";
    text += p->GetName();
    text += ";\n";
  }
  text += fragmentCode;
  return text;
}

FFResult Plugin::InitGL(const FFGLViewportStruct* vp) {
  if (vp == nullptr) return FF_FAIL;
  shaderVariant = MainVariant();
  if (!shader.Compile(ffglex::EffectVertexShader(), BuildMainFragmentText(shaderVariant)) ||
      !quad.Initialise()) {
    DeInitGL();
    return FF_FAIL;
  }
  FindFrameUniforms(shader.GetGLID(), frameUniforms, paramUniforms);
  if (Init() != FF_SUCCESS) {
    DeInitGL();
    return FF_FAIL;
  }
  viewport = *vp;
  return FF_SUCCESS;
}

void Plugin::FindFrameUniforms(GLuint program, FrameUniforms& at,
                               std::vector<GLint>& paramAt) const {
  const auto find = [program](const char* name) { return glGetUniformLocation(program, name); };
  at.time = find("time");
  at.deltaTime = find("deltaTime");
  at.frame = find("frame");
  at.resolution = find("resolution");
  at.bpm = find("bpm");
  at.phase = find("phase");
  paramAt.resize(params.size());
  for (size_t i = 0; i < params.size(); ++i) paramAt[i] = find(params[i]->GetName().c_str());
}

bool Plugin::UseMainVariant(uint32_t variant) {
  if (variant == shaderVariant) return shader.IsReady();
  auto found = std::find_if(parkedPrograms.begin(), parkedPrograms.end(),
                            [variant](const auto& p) { return p->variant == variant; });
  std::unique_ptr<ParkedProgram> slot;
  if (found != parkedPrograms.end()) {
    slot = std::move(*found);
    parkedPrograms.erase(found);
  } else {
    slot = std::make_unique<ParkedProgram>();
    slot->variant = variant;
    if (slot->program.Compile(ffglex::EffectVertexShader(), BuildMainFragmentText(variant)))
      FindFrameUniforms(slot->program.GetGLID(), slot->frameUniforms, slot->paramUniforms);
  }
  // The wanted variant in use, the former one parked.
  slot->program.Swap(shader);
  std::swap(slot->frameUniforms, frameUniforms);
  slot->paramUniforms.swap(paramUniforms);
  std::swap(slot->variant, shaderVariant);
  parkedPrograms.push_back(std::move(slot));
  return shader.IsReady();
}

void Plugin::ReleaseMainVariants() {
  shader.FreeGLResources();
  for (const auto& parked : parkedPrograms) parked->program.FreeGLResources();
  parkedPrograms.clear();
  shaderVariant = 0;
}

FFResult Plugin::DeInitGL() {
  ReleaseMainVariants();
  frameUniforms = FrameUniforms();
  paramUniforms.clear();
  quad.Release();
  Clean();
  return FF_SUCCESS;
}

FFResult Plugin::ProcessOpenGL(ProcessOpenGLStruct* pGL) {
  clock.Update(HostTimeClockEnabled(), hostTime, platform::wallClockNanos());
  if (!UseMainVariant(MainVariant())) return FF_FAIL;
  shader.Use();
  glUniform1f(frameUniforms.time, clock.time);
  glUniform1f(frameUniforms.deltaTime, clock.deltaTime);
  glUniform1i(frameUniforms.frame, static_cast<int>(clock.frame));
  glUniform2f(frameUniforms.resolution, static_cast<float>(viewport.width),
              static_cast<float>(viewport.height));
  glUniform1f(frameUniforms.bpm, bpm);
  glUniform1f(frameUniforms.phase, barPhase);
  // The shaders see every value inside its declared range.
  for (size_t i = 0; i < params.size() && i < paramUniforms.size(); ++i)
    glUniform1f(paramUniforms[i], params[i]->GetUsableValue());
  Update();
  FFResult result = Render(pGL);
  glUseProgram(0);
  return result;
}

Effect::Effect() {
  SetMinInputs(1);
  SetMaxInputs(1);
}

}  // namespace ffglqs
