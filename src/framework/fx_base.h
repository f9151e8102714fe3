// FXBase: the framework every effect of the family derives from. It declares
// the framework's host parameters, assembles the effect's fragment source
// into the main shader, and owns the GPU passes of a frame. An effect adds
// its own parameters, calls registerEffect() last in its constructor and
// overrides the draw hooks it needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "debris/debris_system.h"
#include "diagnostics/frame_diagnostics.h"
#include "ffgl/plugin.h"
#include "fields/blit_pass.h"
#include "fields/body_spring.h"
#include "fields/frame_rules.h"
#include "fields/input_stabiliser.h"
#include "fields/mask_field.h"
#include "fields/motion_field.h"
#include "fields/opacity_watch.h"
#include "fields/physics_field.h"
#include "framework/beat_clock.h"
#include "framework/framework_params.h"
#include "framework/region_split.h"
#include "framework/target_pool.h"

namespace kiln::framework {

// What the framework hands an effect's draw hooks each frame: read once from
// the host and the frame's clocks, so an effect never reads them back.
struct FrameRecord {
  float bars = 0.0f;              // the bar clock (`beatClock`)
  float beatsPerMinute = 120.0f;  // the tempo the bar clock runs at
  int width = 0;                  // the size the main pass draws at, in pixels
  int height = 0;
  float aspect = 1.0f;  // what ASPECT() gives in the main program (its resolution's)
};

// Bits of MainVariant(): the framework's are the low eight, the brand
// layer's start at kBrandVariantBit, an effect's at kEffectVariantBit.
constexpr uint32_t kBrandVariantBit = 1u << 8;
constexpr uint32_t kEffectVariantBit = 1u << 16;

class FXBase : public ffglqs::Effect {
 public:
  FXBase();
  ~FXBase() override;

  bool isBrandOn() const { return brandOn_; }
  bool ownsMotion() const { return motionOwned_; }
  bool hasGenericInertia() const { return genericInertia_; }
  // With the generic inertia or a vertex section, the framework's vertex
  // stage.
  std::string MainVertexText() const override;
  int getDebrisPreset() const { return debrisPreset_; }

  // Read-only view of the frame's passes, for diagnostics and tests.
  const kiln::fields::MaskField& maskFieldPass() const { return maskPass_; }
  const kiln::fields::MotionField& motionFieldPass() const { return motionPass_; }
  const kiln::fields::InputStabiliser& inputStabiliser() const { return stabiliser_; }
  const kiln::fields::PhysicsField& physicsFieldPass() const { return physicsPass_; }
  const kiln::fields::BodySpring& bodySpringPass() const { return bodySpring_; }
  const kiln::fields::BlitPass& blit() const { return blitPass_; }
  const kiln::framework::TargetPoolSlot& scaledOutputTarget() const { return scaledOutput_; }
  float frameStepSeconds() const { return frameStep_.last(); }
  // How many rectangles the last main pass drew (1: the frame whole).
  int lastMainParts() const { return lastMainParts_; }
  const kiln::debris::DebrisSystem& debrisStage() const { return debris_; }
  const kiln::framework::TargetPoolSlot& debrisSourceTarget() const { return debrisSource_; }

 protected:
  // SDK hooks. Init compiles the field programs (failing on the first that
  // fails); Render runs the frame's passes; Clean releases every program and
  // target of the passes and restarts their sizes, flags and warm-ups.
  FFResult Init() override;
  FFResult Render(ProcessOpenGLStruct* pGL) override;
  void Clean() override;
  // Main-program variants: the Studio 3D relief, the motion reveal, the
  // inertia shift and the luma key of the full-resolution mask (maskAt) are
  // compiled out while this frame's values leave them
  // unused (the pictures are the same; llvmpipe runs a branch's code even
  // where it is not taken). Its bits are below kBrandVariantBit.
  uint32_t MainVariant() const override;
  std::string MainVariantDefines(uint32_t variant) const override;

  // Framework hooks. refreshBrand and prepareDraw come first in the main
  // pass, before its program is chosen: there the brand layer and the
  // effect make the frame's decisions (which may change the parts the
  // program needs, see MainVariant) and set no uniform. The others are
  // called with the main program in use (fieldsReady after the field
  // passes). The defaults do nothing.
  virtual void refreshBrand() {}
  virtual void prepareDraw(const FrameRecord& frame) {}
  virtual void beforeDraw(const FrameRecord& frame) {}
  virtual void afterDraw() {}
  virtual void fieldsReady() {}
  virtual void bindBrand(GLuint program) {}
  virtual void unbindBrand() {}
  // Where the effect's region code (under `#if FX_LIVE_REGION`) can change
  // a pixel of this frame: a box in the uv the effect reads, before the
  // inertia shift moves it; asked after prepareDraw. The rest of the frame
  // is then drawn by the program without that code. False (the default):
  // anywhere, the whole program draws the whole frame. An empty box: nowhere.
  virtual bool regionBox(const FrameRecord& frame, FrameBox& box) const { return false; }

  // Declares the framework parameters and stores the assembled main effect
  // code. Call exactly once, at the end of the most-derived constructor,
  // after every effect and brand parameter: the flags it fixes depend on
  // them. debrisPreset is clamped to 0..9; defaultMask picks the initial
  // subject mask: 0 input alpha, 1 luma key, 2 full frame (others act as 0).
  void registerEffect(const std::string& source, bool make3D, int debrisPreset, int defaultMask);

