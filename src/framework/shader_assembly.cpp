#include "framework/shader_assembly.h"

#include <array>
#include <utility>

#include "kiln_framework_assembly_embedded.h"

namespace kiln::framework {
namespace {

struct Rename {
  std::string_view name;
  std::string_view replacement;
};

// Order matters: log2 must be handled before log. Every replacement starts
// with "fx" and capitalises the old name, so no rule matches an earlier
// rule's output.
constexpr std::array<Rename, 7> kSafeMathRenames = {{
    {"smoothstep", "fxSmoothstep"},
    {"normalize", "fxNormalize"},
    {"sqrt", "fxSqrt"},
    {"pow", "fxPow"},
    {"atan", "fxAtan"},
    {"log2", "fxLog2"},
    {"log", "fxLog"},
}};

bool isIdentifierContinuation(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

// With the name "log", "log (x)" passes while "blog(x)" and "logs(x)" do not. A definition such as
// "float log(float x)" passes too, so it is renamed along with its calls.
bool isCallAt(std::string_view text, size_t pos, size_t nameLength) {
  if (pos > 0 && isIdentifierContinuation(text[pos - 1])) return false;
  size_t next = pos + nameLength;
  while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
  return next < text.size() && text[next] == '(';
}

std::string replaceFirst(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  size_t pos = out.find(from);
  if (pos != std::string::npos) out.replace(pos, from.size(), to);
  return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  // The search runs over the input, not the output, so inserted text is never matched again.
  // `from` must not be empty, or the position would never advance.
  for (size_t pos = text.find(from); pos != std::string_view::npos; pos = text.find(from, start)) {
    out.append(text, start, pos - start);
    out.append(to);
    start = pos + from.size();
  }
  out.append(text, start, std::string_view::npos);
  return out;
}

// Sets the value after "#define <name> " in the defines template.
void setSwitch(std::string& defines, std::string_view name, bool on) {
  // The closing space keeps a name from matching a longer one that begins with it.
  std::string key = "#define " + std::string(name) + " ";
  size_t pos = defines.find(key);
  if (pos == std::string::npos) return;
  size_t valuePos = pos + key.size();
  size_t valueEnd = defines.find('\n', valuePos);
  // The last define has no line break after it once the caller has trimmed the block, so its value
  // runs to the end of the text.
  if (valueEnd == std::string::npos) valueEnd = defines.size();
  defines.replace(valuePos, valueEnd - valuePos, on ? "1" : "0");
}

}  // namespace

std::string editEffectSource(std::string_view source) {
  return replaceAll(replaceFirst(source, "void main()", "void fxMainKiln()"), "i_uv", "fxUV");
}

std::string renameCalls(std::string_view text, std::string_view name,
                        std::string_view replacement) {
  // An empty name would be found at every position without moving on.
  if (name.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  size_t copied = 0;  // text before this index is already in `out`
  size_t search = 0;
  while (true) {
    size_t pos = text.find(name, search);
    if (pos == std::string_view::npos) break;
    if (isCallAt(text, pos, name.size())) {
      // For "a=log(b)" the name is found at 2: "a=" and "fxLog" are appended, `copied` becomes 5,
      // and "(b)" follows after the loop.
      out.append(text, copied, pos - copied);
      out.append(replacement);
      copied = pos + name.size();
      search = copied;
    } else {
      search = pos + 1;
    }
  }
  out.append(text, copied, std::string_view::npos);
  return out;
}

std::string rewriteSafeMath(std::string_view body) {
  std::string text(body);
  for (const Rename& rule : kSafeMathRenames) text = renameCalls(text, rule.name, rule.replacement);
  return text;
}

std::string switchDefines(const EffectSwitches& switches) {
  std::string defines = glsl::fx_defines_glsl;
  while (!defines.empty() && (defines.back() == '\n' || defines.back() == '\r')) defines.pop_back();
  setSwitch(defines, "FX_GENERIC_INERTIA", switches.genericInertia);
  setSwitch(defines, "FX_MAKE_3D", switches.make3D);
  setSwitch(defines, "FX_MOTION_REVEAL", switches.motionReveal);
  setSwitch(defines, "FX_BRAND", switches.brand);
  return defines;
}

std::string assembleVertexCode(bool genericInertia, std::string_view section) {
  const std::string_view body = glsl::fx_vertex_glsl;
  const size_t afterVersion = body.find('\n') + 1;
  const size_t main = body.find("\nvoid main()") + 1;
  std::string text(body.substr(0, afterVersion));
  text += genericInertia ? "#define FX_GENERIC_INERTIA 1\n" : "#define FX_GENERIC_INERTIA 0\n";
  text += body.substr(afterVersion, main - afterVersion);
  text += section;
  text += "\n";
  text += body.substr(main);
  return text;
}

std::string assembleEffectCode(std::string_view effectSource, const EffectSwitches& switches,
                               const SharedLibrary& library) {
  std::string body;
  body.reserve(library.common.size() + library.brand.size() + effectSource.size() + 4096);
  // GLSL needs a function declared before its use, so the library precedes the effect and the
  // wrapper comes last.
  body.append(library.common);
  body.append(library.brand);
  body.append(editEffectSource(effectSource));
  body.append(glsl::fx_wrapper_glsl);

  std::string code = switchDefines(switches);
  // The defines end without a line break and none is added here, so this piece has to begin with
  // one.
  code.append(glsl::fx_declarations_glsl);
  code.append(glsl::fx_safe_math_glsl);
  code.append(rewriteSafeMath(body));
  return code;
}

}  // namespace kiln::framework
