// Logo files and pictures on the CPU: path cleaning, discovery order in the
// family folders, reduction and premultiplication, decoding, and the brand
// uniform packing and clock tokens.
#include <gtest/gtest.h>

#include <filesystem>

#include "brand/brand_tokens.h"
#include "brand/brand_uniforms.h"
#include "brand/logo_files.h"
#include "brand/logo_picture.h"
#include "picture_files.h"
#include "scoped.h"

namespace kiln::brand::testing {
namespace {

using kiln::testing::TempDir;

TEST(LogoPath, NormaliseTable) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"\"file:///C:/Logos/my logo.png\"\n", "/C:/Logos/my logo.png"},
      {"  'C:\\Logos\\a.png'  \r\n", "C:\\Logos\\a.png"},
      {"file://C:/x%20y.png", "C:/x%20y.png"},  // no percent-decoding
      {"File://C:/x.png", "File://C:/x.png"},   // case-sensitive prefix
      {"\nC:/x.png", "\nC:/x.png"},             // line breaks are not skipped at the front
      {"  file://a.png", "a.png"},
      {"C:/a b.png", "C:/a b.png"},
      {"\"\"", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseLogoPath(c.in), c.out) << c.in;
}

TEST(LogoPath, DiscoveryOrder) {
  TempDir first, second, third;
  const std::string png = encodePng(1, 1, flatPicture(1, 1, 1, 2, 3, 255));
  const std::vector<std::string> folders = {first.folder(), second.folder(), third.folder()};

  // Nothing anywhere.
  EXPECT_EQ(resolveLogoFile("", folders).path, "");
  EXPECT_EQ(resolveLogoFile("", folders).stamp, 0);

  // Only the second folder holds one.
  writeBytes(second.path() / "logo.png", png);
  EXPECT_EQ(resolveLogoFile("", folders).path, second.folder() + "logo.png");

  // Name order inside a folder: "Logo.png" before "logo.jpg".
  writeBytes(first.path() / "logo.jpg", png);
  writeBytes(first.path() / "Logo.png", png);
  const LogoFile found = resolveLogoFile("", folders);
  EXPECT_EQ(found.path, first.folder() + "Logo.png");
  EXPECT_EQ(found.stamp, fileStamp(found.path));
  EXPECT_NE(found.stamp, 0);

  // An earlier folder beats any name in a later one.
  std::filesystem::remove(first.path() / "Logo.png");
  writeBytes(third.path() / "logo.png", png);
  EXPECT_EQ(resolveLogoFile("", folders).path, first.folder() + "logo.jpg");

  // An explicit request is taken as it is; a missing one searches nothing.
  const std::string missing = (first.path() / "nope.png").string();
  EXPECT_EQ(resolveLogoFile(missing, folders).path, missing);
  EXPECT_EQ(resolveLogoFile(missing, folders).stamp, 0);
}

TEST(LogoPath, StampFollowsTimeAndSize) {
  TempDir dir;
  const auto file = dir.path() / "logo.png";
  writeBytes(file, "abc");
  const int64_t first = fileStamp(file.string());
  const auto status = std::filesystem::last_write_time(file);
  std::filesystem::last_write_time(file, status + std::chrono::seconds(5));
  EXPECT_EQ(fileStamp(file.string()), first + 5 * 1000003);
  writeBytes(file, "abcd");
  std::filesystem::last_write_time(file, status);
  EXPECT_EQ(fileStamp(file.string()), first + 1);
  EXPECT_EQ(fileStamp((dir.path() / "gone.png").string()), 0);
}

Picture pictureOf(int w, int h, std::vector<uint8_t> rgba) {
  return Picture{w, h, std::move(rgba)};
}

