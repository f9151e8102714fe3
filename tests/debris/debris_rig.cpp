#include "debris_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace kiln::debris::testing {

namespace {

GLuint linearTexture(const Grid& g) {
  const GLuint t =
      kiln::testing::makeTexture(g.width, g.height, GL_RGBA32F, GL_FLOAT, g.texels.data());
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

void deleteTexture(GLuint& t) {
  if (t != 0) glDeleteTextures(1, &t);
  t = 0;
}

uint8_t toByte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

void DebrisRig::setUp(int width, int height, int x, int y) {
  w_ = width;
  h_ = height;
  viewX_ = x;
  viewY_ = y;
  ASSERT_TRUE(screenQuad_.Initialise());
  ASSERT_TRUE(sourceTarget_.Create(w_, h_, GL_RGBA8));
  ASSERT_TRUE(out_.Create(viewX_ + w_, viewY_ + h_, GL_RGBA32F));
  ASSERT_TRUE(debris_.ensurePrograms());
  ASSERT_TRUE(debris_.ensureState(w_, h_));
}

void DebrisRig::tearDown() {
  debris_.release();
  screenQuad_.Release();
  sourceTarget_.Release();
  out_.Release();
  deleteTexture(fieldTexture_);
  deleteTexture(physTexture_);
  deleteTexture(motionTexture_);
}

void DebrisRig::setFields(const Grid& field, const Grid& phys, const Grid* motion) {
  deleteTexture(fieldTexture_);
  deleteTexture(physTexture_);
  deleteTexture(motionTexture_);
  fieldTexture_ = linearTexture(field);
  physTexture_ = linearTexture(phys);
  if (motion != nullptr) motionTexture_ = linearTexture(*motion);
}

void DebrisRig::setSource(const Grid& picture) {
  std::vector<uint8_t> bytes(static_cast<size_t>(w_) * h_ * 4);
  source_ = Grid(w_, h_, [&](float u, float v) {
    const Vec4 c = picture.sample(u, v);
    return Vec4{toByte(c[0]) / 255.0f, toByte(c[1]) / 255.0f, toByte(c[2]) / 255.0f,
                toByte(c[3]) / 255.0f};
  });
  for (size_t i = 0; i < source_.texels.size(); ++i)
    for (int c = 0; c < 4; ++c) bytes[i * 4 + c] = toByte(source_.texels[i][c]);
  glBindTexture(GL_TEXTURE_2D, sourceTarget_.GetTextureID());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void writeState(const DebrisTargets& targets, const std::vector<Piece>& pieces) {
  ASSERT_EQ(pieces.size(), static_cast<size_t>(kPieceCount));
  for (int k = 0; k < kStateTextureCount; ++k) {
    std::vector<Vec4> row(kPieceCount);
    for (int i = 0; i < kPieceCount; ++i) {
      const Piece& p = pieces[i];
      row[i] = k == 0 ? p.s0 : k == 1 ? p.s1 : k == 2 ? p.s2 : p.s3;
    }
    glBindTexture(GL_TEXTURE_2D, targets.latestState(k).GetTextureID());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPieceCount, 1, GL_RGBA, GL_FLOAT, row.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

std::vector<Piece> readState(const DebrisTargets& targets) {
  std::vector<Piece> pieces(kPieceCount);
  for (int k = 0; k < kStateTextureCount; ++k) {
    const ffglex::FFGLFBO& t = targets.latestState(k);
    const auto row = kiln::testing::readTexels(t.GetGLID(), kPieceCount, 1);
    for (int i = 0; i < kPieceCount; ++i) {
      Vec4& dst = k == 0   ? pieces[i].s0
                  : k == 1 ? pieces[i].s1
                  : k == 2 ? pieces[i].s2
                           : pieces[i].s3;
      dst = row[i];
    }
  }
  return pieces;
}

void DebrisRig::setState(const std::vector<Piece>& pieces) {
  writeState(debris_.targets(), pieces);
}

std::vector<Piece> DebrisRig::state() const { return readState(debris_.targets()); }

void DebrisRig::setTile(int piece, const Vec4& colour) {
  std::vector<uint8_t> bytes(kTileSize * kTileSize * 4);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = toByte(colour[i % 4]);
  glBindTexture(GL_TEXTURE_2D, debris_.targets().latestAtlas().GetTextureID());
  glTexSubImage2D(GL_TEXTURE_2D, 0, (piece % kAtlasColumns) * kTileSize,
                  (piece / kAtlasColumns) * kTileSize, kTileSize, kTileSize, GL_RGBA,
                  GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

std::vector<Vec4> DebrisRig::atlas() const {
  const ffglex::FFGLFBO& t = debris_.targets().latestAtlas();
  return kiln::testing::readTexels(t.GetGLID(), kAtlasWidth, kAtlasHeight);
}

DebrisFrame DebrisRig::withTextures(DebrisFrame frame) const {
  frame.source = sourceTarget_.GetTextureID();
  frame.physField = physTexture_;
  frame.maskField = fieldTexture_;
  frame.motionField = motionTexture_;
  return frame;
}

void DebrisRig::step(DebrisFrame frame) {
  frame = withTextures(frame);
  ffglex::ScopedFBOBinding bind(out_.GetGLID());
  const GLint viewport[4] = {viewX_, viewY_, w_, h_};
  glViewport(viewX_, viewY_, w_, h_);
  debris_.run(frame, viewport, screenQuad_);
}

std::vector<Vec4> DebrisRig::output() const {
  const std::vector<Vec4> all =
      kiln::testing::readTexels(out_.GetGLID(), out_.GetWidth(), out_.GetHeight());
  std::vector<Vec4> view;
  view.reserve(static_cast<size_t>(w_) * h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x)
      view.push_back(all[static_cast<size_t>(viewY_ + y) * out_.GetWidth() + viewX_ + x]);
  return view;
}

Vec4 DebrisRig::outputAt(float u, float v) const {
  const auto all = output();
  const int x = std::clamp(static_cast<int>(u * w_), 0, w_ - 1);
  const int y = std::clamp(static_cast<int>(v * h_), 0, h_ - 1);
  return all[static_cast<size_t>(y) * w_ + x];
}

}  // namespace kiln::debris::testing