  // Declares effect parameters that come after the framework's, at the end
  // of the list (later additions, whose place hosts and saved sets must
  // never see move). Call after registerEffect().
  template <size_t N>
  void addLaterParams(const ffglqs::ParamRow (&table)[N]) {
    for (const ffglqs::ParamRow& row : table) addLaterParam(row);
  }

  // GLSL placed right after the common library in every effect shader of a
  // branded effect (the brand kit). Set before registerEffect().
  void setBrandKit(std::string glsl) { brandKit_ = std::move(glsl); }
  // The effect's section of the main program's vertex stage: values the same
  // for every pixel of a frame, worked out per vertex (shader_assembly.h,
  // assembleVertexCode, says what it holds).
  void setVertexSection(std::string glsl) { vertexSection_ = std::move(glsl); }

  // Whether the main program in use reads the mask field, asked of the
  // compiler once per program: the field's wide copy is made only while it
  // or the debris reads it.
  virtual bool mainProgramReadsMaskField();
  // The same for the motion field: the motion pass runs only while the main
  // program or the debris reads it.
  bool mainProgramReadsMotionField();

  // Makes sure every target of the field grid exists at width x height
  // (mask, motion, physics and the body spring); re-making them restarts the
  // warm-ups and the frame-step clock. False when any cannot be made.
  bool ensureFieldTargets(int width, int height);

  bool brandOn_ = false;         // the brand layer has registered: brand hooks, FX_BRAND
  bool motionOwned_ = false;     // the four motion parameters are the framework's
  bool genericInertia_ = false;  // the effect rides the body's inertia as one piece
  int debrisPreset_ = 0;         // the effect's own debris material, 0..9

 private:
  struct FrameSettings;
  enum class Output { kDebris, kScaled, kHost };

  void addLaterParam(const ffglqs::ParamRow& row);
  FrameSettings readSettings() const;
  // The usable value of a framework parameter; its table default when it
  // was not declared.
  float paramValue(kiln::framework::param::Id id) const;
  // "Mask_Source" is the luma key (whatever "Scope" says).
  bool lumaKeyChosen() const;
  kiln::fields::InputView runStabStage(const kiln::fields::InputView& host,
                                       const FFGLTextureStruct& input, const FrameSettings& s);
  void runFieldsStage(const kiln::fields::InputView& input, const FrameSettings& s);
  Output chooseOutput(const FrameSettings& s);
  // The debris programs, source target and state for the internal size.
  bool prepareDebris(const FrameSettings& s);
  void runDebrisStage(const FrameSettings& s);
  bool runMainPass(const kiln::fields::InputView& input, Output output, const FrameSettings& s);
  // One part of the main pass: the variant MainVariant() names (in or out
  // of the region) into each rectangle (clipped by `clip` when the host has
  // a scissor box; every pixel when there are none). False when the program
  // does not compile.
  struct MainDraw;
  bool drawMainPart(const MainDraw& draw, const PixelRect* rects, int count);
  // The tempo the bar clock runs at: the host's while it leads, else the
  // clock's own.
  float beatsPerMinute() const;
  // Says once when the input has had no transparency for about a second
  // while the mask comes from its alpha.
  void watchOpacity(const FrameSettings& s);
  // Says once when the host moves "Debris" while "Material" is "None".
  void hintDebrisMaterial();
  // Asks the main program in use which fields it reads (once per program).
  void askWhichFieldsTheMainProgramReads();

  std::string brandKit_;
  std::string vertexSection_;
  // Where each framework parameter sits in the list (-1: not declared),
  // resolved at registration.
  std::array<int, static_cast<size_t>(kiln::framework::param::Id::Count)> paramAt_{};

  // The passes of the frame and their state between frames.
  kiln::fields::InputStabiliser stabiliser_;
  kiln::fields::MaskField maskPass_;
  kiln::fields::MotionField motionPass_;
  kiln::fields::PhysicsField physicsPass_;
  kiln::fields::BodySpring bodySpring_;  // the wrapper's shift, with generic inertia
  kiln::fields::OpacityWatch opacity_;
  bool opaqueSaid_ = false;
  float seenDebris_ = -1.0f;  // "Debris" at the last frame (-1: no frame yet)
  bool debrisHintSaid_ = false;
  kiln::fields::BlitPass blitPass_;
  kiln::framework::TargetPoolSlot scaledOutput_;  // the main pass at a render scale below 1
  kiln::framework::TargetPoolSlot debrisSource_;  // the main pass when debris is on
  kiln::debris::DebrisSystem debris_;
  kiln::fields::FrameStep frameStep_;
  kiln::framework::BeatClock beatClock_;
  uint64_t beatInfoSeen_ = 0;  // the host's beat information count at the last frame
  // The rest of the frame is being drawn (the variant without the region
  // code); the region split stays off after that variant failed to compile.
  bool outsideRegion_ = false;
  bool regionFailed_ = false;
  int lastMainParts_ = 0;
  // The program mainReadsMask_ and mainReadsMotion_ were asked of.
  GLuint fieldReaderProgram_ = 0;
  bool mainReadsMask_ = true;
  bool mainReadsMotion_ = true;
  kiln::diagnostics::FrameMarks marks_{ffgl::RegisteredDisplayName()};
};

}  // namespace kiln::framework
