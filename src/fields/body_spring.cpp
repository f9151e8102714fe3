#include "fields/body_spring.h"

#include <algorithm>

#include "kiln_fields_embedded.h"

namespace kiln::fields {

namespace {
constexpr int kTileWidth = 16;
constexpr int kMaxSumRows = 64;
}  // namespace

Size bodySumTile(int gridHeight) {
  return {kTileWidth, std::max(8, (gridHeight + kMaxSumRows - 1) / kMaxSumRows)};
}

bool BodySpring::compile() {
  return gpu::compilePass(sumsProgram, glsl::body_sums_glsl) &&
         gpu::compilePass(springProgram, glsl::body_spring_glsl);
}

bool BodySpring::makeTargets(int gridWidth, int gridHeight) {
  sums.Release();
  tile = bodySumTile(gridHeight);
  const int w = (gridWidth + tile.width - 1) / tile.width;
  const int h = (gridHeight + tile.height - 1) / tile.height;
  if (!sums.Create(w, h, GL_RGBA32F) || !state.create(2, 1, GL_RGBA32F)) {
    sums.Release();
    state.release();
    return false;
  }
  gpu::clearTarget(state.member(0));
  gpu::clearTarget(state.member(1));
  warm.restart();
  return true;
}

bool BodySpring::targetsExist() const { return sums.IsValid() && state.exists(); }

void BodySpring::run(GLuint maskField, GLuint physField, float dt, float inertia,
                     const ffglex::FFGLScreenQuad& quad) {
  sumsProgram.Use();
  sumsProgram.Set("fieldTex", 0);
  sumsProgram.Set("physTex", 1);
  glUniform2i(glGetUniformLocation(sumsProgram.GetGLID(), "tile"), tile.width, tile.height);
  gpu::bindUnits({{0, maskField}, {1, physField}});
  gpu::drawInto(sums, quad);
  gpu::unbindUnits({0, 1});

  springProgram.Use();
  springProgram.Set("sumsTex", 0);
  springProgram.Set("stateTex", 1);
  springProgram.Set("dt", dt);
  springProgram.Set("warm", warm.warm() ? 1.0f : 0.0f);
  springProgram.Set("inertia", inertia);
  gpu::bindUnits({{0, sums.GetTextureID()}, {1, state.latest().GetTextureID()}});
  gpu::drawInto(state.next(), quad);
  gpu::unbindUnits({0, 1});
  glUseProgram(0);
  state.flip();
  warm.ran();
}

void BodySpring::release() {
  sumsProgram.FreeGLResources();
  springProgram.FreeGLResources();
  sums.Release();
  state.release();
}

}  // namespace kiln::fields
