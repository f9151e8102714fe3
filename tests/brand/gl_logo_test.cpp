// The brand layer's logo and brand uniforms on llvmpipe: refreshLogo with
// injected family folders and clock, every kind of bad file, textures shared
// between layers and contexts, and what refreshBrand and bindBrand hand the main program.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "brand/brand_params.h"
#include "brand/brand_uniforms.h"
#include "brand/logo_cache.h"
#include "ffgl/ffglex.h"
#include "ffgl/program.h"
#include "fonts/font_catalogue.h"
#include "gl_support.h"
#include "host/core/gl_context.h"
#include "picture_files.h"
#include "scoped.h"
#include "test_branded.h"
#include "text/background_jobs.h"
#include "text/text_strip.h"

namespace kiln::brand::testing {
namespace {

using kiln::testing::TempDir;

// Reads the RGBA8 texels of level `level` of a texture, top row first.
std::vector<uint8_t> textureTexels(GLuint texture, int level, int* width, int* height) {
  GLint binding = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, height);
  std::vector<uint8_t> texels(static_cast<size_t>(*width) * *height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(binding));
  return texels;
}

class GlLogo : public kiln::testing::GlTest {
 protected:
  // A layer that sees only `folders` and the test's clock.
  std::unique_ptr<TestBranded> layer(std::vector<std::string> folders = {},
                                     const BrandedOptions& o = {}) {
    auto fx = std::make_unique<TestBranded>(o);
    fx->brandSources_.seconds = [this] { return now; };
    fx->brandSources_.folders = [folders] { return folders; };
    fx->brandSources_.localNow = [](std::tm&) { return false; };
    return fx;
  }
  static void setLogo(TestBranded& fx, const std::string& path) { fx.setText(param::kLogo, path); }

