// The texture inputs of one draw, declared together: for each input the
// program's sampler, the texture unit it reads and the 2D texture bound there.
// One list sets the samplers, binds the textures, draws and unbinds them, in
// place of hand-written glActiveTexture / glBindTexture sequences.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "ffgl/ffglex.h"
#include "ffgl/gl.h"
#include "ffgl/program.h"

namespace ffglex {

// The texture unit left active after the textures are bound or unbound.
inline constexpr int kRestingUnit = 1;

struct TextureInput {
  const char* sampler = nullptr;  // uniform name in the program
  int unit = 0;                   // texture unit, 0..kMaxTextureUnits-1
  GLuint texture = 0;             // 2D texture; 0 leaves the unit empty
  // False: the sampler still points at its unit, but the unit is neither
  // bound nor unbound (an input the frame does not have).
  bool bound = true;
};

class TextureBindings {
 public:
  // At most kMaxTextureUnits inputs (one per unit); further ones are ignored.
  TextureBindings(std::initializer_list<TextureInput> inputs);

  // Points every sampler at its unit; the program must be in use.
  void setSamplers(FFGLShader& program) const;
  // Binds each bound input's texture on its unit, in list order, then makes
  // the resting unit active.
  void bind() const;
  // Binds 0 on each bound input's unit, in list order, then makes the
  // resting unit active.
  void unbind() const;

  // setSamplers, bind, the draw calls, unbind.
  template <typename Draw>
  void draw(FFGLShader& program, Draw&& drawCalls) const {
    setSamplers(program);
    bind();
    drawCalls();
    unbind();
  }
  // The same with the screen quad into the bound framebuffer.
  void draw(FFGLShader& program, const FFGLScreenQuad& quad) const;

 private:
  TextureInput inputs_[kMaxTextureUnits];
  size_t count_ = 0;
};

}  // namespace ffglex
