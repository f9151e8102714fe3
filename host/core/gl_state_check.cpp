/*
 * Judges a plugin call by reading the GL state after it and turning every difference into a line
 * of text. The calls go in a fixed order: attach once for a context, then before and after around
 * each plugin call, all with that context current. What before records is both the yardstick for
 * the framebuffers and viewport and the state that restoreDefaults puts back; the rest is compared
 * with fixed defaults. Driver messages arrive through a callback in a process-wide list under a
 * mutex, which before empties and after claims.
 */
#include "host/core/gl_state_check.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace kiln::host {
namespace {

// Error messages from the driver's debug output, waiting to be claimed by
// the checker around the current call.
std::mutex debugMutex;
// Shared by all checkers and contexts: whoever takes the messages first gets them, so calls
// checked at the same time on two threads could receive each other's messages.
std::vector<std::string> debugErrors;

// Called by the driver from inside a GL call, so it only stores the text and makes no GL call
// itself.
void GLAPIENTRY onDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                               const void*) {
  // Performance hints, deprecation notes and other kinds of message are dropped here, since attach
  // enables every kind.
  if (type != GL_DEBUG_TYPE_ERROR) return;
  std::lock_guard<std::mutex> lock(debugMutex);
  debugErrors.emplace_back(message ? message : "");
}

// Swaps the list out under the lock, which returns the messages and empties the list in one step.
std::vector<std::string> takeDebugErrors() {
  std::lock_guard<std::mutex> lock(debugMutex);
  std::vector<std::string> taken;
  taken.swap(debugErrors);
  return taken;
}

// Pads to at least four digits: GL_CW comes out as 0x0900. The longest result, 0x and eight
// digits, fits the buffer.
std::string hex(GLint value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

GLint getInt(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

struct NamedEnum {
  GLenum value;
  const char* name;
};

// Texture targets of a 4.1 core context with their binding queries.
struct TextureTarget {
  // The target is what glBindTexture takes when unbinding; the binding is what glGetIntegerv takes
  // when checking. Keeping both in one row means a target that is checked is also reset.
  GLenum target;
  GLenum binding;
  const char* name;
};
constexpr TextureTarget kTextureTargets[] = {
    {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, "GL_TEXTURE_1D"},
    {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY, "GL_TEXTURE_1D_ARRAY"},
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, "GL_TEXTURE_2D"},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY, "GL_TEXTURE_2D_ARRAY"},
    {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE, "GL_TEXTURE_2D_MULTISAMPLE"},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY,
     "GL_TEXTURE_2D_MULTISAMPLE_ARRAY"},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, "GL_TEXTURE_3D"},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, "GL_TEXTURE_CUBE_MAP"},
    {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, "GL_TEXTURE_CUBE_MAP_ARRAY"},
    {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE, "GL_TEXTURE_RECTANGLE"},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BINDING_BUFFER, "GL_TEXTURE_BUFFER"},
};

// Buffer binding points that must be empty, and how to empty them.
constexpr NamedEnum kBufferBindings[] = {
    {GL_ARRAY_BUFFER_BINDING, "GL_ARRAY_BUFFER"},
    {GL_UNIFORM_BUFFER_BINDING, "GL_UNIFORM_BUFFER"},
    {GL_PIXEL_PACK_BUFFER_BINDING, "GL_PIXEL_PACK_BUFFER"},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, "GL_PIXEL_UNPACK_BUFFER"},
    {GL_DRAW_INDIRECT_BUFFER_BINDING, "GL_DRAW_INDIRECT_BUFFER"},
    {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "GL_TRANSFORM_FEEDBACK_BUFFER"},
};
// Has to cover the same points as kBufferBindings. One missing here would be reported after a call
// but stay bound, and be reported again after the next.
constexpr GLenum kBufferTargets[] = {GL_ARRAY_BUFFER,         GL_UNIFORM_BUFFER,
                                     GL_PIXEL_PACK_BUFFER,    GL_PIXEL_UNPACK_BUFFER,
                                     GL_DRAW_INDIRECT_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER};

// Every unit a plugin can bind to.
GLint textureUnitCount() { return getInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS); }

