// FXBase: the framework every effect of the family derives from. It declares
// the framework's host parameters, assembles the effect's fragment source
// into the main shader, and owns the GPU passes of a frame. An effect adds
// its own parameters, calls registerEffect() last in its constructor and
// overrides the draw hooks it needs.
#pragma once

#include <string>

#include "ffgl/plugin.h"

class FXBase : public ffglqs::Effect {
 public:
  FXBase();
  ~FXBase() override;

  bool isBrandOn() const { return brandOn; }
  bool ownsMotion() const { return motionOwned; }
  bool hasGenericInertia() const { return genericInertia; }
  int getDebrisPreset() const { return debrisPreset; }

 protected:
  // SDK hooks.
  FFResult Init() override;
  FFResult Render(ProcessOpenGLStruct* pGL) override;
  void Clean() override;

  // Framework hooks, called by the frame with the main program in use
  // (fieldsReady after the field passes). The defaults do nothing.
  virtual void beforeDraw() {}
  virtual void afterDraw() {}
  virtual void fieldsReady() {}
  virtual void bindBrand(GLuint program) {}
  virtual void unbindBrand() {}

  // Declares the framework parameters and stores the assembled main effect
  // code. Call exactly once, at the end of the most-derived constructor,
  // after every effect and brand parameter: the flags it fixes depend on
  // them. debrisPreset is clamped to 0..9; defaultMask picks the initial
  // subject mask: 0 input alpha, 1 luma key, 2 full frame (others act as 0).
  void registerEffect(const std::string& source, bool make3D, int debrisPreset, int defaultMask);

  // GLSL placed right after the common library in every effect shader of a
  // branded effect (the brand kit). Set before registerEffect().
  void setBrandKit(std::string glsl) { brandKit = std::move(glsl); }

  bool brandOn = false;         // the brand layer has registered: brand hooks, FX_BRAND
  bool motionOwned = false;     // the four motion parameters are the framework's
  bool genericInertia = false;  // the effect rides the body's inertia as one piece
  int debrisPreset = 0;         // the effect's own debris material, 0..9

 private:
  std::string brandKit;
};
