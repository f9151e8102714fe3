#include "framework/fx_base.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "ffgl/bindings.h"
#include "ffgl/plugin_log.h"
#include "fields/common_library.h"
#include "framework/framework_params.h"
#include "framework/main_pass_units.h"
#include "framework/shader_assembly.h"

namespace kiln::framework {

namespace {

// How long the input must show no transparency before the plugin says so.
constexpr double kOpaqueSeconds = 1.0;

std::string displayNameOf(std::string name) {
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

// An effect that reads the body's motion itself opts out of the generic
// inertia shift.
bool readsInertiaItself(const std::string& source) {
  return source.find("bodyVel") != std::string::npos || source.find("inertia") != std::string::npos;
}

}  // namespace

FXBase::FXBase() {
  paramAt_.fill(-1);
  SetMinInputs(1);
  SetMaxInputs(1);
}

FXBase::~FXBase() = default;

void FXBase::addLaterParam(const ffglqs::ParamRow& row) {
  std::shared_ptr<ffglqs::Param> param = ffglqs::MakeParam(row);
  param->SetDisplayName(displayNameOf(param->GetName()));
  AddParam(std::move(param));
}

float FXBase::beatsPerMinute() const {
  const float own = BeatClock::kOwnBarsPerSecond * 4.0f * 60.0f;
  const float host = GetBpm();
  return beatClock_.followsHost() && std::isfinite(host) && host > 0.0f ? host : own;
}

void FXBase::registerEffect(const std::string& source, bool make3D, int preset, int defaultMask) {
  debrisPreset_ = std::clamp(preset, 0, param::kDebrisPresetCount - 1);

  motionOwned_ = FindParamIndex(param::kMotionSens) < 0;
  if (motionOwned_) {
    for (param::Id id :
         {param::Id::MotionMode, param::Id::Motion, param::Id::MotionSens, param::Id::MotionDecay})
      AddParam(ffglqs::MakeParam(param::row(id)));
  }

  genericInertia_ = !readsInertiaItself(source);

  if (make3D) AddParam(ffglqs::MakeParam(param::row(param::Id::Studio3D)));

  // The table's "Scope" and "Mask_Source" defaults are those of setting 0.
  if (defaultMask < 0 || defaultMask > 2) defaultMask = 0;
  for (size_t i = static_cast<size_t>(param::Id::Debris); i < std::size(param::kTable); ++i) {
    ffglqs::ParamRow row = param::kTable[i];
    if (defaultMask == 2 && i == static_cast<size_t>(param::Id::Scope))
      row.defaultValue = static_cast<float>(param::kScopeFullFrame);
    if (defaultMask == 1 && i == static_cast<size_t>(param::Id::MaskSource))
      row.defaultValue = static_cast<float>(param::kMaskLumaKey);
    AddParam(ffglqs::MakeParam(row));
  }
  paramAt_ = FindParamIndices(param::kTable);

  for (const auto& p : GetParams()) p->SetDisplayName(displayNameOf(p->GetName()));

  EffectSwitches switches;
  switches.genericInertia = genericInertia_;
  switches.make3D = make3D;
  switches.motionReveal = motionOwned_;
  switches.brand = brandOn_;
  SetFragmentShader(assembleEffectCode(source, switches,
                                       SharedLibrary{kiln::fields::commonLibrary(), brandKit_}));
}

// ---- frame pipeline ----

namespace fields = kiln::fields;
namespace gpu = kiln::gpu;

namespace {

// The first input of the frame, or null when there is none to read: no
// record, no texture name, or an allocated size of 0 (which would leave the
// visible part of the texture undefined).
const FFGLTextureStruct* firstInput(const ProcessOpenGLStruct* pGL) {
  if (pGL == nullptr || pGL->numInputTextures < 1 || pGL->inputTextures == nullptr) return nullptr;
  const FFGLTextureStruct* input = pGL->inputTextures[0];
  if (input == nullptr || input->Handle == 0 || input->HardwareWidth == 0 ||
      input->HardwareHeight == 0)
    return nullptr;
  return input;
}

}  // namespace

// Everything a frame reads from the parameters and the host, once.
struct FXBase::FrameSettings {
  fields::MaskMode maskMode = fields::MaskMode::kAlpha;
  float lumaKey = 0.0f;
  float edgeSmooth = 0.0f;
  bool scopePerson = true;
  bool revealWish = false;
  float motionSens = param::row(param::Id::MotionSens).defaultValue;
  float motionDecay = param::row(param::Id::MotionDecay).defaultValue;
  float inertia = 0.0f;
  bool debrisWish = false;
  int renderScaleEntry = param::kScaleAuto;