  double now = 100.0;
};

// The fallback: a 1 x 1 transparent texture, no logo.
void expectFallback(TestBranded& fx, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_NE(fx.logo_, nullptr);
  EXPECT_FALSE(fx.hasLogo_);
  EXPECT_EQ(fx.logoTexHeight_, 1);
  EXPECT_EQ(fx.logoAspect_, 1.0f);
  int w = 0, h = 0;
  EXPECT_EQ(textureTexels(fx.logo_->texture, 0, &w, &h), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
}

TEST_F(GlLogo, DiscoveryFollowsTheFileAfterTheThrottle) {
  TempDir first, second;
  const auto file = second.path() / "logo.png";
  writeBytes(file, encodePng(4, 2, flatPicture(4, 2, 255, 0, 0, 255)));
  auto fx = layer({first.folder(), second.folder()});

  fx->refreshLogo();
  EXPECT_TRUE(fx->hasLogo_);
  EXPECT_EQ(fx->logoAspect_, 2.0f);
  EXPECT_EQ(fx->logoTexHeight_, 2);
  EXPECT_EQ(fx->lastLogoPath_, second.folder() + "logo.png");
  const LogoTexture* before = fx->logo_;

  // A new picture with a new modification time: unseen for two seconds.
  const auto stamp = std::filesystem::last_write_time(file);
  writeBytes(file, encodePng(8, 2, flatPicture(8, 2, 0, 0, 255, 255)));
  std::filesystem::last_write_time(file, stamp + std::chrono::seconds(3));
  now += 1.9;
  fx->refreshLogo();
  EXPECT_EQ(fx->logo_, before);
  EXPECT_EQ(fx->logoAspect_, 2.0f);
  now += 0.2;
  fx->refreshLogo();
  EXPECT_EQ(fx->logoAspect_, 4.0f);
  int w = 0, h = 0;
  const std::vector<uint8_t> texels = textureTexels(fx->logo_->texture, 0, &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 4),
            (std::vector<uint8_t>{0, 0, 255, 255}));

  // A changed request is looked at at once; a missing file is no logo.
  setLogo(*fx, (first.path() / "missing.png").string());
  now += 0.1;
  fx->refreshLogo();
  expectFallback(*fx, "missing explicit file");
  fx->Clean();
}

TEST_F(GlLogo, BadFilesGiveTheTransparentFallback) {
  TempDir dir;
  const std::vector<uint8_t> red = flatPicture(6, 3, 255, 0, 0, 255);
  const std::string png = encodePng(6, 3, red);
  const std::string jpeg = encodeJpeg(6, 3, red);
  writeBytes(dir.path() / "empty.png", "");
  writeBytes(dir.path() / "huge.png", png);
  std::filesystem::resize_file(dir.path() / "huge.png", 64u << 20);  // one byte past the limit
  writeBytes(dir.path() / "corrupt.png", png.substr(0, 16) + std::string(200, '\x5A'));
  writeBytes(dir.path() / "notes.png", "This is a text file.\n");
  writeBytes(dir.path() / "cut.png", png.substr(0, png.size() / 2));
  writeBytes(dir.path() / "logo.jpg", jpeg);
  writeBytes(dir.path() / "truncated.jpg", jpeg.substr(0, jpeg.size() / 2));
  writeBytes(dir.path() / "deep.png", encodePng(6, 3, red, true));
  std::filesystem::create_directory(dir.path() / "folder.png");

  auto fx = layer();
  for (const char* name :
       {"empty.png", "huge.png", "corrupt.png", "notes.png", "cut.png", "folder.png"}) {
    setLogo(*fx, (dir.path() / name).string());
    fx->refreshLogo();
    expectFallback(*fx, name);
  }
  // The right picture: 16-bit PNG and JPEG.
  for (const char* name : {"deep.png", "logo.jpg"}) {
    SCOPED_TRACE(name);
    setLogo(*fx, (dir.path() / name).string());
    fx->refreshLogo();
    EXPECT_TRUE(fx->hasLogo_);
    EXPECT_EQ(fx->logoAspect_, 2.0f);
    int w = 0, h = 0;
    const std::vector<uint8_t> texels = textureTexels(fx->logo_->texture, 0, &w, &h);
    EXPECT_NEAR(texels[0], 255, 3);
    EXPECT_NEAR(texels[1], 0, 3);
    EXPECT_EQ(texels[3], 255);
  }
  // A truncated JPEG decodes to a 6 x 3 picture or falls back; either way a
  // texture of a sane shape.
  setLogo(*fx, (dir.path() / "truncated.jpg").string());
  fx->refreshLogo();
  ASSERT_NE(fx->logo_, nullptr);
  EXPECT_TRUE(fx->hasLogo_ ? fx->logoTexHeight_ == 3 : fx->logoTexHeight_ == 1);
  EXPECT_TRUE(glIsTexture(fx->logo_->texture));
  fx->Clean();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlLogo, LargePictureIsReducedWithMipmaps) {
  TempDir dir;
  writeBytes(dir.path() / "wide.png",
             encodePng(5000, 1000, flatPicture(5000, 1000, 255, 255, 255, 128)));
  auto fx = layer();
  setLogo(*fx, (dir.path() / "wide.png").string());
  fx->refreshLogo();
  EXPECT_TRUE(fx->hasLogo_);
  EXPECT_EQ(fx->logoAspect_, 5.0f);
  EXPECT_EQ(fx->logoTexHeight_, 333);
  int w = 0, h = 0;
  std::vector<uint8_t> texels = textureTexels(fx->logo_->texture, 0, &w, &h);
  EXPECT_EQ(w, 1666);
  EXPECT_EQ(h, 333);
  EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 4),
            (std::vector<uint8_t>{128, 128, 128, 128}));  // premultiplied
  texels = textureTexels(fx->logo_->texture, 8, &w, &h);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 1);
  fx->Clean();
}