const char* glErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM:
      return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
      return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
      return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
      return "GL_OUT_OF_MEMORY";
    case GL_STACK_OVERFLOW:
      return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
      return "GL_STACK_UNDERFLOW";
    default:
      return "unknown GL error";
  }
}

// Factors and equations share one switch because their values do not overlap: GL_ZERO and GL_ONE
// are 0 and 1, GL_FUNC_ADD is 0x8006.
std::string blendName(GLint value) {
  switch (value) {
    case GL_ONE:
      return "GL_ONE";
    case GL_ZERO:
      return "GL_ZERO";
    case GL_SRC_ALPHA:
      return "GL_SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA:
      return "GL_ONE_MINUS_SRC_ALPHA";
    case GL_FUNC_ADD:
      return "GL_FUNC_ADD";
    default:
      return hex(value);
  }
}

void drainGlErrors() {
  // The limit ends the loop even if glGetError keeps answering with an error, as it can when no
  // usable context is current.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

}  // namespace

void GLStateChecker::attach() {
  // A 4.1 driver without KHR_debug leaves glGetError as the only witness.
  if (glDebugMessageCallback && glDebugMessageControl) {
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output makes the driver call back before the faulty GL call returns, so a
    // message is already in the list when after takes it and belongs to the right plugin call.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(onDebugMessage, nullptr);
    // Enables messages of every source, type and severity; onDebugMessage does the filtering.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  }
  drainGlErrors();
}

void GLStateChecker::before() {
  drainGlErrors();
  takeDebugErrors();
  // The host may have a framebuffer of its own bound, so the expected value is whatever was bound
  // before the call and not 0.
  drawFramebuffer_ = getInt(GL_DRAW_FRAMEBUFFER_BINDING);
  readFramebuffer_ = getInt(GL_READ_FRAMEBUFFER_BINDING);
  glGetIntegerv(GL_VIEWPORT, viewport_);
}

void GLStateChecker::report(const std::string& call, const std::string& what) {
  violations_.push_back(call + ": " + what);
}

void GLStateChecker::after(const std::string& call) {
  // Errors first: the queries below raise none of their own.
  for (const std::string& message : takeDebugErrors()) report(call, "GL debug error: " + message);
  // One mistake can yield two lines, one from the debug message and one from glGetError. The loop
  // has the same limit as drainGlErrors.
  for (int i = 0; i < 16; ++i) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    report(call, std::string("glGetError ") + glErrorName(error));
  }
  // Counted after the error lines, so that only a state difference triggers the reset at the end.
  const size_t reportedBefore = violations_.size();

  if (const GLint program = getInt(GL_CURRENT_PROGRAM); program != 0) {
    report(call, "program " + std::to_string(program) + " in use (expected 0)");
  }
  // The query returns an enum, and subtracting GL_TEXTURE0 gives the unit number: GL_TEXTURE3
  // prints as 3. The value is kept because the loop below changes the active unit.
  const GLint activeUnit = getInt(GL_ACTIVE_TEXTURE);
  if (activeUnit != GL_TEXTURE0) {
    report(call, "active texture unit GL_TEXTURE" + std::to_string(activeUnit - GL_TEXTURE0) +
                     " (expected GL_TEXTURE0)");
  }
  const GLint units = textureUnitCount();
  for (GLint unit = 0; unit < units; ++unit) {
    // Texture binding queries answer for the active unit only, so each unit has to be selected
    // before it is read.
    glActiveTexture(GL_TEXTURE0 + unit);
    for (const TextureTarget& t : kTextureTargets) {
      if (const GLint texture = getInt(t.binding); texture != 0) {
        report(call, "texture " + std::to_string(texture) + " bound to " + t.name + " on unit " +
                         std::to_string(unit));
      }
    }
  }
  glActiveTexture(static_cast<GLenum>(activeUnit));

  // The element buffer binding is part of the vertex array. With a plugin's array still bound, the
  // query would show that array's own buffer, so it is only read when array 0 is bound.
  if (const GLint vao = getInt(GL_VERTEX_ARRAY_BINDING); vao != 0) {
    report(call, "vertex array " + std::to_string(vao) + " bound (expected 0)");
  } else if (const GLint elements = getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING); elements != 0) {
    report(call, "buffer " + std::to_string(elements) + " bound to GL_ELEMENT_ARRAY_BUFFER");
  }
  for (const NamedEnum& b : kBufferBindings) {
    if (const GLint buffer = getInt(b.value); buffer != 0) {
      report(call, "buffer " + std::to_string(buffer) + " bound to " + b.name);
    }
  }

  if (glIsEnabled(GL_BLEND)) report(call, "GL_BLEND enabled");
  struct BlendState {
    GLenum query;
    GLint expected;
    const char* name;
  };
  const BlendState blend[] = {{GL_BLEND_EQUATION_RGB, GL_FUNC_ADD, "GL_BLEND_EQUATION_RGB"},
                              {GL_BLEND_EQUATION_ALPHA, GL_FUNC_ADD, "GL_BLEND_EQUATION_ALPHA"},
                              {GL_BLEND_SRC_RGB, GL_ONE, "GL_BLEND_SRC_RGB"},
                              {GL_BLEND_SRC_ALPHA, GL_ONE, "GL_BLEND_SRC_ALPHA"},
                              {GL_BLEND_DST_RGB, GL_ZERO, "GL_BLEND_DST_RGB"},
                              {GL_BLEND_DST_ALPHA, GL_ZERO, "GL_BLEND_DST_ALPHA"}};
  for (const BlendState& b : blend) {
    if (const GLint value = getInt(b.query); value != b.expected) {
      report(call, std::string(b.name) + " is " + blendName(value) + " (expected " +
                       blendName(b.expected) + ")");
    }
  }
  if (glIsEnabled(GL_CULL_FACE)) report(call, "GL_CULL_FACE enabled");
  if (const GLint front = getInt(GL_FRONT_FACE); front != GL_CCW) {
    report(call, "front face " + hex(front) + " (expected GL_CCW)");
  }
  // The query may write a front and a back value, so there is room for two. A core profile sets
  // both faces together, and comparing the first is enough.
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  if (polygonMode[0] != GL_FILL) {
    report(call, "polygon mode " + hex(polygonMode[0]) + " (expected GL_FILL)");
  }

  if (const GLint draw = getInt(GL_DRAW_FRAMEBUFFER_BINDING); draw != drawFramebuffer_) {
    report(call, "draw framebuffer " + std::to_string(draw) + " bound (expected host's " +
                     std::to_string(drawFramebuffer_) + ")");
  }
  if (const GLint read = getInt(GL_READ_FRAMEBUFFER_BINDING); read != readFramebuffer_) {
    report(call, "read framebuffer " + std::to_string(read) + " bound (expected host's " +
                     std::to_string(readFramebuffer_) + ")");
  }
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  // All four numbers have to match. A viewport at the origin of 160 by 90 is printed as 0,0
  // 160x90.
  if (!std::equal(viewport, viewport + 4, viewport_)) {
    auto text = [](const GLint* v) {
      return std::to_string(v[0]) + "," + std::to_string(v[1]) + " " + std::to_string(v[2]) + "x" +
             std::to_string(v[3]);
    };
    report(call, "viewport " + text(viewport) + " (expected host's " + text(viewport_) + ")");
  }

  // Rebinding every target on every unit is skipped when the state matched.
  if (violations_.size() != reportedBefore) restoreDefaults();
  // Errors raised by the checks or the reset are dropped so that they are not charged to the
  // plugin.
  drainGlErrors();
}

// Puts back everything that after compares. The framebuffers and viewport come from the last
// before, so that has to have run first.
void GLStateChecker::restoreDefaults() {
  glUseProgram(0);
  const GLint units = textureUnitCount();
  for (GLint unit = 0; unit < units; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    for (const TextureTarget& t : kTextureTargets) glBindTexture(t.target, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  // The vertex array goes before the element buffer: in the other order, the unbinding would
  // remove the buffer from the plugin's own array.
  glBindVertexArray(0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  for (GLenum target : kBufferTargets) glBindBuffer(target, 0);
  glDisable(GL_BLEND);
  // This call and glBlendFunc set the colour and alpha parts together, which covers all six blend
  // values that after reads.
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

}  // namespace kiln::host
