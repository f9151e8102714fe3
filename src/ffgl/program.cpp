/*
 * Turns shader texts into linked GL programs and shares one program between the objects of a GL
 * context that ask for the same texts. Compile makes a key, looks it up in the cache and, only on
 * a miss, compiles, links and lists the result with one reference. Release gives the reference
 * back, and the last holder to do so deletes the program. Both need the context current. Uniform
 * locations are kept per object, but uniform values live in the GL program, so objects sharing it
 * overwrite each other's.
 */
#include "ffgl/program.h"

#include <initializer_list>
#include <memory>
#include <utility>

#include "ffgl/handle_check.h"
#include "ffgl/plugin_log.h"
#include "ffgl/shared_cache.h"
#include "platform/platform.h"

namespace ffglex {

struct ProgramCacheEntry {
  platform::GLContextHandle context;
  std::string key;
  GLuint program;
  int32_t refs;
};

namespace {

SharedCache<ProgramCacheEntry>& Cache() {
  static SharedCache<ProgramCacheEntry> cache;
  return cache;
}

// The separators keep the texts apart: without them "ab" + "c" and "a" + "bc" would get the same
// key. Vertex "ab", no geometry, fragment "c" and varyings p, q give ab\1\1c\1p\2q\2. Varyings
// belong in the key because they are fixed at link time.
std::string MakeKey(const std::string& v, const std::string& g, const std::string& f,
                    const std::vector<std::string>& varyings) {
  std::string key;
  key.reserve(v.size() + g.size() + f.size() + 3);
  key += v;
  key += '\1';
  key += g;
  key += '\1';
  key += f;
  key += '\1';
  for (const std::string& name : varyings) {
    key += name;
    key += '\2';
  }
  return key;
}

bool SameKey(const std::string& a, const std::string& b) {
  return a.size() == b.size() && a.compare(b) == 0;
}

// The driver's log under the stage's prefix, once per instance and text.
void LogError(const char* prefix, const std::string& log) {
  // The channel ends the line itself, hence the trimming. A long detail is cut when shown, but its
  // full text decides whether it was said already.
  std::string detail = std::string(prefix) + log;
  while (!detail.empty() && detail.back() == '\n') detail.pop_back();
  kiln::log::say(kiln::log::Item::kShaderFailed, detail);
}

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating null: a log of "bad" gives 4, and the loop below
  // trims it back to 3 characters.
  std::string log(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) glGetShaderInfoLog(shader, length, nullptr, &log[0]);
  while (!log.empty() && log.back() == '\0') log.pop_back();
  return log;
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) glGetProgramInfoLog(program, length, nullptr, &log[0]);
  while (!log.empty() && log.back() == '\0') log.pop_back();
  return log;
}