TEST_F(GlLogo, LayersShareTexturesPerContext) {
  TempDir dir;
  writeBytes(dir.path() / "logo.png", encodePng(2, 2, flatPicture(2, 2, 0, 255, 0, 255)));
  const size_t records = logoTextureCache().size();
  auto a = layer({dir.folder()});
  auto b = layer({dir.folder()});
  a->refreshLogo();
  b->refreshLogo();
  ASSERT_NE(a->logo_, nullptr);
  EXPECT_EQ(a->logo_, b->logo_);
  EXPECT_EQ(a->logo_->refs, 2);
  EXPECT_EQ(logoTextureCache().size(), records + 1);
  const GLuint shared = a->logo_->texture;

  // Tearing one layer down keeps the other's logo.
  a->Clean();
  EXPECT_EQ(a->logo_, nullptr);
  EXPECT_TRUE(glIsTexture(shared));
  EXPECT_EQ(b->logo_->refs, 1);

  {
    // Another context gets its own record and texture.
    std::string error;
    auto other = host::GLContext::create(&error);
    ASSERT_NE(other, nullptr) << error;
    auto c = layer({dir.folder()});
    c->refreshLogo();
    EXPECT_NE(c->logo_, b->logo_);
    EXPECT_EQ(c->logo_->context, other->handle());
    EXPECT_TRUE(c->hasLogo_);
    EXPECT_EQ(logoTextureCache().size(), records + 2);

    // GL teardown, then a new context: the first frame loads it again.
    c->Clean();
    EXPECT_FALSE(c->hasLogo_);
    ASSERT_NE(kiln::testing::sharedContext(), nullptr);
    c->refreshLogo();
    EXPECT_TRUE(c->hasLogo_);
    EXPECT_EQ(c->logo_, b->logo_);  // the record of this context, shared again
    EXPECT_EQ(b->logo_->refs, 2);
    c->Clean();
  }
  ASSERT_NE(kiln::testing::sharedContext(), nullptr);
  b->Clean();
  EXPECT_FALSE(glIsTexture(shared));
  EXPECT_EQ(logoTextureCache().size(), records);
}

// The brand uniforms a main program receives, read back from GL.
class GlBindBrand : public GlLogo {
 protected:
  void compile(TestBranded& fx) {
    ASSERT_TRUE(program.Compile(fx.MainVertexText(), fx.BuildMainFragmentText()));
  }
  void TearDown() override { program.Release(); }

  std::array<float, 4> vec4(const char* name) {
    std::array<float, 4> v{};
    glGetUniformfv(program.GetGLID(), program.FindUniform(name), v.data());
    return v;
  }
  int integer(const char* name) {
    GLint v = -1;
    glGetUniformiv(program.GetGLID(), program.FindUniform(name), &v);
    return v;
  }
  std::array<float, 4> row(int i) { return vec4(("brandRow[" + std::to_string(i) + "]").c_str()); }

  ffglex::FFGLShader program;
};

const char* const kUsesEveryBrandUniform = R"glsl(
void main()
{
    vec4 acc = brandLogoInfo + brandLogoPos + vec4(float(brandLines));
    for (int k = 0; k < 16; ++k) acc += brandRow[k];
    acc += texture(brandTex, i_uv) + texture(brandLogo, i_uv);
    fragColor = acc;
}
)glsl";

