/*
 * Advances a spring state on the GPU in two passes: the first reduces the mask and physics fields
 * to a small sums target, the second reads those sums and the latest state and writes the next
 * state. compile() and makeTargets() have to succeed before run(), which checks neither.
 */
#include "fields/body_spring.h"

#include <algorithm>

#include "kiln_fields_embedded.h"

namespace kiln::fields {

namespace {
constexpr int kTileWidth = 16;
constexpr int kMaxSumRows = 64;
}  // namespace

Size bodySumTile(int gridHeight) {
  // The division rounds up: 270 rows give 5, raised to 8, so 34 rows of sums; 1920 rows give 30,
  // so exactly 64.
  return {kTileWidth, std::max(8, (gridHeight + kMaxSumRows - 1) / kMaxSumRows)};
}

bool BodySpring::compile() {
  return gpu::compilePass(sumsProgram_, glsl::body_sums_glsl) &&
         gpu::compilePass(springProgram_, glsl::body_spring_glsl);
}

bool BodySpring::makeTargets(int gridWidth, int gridHeight) {
  sums_.Release();
  tile_ = bodySumTile(gridHeight);
  // Rounded up so that a partly filled tile at the edge still gets its own texel.
  const int w = (gridWidth + tile_.width - 1) / tile_.width;
  const int h = (gridHeight + tile_.height - 1) / tile_.height;
  if (!sums_.Create(w, h, GL_RGBA32F) || !state_.create(2, 1, GL_RGBA32F)) {
    sums_.Release();
    state_.release();
    return false;
  }
  gpu::clearTarget(state_.member(0));
  gpu::clearTarget(state_.member(1));
  warm_.restart();
  return true;
}

bool BodySpring::targetsExist() const { return sums_.IsValid() && state_.exists(); }

void BodySpring::run(GLuint maskField, GLuint physField, float dt, float inertia,
                     const ffglex::FFGLScreenQuad& quad) {
  sumsProgram_.Use();
  sumsProgram_.Set("fieldTex", 0);
  sumsProgram_.Set("physTex", 1);
  glUniform2i(glGetUniformLocation(sumsProgram_.GetGLID(), "tile"), tile_.width, tile_.height);
  gpu::bindUnits({{0, maskField}, {1, physField}});
  gpu::drawInto(sums_, quad);
  gpu::unbindUnits({0, 1});

  springProgram_.Use();
  springProgram_.Set("sumsTex", 0);
  springProgram_.Set("stateTex", 1);
  springProgram_.Set("dt", dt);
  springProgram_.Set("warm", warm_.warm() ? 1.0f : 0.0f);
  springProgram_.Set("inertia", inertia);
  // The step samples the latest state while drawing into the other member; flip() then makes the
  // result the latest one.
  gpu::bindUnits({{0, sums_.GetTextureID()}, {1, state_.latest().GetTextureID()}});
  gpu::drawInto(state_.next(), quad);
  gpu::unbindUnits({0, 1});
  glUseProgram(0);
  state_.flip();
  warm_.ran();
}

void BodySpring::release() {
  sumsProgram_.Release();
  springProgram_.Release();
  sums_.Release();
  state_.release();
}

}  // namespace kiln::fields
