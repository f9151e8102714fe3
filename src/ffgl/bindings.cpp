/*
 * Walks one fixed list of inputs for each step of a draw, so samplers, binding and unbinding agree
 * on the units.
 */
#include "ffgl/bindings.h"

namespace ffglex {

namespace {
void activate(int unit) { glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit)); }
}  // namespace

TextureBindings::TextureBindings(std::initializer_list<TextureInput> list) {
  for (const TextureInput& input : list) {
    if (count_ == kMaxTextureUnits) break;  // one input per unit at most
    inputs_[count_++] = input;
  }
}

void TextureBindings::setSamplers(FFGLShader& program) const {
  // Inputs that are not bound get their sampler set too.
  for (size_t i = 0; i < count_; ++i) program.Set(inputs_[i].sampler, inputs_[i].unit);
}

void TextureBindings::bind() const {
  for (size_t i = 0; i < count_; ++i) {
    // The same test as in unbind(), so a skipped unit keeps its texture throughout.
    if (!inputs_[i].bound) continue;
    activate(inputs_[i].unit);
    glBindTexture(GL_TEXTURE_2D, inputs_[i].texture);
  }
  activate(kRestingUnit);
}

void TextureBindings::unbind() const {
  for (size_t i = 0; i < count_; ++i) {
    if (!inputs_[i].bound) continue;
    activate(inputs_[i].unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  activate(kRestingUnit);
}

void TextureBindings::draw(FFGLShader& program, const FFGLScreenQuad& quad) const {
  // The lambda selects the template overload, which runs it before returning.
  draw(program, [&quad] { quad.Draw(); });
}

}  // namespace ffglex
