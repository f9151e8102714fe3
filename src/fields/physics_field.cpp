#include "fields/physics_field.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

namespace {

// A framebuffer drawing to a velocity member (attachment 0) and a physField
// member (attachment 1) at once; 0 when GL cannot complete it.
GLuint makeOutputs(const ffglex::FFGLFBO& velocity, const ffglex::FFGLFBO& phys) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  if (framebuffer == 0) return 0;
  ffglex::ScopedFBOBinding bind(framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         velocity.GetTextureID(), 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, phys.GetTextureID(),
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
  return gpu::compilePass(flowProgram, glsl::flow_inputs_glsl) &&
         gpu::compilePass(physicsProgram, glsl::physics_glsl);
}

bool PhysicsField::makeTargets(int width, int height, GLenum pairFormat) {
  releaseTargets();
  // The flow inputs keep full float precision: the window filters and
  // multiplies them as it did the signal.
  bool made = phys.create(width, height, pairFormat) &&
              velocity.create(width, height, pairFormat) && flow.Create(width, height, GL_RGBA32F);
  for (int m = 0; made && m < 2; ++m) {
    outputs[m] = makeOutputs(velocity.member(m), phys.member(m));
    made = outputs[m] != 0;
  }
  if (!made) {
    releaseTargets();
    return false;
  }
  for (int m = 0; m < 2; ++m) {
    gpu::clearTarget(phys.member(m));
    gpu::clearTarget(velocity.member(m));
  }
  warm.restart();
  return true;
}

bool PhysicsField::targetsExist() const {
  return phys.exists() && velocity.exists() && flow.IsValid() && outputs[0] != 0 && outputs[1] != 0;
}

GLuint PhysicsField::nextOutputs() const {
  return outputs[&velocity.next() == &velocity.member(0) ? 0 : 1];
}

void PhysicsField::runFlowInputs(GLuint maskField, float dt, const ffglex::FFGLScreenQuad& quad) {
  flowProgram.Use();
  flowProgram.Set("fieldTex", 0);
  flowProgram.Set("physVTex", 2);
  flowProgram.Set("fieldTexel", 1.0f / flow.GetWidth(), 1.0f / flow.GetHeight());
  flowProgram.Set("dt", dt);
  gpu::bindUnits({{0, maskField}, {2, velocity.latest().GetTextureID()}});
  gpu::drawInto(flow, quad);
  gpu::unbindUnits({0, 2});
  glUseProgram(0);
}

void PhysicsField::run(GLuint maskField, float dt, float inertiaAmount,
                       const ffglex::FFGLScreenQuad& quad) {
  runFlowInputs(maskField, dt, quad);
  const ffglex::FFGLFBO& target = velocity.next();
  physicsProgram.Use();
  physicsProgram.Set("fieldTex", 0);
  physicsProgram.Set("physTex", 1);
  physicsProgram.Set("physVTex", 2);
  physicsProgram.Set("flowTex", 3);
  physicsProgram.Set("fieldTexel", 1.0f / target.GetWidth(), 1.0f / target.GetHeight());
  physicsProgram.Set("dt", dt);
  physicsProgram.Set("warm", warm.warm() ? 1.0f : 0.0f);
  physicsProgram.Set("inertia", inertiaAmount);
  gpu::bindUnits({{0, maskField},
                  {1, phys.latest().GetTextureID()},
                  {2, velocity.latest().GetTextureID()},
                  {3, flow.GetTextureID()}});
  {
    ffglex::ScopedFBOBinding bind(nextOutputs());
    glViewport(0, 0, target.GetWidth(), target.GetHeight());
    quad.Draw();
  }
  gpu::unbindUnits({0, 1, 2, 3});
  glUseProgram(0);
  velocity.flip();
  phys.flip();
  warm.ran();
}

void PhysicsField::releaseTargets() {
  for (GLuint& framebuffer : outputs) {
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    framebuffer = 0;
  }
  velocity.release();
  phys.release();
  flow.Release();
}

void PhysicsField::release() {
  flowProgram.FreeGLResources();
  physicsProgram.FreeGLResources();
  releaseTargets();
}

}  // namespace kiln::fields
