// Program object: compiles shader texts into a GL program through the
// process-wide program cache, so that every distinct program is linked once
// per GL context and shared, reference-counted, by all objects that ask for it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "ffgl/gl.h"

namespace ffglex {

struct ProgramCacheEntry;

class FFGLShader {
 public:
  FFGLShader() = default;
  ~FFGLShader();  // GL objects are released by Release only (handle_check.h)
  FFGLShader(const FFGLShader&) = delete;
  FFGLShader& operator=(const FFGLShader&) = delete;

  // True when the object afterwards holds a linked program. Compile and link
  // errors are logged with the stage prefix and leave the object empty.
  bool Compile(const std::string& vertex, const std::string& fragment);
  bool Compile(const std::string& vertex, const std::string& geometry, const std::string& fragment);

  // Transform-feedback outputs, declared interleaved at link time.
  void SetVaryings(std::vector<std::string> names) { varyings_ = std::move(names); }

  void Release();

  // Exchanges the programs (and everything known about them) of two objects.
  void Swap(FFGLShader& other) noexcept;

  bool IsReady() const { return program_ != 0; }
  GLuint GetGLID() const { return program_; }
  void Use() const { glUseProgram(program_); }

  // Location through the per-object map (a missing uniform is remembered as -1).
  GLint FindUniform(const char* name);
  void Set(const char* name, float v);
  void Set(const char* name, float x, float y);
  void Set(const char* name, float x, float y, float z);
  void Set(const char* name, float x, float y, float z, float w);
  void Set(const char* name, int v);

 private:
  bool CompileLinked(const std::string& vertex, const std::string& geometry,
                     const std::string& fragment);
  void ReleaseLoose();

  GLuint vertexShader_ = 0;
  GLuint geometryShader_ = 0;
  GLuint fragmentShader_ = 0;
  GLuint program_ = 0;
  ProgramCacheEntry* entry_ = nullptr;
  std::vector<std::string> varyings_;
  std::unordered_map<std::string, GLint> locations_;
};

// Number of live entries in the program cache (all contexts); for tests and
// diagnostics.
size_t ProgramCacheSize();

}  // namespace ffglex