TEST(LogoPicture, ReductionFactorAndSize) {
  struct Case {
    int w, h, f, outW, outH;
  };
  const Case cases[] = {{5000, 1000, 3, 1666, 333},  {4097, 10, 2, 2048, 5},
                        {2048, 2048, 1, 2048, 2048}, {2049, 1, 2, 1024, 1},
                        {1, 7000, 4, 1, 1750},       {10000, 2, 5, 2000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(logoReduction(c.w, c.h), c.f);
    const Picture out =
        reduceAndPremultiply(pictureOf(c.w, c.h, flatPicture(c.w, c.h, 10, 20, 30, 255)));
    EXPECT_EQ(out.width, c.outW);
    EXPECT_EQ(out.height, c.outH);
    // Opaque flat colour stays exactly that colour, partial blocks included.
    const uint8_t* last = &out.rgba[out.rgba.size() - 4];
    EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
  }
}

TEST(LogoPicture, PremultipliedBlockAverages) {
  // 6000 x 3: factor 3, one output row of 3 x 3 blocks.
  const int w = 6000, h = 3;
  std::vector<uint8_t> rgba = flatPicture(w, h, 0, 0, 0, 0);
  auto set = [&](int x, int y, std::array<uint8_t, 4> v) {
    std::copy(v.begin(), v.end(), rgba.begin() + (static_cast<size_t>(y) * w + x) * 4);
  };
  set(0, 0, {255, 255, 255, 255});  // one opaque white texel of nine
  set(1, 1, {200, 100, 0, 128});    // half-transparent orange
  set(3, 0, {255, 0, 0, 0});        // fully transparent red stays nothing
  const Picture out = reduceAndPremultiply(pictureOf(w, h, rgba));
  ASSERT_EQ(out.width, 2000);
  ASSERT_EQ(out.height, 1);
  // R = (255 + 200 * 128/255) / 9 + 0.5, A = (255 + 128) / 9 + 0.5.
  EXPECT_EQ(out.rgba[0], static_cast<int>((255 + 200 * 128 / 255.0) / 9 + 0.5));
  EXPECT_EQ(out.rgba[1], static_cast<int>((255 + 100 * 128 / 255.0) / 9 + 0.5));
  EXPECT_EQ(out.rgba[2], static_cast<int>(255 / 9.0 + 0.5));
  EXPECT_EQ(out.rgba[3], static_cast<int>((255 + 128) / 9.0 + 0.5));
  EXPECT_EQ(std::vector<uint8_t>(out.rgba.begin() + 4, out.rgba.begin() + 8),
            (std::vector<uint8_t>{0, 0, 0, 0}));

  // Factor 1 premultiplies too.
  const Picture one = reduceAndPremultiply(pictureOf(1, 1, {200, 100, 50, 51}));
  EXPECT_EQ(one.rgba, (std::vector<uint8_t>{40, 20, 10, 51}));
}

TEST(LogoPicture, PartialBlockAveragesTheTexelsThatExist) {
  // 7000 x 2: factor 4, the one output row's blocks cover 4 x 2 texels that
  // exist, not 4 x 4; a half-covered block keeps its true coverage.
  const int w = 7000, h = 2;
  std::vector<uint8_t> rgba = flatPicture(w, h, 0, 0, 0, 0);
  for (int x = 0; x < 4; ++x) {
    uint8_t* p = &rgba[static_cast<size_t>(x) * 4];  // top row of the first block
    p[0] = 255;
    p[3] = 255;
  }
  const Picture out = reduceAndPremultiply(pictureOf(w, h, rgba));
  ASSERT_EQ(out.width, 1750);
  ASSERT_EQ(out.height, 1);
  EXPECT_EQ(out.rgba[0], 128);  // 4 * 255 / 8 texels
  EXPECT_EQ(out.rgba[3], 128);
}

TEST(LogoPicture, DecodesEightAndSixteenBitPngAndJpeg) {
  std::vector<uint8_t> rgba = flatPicture(3, 2, 0, 0, 0, 255);
  rgba[0] = 250;          // top-left red
  rgba[4 * 5 + 2] = 240;  // bottom-right blue
  rgba[4 * 4 + 3] = 0;    // bottom-middle transparent
  for (bool sixteen : {false, true}) {
    const std::string png = encodePng(3, 2, rgba, sixteen);
    const auto picture =
        decodePicture(reinterpret_cast<const unsigned char*>(png.data()), png.size());
    ASSERT_TRUE(picture) << sixteen;
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(picture->rgba, rgba) << "top row first, 8 bits, straight alpha";
  }
  const std::string jpeg = encodeJpeg(16, 8, flatPicture(16, 8, 30, 160, 90, 255));
  const auto picture =
      decodePicture(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  ASSERT_TRUE(picture);
  EXPECT_NEAR(picture->rgba[1], 160, 3);
  EXPECT_EQ(picture->rgba[3], 255);

  const std::string text = "not a picture at all";
  EXPECT_FALSE(decodePicture(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  EXPECT_FALSE(decodePicture(nullptr, 0));
}

std::optional<Picture> decodeBytes(const std::string& bytes, PictureFault* fault) {
  return decodePicture(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), fault);
}

TEST(LogoPicture, EachLogoFormatDecodes) {
  const std::vector<uint8_t> rgba = flatPicture(4, 2, 200, 40, 90, 255);
  const struct {
    const char* format;
    std::string bytes;
    int width, height;
  } cases[] = {
      {"PNG", encodePng(4, 2, rgba), 4, 2},  {"JPEG", encodeJpeg(4, 2, rgba), 4, 2},
      {"BMP", encodeBmp(4, 2, rgba), 4, 2},  {"TGA", encodeTga(4, 2, rgba), 4, 2},
      {"GIF", encodeGif(200, 40, 90), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    PictureFault fault = PictureFault::kCorrupt;
    const auto picture = decodeBytes(c.bytes, &fault);
    ASSERT_TRUE(picture);
    EXPECT_EQ(fault, PictureFault::kNone);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    const uint8_t want[4] = {200, 40, 90, 255};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(picture->rgba[i], want[i], 3) << i;
  }
}

// stb_image picks its reader by content: a logo.png that holds another
// format must reach none of the readers left out of the build (a full
// stb_image decodes all but the first case, and loops for ever on that one),
// nor be taken for a TGA, which has no signature.
TEST(LogoPicture, OtherFormatsAreRefusedWhateverTheName) {
  const std::string rgbe(4 * 8, '\x40');
  const struct {
    const char* format;
    std::string bytes;
  } cases[] = {
      {"HDR, run-length scanline past the end", hdrScanlinePastEnd()},
      {"HDR, flat", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n" + rgbe},
      {"PSD", std::string("8BPS\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x02"
                          "\x00\x00\x00\x02\x00\x08\x00\x03",
                          26) +
                  std::string(64, '\0')},
      {"PGM", "P5\n2 2\n255\n" + std::string(4, '\x7f')},
      {"PPM", "P6\n2 2\n255\n" + std::string(12, '\x7f')},
      // 1 x 1, one uncompressed RGBA packet.
      {"PIC", std::string("\x53\x80\xF6\x34", 4) + std::string(84, '\0') + "PICT" +
                  std::string("\x00\x01\x00\x01", 4) + std::string(8, '\0') +
                  std::string("\x00\x08\x00\xF0", 4) + std::string(4, '\x40')},
      {"text", "This is a text file.\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    PictureFault fault = PictureFault::kNone;
    EXPECT_FALSE(decodeBytes(c.bytes, &fault));
    EXPECT_EQ(fault, PictureFault::kOtherFormat);
    writeBytes(dir.path() / "logo.png", c.bytes);
    fault = PictureFault::kNone;
    EXPECT_FALSE(readPicture((dir.path() / "logo.png").string(), &fault));
    EXPECT_EQ(fault, PictureFault::kOtherFormat);
  }
  EXPECT_EQ(kiln::log::itemText(*logoFaultItem(PictureFault::kOtherFormat), "/a/logo.png"),
            "the logo /a/logo.png is no PNG, JPEG, BMP, TGA or GIF picture; no logo is shown");
}

TEST(LogoPicture, FaultsOfFilesThatShowNothing) {
  TempDir dir;
  const std::string png = encodePng(6, 3, flatPicture(6, 3, 255, 0, 0, 255));
  std::string huge = png;  // 65536 x 1025 texels announced
  huge[16] = 0, huge[17] = 1, huge[18] = 0, huge[19] = 0;
  huge[20] = 0, huge[21] = 0, huge[22] = 4, huge[23] = 1;
  const std::string jpeg = encodeJpeg(16, 16, flatPicture(16, 16, 0, 0, 255, 255));
  writeBytes(dir.path() / "empty.png", "");
  writeBytes(dir.path() / "huge.png", huge);
  writeBytes(dir.path() / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
  const struct {
    const char* name;
    PictureFault fault;
    kiln::log::Item item;
  } cases[] = {
      {"missing.png", PictureFault::kUnreadable, kiln::log::Item::kLogoUnreadable},
      {"empty.png", PictureFault::kUnreadable, kiln::log::Item::kLogoUnreadable},
      {"huge.png", PictureFault::kTooLarge, kiln::log::Item::kLogoTooLarge},
      {"cut.jpg", PictureFault::kCorrupt, kiln::log::Item::kLogoCorrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureFault fault = PictureFault::kNone;
    EXPECT_FALSE(readPicture((dir.path() / c.name).string(), &fault));
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(logoFaultItem(fault), c.item);
  }
  EXPECT_EQ(logoFaultItem(PictureFault::kNone), std::nullopt);
}

TEST(BrandTokens, TimeAndDate) {
  std::tm t{};
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  t.tm_mday = 4;
  t.tm_mon = 2;
  t.tm_year = 125;
  const ClockText clock = clockText(&t);
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Now {TIME} {TIME}", "Now 09:05:07 09:05:07"}, {"{DATE}", "04/03/2025"},
      {"{time} {Date} {TIME", "{time} {Date} {TIME"}, {"{{TIME}}", "{09:05:07}"},
      {"{DATE}{TIME}", "04/03/202509:05:07"},
  };
  for (const Case& c : cases) {
    std::string line = c.in;
    expandBrandTokens(line, clock);
    EXPECT_EQ(line, c.out) << c.in;
  }
  const ClockText unknown = clockText(nullptr);
  EXPECT_EQ(unknown.time, "00:00:00");
  EXPECT_EQ(unknown.date, "00/01/1900");
}

TEST(BrandUniforms, Packing) {
  using A = std::array<float, 4>;
  EXPECT_EQ(brandRowEntry(0, 512.0f), (A{0.25f, 0.0f, 64 / 1024.0f, 8.0f}));
  EXPECT_EQ(brandRowEntry(3, 0.0f), (A{1 / 2048.0f, 192 / 1024.0f, 256 / 1024.0f, 0.0f}));
  EXPECT_EQ(brandRowEntry(15, 0.5f), (A{1 / 2048.0f, 960 / 1024.0f, 1.0f, 0.5f / 64}));

  LogoSettings s;
  s.place = 2;  // rounded by the reader
  s.size = 1.5f;
  s.x = 0.25f;
  s.y = -0.1f;
  s.opacity = 0.7f;
  EXPECT_EQ(brandLogoInfo(true, 5.0f, s), (A{1.0f, 5.0f, 2.0f, 0.7f}));
  EXPECT_EQ(brandLogoInfo(false, 1.0f, LogoSettings{}), (A{0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(brandLogoPos(333, s), (A{0.25f, -0.1f, 1.5f, 333.0f}));
}

}  // namespace
}  // namespace kiln::brand::testing
