#include "gpu/pass_support.h"

#include <iterator>
#include <string>

#include "ffgl/plugin.h"

namespace kiln::gpu {

bool compilePass(ffglex::FFGLShader& program, const char* fragment) {
  return program.Compile(ffglex::QuadVertexShader(), fragment);
}

bool compilePass(ffglex::FFGLShader& program, const char* fragment, const char* defines) {
  std::string text = fragment;
  const size_t lineEnd = text.find('\n');
  // GLSL allows only comments and white space before #version, so the defines go after that line.
  // They must end with their own line break, or the next source line would join the last one.
  text.insert(lineEnd == std::string::npos ? text.size() : lineEnd + 1, defines);
  return compilePass(program, text.c_str());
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
  drawInto(target.GetGLID(), target.GetWidth(), target.GetHeight(), quad);
}

void drawInto(GLuint framebuffer, int width, int height, const ffglex::FFGLScreenQuad& quad) {
  ffglex::ScopedFBOBinding bind(framebuffer);
  glViewport(0, 0, width, height);
  quad.Draw();
}

void clearTarget(const ffglex::FFGLFBO& target) {
  static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  ffglex::ScopedFBOBinding bind(target.GetGLID());
  // Takes the colour directly, so the context's own clear colour is left alone.
  glClearBufferfv(GL_COLOR, 0, kTransparent);
}

bool PingPong::create(int width, int height, GLenum internalFormat) {
  release();
  if (members_[0].Create(width, height, internalFormat) &&
      members_[1].Create(width, height, internalFormat))
    return true;
  // The first member may already exist when the second one fails.
  release();
  return false;
}

void PingPong::release() {
  members_[0].Release();
  members_[1].Release();
  index_ = 0;
}

namespace {

constexpr GLenum kPackNames[] = {GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS,  GL_PACK_ROW_LENGTH,
                                 GL_PACK_ALIGNMENT,   GL_PACK_SWAP_BYTES, GL_CLAMP_READ_COLOR};
// Matches kPackNames by index. At alignment 4, a row of 9 bytes takes 12.
constexpr GLint kPlainPack[] = {0, 0, 0, 4, GL_FALSE, GL_FALSE};

void setPack(size_t k, GLint value) {
  if (kPackNames[k] == GL_CLAMP_READ_COLOR)
    glClampColor(GL_CLAMP_READ_COLOR, static_cast<GLenum>(value));
  else
    glPixelStorei(kPackNames[k], value);
}

}  // namespace

ScopedPlainPack::ScopedPlainPack() {
  static_assert(std::size(kPackNames) == kCount && std::size(kPlainPack) == kCount);
  for (size_t k = 0; k < kCount; ++k) {
    glGetIntegerv(kPackNames[k], &previous_[k]);
    setPack(k, kPlainPack[k]);
  }
}

ScopedPlainPack::~ScopedPlainPack() {
  for (size_t k = 0; k < kCount; ++k) setPack(k, previous_[k]);
}

}  // namespace kiln::gpu
