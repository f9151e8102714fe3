#include "fields/body_spring.h"

#include <algorithm>

#include "kiln_fields_embedded.h"

namespace kiln::fields {

namespace {

constexpr Size kFirstTile{2, 2};
constexpr int kMergeTileWidth = 16;
constexpr int kMaxMergedRows = 16;

int tilesOver(int size, int tile) { return (size + tile - 1) / tile; }

}  // namespace

BodySumLayout bodySumLayout(int gridWidth, int gridHeight) {
  BodySumLayout l;
  l.tile = kFirstTile;
  l.sums = {tilesOver(gridWidth, l.tile.width), tilesOver(gridHeight, l.tile.height)};
  l.mergeTile = {kMergeTileWidth, std::max(8, tilesOver(l.sums.height, kMaxMergedRows))};
  l.merged = {tilesOver(l.sums.width, l.mergeTile.width),
              tilesOver(l.sums.height, l.mergeTile.height)};
  return l;
}

bool BodySpring::compile() {
  return gpu::compilePass(sumsProgram_, glsl::body_sums_glsl) &&
         gpu::compilePass(mergeProgram_, glsl::sum_tiles_glsl) &&
         gpu::compilePass(springProgram_, glsl::body_spring_glsl);
}

bool BodySpring::makeTargets(int gridWidth, int gridHeight) {
  sums_.Release();
  merged_.Release();
  layout_ = bodySumLayout(gridWidth, gridHeight);
  if (!sums_.Create(layout_.sums.width, layout_.sums.height, GL_RGBA32F) ||
      !merged_.Create(layout_.merged.width, layout_.merged.height, GL_RGBA32F) ||
      !state_.create(2, 1, GL_RGBA32F)) {
    sums_.Release();
    merged_.Release();
    state_.release();
    return false;
  }
  gpu::clearTarget(state_.member(0));
  gpu::clearTarget(state_.member(1));
  warm_.restart();
  return true;
}

bool BodySpring::targetsExist() const {
  return sums_.IsValid() && merged_.IsValid() && state_.exists();
}

void BodySpring::run(GLuint maskField, GLuint physField, float dt, float inertia,
                     const ffglex::FFGLScreenQuad& quad) {
  sumsProgram_.Use();
  sumsProgram_.Set("fieldTex", 0);
  sumsProgram_.Set("physTex", 1);
  glUniform2i(sumsProgram_.FindUniform("tile"), layout_.tile.width, layout_.tile.height);
  gpu::bindUnits({{0, maskField}, {1, physField}});
  gpu::drawInto(sums_, quad);
  gpu::unbindUnits({0, 1});

  mergeProgram_.Use();
  mergeProgram_.Set("src", 0);
  glUniform2i(mergeProgram_.FindUniform("tile"), layout_.mergeTile.width, layout_.mergeTile.height);
  gpu::bindUnits({{0, sums_.GetTextureID()}});
  gpu::drawInto(merged_, quad);
  gpu::unbindUnits({0});

  springProgram_.Use();
  springProgram_.Set("sumsTex", 0);
  springProgram_.Set("stateTex", 1);
  springProgram_.Set("dt", dt);
  springProgram_.Set("warm", warm_.warm() ? 1.0f : 0.0f);
  springProgram_.Set("inertia", inertia);
  gpu::bindUnits({{0, merged_.GetTextureID()}, {1, state_.latest().GetTextureID()}});
  gpu::drawInto(state_.next(), quad);
  gpu::unbindUnits({0, 1});
  glUseProgram(0);
  state_.flip();
  warm_.ran();
}

void BodySpring::release() {
  sumsProgram_.Release();
  mergeProgram_.Release();
  springProgram_.Release();
  sums_.Release();
  merged_.Release();
  state_.release();
}

}  // namespace kiln::fields
