#include "fields/physics_field.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

namespace {

// A framebuffer drawing to two targets of one size at once (colour
// attachments 0 and 1); 0 when GL cannot complete it.
GLuint makeOutputs(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  if (framebuffer == 0) return 0;
  ffglex::ScopedFBOBinding bind(framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.GetTextureID(),
                         0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.GetTextureID(),
                         0);
  const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(2, buffers);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &framebuffer);
    return 0;
  }
  return framebuffer;
}

}  // namespace

bool PhysicsField::compilePhysics() {
  return gpu::compilePass(flowProgram_, glsl::flow_inputs_glsl) &&
         gpu::compilePass(physicsProgram_, glsl::physics_glsl);
}

bool PhysicsField::makeTargets(int width, int height, GLenum pairFormat) {
  releaseTargets();
  // The flow inputs keep full float precision: the window filters and
  // multiplies them as it did the signal. The ring's copies keep the
  // fields' own format, so that filtering them gives what filtering the
  // fields gave.
  bool made = phys_.create(width, height, pairFormat) &&
              velocity_.create(width, height, pairFormat) &&
              flow_.Create(width, height, GL_RGBA32F) && ring_.Create(width, height, pairFormat);
  if (made) {
    flowOutputs_ = makeOutputs(flow_, ring_);
    made = flowOutputs_ != 0;
  }
  for (int m = 0; made && m < 2; ++m) {
    outputs_[m] = makeOutputs(velocity_.member(m), phys_.member(m));
    made = outputs_[m] != 0;
  }
  if (!made) {
    releaseTargets();
    return false;
  }
  for (int m = 0; m < 2; ++m) {
    gpu::clearTarget(phys_.member(m));
    gpu::clearTarget(velocity_.member(m));
  }
  warm_.restart();
  return true;
}

bool PhysicsField::targetsExist() const {
  return phys_.exists() && velocity_.exists() && flow_.IsValid() && ring_.IsValid() &&
         flowOutputs_ != 0 && outputs_[0] != 0 && outputs_[1] != 0;
}

GLuint PhysicsField::nextOutputs() const {
  // The member is found by address: if velocity_.next() is member 0 the answer is outputs_[0],
  // otherwise outputs_[1]. Only velocity_ is asked, which is right for phys_ too as long as both
  // pairs flip together.
  return outputs_[&velocity_.next() == &velocity_.member(0) ? 0 : 1];
}

void PhysicsField::runFlowInputs(GLuint maskField, float dt, const ffglex::FFGLScreenQuad& quad) {
  flowProgram_.Use();
  flowProgram_.Set("fieldTex", 0);
  flowProgram_.Set("physTex", 1);
  flowProgram_.Set("physVTex", 2);
  flowProgram_.Set("fieldTexel", 1.0f / flow_.GetWidth(), 1.0f / flow_.GetHeight());
  flowProgram_.Set("dt", dt);
  gpu::bindUnits(
      {{0, maskField}, {1, phys_.latest().GetTextureID()}, {2, velocity_.latest().GetTextureID()}});
  gpu::drawInto(flowOutputs_, flow_.GetWidth(), flow_.GetHeight(), quad);
  gpu::unbindUnits({0, 1, 2});
  glUseProgram(0);
}

void PhysicsField::run(GLuint maskField, float dt, float inertiaAmount,
                       const ffglex::FFGLScreenQuad& quad) {
  runFlowInputs(maskField, dt, quad);
  const ffglex::FFGLFBO& target = velocity_.next();
  physicsProgram_.Use();
  physicsProgram_.Set("fieldTex", 0);
  physicsProgram_.Set("physTex", 1);
  physicsProgram_.Set("physVTex", 2);
  physicsProgram_.Set("flowTex", 3);
  physicsProgram_.Set("ringTex", 4);
  physicsProgram_.Set("fieldTexel", 1.0f / target.GetWidth(), 1.0f / target.GetHeight());
  physicsProgram_.Set("dt", dt);
  physicsProgram_.Set("warm", warm_.warm() ? 1.0f : 0.0f);
  physicsProgram_.Set("inertia", inertiaAmount);
  gpu::bindUnits({{0, maskField},
                  {1, phys_.latest().GetTextureID()},
                  {2, velocity_.latest().GetTextureID()},
                  {3, flow_.GetTextureID()},
                  {4, ring_.GetTextureID()}});
  gpu::drawInto(nextOutputs(), target.GetWidth(), target.GetHeight(), quad);
  gpu::unbindUnits({0, 1, 2, 3, 4});
  glUseProgram(0);
  velocity_.flip();
  phys_.flip();
  warm_.ran();
}

void PhysicsField::releaseTargets() {
  for (GLuint& framebuffer : outputs_) {
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    framebuffer = 0;
  }
  if (flowOutputs_ != 0) glDeleteFramebuffers(1, &flowOutputs_);
  flowOutputs_ = 0;
  velocity_.release();
  phys_.release();
  flow_.Release();
  ring_.Release();
}

void PhysicsField::release() {
  flowProgram_.Release();
  physicsProgram_.Release();
  releaseTargets();
}

}  // namespace kiln::fields
