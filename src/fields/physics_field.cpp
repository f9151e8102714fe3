#include "fields/physics_field.h"

#include "kiln_fields_embedded.h"

namespace kiln::fields {

bool PhysicsField::compilePhysics() { return gpu::compilePass(physicsProgram, glsl::physics_glsl); }

bool PhysicsField::makeTargets(int width, int height) {
  if (!phys.create(width, height, GL_RGBA16F) || !velocity.create(width, height, GL_RGBA16F)) {
    phys.release();
    velocity.release();
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    gpu::clearTarget(phys.member(i));
    gpu::clearTarget(velocity.member(i));
  }
  warm.restart();
  return true;
}

bool PhysicsField::targetsExist() const { return phys.exists() && velocity.exists(); }

void PhysicsField::run(GLuint maskField, float dt, float inertiaAmount,
                       const ffglex::FFGLScreenQuad& quad) {
  runStage(0, velocity.next(), maskField, dt, inertiaAmount, quad);
  runStage(1, phys.next(), maskField, dt, inertiaAmount, quad);
  velocity.flip();
  phys.flip();
  warm.ran();
}

void PhysicsField::runStage(int stage, const ffglex::FFGLFBO& target, GLuint maskField, float dt,
                            float inertiaAmount, const ffglex::FFGLScreenQuad& quad) {
  physicsProgram.Use();
  physicsProgram.Set("fieldTex", 0);
  physicsProgram.Set("physTex", 1);
  physicsProgram.Set("physVTex", 2);
  physicsProgram.Set("fieldTexel", 1.0f / target.GetWidth(), 1.0f / target.GetHeight());
  physicsProgram.Set("dt", dt);
  physicsProgram.Set("warm", warm.warm() ? 1.0f : 0.0f);
  physicsProgram.Set("inertia", inertiaAmount);
  physicsProgram.Set("stage", stage);
  gpu::bindUnits(
      {{0, maskField}, {1, phys.latest().GetTextureID()}, {2, velocity.latest().GetTextureID()}});
  gpu::drawInto(target, quad);
  gpu::unbindUnits({0, 1, 2});
  glUseProgram(0);
}

void PhysicsField::release() {
  physicsProgram.FreeGLResources();
  velocity.release();
  phys.release();
}

}  // namespace kiln::fields
