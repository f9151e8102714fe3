// Writes the seed corpus of every fuzz harness into <folder>/<harness>/: the
// embedded fonts (alone, in a collection, behind a renderer header), small
// pictures in every format the logo decoder reads, lyric texts, lyrics files, shader
// snippets and short plugMain call sequences. Usage: kiln-fuzz-seeds <folder>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "damaged_fonts.h"
#include "font_fixtures.h"
#include "fonts/embedded_fonts.h"
#include "picture_files.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  kiln::brand::testing::writeBytes(folder / name, bytes);
}

uint32_t be32(const std::string& f, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(f[at + i]);
  return v;
}
void put32(std::string& f, size_t at, uint32_t v) {
  for (int i = 3; i >= 0; --i, v >>= 8) f[at + i] = static_cast<char>(v & 0xFF);
}

// A "ttcf" collection of single-face fonts, each moved to its own offset.
std::string collection(const std::vector<std::string>& faces) {
  std::string out = "ttcf";
  out += std::string("\x00\x01\x00\x00", 4);
  out.append(4, '\0');
  put32(out, 8, static_cast<uint32_t>(faces.size()));
  out.append(4 * faces.size(), '\0');
  for (size_t i = 0; i < faces.size(); ++i) {
    while (out.size() % 4) out.push_back('\0');
    const uint32_t at = static_cast<uint32_t>(out.size());
    put32(out, 12 + 4 * i, at);
    std::string face = faces[i];
    const uint32_t tables = (static_cast<uint8_t>(face[4]) << 8) | static_cast<uint8_t>(face[5]);
    for (uint32_t t = 0; t < tables; ++t)
      put32(face, 12 + 16 * t + 8, be32(face, 12 + 16 * t + 8) + at);
    out += face;
  }
  return out;
}

void appendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

// "Bebas Neue" -> "Bebas-Neue".
std::string fileName(std::string family) {
  for (char& c : family)
    if (c == ' ') c = '-';
  return family;
}

std::vector<uint8_t> gradient(int w, int h) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
      p[2] = static_cast<uint8_t>((x ^ y) * 16);
      p[3] = static_cast<uint8_t>(128 + x * 8);
    }
  return rgba;
}

