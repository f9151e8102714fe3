/*
 * Draws the frame's first input texture through the main shader onto a quad. Render only turns the
 * shared draw function's result into the host's status code, and no GL state is touched until the
 * input checks pass.
 */
#include "plugin/passthrough_effect.h"

namespace kiln {

namespace {
const char* const kPassThroughSource = R"glsl(
void main()
{
	fragColor = texture( inputTexture, i_uv );
}
)glsl";
}  // namespace

PassThroughEffect::PassThroughEffect() { SetFragmentShader(kPassThroughSource); }

FFResult PassThroughEffect::Render(ProcessOpenGLStruct* pGL) {
  return DrawInputThroughMain(shader, quad, pGL) ? FF_SUCCESS : FF_FAIL;
}

bool DrawInputThroughMain(ffglex::FFGLShader& shader, const ffglex::FFGLScreenQuad& quad,
                          const ProcessOpenGLStruct* pGL) {
  if (pGL == nullptr || pGL->numInputTextures < 1 || pGL->inputTextures == nullptr ||
      pGL->inputTextures[0] == nullptr)
    return false;
  const FFGLTextureStruct& input = *pGL->inputTextures[0];
  // The allocated sizes are divisors below, so zero is refused here. A 1920-wide picture in a
  // 2048-wide texture gives a maxUV of 0.9375 across.
  if (input.Handle == 0 || input.HardwareWidth == 0 || input.HardwareHeight == 0) return false;
  glActiveTexture(GL_TEXTURE0);
  ffglex::ScopedTextureBinding bind(GL_TEXTURE_2D, input.Handle);
  shader.Set("inputTexture", 0);
  shader.Set("maxUV", static_cast<float>(input.Width) / static_cast<float>(input.HardwareWidth),
             static_cast<float>(input.Height) / static_cast<float>(input.HardwareHeight));
  quad.Draw();
  return true;
}

}  // namespace kiln
