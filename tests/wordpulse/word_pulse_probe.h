// The lyric effect in process with its GL internals in view, for the tests
// that drive WordPulse directly rather than through plugMain: the main
// program and the variant it was built for, its uniforms, and values set by
// name as the host sets them. One instance may be held on the whole main
// program (every part compiled in, whatever the values).
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/gl.h"
#include "wordpulse/word_pulse.h"

namespace kiln::wordpulse::testing {

class WordPulseProbe : public WordPulse {
 public:
  enum class Program { Variant, Whole };
  explicit WordPulseProbe(Program program = Program::Variant) : program_(program) {}

  GLuint program() const { return shader_.GetGLID(); }
  uint32_t variant() const { return MainVariant(); }

  void set(const char* name, float value) { GetParam(std::string(name))->SetFloat(value); }
  void setText(const char* name, const std::string& text) {
    GetParam(std::string(name))->SetText(text.c_str());
  }

  // A uniform of the main program as it stands (-1 when it has none).
  float uniform(const char* name) const {
    float v = -1;
    glGetUniformfv(program(), glGetUniformLocation(program(), name), &v);
    return v;
  }
  int intUniform(const char* name) const {
    GLint v = -1;
    glGetUniformiv(program(), glGetUniformLocation(program(), name), &v);
    return v;
  }

 protected:
  uint32_t MainVariant() const override {
    return program_ == Program::Whole ? 0u : WordPulse::MainVariant();
  }
  // With alwaysWide the mask field's wide copy is made every frame, as when
  // the program reads the field.
  bool mainProgramReadsMaskField() override {
    return alwaysWide || WordPulse::mainProgramReadsMaskField();
  }

  // With wholeFrame the main program draws every frame whole, as for an
  // effect that names no region.
  bool regionBox(const framework::FrameRecord& frame, framework::FrameBox& box) const override {
    return !wholeFrame && WordPulse::regionBox(frame, box);
  }

 public:
  bool alwaysWide = false;
  bool wholeFrame = false;

 private:
  Program program_;
};

}  // namespace kiln::wordpulse::testing
