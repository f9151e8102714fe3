#include "debris/debris_system.h"

#include <string>

#include "ffgl/bindings.h"
#include "gpu/pass_support.h"
#include "kiln_debris_embedded.h"

namespace kiln::debris {

namespace {

std::string programText(const char* body) { return std::string(glsl::debris_common_glsl) + body; }
// A program that reads the piece table, with optional defines after the
// version line.
std::string tableProgramText(const char* body, const std::string& defines = {}) {
  return std::string(glsl::debris_common_glsl) + defines + glsl::debris_table_glsl + body;
}

void setMaterial(ffglex::FFGLShader& program, const Material& m) {
  forEachUniform(
      m, [&](const char* name, float v) { program.Set(name, v); },
      [&](const char* name, int v) { program.Set(name, v); });
}

// Texture units of the simulation pass.
enum SimUnit { kSimSource = 0, kSimS0, kSimS1, kSimS2, kSimPhys, kSimField, kSimMotion, kSimS3 };
// Texture units of the atlas pass.
enum AtlasUnit { kAtlasSource = 0, kAtlasPrevious, kAtlasS0, kAtlasS2 };
// Texture units of the reach pass.
enum ReachUnit { kReachS0 = 0, kReachS1, kReachS2, kReachS3 };
// Texture units of the composite pass.
enum CompositeUnit { kCompSource = 0, kCompAtlas, kCompCells };

}  // namespace

// The composites are left out because run compiles them, so a true result does not promise that
// the first step can draw pieces.
bool DebrisSystem::programsReady() const {
  return simProgram_.IsReady() && atlasProgram_.IsReady() && reachProgram_.IsReady() &&
         cellProgram_.IsReady();
}

bool DebrisSystem::ready() const {
  return programsReady() && state_.exist() && table_.exists() && width_ > 0 && height_ > 0;
}

void DebrisSystem::releasePrograms() {
  simProgram_.Release();
  atlasProgram_.Release();
  reachProgram_.Release();
  cellProgram_.Release();
  for (ffglex::FFGLShader& p : composites_) p.Release();
  generalComposite_.Release();
}

bool DebrisSystem::ensurePrograms() {
  if (programsReady()) return true;
  // Without this latch, a broken shader would be compiled again at each call.
  if (failed_) return false;
  if (gpu::compilePass(simProgram_, programText(glsl::debris_sim_glsl).c_str()) &&
      gpu::compilePass(atlasProgram_, programText(glsl::debris_atlas_glsl).c_str()) &&
      gpu::compilePass(reachProgram_, programText(glsl::debris_reach_glsl).c_str()) &&
      gpu::compilePass(cellProgram_, tableProgramText(glsl::debris_cells_glsl).c_str()) &&
      bindTableBlock(cellProgram_.GetGLID()))
    return true;
  releasePrograms();
  failed_ = true;
  return false;
}

bool DebrisSystem::ensureState(int sourceWidth, int sourceHeight) {
  if (sourceWidth <= 0 || sourceHeight <= 0) return false;
  if (!state_.exist() && !state_.create()) return false;
  if (!table_.ensure()) return false;
  // Reached once the targets and table exist, so a failure leaves the earlier size in place. A new
  // size alters just the aspect and the area copySource reads.
  width_ = sourceWidth;
  height_ = sourceHeight;
  return true;
}

void DebrisSystem::run(const DebrisFrame& frame, const GLint viewport[4],
                       const ffglex::FFGLScreenQuad& quad) {
  const Material& m = material(presetIndexFor(frame.materialEntry, frame.effectPreset));
  // Fetched before the clock advances or any state is written, so a failed compile leaves the
  // pieces as they were.
  ffglex::FFGLShader* compositeProgram = compositeFor(m);
  if (compositeProgram == nullptr) {
    copySource(frame.source, viewport);
    releasePrograms();
    failed_ = true;
    return;
  }
  // The source's size, not the viewport's, gives the aspect that all five passes share.
  const float aspect = aspectOf(width_, height_);
  const StepValues step = steps_.advance(frame.dt);

  simulate(frame, m, step.seed, aspect, quad);
  snapshot(frame.source, aspect, quad);
  // snapshot reads the state just written through nextState, so it must run before this flip;
  // measureReach and composite read through the latest accessors and must run after it.
  state_.flip();
  measureReach(frame, m, aspect, quad);
  table_.fill(state_);

  // Stays in scope until run returns, since the cell and composite programs both read the piece
  // table.
  ScopedTableBinding bindTable(table_);
  // Without a cell mask every piece is a candidate at every pixel.
  const bool cellsOn = cells_.ensure(viewport[2], viewport[3]);
  if (cellsOn) markCells(viewport, aspect, quad);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  composite(*compositeProgram, frame, m, step.ptime, aspect, viewport, cellsOn, quad);
}

ffglex::FFGLShader* DebrisSystem::compositeFor(const Material& m) {
  ffglex::FFGLShader& p = generalOn_ ? generalComposite_ : composites_[shapeFamily(m.mShape)];
  if (p.IsReady()) return &p;
  // For family 2 this gives the line "#define FX_DEBRIS_SHAPE 2"; its newline keeps it apart from
  // the table source that follows. The general program gets no define.
  const std::string defines =
      generalOn_ ? std::string()
                 : "#define FX_DEBRIS_SHAPE " + std::to_string(shapeFamily(m.mShape)) + "\n";
  if (gpu::compilePass(p, tableProgramText(glsl::debris_composite_glsl, defines).c_str()) &&
      bindTableBlock(p.GetGLID()))
    return &p;
  // Needed also when the program compiled but its table block did not bind: left ready, it would
  // be returned by the next call without a table.
  p.Release();
  return nullptr;
}

void DebrisSystem::copySource(GLuint source, const GLint viewport[4]) const {
  GLuint read = 0;
  glGenFramebuffers(1, &read);
  // The read binding alone is changed and put back; the draw framebuffer bound by the caller is
  // the blit's target.
  GLint previousRead = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source, 0);
  // The blit takes corners, not sizes: a viewport of 10, 20, 640, 360 is written from (10, 20) to
  // (650, 380), with the whole source stretched to fit.
  glBlitFramebuffer(0, 0, width_, height_, viewport[0], viewport[1], viewport[0] + viewport[2],
                    viewport[1] + viewport[3], GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  glDeleteFramebuffers(1, &read);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void DebrisSystem::simulate(const DebrisFrame& frame, const Material& m, float seed, float aspect,
                            const ffglex::FFGLScreenQuad& quad) {
  ffglex::FFGLShader& p = simProgram_;
  p.Use();
  p.Set("useMotion", frame.motionField != 0 ? 1.0f : 0.0f);
  p.Set("dt", frame.dt);
  p.Set("amount", frame.amount);
  p.Set("inertia", frame.inertia);
  p.Set("seed", seed);
  p.Set("aspect", aspect);
  setMaterial(p, m);
  p.Set("mCollide", frame.collide * m.mCollide);
  p.Set("mFloor", frame.ground);

  const GLuint motion = frame.motionField != 0 ? frame.motionField : frame.maskField;
  const ffglex::TextureBindings inputs = {{"fxTex", kSimSource, frame.source},
                                          {"s0Tex", kSimS0, state_.latestState(0).GetTextureID()},
                                          {"s1Tex", kSimS1, state_.latestState(1).GetTextureID()},
                                          {"s2Tex", kSimS2, state_.latestState(2).GetTextureID()},
                                          {"s3Tex", kSimS3, state_.latestState(3).GetTextureID()},
                                          {"physTex", kSimPhys, frame.physField},
                                          {"fieldTex", kSimField, frame.maskField},
                                          {"motionTex", kSimMotion, motion}};
  inputs.draw(p, [&] { gpu::drawInto(state_.nextStateFramebuffer(), kPieceCount, 1, quad); });
  glUseProgram(0);
}

void DebrisSystem::snapshot(GLuint source, float aspect, const ffglex::FFGLScreenQuad& quad) {
  ffglex::FFGLShader& p = atlasProgram_;
  p.Use();
  p.Set("aspect", aspect);
  const ffglex::TextureBindings inputs = {
      {"fxTex", kAtlasSource, source},
      {"prevAtlas", kAtlasPrevious, state_.latestAtlas().GetTextureID()},
      {"s0Tex", kAtlasS0, state_.nextState(0).GetTextureID()},
      {"s2Tex", kAtlasS2, state_.nextState(2).GetTextureID()}};
  inputs.draw(p, [&] { gpu::drawInto(state_.nextAtlas(), quad); });
  glUseProgram(0);
}

void DebrisSystem::measureReach(const DebrisFrame& frame, const Material& m, float aspect,
                                const ffglex::FFGLScreenQuad& quad) {
  ffglex::FFGLShader& p = reachProgram_;
  p.Use();
  p.Set("lastDt", frame.dt);
  p.Set("aspect", aspect);
  setMaterial(p, m);
  const ffglex::TextureBindings inputs = {
      {"s0Tex", kReachS0, state_.latestState(0).GetTextureID()},
      {"s1Tex", kReachS1, state_.latestState(1).GetTextureID()},
      {"s2Tex", kReachS2, state_.latestState(2).GetTextureID()},
      {"s3Tex", kReachS3, state_.latestState(3).GetTextureID()}};
  inputs.draw(p, [&] { gpu::drawInto(table_.reachTarget(), quad); });
  glUseProgram(0);
}

void DebrisSystem::markCells(const GLint viewport[4], float aspect,
                             const ffglex::FFGLScreenQuad& quad) {
  ffglex::FFGLShader& p = cellProgram_;
  p.Use();
  // The size is in pixels although the target has one texel per cell: a 1920 x 1080 viewport is
  // marked in 240 x 135 texels.
  p.Set("viewSize", static_cast<float>(viewport[2]), static_cast<float>(viewport[3]));
  p.Set("aspect", aspect);
  gpu::drawInto(cells_.target(), quad);
  glUseProgram(0);
}

void DebrisSystem::composite(ffglex::FFGLShader& p, const DebrisFrame& frame, const Material& m,
                             float ptime, float aspect, const GLint viewport[4], bool cellsOn,
                             const ffglex::FFGLScreenQuad& quad) {
  p.Use();
  p.Set("cellOrigin", static_cast<float>(viewport[0]), static_cast<float>(viewport[1]));
  p.Set("cellsOn", cellsOn ? 1 : 0);
  p.Set("lastDt", frame.dt);
  p.Set("aspect", aspect);
  p.Set("ptime", ptime);
  setMaterial(p, m);
  // With cellsOn false the mask has no target to read, so its unit is given texture 0.
  const ffglex::TextureBindings inputs = {
      {"fxTex", kCompSource, frame.source},
      {"atlasTex", kCompAtlas, state_.latestAtlas().GetTextureID()},
      {"cellTex", kCompCells, cellsOn ? cells_.target().GetTextureID() : 0}};
  inputs.draw(p, quad);
  glUseProgram(0);
}

void DebrisSystem::release() {
  releasePrograms();
  failed_ = false;
  state_.release();
  table_.release();
  cells_.release();
  // A size of 0 keeps ready() false until ensureState has stored a new one.
  width_ = 0;
  height_ = 0;
}

}  // namespace kiln::debris
