#include "fields/body_spring.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

namespace {

constexpr int kColumnParts = 4;

}  // namespace

BodySumLayout bodySumLayout(int gridWidth, int gridHeight) {
  BodySumLayout l;
  l.parts = kColumnParts;
  l.rows = (gridHeight + l.parts - 1) / l.parts;
  l.sums = {gridWidth * l.parts, 1};
  return l;
}

bool BodySpring::compile() {
  return gpu::compilePass(sumsProgram_, glsl::body_sums_glsl) &&
         gpu::compilePass(springProgram_, glsl::body_spring_glsl);
}

bool BodySpring::makeTargets(int gridWidth, int gridHeight) {
  sums_.Release();
  layout_ = bodySumLayout(gridWidth, gridHeight);
  if (!sums_.Create(layout_.sums.width, layout_.sums.height, GL_RGBA32F) ||
      !state_.create(2, 1, GL_RGBA32F)) {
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
  glUniform1i(sumsProgram_.FindUniform("parts"), layout_.parts);
  glUniform1i(sumsProgram_.FindUniform("rows"), layout_.rows);
  gpu::bindUnits({{0, maskField}, {1, physField}});
  gpu::drawInto(sums_, quad);
  gpu::unbindUnits({0, 1});

  springProgram_.Use();
  springProgram_.Set("sumsTex", 0);
  springProgram_.Set("stateTex", 1);
  springProgram_.Set("dt", dt);
  springProgram_.Set("warm", warm_.warm() ? 1.0f : 0.0f);
  springProgram_.Set("inertia", inertia);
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
