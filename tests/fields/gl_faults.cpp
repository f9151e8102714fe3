/*
 * Swaps two of GLEW's function pointers for wrappers that inject faults, and counts live GL
 * objects by probing names. The wrappers are plain functions with no object to reach, so the saved
 * pointers and both switches are shared file-level state that GlFaults sets and resets. Only one
 * GlFaults may live at a time: a second would save the wrappers as the real entry points, and they
 * would then call themselves.
 */
#include "gl_faults.h"

#include <algorithm>
#include <string>

#include "ffgl/gl.h"

namespace kiln::fields::testing {
namespace {

PFNGLCHECKFRAMEBUFFERSTATUSPROC realCheckFramebufferStatus = nullptr;
PFNGLSHADERSOURCEPROC realShaderSource = nullptr;
bool refusing = false;
std::string brokenMarker;

GLenum GLAPIENTRY checkFramebufferStatus(GLenum target) {
  if (refusing) return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
  return realCheckFramebufferStatus(target);
}

void GLAPIENTRY shaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                             const GLint* lengths) {
  // Joined first, so a marker that straddles two strings is still found. A null `lengths` or a
  // negative entry means the string is null-terminated.
  std::string text;
  for (GLsizei i = 0; i < count; ++i)
    text += lengths && lengths[i] >= 0 ? std::string(strings[i], static_cast<size_t>(lengths[i]))
                                       : std::string(strings[i]);
  if (!brokenMarker.empty() && text.find(brokenMarker) != std::string::npos) {
    static const GLchar* const kBroken = "#version 410 core\nthis is not a shader\n";
    // This call itself succeeds; the error shows up only when the shader is compiled.
    realShaderSource(shader, 1, &kBroken, nullptr);
    return;
  }
  realShaderSource(shader, count, strings, lengths);
}

}  // namespace

GlFaults::GlFaults() {
  realCheckFramebufferStatus = __glewCheckFramebufferStatus;
  realShaderSource = __glewShaderSource;
  __glewCheckFramebufferStatus = checkFramebufferStatus;
  __glewShaderSource = shaderSource;
}

GlFaults::~GlFaults() {
  __glewCheckFramebufferStatus = realCheckFramebufferStatus;
  __glewShaderSource = realShaderSource;
  // The switches outlive the object, so they are cleared for the next one.
  refusing = false;
  brokenMarker.clear();
}

void GlFaults::refuseFramebuffers(bool on) { refusing = on; }

void GlFaults::breakShadersContaining(const std::string& marker) { brokenMarker = marker; }

int liveGlObjects() {
  // The newest name of each kind bounds the search (names are handed out
  // upwards; the margin covers reuse of freed names near the top).
  GLuint texture = 0, framebuffer = 0, renderbuffer = 0, buffer = 0, vertexArray = 0;
  glGenTextures(1, &texture);
  glGenFramebuffers(1, &framebuffer);
  glGenRenderbuffers(1, &renderbuffer);
  glGenBuffers(1, &buffer);
  glGenVertexArrays(1, &vertexArray);
  const GLuint program = glCreateProgram();
  // If the newest name is 10, names 1 to 74 are probed.
  const GLuint last =
      std::max({texture, framebuffer, renderbuffer, buffer, vertexArray, program}) + 64;
  glDeleteTextures(1, &texture);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &renderbuffer);
  glDeleteBuffers(1, &buffer);
  glDeleteVertexArrays(1, &vertexArray);
  // Unlike the generated names, which are not objects until bound, this is already a real program
  // and would be counted if still there.
  glDeleteProgram(program);
  int live = 0;
  for (GLuint name = 1; name <= last; ++name) {
    // GL_TRUE is 1, so the sum counts objects; one name can be live in several kinds at once.
    live += glIsTexture(name) + glIsFramebuffer(name) + glIsRenderbuffer(name) + glIsBuffer(name) +
            glIsVertexArray(name) + glIsProgram(name) + glIsShader(name);
  }
  return live;
}

}  // namespace kiln::fields::testing
