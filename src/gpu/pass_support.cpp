#include "gpu/pass_support.h"

#include "ffgl/plugin.h"

namespace kiln::gpu {

bool compilePass(ffglex::FFGLShader& program, const char* fragment) {
  return program.Compile(ffglex::QuadVertexShader(), fragment);
}

namespace {
void activate(int unit) { glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit)); }
}  // namespace

void bindUnits(std::initializer_list<UnitBinding> bindings) {
  for (const UnitBinding& b : bindings) {
    activate(b.unit);
    glBindTexture(GL_TEXTURE_2D, b.texture);
  }
  activate(kRestingUnit);
}

void unbindUnits(std::initializer_list<int> units) {
  for (int unit : units) {
    activate(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  activate(kRestingUnit);
}

void drawInto(const ffglex::FFGLFBO& target, const ffglex::FFGLScreenQuad& quad) {
  ffglex::ScopedFBOBinding bind(target.GetGLID());
  glViewport(0, 0, target.GetWidth(), target.GetHeight());
  quad.Draw();
}

void clearTarget(const ffglex::FFGLFBO& target) {
  static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  ffglex::ScopedFBOBinding bind(target.GetGLID());
  glClearBufferfv(GL_COLOR, 0, kTransparent);
}

bool PingPong::create(int width, int height, GLenum internalFormat) {
  release();
  if (members_[0].Create(width, height, internalFormat) &&
      members_[1].Create(width, height, internalFormat))
    return true;
  release();
  return false;
}

void PingPong::release() {
  members_[0].Release();
  members_[1].Release();
  index_ = 0;
}

}  // namespace kiln::gpu