// An effect without a brand text (the lyric effect) has no lines: no strip
// is made and the clock is not read, frame after frame; a text makes both.
TEST_F(GlBindBrand, NoLinesMakeNoStripAndReadNoClock) {
  int clockReads = 0;
  const auto countReads = [&clockReads](std::tm&) { return ++clockReads, false; };
  for (const char* textParam : {"", "Brand_Text"}) {
    SCOPED_TRACE(textParam);
    BrandedOptions o;
    o.source = kUsesEveryBrandUniform;
    o.textParamName = textParam;
    o.withFont = true;
    auto fx = layer({}, o);
    fx->brandSources_.localNow = countReads;
    if (*textParam != '\0') fx->setText(textParam, "{TIME}");
    clockReads = 0;
    compile(*fx);
    program.Use();
    for (int frame = 0; frame < 3; ++frame) {
      fx->refreshBrand();
      fx->bindBrand(program.GetGLID());
      fx->unbindBrand();
    }
    const bool lines = *textParam != '\0';
    EXPECT_EQ(integer("brandLines"), lines ? 1 : 0);
    EXPECT_EQ(fx->brandTextTexture_.texture() != 0, lines);
    EXPECT_EQ(clockReads, lines ? 3 : 0);
    glUseProgram(0);
    fx->Clean();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(GlBindBrand, LinesTokensAndLogoUniforms) {
  BrandedOptions o;
  o.source = kUsesEveryBrandUniform;
  o.textParamName = "Brand_Text";
  auto fx = layer({}, o);
  fx->brandSources_.localNow = [](std::tm& t) {
    t = std::tm{};
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    t.tm_mday = 4;
    t.tm_mon = 2;
    t.tm_year = 125;
    return true;
  };
  std::string text = "Now {TIME} {TIME}|{DATE}|";
  for (int i = 3; i < 20; ++i) text += "|L" + std::to_string(i);
  fx->setText("Brand_Text", text);
  fx->setText(param::kLogo, "/nonexistent/logo.png");
  fx->GetParam(std::string(param::kLogoPlace))->SetFloat(1.6f);
  compile(*fx);

  program.Use();
  fx->refreshBrand();
  fx->bindBrand(program.GetGLID());
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE1);

  EXPECT_EQ(integer("brandLines"), 16);
  EXPECT_EQ(integer("brandTex"), 14);
  EXPECT_EQ(integer("brandLogo"), 13);
  // No "Font" parameter: entry 0, the pixel font, with the tokens expanded.
  const auto& pixel = fonts::fontCatalogue()[0];
  std::vector<uint8_t> scratch;
  const std::vector<std::string> expected = {"Now 09:05:07 09:05:07", "04/03/2025", ""};
  for (int i = 0; i < 16; ++i) {
    const std::string line = i < 3 ? expected[i] : "L" + std::to_string(i);
    const int width = text::composeRow(pixel, line, 2048, 64, scratch);
    EXPECT_EQ(row(i), brandRowEntry(i, static_cast<float>(width))) << line;
  }
  EXPECT_EQ(row(2)[0], 1 / 2048.0f);  // the empty line

  // No logo file: the fallback record's values; placement 1.6 sent as 2.
  EXPECT_EQ(vec4("brandLogoInfo"), (std::array<float, 4>{0, 1, 2, 1}));
  EXPECT_EQ(vec4("brandLogoPos"), (std::array<float, 4>{0, 0, 1, 1}));

  GLint bound = 0;
  glActiveTexture(GL_TEXTURE14);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), fx->brandTextTexture_.texture());
  glActiveTexture(GL_TEXTURE13);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), fx->logo_->texture);

  fx->unbindBrand();
  for (GLenum unit : {GL_TEXTURE13, GL_TEXTURE14}) {
    glActiveTexture(unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
  }
  glActiveTexture(GL_TEXTURE1);
  glUseProgram(0);
  fx->Clean();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Holds the background thread (jobs run in order) until release(), so that
// a decode queued behind it cannot have finished. The guard only keeps a
// frame that waits for the decode from hanging the run.
class BackgroundHold {
 public:
  BackgroundHold() : state_(std::make_shared<State>()) {
    text::runInBackground([state = state_] {
      std::unique_lock<std::mutex> lock(state->mutex);
      if (!state->cv.wait_for(lock, std::chrono::seconds(60), [&] { return state->released; }))
        state->guardFired = true;
    });
  }
  ~BackgroundHold() { release(); }
  void release() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->released = true;
    state_->cv.notify_all();
  }
  bool guardFired() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->guardFired;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;
    bool guardFired = false;
  };
  std::shared_ptr<State> state_;
};

std::vector<uint8_t> firstTexel(const LogoTexture* logo) {
  int w = 0, h = 0;
  std::vector<uint8_t> texels = textureTexels(logo->texture, 0, &w, &h);
  texels.resize(4);
  return texels;
}