GLuint CompileStage(GLenum stage, const std::string& text, const char* prefix) {
  GLuint shader = glCreateShader(stage);
  if (shader == 0) return 0;
  const char* src = text.c_str();
  glShaderSource(shader, 1, &src, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    LogError(prefix, ShaderLog(shader));
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

size_t ProgramCacheSize() { return Cache().size(); }

FFGLShader::~FFGLShader() {
  if (program_ != 0 || entry_ != nullptr) ReportLiveHandle("FFGLShader");
}

bool FFGLShader::Compile(const std::string& vertex, const std::string& fragment) {
  return Compile(vertex, std::string(), fragment);
}

bool FFGLShader::Compile(const std::string& vertex, const std::string& geometry,
                         const std::string& fragment) {
  // A program without a fragment stage is accepted only for transform feedback. A call refused
  // here leaves the program already held in place.
  if (vertex.empty() || (fragment.empty() && varyings_.empty())) return false;
  // The old reference goes first, so a sole holder asking for the same texts again deletes its
  // program and links a new one.
  Release();
  platform::GLContextHandle context = platform::currentGLContext();
  std::string key = MakeKey(vertex, geometry, fragment, varyings_);
  ProgramCacheEntry* shared = Cache().share(context, [&key](const ProgramCacheEntry& e) {
    // A program deleted behind our back is passed over.
    return SameKey(e.key, key) && glIsProgram(e.program) == GL_TRUE;
  });
  // share has already counted this object's reference.
  if (shared != nullptr) {
    entry_ = shared;
    program_ = shared->program;
    locations_.clear();
    return true;
  }
  // A failure is not listed, so the same texts are compiled afresh on the next call.
  if (!CompileLinked(vertex, geometry, fragment)) return false;
  auto fresh = std::make_unique<ProgramCacheEntry>();
  fresh->context = context;
  fresh->key = std::move(key);
  fresh->program = program_;
  fresh->refs = 1;
  entry_ = Cache().add(std::move(fresh));
  return true;
}

// Expects Release to have run. Each GL name goes into its member at once, so ReleaseLoose can
// clean up after any failing step. On success the program has no entry until Compile lists it.
bool FFGLShader::CompileLinked(const std::string& vertex, const std::string& geometry,
                               const std::string& fragment) {
  vertexShader_ = CompileStage(GL_VERTEX_SHADER, vertex, "Vertex Shader error: ");
  if (vertexShader_ == 0) return ReleaseLoose(), false;
  if (!geometry.empty()) {
    geometryShader_ = CompileStage(GL_GEOMETRY_SHADER, geometry, "Geometry Shader error: ");
    if (geometryShader_ == 0) return ReleaseLoose(), false;
  }
  if (!fragment.empty()) {
    fragmentShader_ = CompileStage(GL_FRAGMENT_SHADER, fragment, "Fragment Shader error: ");
    if (fragmentShader_ == 0) return ReleaseLoose(), false;
  }
  program_ = glCreateProgram();
  if (program_ == 0) return ReleaseLoose(), false;
  glAttachShader(program_, vertexShader_);
  if (geometryShader_) glAttachShader(program_, geometryShader_);
  if (fragmentShader_) glAttachShader(program_, fragmentShader_);
  if (!varyings_.empty()) {
    std::vector<const char*> names;
    for (const std::string& n : varyings_) names.push_back(n.c_str());
    // Linking takes these names up, so they must be set before it.
    glTransformFeedbackVaryings(program_, static_cast<GLsizei>(names.size()), names.data(),
                                GL_INTERLEAVED_ATTRIBS);
  }
  glLinkProgram(program_);
  GLint ok = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    // A link failure is reported under the fragment prefix.
    LogError("Fragment Shader error: ", ProgramLog(program_));
    return ReleaseLoose(), false;
  }
  // The linked program keeps its executable without the stages. Zeroing them stops ReleaseLoose
  // from deleting them again.
  for (GLuint* s : {&vertexShader_, &geometryShader_, &fragmentShader_}) {
    if (*s == 0) continue;
    glDetachShader(program_, *s);
    glDeleteShader(*s);
    *s = 0;
  }
  locations_.clear();
  return true;
}

void FFGLShader::ReleaseLoose() {
  for (GLuint* s : {&vertexShader_, &geometryShader_, &fragmentShader_}) {
    if (*s != 0) glDeleteShader(*s);
    *s = 0;
  }
  // A program with an entry belongs to the cache, and other objects may be using it.
  if (entry_ == nullptr && program_ != 0) glDeleteProgram(program_);
  program_ = 0;
  locations_.clear();
}

void FFGLShader::Release() {
  if (entry_ != nullptr) {
    // Clearing both fields leaves ReleaseLoose no program to delete. With two holders, the first
    // drop (2 to 1) returns null and the program lives on; the second (1 to 0) returns the record,
    // and its program is deleted here.
    ProgramCacheEntry* held = entry_;
    entry_ = nullptr;
    program_ = 0;
    const std::unique_ptr<ProgramCacheEntry> dead = Cache().drop(held);
    if (dead && glIsProgram(dead->program) == GL_TRUE) glDeleteProgram(dead->program);
  }
  ReleaseLoose();
}

// Makes no GL call and leaves the counts alone: each reference moves with its pointer.
void FFGLShader::Swap(FFGLShader& other) noexcept {
  std::swap(vertexShader_, other.vertexShader_);
  std::swap(geometryShader_, other.geometryShader_);
  std::swap(fragmentShader_, other.fragmentShader_);
  std::swap(program_, other.program_);
  std::swap(entry_, other.entry_);
  varyings_.swap(other.varyings_);
  locations_.swap(other.locations_);
}

GLint FFGLShader::FindUniform(const char* name) {
  // This -1 is not remembered, so a later Compile can still find the uniform.
  if (program_ == 0) return -1;
  auto it = locations_.find(name);
  if (it != locations_.end()) return it->second;
  GLint location = glGetUniformLocation(program_, name);
  locations_.emplace(name, location);
  return location;
}

// glUniform writes to the program in use, so Use must come first. GL ignores location -1, so
// setting a missing uniform does nothing.
void FFGLShader::Set(const char* name, float v) { glUniform1f(FindUniform(name), v); }
void FFGLShader::Set(const char* name, float x, float y) { glUniform2f(FindUniform(name), x, y); }
void FFGLShader::Set(const char* name, float x, float y, float z) {
  glUniform3f(FindUniform(name), x, y, z);
}
void FFGLShader::Set(const char* name, float x, float y, float z, float w) {
  glUniform4f(FindUniform(name), x, y, z, w);
}
// Also the overload for sampler uniforms, which take their texture unit as an int.
void FFGLShader::Set(const char* name, int v) { glUniform1i(FindUniform(name), v); }

}  // namespace ffglex