  GLint hostViewport[4] = {0, 0, 0, 0};
  float scale = 1.0f;
  fields::Size internal;
};

float FXBase::paramValue(param::Id id) const {
  return GetUsableValueAt(paramAt_[static_cast<size_t>(id)], param::row(id).defaultValue);
}

bool FXBase::lumaKeyChosen() const {
  return std::lround(paramValue(param::Id::MaskSource)) == param::kMaskLumaKey;
}

FXBase::FrameSettings FXBase::readSettings() const {
  using param::Id;
  FrameSettings s;
  s.scopePerson = paramValue(Id::Scope) >= 0.5f;
  s.maskMode = !s.scopePerson    ? fields::MaskMode::kFullFrame
               : lumaKeyChosen() ? fields::MaskMode::kLumaKey
                                 : fields::MaskMode::kAlpha;
  s.lumaKey = paramValue(Id::LumaKey);
  s.edgeSmooth = paramValue(Id::EdgeSmooth);
  if (motionOwned_) {
    s.revealWish = paramValue(Id::MotionMode) > 0.5f && paramValue(Id::Motion) > 0.001f;
    s.motionSens = paramValue(Id::MotionSens);
    s.motionDecay = paramValue(Id::MotionDecay);
  }
  s.inertia = paramValue(Id::Inertia);
  s.debrisWish = std::lround(paramValue(Id::Material)) != param::kMaterialNone &&
                 paramValue(Id::Debris) > 0.001f;
  s.renderScaleEntry = static_cast<int>(std::lround(paramValue(Id::RenderScale)));
  return s;
}

namespace {

// The main program's optional parts: the variant bit that compiles one out
// and the define that does it in the wrapper.
struct VariantPart {
  uint32_t bit;
  const char* define;
};
constexpr uint32_t kWithout3D = 1u, kWithoutReveal = 2u, kWithoutInertia = 4u, kWithoutLumaKey = 8u,
                   kWithoutRegion = 16u;
constexpr VariantPart kVariantParts[] = {{kWithout3D, "#define FX_LIVE_3D 0\n"},
                                         {kWithoutReveal, "#define FX_LIVE_REVEAL 0\n"},
                                         {kWithoutInertia, "#define FX_LIVE_INERTIA 0\n"},
                                         {kWithoutLumaKey, "#define FX_LIVE_LUMA_KEY 0\n"},
                                         {kWithoutRegion, "#define FX_LIVE_REGION 0\n"}};

}  // namespace

std::string FXBase::MainVertexText() const {
  if (!genericInertia_ && vertexSection_.empty()) return Plugin::MainVertexText();
  return assembleVertexCode(genericInertia_, vertexSection_);
}

// Each test is the wrapper's own condition for running the part, on the
// same clamped values the uniforms carry.
uint32_t FXBase::MainVariant() const {
  using param::Id;
  uint32_t variant = 0;
  if (paramAt_[static_cast<size_t>(Id::Studio3D)] >= 0 && !(paramValue(Id::Studio3D) > 0.001f))
    variant |= kWithout3D;
  if (motionOwned_ && !(paramValue(Id::MotionMode) > 0.5f && paramValue(Id::Motion) > 0.001f))
    variant |= kWithoutReveal;
  if (genericInertia_ && !(paramValue(Id::Inertia) > 0.0f)) variant |= kWithoutInertia;
  if (!lumaKeyChosen()) variant |= kWithoutLumaKey;
  if (outsideRegion_) variant |= kWithoutRegion;
  return variant;
}

std::string FXBase::MainVariantDefines(uint32_t variant) const {
  std::string defines;
  for (const VariantPart& part : kVariantParts)
    if ((variant & part.bit) != 0) defines += part.define;
  return defines;
}

// Programs of the field passes, in this order; the reveal-history and blit
// programs are compiled on first use.
FFResult FXBase::Init() {
  const bool ready = maskPass_.compileMask() && maskPass_.compileBlur() &&
                     (!motionOwned_ || motionPass_.compile()) && physicsPass_.compilePhysics() &&
                     stabiliser_.compile() && (!genericInertia_ || bodySpring_.compile());
  return ready ? FF_SUCCESS : FF_FAIL;
}

bool FXBase::ensureFieldTargets(int width, int height) {
  if (maskPass_.gridSize() == fields::Size{width, height} && maskPass_.targetsExist() &&
      (!motionOwned_ || motionPass_.targetsExist()) && physicsPass_.targetsExist() &&
      (!genericInertia_ || bodySpring_.targetsExist()))
    return true;
  if (!maskPass_.makeTargets(width, height)) return false;
  if (motionOwned_ && !motionPass_.makeTargets(width, height)) return false;
  if (!physicsPass_.makeTargets(width, height)) return false;
  if (genericInertia_ && !bodySpring_.makeTargets(width, height)) return false;
  opacity_.forget();
  frameStep_.forgetHostTime();
  return true;
}

FFResult FXBase::Render(ProcessOpenGLStruct* pGL) {
  // An input to read and the field grid for the announced viewport.
  const FFGLTextureStruct* input = firstInput(pGL);
  if (input == nullptr) return FF_FAIL;
  const FFGLViewportStruct& announced = GetViewport();
  if (!ensureFieldTargets(fields::kFieldWidth,
                          fields::fieldHeightFor(static_cast<int>(announced.width),
                                                 static_cast<int>(announced.height))))
    return FF_FAIL;

  // This frame's settings and sizes.
  FrameSettings s = readSettings();
  hintDebrisMaterial();
  glGetIntegerv(GL_VIEWPORT, s.hostViewport);
  const int hostWidth = s.hostViewport[2];
  const int hostHeight = s.hostViewport[3];
  marks_.beginFrame();
  s.scale = fields::renderScaleFor(s.renderScaleEntry, hostWidth, hostHeight);
  // Without a blit program the picture is drawn at full size, so every size
  // derived from the scale (stabiliser copy, pre-pass) is the full one too.
  if (fields::drawsScaled(s.scale) && !blitPass_.ensure()) s.scale = 1.0f;
  s.internal = fields::internalSize(hostWidth, hostHeight, s.scale);

  const fields::InputView host{
      input->Handle, static_cast<float>(input->Width) / static_cast<float>(input->HardwareWidth),
      static_cast<float>(input->Height) / static_cast<float>(input->HardwareHeight)};

  // The stabilised input, read by every later pass when it ran.
  marks_.beginStage(kiln::diagnostics::Stage::kStab);
  const fields::InputView frameInput = runStabStage(host, *input, s);
  glViewport(s.hostViewport[0], s.hostViewport[1], hostWidth, hostHeight);

  // The fields.
  marks_.beginStage(kiln::diagnostics::Stage::kFields);
  runFieldsStage(frameInput, s);

  // Stages nothing in this plugin enables: marked so that every frame
  // reports all eight.
  marks_.beginStage(kiln::diagnostics::Stage::kHist);
  marks_.beginStage(kiln::diagnostics::Stage::kPre);
  marks_.beginStage(kiln::diagnostics::Stage::kState);

  // The main pass.
  marks_.beginStage(kiln::diagnostics::Stage::kMain);
  const Output output = chooseOutput(s);
  if (!runMainPass(frameInput, output, s)) {
    // The program this frame's decisions asked for did not compile.
    glActiveTexture(unit::texture(ffglex::kRestingUnit));
    marks_.endFrame(hostWidth, hostHeight, s.scale);
    return FF_FAIL;
  }

  // The scaled picture up into the host's framebuffer.
  marks_.beginStage(kiln::diagnostics::Stage::kBlit);
  if (output == Output::kScaled) blitPass_.draw(scaledOutput_.texture(), quad_);

  // The debris step and the composite into the host's framebuffer.
  marks_.beginStage(kiln::diagnostics::Stage::kDebris);
  if (output == Output::kDebris) runDebrisStage(s);

  // Last, so that the copy it may ask for never holds up the frame's passes.
  watchOpacity(s);

  // The resting unit active, and the frame's timing closed.
  glActiveTexture(unit::texture(ffglex::kRestingUnit));
  marks_.endFrame(hostWidth, hostHeight, s.scale);
  return FF_SUCCESS;
}

fields::InputView FXBase::runStabStage(const fields::InputView& host,
                                       const FFGLTextureStruct& input, const FrameSettings& s) {
  const bool smoothEdge = s.scopePerson && s.edgeSmooth > 0.001f;
  if (!smoothEdge && !s.revealWish) {
    stabiliser_.skip();
    return host;
  }
  fields::InputStabiliser::Settings settings;
  settings.edgeSmooth = s.edgeSmooth;
  settings.revealWish = s.revealWish;
  settings.motionSens = s.motionSens;
  settings.motionDecay = s.motionDecay;
  settings.dt = frameStep_.last();
  settings.inputAllocated = {static_cast<int>(input.HardwareWidth),
                             static_cast<int>(input.HardwareHeight)};
  const fields::Size size =
      fields::stabiliserSize(static_cast<int>(input.HardwareWidth),
                             static_cast<int>(input.HardwareHeight), s.scale, s.internal);
  return stabiliser_.run(host, size, settings, quad_);
}

void FXBase::runFieldsStage(const fields::InputView& input, const FrameSettings& s) {
  // Passes before the frame-step update use the previous frame's step.
  const float previousStep = frameStep_.last();
  // The wide copy of the mask is made only while something reads it: the
  // debris, or the main program (Studio 3D, or the effect's own code).
  const bool wide = s.debrisWish || mainProgramReadsMaskField();
  maskPass_.run(input, {s.maskMode, s.lumaKey, s.edgeSmooth, previousStep, wide}, quad_);
  // The motion field likewise: the debris or the main program.
  if (motionOwned_) {
    if (s.debrisWish || mainProgramReadsMotionField())
      motionPass_.run(input, {s.motionSens, s.motionDecay, previousStep}, quad_);
    else
      motionPass_.skip();
  }

  const float dt = frameStep_.advance(GetHostTime());
  physicsPass_.run(maskPass_.latest().GetTextureID(), dt, s.inertia, quad_);
  // Every frame, whatever the output size: the wrapper always reads it.
  if (genericInertia_)
    bodySpring_.run(maskPass_.latest().GetTextureID(), physicsPass_.latest().GetTextureID(), dt,
                    s.inertia, quad_);

  glViewport(s.hostViewport[0], s.hostViewport[1], s.hostViewport[2], s.hostViewport[3]);
  shader_.Use();
  fieldsReady();
}

// Asked of the compiler once per program: a program whose code never reads
// a field has no active sampler of that name.
void FXBase::askWhichFieldsTheMainProgramReads() {
  const GLuint program = shader_.GetGLID();
  if (program == fieldReaderProgram_) return;
  fieldReaderProgram_ = program;
  mainReadsMask_ = program == 0 || glGetUniformLocation(program, "maskField") >= 0;
  mainReadsMotion_ = program == 0 || glGetUniformLocation(program, "motionField") >= 0;
}

bool FXBase::mainProgramReadsMaskField() {
  askWhichFieldsTheMainProgramReads();
  return mainReadsMask_;
}

bool FXBase::mainProgramReadsMotionField() {
  askWhichFieldsTheMainProgramReads();
  return mainReadsMotion_;
}

void FXBase::watchOpacity(const FrameSettings& s) {
  // Before its warm-up has run out the mask says nothing yet.
  if (s.maskMode != fields::MaskMode::kAlpha || !maskPass_.warmUp().warm()) {
    opacity_.forget();
    return;
  }
  opacity_.look(maskPass_.workTarget(), frameStep_.last());
  if (!opaqueSaid_ && opacity_.opaqueFor() >= kOpaqueSeconds - 1e-3) {
    opaqueSaid_ = true;
    kiln::log::say(kiln::log::Item::kOpaqueInput);
  }
}

void FXBase::hintDebrisMaterial() {
  using param::Id;
  const float debris = paramValue(Id::Debris);
  if (!debrisHintSaid_ && seenDebris_ >= 0.0f && debris != seenDebris_ && debris > 0.001f &&
      std::lround(paramValue(Id::Material)) == param::kMaterialNone) {
    debrisHintSaid_ = true;
    kiln::log::say(kiln::log::Item::kDebrisWithoutMaterial);
  }
  seenDebris_ = debris;
}

FXBase::Output FXBase::chooseOutput(const FrameSettings& s) {
  if (s.debrisWish && prepareDebris(s)) return Output::kDebris;
  if (fields::drawsScaled(s.scale) && blitPass_.ensure() &&
      scaledOutput_.acquire(s.internal.width, s.internal.height))
    return Output::kScaled;
  return Output::kHost;
}

bool FXBase::prepareDebris(const FrameSettings& s) {
  return debris_.ensurePrograms() && debrisSource_.acquire(s.internal.width, s.internal.height) &&
         debris_.ensureState(s.internal.width, s.internal.height);
}

void FXBase::runDebrisStage(const FrameSettings& s) {
  kiln::debris::DebrisFrame frame;
  frame.source = debrisSource_.texture();
  frame.physField = physicsPass_.latest().GetTextureID();
  frame.maskField = maskPass_.latest().GetTextureID();
  frame.motionField = motionOwned_ ? motionPass_.latest().GetTextureID() : 0;
  frame.dt = frameStep_.last();
  frame.amount = paramValue(param::Id::Debris);
  frame.collide = paramValue(param::Id::Collide);
  frame.ground = paramValue(param::Id::Ground);
  frame.inertia = s.inertia;
  frame.materialEntry = static_cast<int>(std::lround(paramValue(param::Id::Material)));
  frame.effectPreset = debrisPreset_;
  debris_.run(frame, s.hostViewport, quad_);
}

struct FXBase::MainDraw {
  const fields::InputView& input;
  Output output;
  const FrameSettings& s;
  const FrameRecord& frame;
  bool scissor;     // the rectangles are scissor boxes
  GLint origin[2];  // of the frame in the framebuffer's pixels
  bool clip;        // the host's scissor box stays in force
  GLint clipBox[4];
};

bool FXBase::runMainPass(const fields::InputView& input, Output output, const FrameSettings& s) {
  // The frame's record and the effect's decisions for it first: they may
  // change which parts the main program needs, so the variant is asked for
  // again before any of the pass's uniforms is set.
  const bool beatArrived = GetBeatInfoCount() != beatInfoSeen_;
  beatInfoSeen_ = GetBeatInfoCount();
  FrameRecord frame;
  frame.bars =
      beatClock_.advance(beatArrived, GetBarPhase(), GetClock().time, GetClock().deltaTime);
  frame.beatsPerMinute = beatsPerMinute();
  frame.width = output == Output::kHost ? s.hostViewport[2] : s.internal.width;
  frame.height = output == Output::kHost ? s.hostViewport[3] : s.internal.height;
  // The main program's resolution: the announced viewport, or the size
  // drawn offscreen (set below).
  const float resolutionWidth =
      output == Output::kHost ? static_cast<float>(GetViewport().width) : s.internal.width;
  const float resolutionHeight =
      output == Output::kHost ? static_cast<float>(GetViewport().height) : s.internal.height;
  frame.aspect = resolutionWidth / std::max(resolutionHeight, 1.0f);
  if (brandOn_) refreshBrand();
  prepareDraw(frame);

  // The effect's region and the rest, or the frame whole. The inertia
  // shift moves what the effect draws by at most 0.02 of the picture per
  // unit of "Inertia" (the wrapper's limit).
  std::optional<RegionSplit> split;
  FrameBox box;
  const bool named = !regionFailed_ && regionBox(frame, box);
  if (named) {
    const float inertia = paramValue(param::Id::Inertia);
    const float reach = genericInertia_ && inertia > 0.0f ? 0.02f * inertia : 0.0f;
    split = splitAround(box, reach, frame.width, frame.height);
  }

  std::optional<ffglex::ScopedFBOBinding> offscreen;
  if (output != Output::kHost) {
    static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    offscreen.emplace(output == Output::kDebris ? debrisSource_.framebuffer()
                                                : scaledOutput_.framebuffer());
    glViewport(0, 0, s.internal.width, s.internal.height);
    glClearBufferfv(GL_COLOR, 0, kTransparent);
  }

  MainDraw draw{input, output, s, frame, split.has_value(), {0, 0}, false, {0, 0, 0, 0}};
  if (output == Output::kHost) {
    draw.origin[0] = s.hostViewport[0];
    draw.origin[1] = s.hostViewport[1];
  }
  if (draw.scissor) {
    draw.clip = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, draw.clipBox);
  }