std::string u16le(uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string f32le(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return u16le(bits & 0xFFFF) + u16le(bits >> 16);
}

// Logo pictures: a small file of each format the logo decoder reads.
void writeLogoSeeds(const fs::path& folder) {
  using namespace kiln::brand::testing;
  const std::vector<uint8_t> small = gradient(7, 5);
  put(folder, "rgba8.png", encodePng(7, 5, small));
  put(folder, "rgba16.png", encodePng(7, 5, small, true));
  put(folder, "wide.png", encodePng(33, 1, gradient(33, 1)));
  put(folder, "photo.jpg", encodeJpeg(16, 12, gradient(16, 12)));
  std::string bmp, tga;
  stbi_write_bmp_to_func(appendBytes, &bmp, 7, 5, 4, small.data());
  stbi_write_tga_to_func(appendBytes, &tga, 7, 5, 4, small.data());
  put(folder, "small.bmp", bmp);
  put(folder, "small.tga", tga);
  // The smallest GIF: 1 x 1, a two-colour table, one LZW block.
  put(folder, "dot.gif",
      std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                  "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                  35));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kiln-fuzz-seeds <folder>\n");
    return 2;
  }
  const fs::path root(argv[1]);
  using kiln::fonts::embeddedFonts;

  // Fonts: the catalogue reader and the renderer.
  std::vector<std::string> fonts;
  for (const auto& font : embeddedFonts())
    fonts.emplace_back(reinterpret_cast<const char*>(font.data), font.size);
  const std::string pair = collection({fonts[6], fonts[7]});  // the two smallest
  for (size_t i = 0; i < fonts.size(); ++i)
    put(root / "font_names", fileName(embeddedFonts()[i].family) + ".ttf", fonts[i]);
  put(root / "font_names", "pair.ttc", pair);
  using namespace kiln::fonts::testing;
  put(root / "font_names", "names.ttf",
      makeFace({windowsName(16, u"Typo"), windowsName(17, u"Bold"), macName(1, "Mac\xE9"),
                unicodeName(2, u"Italic")}));
  put(root / "font_names", "names.ttc",
      makeCollection({familyStyle(u"One", u"Regular"), familyStyle(u".Hidden", u"Bold")}));

  // Renderer header: pixel height - 1, face index, width / 8 - 1, text.
  const auto faceInput = [](uint8_t px, uint8_t face, uint8_t width, const std::string& text,
                            const std::string& font) {
    std::string s{static_cast<char>(px), static_cast<char>(face), static_cast<char>(width),
                  static_cast<char>(text.size())};
    return s + text + font;
  };
  const std::string text = "AVATAR Wo \xC3\x89T\xC3\x89 \xE2\x82\xAC";
  for (size_t i = 0; i < fonts.size(); ++i) {
    const std::string name = fileName(embeddedFonts()[i].family);
    put(root / "font_face", name + "-157", faceInput(156, 0, 255, text, fonts[i]));
    put(root / "font_face", name + "-52-narrow", faceInput(51, 0, 15, text, fonts[i]));
  }
  put(root / "font_face", "pair-1", faceInput(40, 1, 63, "Press 2P", pair));
  // Small fonts full of composite glyphs, so that the outline reader and its
  // check are reached in every record form: real composites of the families
  // that have them, every form at once, and the damaged composites.
  for (const size_t i : {0u, 1u, 2u, 6u}) {
    const std::string name = fileName(embeddedFonts()[i].family);
    put(root / "font_face", name + "-composites",
        faceInput(31, 0, 63, "AVATAR", compositeSubset(fonts[i], 24)));
  }
  put(root / "font_face", "every-component-form",
      faceInput(47, 0, 63, "ABCA", everyComponentForm(fonts[0], true)));
  for (const DamagedCase& damaged : damagedCases()) {
    put(root / "font_face", std::string("damaged-") + damaged.name,
        faceInput(23, 0, 63, "AVATAR", damagedFont(fonts[0], damaged.kind, "", true)));
  }

  writeLogoSeeds(root / "logo");

  // Lyric texts; the first byte holds the logo flags.
  const std::vector<std::string> lyrics = {
      "Hello world", "a/b|c", "a \t b\nc", "line\r\nends\r\n", "\xC3\x89T\xC3\x89", "{LOGO}",
      "x{logo}y {LOGO}/{Logo}",
      "one two three four five six seven eight nine ten "
      "eleven twelve thirteen fourteen fifteen sixteen seventeen",
      std::string(70, 'A'), std::string(30, 'B') + " " + std::string(30, 'C') + " D E F", "  / | ",
      // A song: verses of several pages, an empty line, a logo step.
      "first line of the song\nand the second one is a much longer line of words that "
      "runs past one page of sixteen words to a second page for sure\n\n{LOGO} "
      "chorus\r\n" +
          std::string(300, 'L')};
  for (size_t i = 0; i < lyrics.size(); ++i)
    for (char flags : {'\0', '\1', '\3'})
      put(root / "words", "text" + std::to_string(i) + "-" + std::to_string(flags),
          std::string(1, flags) + lyrics[i]);

  // Lyrics files; the first byte: bit 0 an ".lrc" name, bits 1-2 the logo state.
  const std::vector<std::string> files = {
      "[ar:Someone]\n[offset:+250]\n[00:01.00]one two\n[00:03.50][00:09.00]chorus line\n",
      "\xEF\xBB\xBF[00:01.00]<00:01.00>a <00:01.40>b {LOGO}\r\n[01:02.345]c\r\n[00:07.00]\r\n",
      "Title\n[1:00:00.5]late\n[00:99.00]bad\nuntimed words\n\n[00:02]early",
      "plain text [not a tag] <3\nsecond line",
      "[00:00.00]" + std::string(80, 'x') + " y\n[00:04.00]z"};
  for (size_t i = 0; i < files.size(); ++i)
    for (char flags : {'\0', '\1', '\7'})
      put(root / "lrc", "file" + std::to_string(i) + "-" + std::to_string(flags),
          std::string(1, flags) + files[i]);

  // Shader sources: flags, name and replacement lengths, then the text.
  const auto rewrite = [](uint8_t flags, const std::string& name, const std::string& to,
                          const std::string& source) {
    return std::string{static_cast<char>(flags), static_cast<char>(name.size())} + name +
           static_cast<char>(to.size()) + to + source;
  };
  put(root / "shader_rewrite", "main",
      rewrite(15, "pow", "fxPow",
              "void main() {\n  vec2 p = i_uv;\n  float a = pow (p.x, 2.0) + x.pow(1.0) + "
              "mypow(3.0);\n  fragColor = vec4(normalize(vec3(sqrt(a))), log2(a) + log(a));\n}\n"));
  put(root / "shader_rewrite", "atan",
      rewrite(0, "atan", "fxAtan", "float f(){return atan\t(1.0,2.0)+smoothstep(0.,1.,x);}"));

  // plugMain sequences: op, parameter slot, then the op's data.
  std::string frames = std::string("\x04\x00", 2) + std::string("\x04\x01", 2);
  put(root / "plugmain", "frames", frames);
  std::string everyText, everyValue, hostile;
  for (uint8_t slot = 0; slot < 40; ++slot) {
    const std::string word = "HELLO WORLD {LOGO}";
    everyText += std::string{'\x01', static_cast<char>(slot)} + u16le(word.size()) + word;
    everyValue += std::string{'\x00', static_cast<char>(slot)} + f32le(1.0f);
    hostile += std::string{'\x00', static_cast<char>(slot)} + f32le(slot % 2 ? 1e30f : -1.0f);
  }
  put(root / "plugmain", "texts", everyText + frames);
  put(root / "plugmain", "values", everyValue + frames);
  put(root / "plugmain", "outside-range", hostile + frames);
  put(root / "plugmain", "beat-time",
      std::string("\x06\x00", 2) + f32le(128.0f) + f32le(0.25f) + std::string("\x05\x00", 2) +
          f32le(2.5f) + std::string("\x07\x00\x00\x00\x20\x10", 6) + frames);
  return 0;
}
