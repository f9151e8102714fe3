// GL plumbing for the GPU tests: one llvmpipe context for the whole binary,
// small textures and float read-back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ffgl/gl.h"

namespace kiln::host {
class GLContext;
}

namespace kiln::testing {

// The binary's llvmpipe context: made on first use, kept until the test
// environment's teardown after the last test, and made current by every
// call. Null when none can be made, with the reason in *error.
kiln::host::GLContext* sharedContext(std::string* error = nullptr);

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
// Sets every channel of texel (x, y) of the framebuffer's colour to value.
void setTexel(GLuint framebuffer, int x, int y, float value);

// Each channel of a read-back texel within tolerance of the expected value.
void expectTexel(const Texel& got, const Texel& want, float tolerance, const char* what);

}  // namespace kiln::testing
