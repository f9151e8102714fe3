#include "ffgl/bindings.h"

namespace ffglex {

namespace {
void activate(int unit) { glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit)); }
}  // namespace

TextureBindings::TextureBindings(std::initializer_list<TextureInput> list) {
  for (const TextureInput& input : list) {
    if (count == kMaxTextureUnits) break;  // one input per unit at most
    inputs[count++] = input;
  }
}

void TextureBindings::setSamplers(FFGLShader& program) const {
  for (size_t i = 0; i < count; ++i) program.Set(inputs[i].sampler, inputs[i].unit);
}

void TextureBindings::bind() const {
  for (size_t i = 0; i < count; ++i) {
    if (!inputs[i].bound) continue;
    activate(inputs[i].unit);
    glBindTexture(GL_TEXTURE_2D, inputs[i].texture);
  }
  activate(kRestingUnit);
}

void TextureBindings::unbind() const {
  for (size_t i = 0; i < count; ++i) {
    if (!inputs[i].bound) continue;
    activate(inputs[i].unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  activate(kRestingUnit);
}

void TextureBindings::draw(FFGLShader& program, const FFGLScreenQuad& quad) const {
  draw(program, [&quad] { quad.Draw(); });
}

}  // namespace ffglex
