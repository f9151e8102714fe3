// GL plumbing for the framework's GPU tests: one llvmpipe context for the
// whole binary, small textures and float read-back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ffgl/gl.h"

namespace kiln::framework::testing {

// Fixture base: the shared context is current in every test.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

using Texel = std::array<float, 4>;

// A 2D texture with nearest filtering and clamp-to-edge; data in rows bottom first.
GLuint makeTexture(int width, int height, GLenum internalFormat, GLenum type, const void* data);

// Reads a w x h RGBA float rectangle of a framebuffer, rows bottom first.
std::vector<Texel> readTexels(GLuint framebuffer, int width, int height);

}  // namespace kiln::framework::testing
