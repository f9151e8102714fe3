// The debris stage: up to 96 pieces that break off the subject's silhouette,
// simulated on the GPU, snapshotted into the atlas and composited with the
// effect's picture into the final frame. The effect's picture is drawn by
// the main pass into a debris source target that the framework takes from
// its shared pool; this class owns the programs (compiled on first use), the
// state and atlas targets, the per-frame piece table and the screen cells,
// and keeps them, pieces and all, until release().
#pragma once

#include "debris/cell_mask.h"
#include "debris/debris_targets.h"
#include "debris/materials.h"
#include "debris/piece_table.h"
#include "debris/step_clock.h"
#include "ffgl/program.h"
#include "fields/field_defaults.h"

namespace kiln::debris {

// Defaults of the host-set readings of DebrisFrame, and of the host
// parameters that set them.
inline constexpr float kDefaultAmount = 0.35f;  // "Debris"
inline constexpr float kDefaultCollide = 1.0f;  // "Collide"
inline constexpr float kDefaultGround = 1.0f;   // "Ground"

// What one step reads, besides the effect's picture.
struct DebrisFrame {
  GLuint source = 0;                // the effect's picture of this frame (debris source target)
  GLuint physField = 0;             // latest physField: rg body velocity
  GLuint maskField = 0;             // latest maskField
  GLuint motionField = 0;           // latest motionField, or 0 when the effect has none
  float dt = 1.0f / 60.0f;          // the frame step
  float amount = kDefaultAmount;    // "Debris"
  float collide = kDefaultCollide;  // "Collide"
  float ground = kDefaultGround;    // "Ground"
  float inertia = fields::kDefaultInertia;  // "Inertia"
  int materialEntry = kFirstPresetEntry;    // "Material", rounded
  int effectPreset = 0;                     // the effect's own material for "Auto"
};

class DebrisSystem {
 public:
  // Compiles the simulation, atlas, reach and cell programs when they are
  // missing. A failed compile releases them all and keeps debris off (false)
  // until release(). The composite is compiled per shape family, at the
  // first step that draws that family (see run()).
  bool ensurePrograms();

  // Makes the state and atlas targets (cleared: every slot free) and the
  // piece table once and stores the source size; a new size keeps the pieces
  // flying. False when the size is not positive or GL cannot make them.
  bool ensureState(int sourceWidth, int sourceHeight);

  // One step: the simulation pass (one draw into the four state targets),
  // the atlas pass, the reach pass and the piece table, the cell pass over
  // `viewport`'s cells (its target made or resized here; without it the
  // composite takes every piece as a candidate), then the composite into the
  // framebuffer bound at the call, over `viewport`. Framebuffer, pixel pack
  // and uniform buffer bindings are put back; the viewport is `viewport`
  // afterwards. Needs ensurePrograms() and ensureState() to have succeeded.
  // The composite program of the material's shape family is compiled here
  // the first time; if that fails, the step only copies the effect's picture
  // into the framebuffer, releases the programs and keeps debris off until
  // release().
  void run(const DebrisFrame& frame, const GLint viewport[4], const ffglex::FFGLScreenQuad& quad);

  // With `on`, the composite draws through the one program that handles
  // every shape (compiled on first use) instead of the program compiled for
  // the material's shape family; the pictures are the same. For comparisons
  // and measurements.
  void setGeneralComposite(bool on) { generalOn_ = on; }

  // Deletes the programs, targets, table and cells and forgets the stored
  // size and the compile failure; the step clock runs on.
  void release();

  bool ready() const;
  bool compileFailed() const { return failed_; }
  const DebrisTargets& targets() const { return state_; }
  const PieceTable& pieceTable() const { return table_; }
  const CellMask& cellMask() const { return cells_; }
  const StepClock& clock() const { return steps_; }
  int sourceWidth() const { return width_; }
  int sourceHeight() const { return height_; }

 private:
  void simulate(const DebrisFrame& frame, const Material& m, float seed, float aspect,
                const ffglex::FFGLScreenQuad& quad);
  void snapshot(GLuint source, float aspect, const ffglex::FFGLScreenQuad& quad);
  bool programsReady() const;
  void releasePrograms();
  void measureReach(const DebrisFrame& frame, const Material& m, float aspect,
                    const ffglex::FFGLScreenQuad& quad);
  void markCells(const GLint viewport[4], float aspect, const ffglex::FFGLScreenQuad& quad);
  // The composite program for `m` (compiled now if it is missing); null when
  // it cannot be compiled.
  ffglex::FFGLShader* compositeFor(const Material& m);
  void composite(ffglex::FFGLShader& p, const DebrisFrame& frame, const Material& m, float ptime,
                 float aspect, const GLint viewport[4], bool cellsOn,
                 const ffglex::FFGLScreenQuad& quad);
  void copySource(GLuint source, const GLint viewport[4]) const;

  ffglex::FFGLShader simProgram_;
  ffglex::FFGLShader atlasProgram_;
  ffglex::FFGLShader reachProgram_;
  ffglex::FFGLShader cellProgram_;
  ffglex::FFGLShader composites_[kShapeFamilies];  // one per shape family
  ffglex::FFGLShader generalComposite_;            // every shape in one program
  bool generalOn_ = false;
  bool failed_ = false;
  DebrisTargets state_;
  PieceTable table_;
  CellMask cells_;
  StepClock steps_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace kiln::debris