TEST_F(GlLogo, NewLogoIsDecodedOffTheFrameAndShownInALaterOne) {
  TempDir dir;
  writeBytes(dir.path() / "red.png", encodePng(4, 2, flatPicture(4, 2, 255, 0, 0, 255)));
  writeBytes(dir.path() / "blue.png", encodePng(9, 3, flatPicture(9, 3, 0, 0, 255, 255)));
  auto fx = layer();
  fx->logoInFrame_ = false;

  // The first logo: no logo until the decode is done.
  setLogo(*fx, (dir.path() / "red.png").string());
  {
    BackgroundHold hold;
    fx->refreshLogo();
    EXPECT_EQ(fx->logo_, nullptr);
    EXPECT_FALSE(fx->hasLogo_);
    hold.release();
    text::waitForBackgroundJobs();
    EXPECT_FALSE(hold.guardFired()) << "a frame waited for the decode";
  }
  fx->refreshLogo();
  ASSERT_NE(fx->logo_, nullptr);
  EXPECT_TRUE(fx->hasLogo_);
  EXPECT_EQ(firstTexel(fx->logo_), (std::vector<uint8_t>{255, 0, 0, 255}));

  // A new logo: the frames before its decode is done keep the old one.
  setLogo(*fx, (dir.path() / "blue.png").string());
  {
    BackgroundHold hold;
    for (int frame = 0; frame < 3; ++frame) {
      now += 3.0;  // past the throttle: the file is looked at again
      fx->refreshLogo();
      EXPECT_EQ(fx->logoAspect_, 2.0f);
      EXPECT_EQ(firstTexel(fx->logo_), (std::vector<uint8_t>{255, 0, 0, 255}));
    }
    hold.release();
    text::waitForBackgroundJobs();
    EXPECT_FALSE(hold.guardFired()) << "a frame waited for the decode";
  }
  fx->refreshLogo();
  EXPECT_EQ(fx->logoAspect_, 3.0f);
  EXPECT_EQ(firstTexel(fx->logo_), (std::vector<uint8_t>{0, 0, 255, 255}));
  fx->Clean();
}

// The job owns its data: a layer torn down or deleted while its logo is
// being decoded is never touched by it, and a torn-down layer decodes the
// file again on its next frame.
TEST_F(GlLogo, LayerTornDownOrDeletedWhileItsLogoIsDecoded) {
  TempDir dir;
  const auto file = dir.path() / "logo.png";
  writeBytes(file, encodePng(4, 4, flatPicture(4, 4, 0, 255, 0, 255)));
  const size_t records = logoTextureCache().size();
  auto kept = layer();
  auto deleted = layer();
  kept->logoInFrame_ = false;
  deleted->logoInFrame_ = false;
  setLogo(*kept, file.string());
  setLogo(*deleted, file.string());
  {
    BackgroundHold hold;
    kept->refreshLogo();
    deleted->refreshLogo();
    kept->Clean();
    deleted->Clean();
    deleted.reset();
    hold.release();
    text::waitForBackgroundJobs();
  }
  EXPECT_EQ(logoTextureCache().size(), records);
  kept->refreshLogo();
  EXPECT_EQ(kept->logo_, nullptr);
  text::waitForBackgroundJobs();
  kept->refreshLogo();
  ASSERT_NE(kept->logo_, nullptr);
  EXPECT_EQ(firstTexel(kept->logo_), (std::vector<uint8_t>{0, 255, 0, 255}));
  kept->Clean();
  EXPECT_EQ(logoTextureCache().size(), records);
}

// The HDR that loops stb_image's HDR reader, named logo.png: refused in the
// background with one message, however many frames look at it.
TEST_F(GlLogo, OtherFormatIsReportedOncePerFileChange) {
  TempDir dir;
  writeBytes(dir.path() / "logo.png", hdrScanlinePastEnd());
  auto fx = layer({dir.folder()});
  fx->logoInFrame_ = false;
  ::testing::internal::CaptureStderr();
  for (int frame = 0; frame < 4; ++frame) {
    fx->refreshLogo();
    text::waitForBackgroundJobs();
    now += 3.0;
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::string message = "the logo " + dir.folder() +
                              "logo.png is no PNG, JPEG, BMP, TGA or GIF picture; no logo is "
                              "shown\n";
  const size_t at = log.find(message);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(message, at + 1), std::string::npos) << log;
  expectFallback(*fx, "HDR named logo.png");
  fx->Clean();
}

}  // namespace
}  // namespace kiln::brand::testing
