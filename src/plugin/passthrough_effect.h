// The effect the factory makes for now: draws its input through the main
// program, so the whole host path (parameters, clock, main shader, frame
// entry) runs end to end.
#pragma once

#include "ffgl/plugin.h"

namespace kiln {

class PassThroughEffect : public ffglqs::Effect {
 public:
  PassThroughEffect();

 protected:
  FFResult Render(ProcessOpenGLStruct* pGL) override;
};

// Draws input 0 of the frame with the main program in use: unit 0, `maxUV`
// from the visible and allocated sizes. False when there is no input texture.
bool DrawInputThroughMain(ffglex::FFGLShader& shader, const ffglex::FFGLScreenQuad& quad,
                          const ProcessOpenGLStruct* pGL);

}  // namespace kiln