  lastMainParts_ = 0;
  bool drawn = false;
  if (named && (!split || split->restCount == 0) &&
      !HasMainVariant(MainVariant() | kWithoutRegion)) {
    // The region takes the whole frame, but a later frame of these settings
    // may not: the program for the rest is made now (compiled, its uniforms
    // looked up and set, nothing drawn), so that the frame that first draws
    // in parts neither compiles nor allocates.
    outsideRegion_ = true;
    if (!drawMainPart(draw, nullptr, 0)) regionFailed_ = true;
    outsideRegion_ = false;
  }
  if (split && split->restCount > 0) {
    outsideRegion_ = true;
    drawn = drawMainPart(draw, split->rest.data(), split->restCount);
    outsideRegion_ = false;
    if (!drawn) {
      // Without that program the whole one draws every frame.
      regionFailed_ = true;
      split.reset();
    }
  }
  if (!split) {
    const PixelRect whole{0, 0, frame.width, frame.height};
    drawn = drawMainPart(draw, &whole, 1);
  } else if (!split->region.empty()) {
    drawn = drawMainPart(draw, &split->region, 1);
  }

  if (draw.scissor) {
    glScissor(draw.clipBox[0], draw.clipBox[1], draw.clipBox[2], draw.clipBox[3]);
    if (!draw.clip) glDisable(GL_SCISSOR_TEST);
  }
  offscreen.reset();
  glViewport(s.hostViewport[0], s.hostViewport[1], s.hostViewport[2], s.hostViewport[3]);
  return drawn;
}

bool FXBase::drawMainPart(const MainDraw& draw, const PixelRect* rects, int count) {
  if (!RechooseMainVariant()) return false;
  shader_.Use();
  if (draw.output != Output::kHost)
    shader_.Set("resolution", static_cast<float>(draw.s.internal.width),
                static_cast<float>(draw.s.internal.height));

  const fields::Size grid = maskPass_.gridSize();
  const GLuint reveal = motionOwned_ ? stabiliser_.revealTexture() : 0;

  // Every sampler points at its own unit, bound or not, so that none falls
  // back to unit 0 (the input).
  const ffglex::TextureBindings fieldInputs = {
      {"inputTexture", unit::kInput, draw.input.texture},
      {"maskField", unit::kMask, maskPass_.latest().GetTextureID()},
      {"physField", unit::kPhys, physicsPass_.latest().GetTextureID()},
      {"motionField", unit::kMotion, motionPass_.latest().GetTextureID(), motionOwned_},
      {"revealField", unit::kReveal, reveal, reveal != 0},
      {"inertiaField", unit::kInertia, bodySpring_.latest().GetTextureID(), genericInertia_}};
  shader_.Set("maxUV", draw.input.maxU, draw.input.maxV);
  shader_.Set("fieldTexel", 1.0f / grid.width, 1.0f / grid.height);
  shader_.Set("beatClock", draw.frame.bars);

  fieldInputs.draw(shader_, [&] {
    if (brandOn_) bindBrand(shader_.GetGLID());
    beforeDraw(draw.frame);
    for (int i = 0; i < count; ++i) {
      if (draw.scissor) {
        GLint x0 = draw.origin[0] + rects[i].x0, y0 = draw.origin[1] + rects[i].y0;
        GLint x1 = draw.origin[0] + rects[i].x1, y1 = draw.origin[1] + rects[i].y1;
        if (draw.clip) {
          x0 = std::max(x0, draw.clipBox[0]);
          y0 = std::max(y0, draw.clipBox[1]);
          x1 = std::min(x1, draw.clipBox[0] + draw.clipBox[2]);
          y1 = std::min(y1, draw.clipBox[1] + draw.clipBox[3]);
        }
        if (x1 <= x0 || y1 <= y0) continue;
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
      }
      quad_.Draw();
      ++lastMainParts_;
    }
    afterDraw();
    if (brandOn_) unbindBrand();
  });
  glUseProgram(0);
  return true;
}

// Releases every program and target of the passes (the main program and the
// quad were released by the SDK before this runs). Sizes, compile failures
// and active flags go with them, so the next frame re-makes every target and
// restarts every warm-up.
void FXBase::Clean() {
  stabiliser_.release();
  maskPass_.release();
  motionPass_.release();
  physicsPass_.release();
  bodySpring_.release();
  opacity_.release();
  blitPass_.release();
  scaledOutput_.release();
  debris_.release();
  debrisSource_.release();
  marks_.release();
  fieldReaderProgram_ = 0;  // program names are reused after the teardown
  regionFailed_ = false;
  mainReadsMask_ = true;
  mainReadsMotion_ = true;
}

}  // namespace kiln::framework
