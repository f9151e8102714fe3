// A small FFGL 2.x effect written against the binary interface alone, for
// testing the host. It copies its input to the output ("Mode" Pass), clears
// to (Amount / 2, 0, 0, 1) ("Solid") or fails its frames ("Fail"). The text
// parameter "Dirt" lists state it leaves behind after a frame, separated by
// commas: unit1, texture (a 2D texture on unit 2), cube (a cube map on the
// last unit), program, blend, blendfunc, fbo, viewport, error. With the
// environment variable KILN_HOST_FIXTURE_REFUSE set it refuses to
// instantiate. "Text" takes a text; with KILN_HOST_FIXTURE_TEXT_LOG naming a
// file, every text it is given is written there, so that a test can see the
// bytes that arrived. "Bang" is a button: each value it is set to is said
// through the host's log ("Bang 1 before frame 2").
//
// Faults for `kiln-host check`, each switched on by an environment variable:
// KILN_HOST_FIXTURE_LEAK makes a texture every frame and never deletes it;
// KILN_HOST_FIXTURE_KEEP_NAN turns every later frame black once a parameter
// was set to NaN; KILN_HOST_FIXTURE_DIRT gives "Dirt" its first value (state
// left bound after every frame).
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ffgl/abi.h"

namespace {

// Answers a host's FFGL calls with a minimal effect whose behaviour tests steer through parameters
// and environment variables. plugMain is the entry point: codes that concern a running effect go
// to instanceCall with the host's instance pointer, the rest to globalCall, which needs no
// instance. FF_INSTANTIATE_GL makes the Instance and its GL objects, later calls set parameters
// and draw frames on it, and FF_DEINSTANTIATE_GL destroys it. These values index the parallel
// tables below, so a new parameter needs an entry in each table at the same position. The log
// callback is shared by all instances.
enum Param : uint32_t { kAmount, kMode, kDirt, kPicture, kText, kBang, kParamCount };
const char* const kNames[kParamCount] = {"Amount", "Mode", "Dirt", "Picture", "Text", "Bang"};
const char* const kDisplayNames[kParamCount] = {"Amount Value", "Mode", "Dirt",
                                                "Picture",      "Text", "Bang"};
const char* const kGroups[kParamCount] = {"Look", "Look", "", "", "", ""};
const uint32_t kTypes[kParamCount] = {FF_TYPE_STANDARD, FF_TYPE_OPTION, FF_TYPE_TEXT,
                                      FF_TYPE_FILE,     FF_TYPE_TEXT,   FF_TYPE_EVENT};
const char* const kModes[] = {"Pass", "Solid", "Fail"};
const char* const kExtensions[] = {"png", "jpg"};

// Static storage is needed because FF_GET_INFO hands out this address itself, not a copy; the same
// holds for extendedInfo.
PluginInfoStruct info = {2, 1, {'H', 'F', 'X', '1'}, "Host Fixture", FF_EFFECT};
PluginExtendedInfoStruct extendedInfo = {3, 2, "Test fixture", "kiln", 0, nullptr};
FFLogCallback logCallback = nullptr;

// Builds one triangle from the vertex number alone, without buffers: vertices 0, 1 and 2 land on
// (-1,-1), (3,-1) and (-1,3), which covers the whole viewport.
const char* kVertex = R"(#version 410 core
void main() {
  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID & 2) * 2 - 1);
  gl_Position = vec4(p, 0.0, 1.0);
})";
// maxUV limits sampling to the used part of a texture whose storage is larger than its image: an
// image 1920 wide in a texture 2048 wide gives maxUV.x = 0.9375.
const char* kFragment = R"(#version 410 core
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 resolution;
out vec4 fragColor;
void main() { fragColor = texture(inputTexture, gl_FragCoord.xy / resolution * maxUV); })";

// Allocated in instantiate and freed on FF_DEINSTANTIATE_GL; the host holds its address in
// between. The strings are copies, and FF_GET_PARAMETER returns pointers into them.
struct Instance {
  float amount = 0.5f;
  float mode = 0;
  std::string dirt;
  std::string picture;
  std::string text;
  float bang = 0;
  // Counts each frame that arrives with an input texture, including those that mode Fail then
  // rejects.
  int frames = 0;         // processed so far
  bool poisoned = false;  // KILN_HOST_FIXTURE_KEEP_NAN saw a NaN
  // Taken over at instantiation and on FF_RESIZE. It only scales the texture coordinates; drawing
  // does not set the GL viewport from it.
  FFGLViewportStruct viewport{};
  GLuint program = 0, vao = 0, dirtTexture = 0, cubeTexture = 0;
};

// The pointer member is cleared first because it is wider than the 32-bit value on 64-bit builds;
// otherwise the remaining bytes would be indeterminate.
FFMixed word(uint32_t value) {
  FFMixed m;
  m.PointerValue = nullptr;
  m.UIntValue = value;
  return m;
}
FFMixed pointer(const void* p) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(p);
  return m;
}
// Floats cross the interface as their raw bits in the integer member, so 0.5 travels as
// 0x3F000000. A plain assignment would convert the number to 0 instead.
FFMixed floatBits(float value) {
  FFMixed m = word(0);
  std::memcpy(&m.UIntValue, &value, sizeof value);
  return m;
}
const FFMixed kFail = word(FF_FAIL);

// Does not look at the compile status: a shader that failed to compile makes the link fail, and
// initGL checks that.
GLuint compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

bool initGL(Instance& in) {
  // Makes GLEW load entry points that a core profile context does not announce through its
  // extension string. It has to be set before glewInit.
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  // Result 4 is let through like GLEW_OK, so the glCreateProgram pointer decides whether the entry
  // points were really loaded.
  if ((glew != GLEW_OK && glew != 4) || glCreateProgram == nullptr) return false;
  GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
  in.program = glCreateProgram();
  glAttachShader(in.program, vs);
  glAttachShader(in.program, fs);
  glLinkProgram(in.program);
  // The shaders are only marked for deletion while attached, and go away together with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(in.program, GL_LINK_STATUS, &linked);
  // The vertex shader reads no attributes, but a core profile still refuses to draw without a
  // vertex array bound.
  glGenVertexArrays(1, &in.vao);
  // This only reserves names. The first bind in leaveDirt fixes their kind, which is why the 2D
  // and the cube texture cannot share one name.
  glGenTextures(1, &in.dirtTexture);
  glGenTextures(1, &in.cubeTexture);
  return linked != 0;
}

void deinitGL(Instance& in) {
  glDeleteProgram(in.program);
  glDeleteVertexArrays(1, &in.vao);
  glDeleteTextures(1, &in.dirtTexture);
  glDeleteTextures(1, &in.cubeTexture);
}

// Commas around both sides make only whole entries match, so "blendfunc" does not count as
// "blend". Spaces are not trimmed: in "blend, fbo" the second entry is not found.
bool has(const std::string& list, const char* token) {
  return ("," + list + ",").find("," + std::string(token) + ",") != std::string::npos;
}

// Runs last in a successful frame, so that the drawing code's own clean-up cannot undo what is
// left here.
void leaveDirt(Instance& in) {
  const std::string& d = in.dirt;
  if (has(d, "texture")) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, in.dirtTexture);
    glActiveTexture(GL_TEXTURE0);
  }
  if (has(d, "cube")) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // Units count from 0, so with 80 units this selects GL_TEXTURE0 + 79.
    glActiveTexture(GL_TEXTURE0 + units - 1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, in.cubeTexture);
    glActiveTexture(GL_TEXTURE0);
  }
  // Must come after texture and cube, which both end by selecting unit 0 and would cancel it.
  if (has(d, "unit1")) glActiveTexture(GL_TEXTURE1);
  if (has(d, "program")) glUseProgram(in.program);
  if (has(d, "blend")) glEnable(GL_BLEND);
  if (has(d, "blendfunc")) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (has(d, "fbo")) glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (has(d, "viewport")) glViewport(0, 0, 1, 1);
  // The first argument is not a texture target, so GL records GL_INVALID_ENUM, which stays pending
  // until someone calls glGetError.
  if (has(d, "error")) glBindTexture(0x1234, 0);
}

// Order decides between the modes: Fail returns first, drawing nothing and leaving no dirt, then a
// poisoned instance goes black, and only then do Solid and Pass apply.
FFResult process(Instance& in, const ProcessOpenGLStruct* frame) {
  if (!frame || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0]) {
    return FF_FAIL;
  }
  ++in.frames;
  if (std::getenv("KILN_HOST_FIXTURE_LEAK")) {
    GLuint leaked = 0;
    glGenTextures(1, &leaked);
    // A generated name becomes a texture object only once it is bound. Binding 0 afterwards keeps
    // the texture from also showing up as a leftover binding.
    glBindTexture(GL_TEXTURE_2D, leaked);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // setParameter keeps the value in [0, 3), so truncation yields 0, 1 or 2.
  const int mode = static_cast<int>(in.mode);
  if (mode == 2) return FF_FAIL;
  if (in.poisoned) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
  } else if (mode == 1) {
    // The range offered for Amount is 0 to 2, so halving maps it onto 0 to 1; an amount of 1 gives
    // red 0.5.
    glClearColor(in.amount * 0.5f, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Puts back GL's initial clear colour, so that the frame leaves no state beyond what "Dirt"
    // asks for.
    glClearColor(0, 0, 0, 0);
  } else {
    const FFGLTextureStruct& t = *frame->inputTextures[0];
    glUseProgram(in.program);
    // The sampler reads unit 0 while glBindTexture below acts on the active unit, so the host must
    // call with unit 0 active.
    glUniform1i(glGetUniformLocation(in.program, "inputTexture"), 0);
    glUniform2f(glGetUniformLocation(in.program, "maxUV"),
                static_cast<float>(t.Width) / static_cast<float>(t.HardwareWidth),
                static_cast<float>(t.Height) / static_cast<float>(t.HardwareHeight));
    glUniform2f(glGetUniformLocation(in.program, "resolution"),
                static_cast<float>(in.viewport.width), static_cast<float>(in.viewport.height));
    glBindTexture(GL_TEXTURE_2D, t.Handle);
    glBindVertexArray(in.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
  }
  leaveDirt(in);
  return FF_SUCCESS;
}

// The value is read as float bits whatever the parameter type; the switch then uses either that or
// the pointer.
FFMixed setParameter(Instance& in, const SetParameterStruct* set) {
  if (!set || set->ParameterNumber >= kParamCount) return kFail;
  const FFMixed v = set->NewParameterValue;
  float value;
  std::memcpy(&value, &v.UIntValue, sizeof value);
  // Text and file parameters carry a pointer, part of whose bits could look like a NaN, so they
  // are left out. Nothing resets poisoned during the life of the instance.
  if (std::isnan(value) && kTypes[set->ParameterNumber] != FF_TYPE_TEXT &&
      kTypes[set->ParameterNumber] != FF_TYPE_FILE && std::getenv("KILN_HOST_FIXTURE_KEEP_NAN"))
    in.poisoned = true;
  const char* text = static_cast<const char*>(v.PointerValue);
  switch (set->ParameterNumber) {
    case kAmount:
      in.amount = value;
      break;
    case kMode:
      // A NaN fails both comparisons and becomes 0, as do negative values and values from 3 up.
      in.mode = (value >= 0 && value < 3) ? value : 0;
      break;
    case kDirt:
      // The text is copied, so the host may free its buffer after the call. A null pointer must
      // not reach std::string, which needs a real C string.
      in.dirt = text ? text : "";
      break;
    case kPicture:
      in.picture = text ? text : "";
      break;
    case kBang:
      in.bang = value;
      if (logCallback) {
        char line[48];
        // Names the frame still to come: after one processed frame the count is 1 and the line
        // says frame 2.
        std::snprintf(line, sizeof line, "Bang %g before frame %d", static_cast<double>(value),
                      in.frames + 1);
        logCallback(line);
      }
      break;
    case kText:
      in.text = text ? text : "";
      if (const char* log = std::getenv("KILN_HOST_FIXTURE_TEXT_LOG")) {
        // Opening truncates, so the file holds the latest text only; binary mode keeps line
        // endings untranslated. If the file cannot be opened, the parameter is still set.
        if (std::FILE* f = std::fopen(log, "wb")) {
          std::fwrite(in.text.data(), 1, in.text.size(), f);
          std::fclose(f);
        }
      }
      break;
  }
  return word(FF_SUCCESS);
}

// Copies at most maxToWrite bytes and adds no terminator: "Amount Value" into 8 bytes gives
// "Amount V". In a longer buffer the bytes after the text stay as they were.
FFMixed writeString(const GetStringStruct* get, const char* const* table) {
  if (!get || get->parameterNumber >= kParamCount || !get->stringBuffer.address ||
      get->stringBuffer.maxToWrite == 0) {
    return kFail;
  }
  const char* text = table[get->parameterNumber];
  const size_t n = std::min<size_t>(std::strlen(text), get->stringBuffer.maxToWrite);
  std::memcpy(get->stringBuffer.address, text, n);
  return word(FF_SUCCESS);
}

FFMixed instanceCall(uint32_t code, FFMixed input, Instance& in) {
  // Outlives the call because its address is returned. The text holds until the next display
  // request on the same thread.
  static thread_local char display[32];
  switch (code) {
    case FF_SET_PARAMETER:
      return setParameter(in, static_cast<const SetParameterStruct*>(input.PointerValue));
    case FF_GET_PARAMETER:
      switch (input.UIntValue) {
        case kAmount:
          return floatBits(in.amount);
        case kMode:
          return floatBits(in.mode);
        case kDirt:
          // Points into the instance's string, so it is valid only until the parameter is set
          // again or the instance is destroyed.
          return pointer(in.dirt.c_str());
        case kPicture:
          return pointer(in.picture.c_str());
        case kText:
          return pointer(in.text.c_str());
        case kBang:
          return floatBits(in.bang);
        default:
          return kFail;
      }
    case FF_GET_PARAMETER_DISPLAY:
      // Relies on Amount and Mode being the first two parameters; the others have no number to
      // print.
      if (input.UIntValue > kMode) return kFail;
      std::snprintf(display, sizeof display, "%f",
                    input.UIntValue == kAmount ? in.amount : in.mode);
      return pointer(display);
    case FF_PROCESS_OPENGL:
      return word(process(in, static_cast<const ProcessOpenGLStruct*>(input.PointerValue)));
    case FF_RESIZE: {
      const auto* vp = static_cast<const FFGLViewportStruct*>(input.PointerValue);
      if (!vp) return kFail;
      in.viewport = *vp;
      return word(FF_SUCCESS);
    }
    // The values are accepted but not stored, since no mode depends on time.
    case FF_SET_TIME:
    case FF_SET_BEATINFO:
      return word(input.PointerValue ? FF_SUCCESS : FF_FAIL);
    case FF_DEINSTANTIATE_GL:
      // The GL names live in the instance, so they must be released before it is deleted, with the
      // host's context current. The host's pointer is dead afterwards.
      deinitGL(in);
      delete &in;
      return word(FF_SUCCESS);
    default:
      return kFail;
  }
}

FFMixed instantiate(const FFGLViewportStruct* viewport) {
  if (!viewport || std::getenv("KILN_HOST_FIXTURE_REFUSE")) return kFail;
  auto* in = new Instance();
  in->viewport = *viewport;
  // Set directly on the instance, so the default reported by FF_GET_PARAMETER_DEFAULT does not
  // change with it.
  if (const char* dirt = std::getenv("KILN_HOST_FIXTURE_DIRT")) in->dirt = dirt;
  if (!initGL(*in)) {
    deinitGL(*in);
    delete in;
    return kFail;
  }
  if (logCallback) logCallback(const_cast<char*>("fixture instantiated"));
  // A plugin that logs from a thread of its own, which a host's log need not
  // be ready for.
  if (logCallback && std::getenv("KILN_HOST_FIXTURE_LOG_THREAD"))
    std::thread([] { logCallback(const_cast<char*>("fixture thread")); }).join();
  // From here on the host holds the only pointer to the instance and must pass it to every
  // per-instance call.
  return pointer(in);
}

FFMixed globalCall(uint32_t code, FFMixed input) {
  // The input is read both as a number and as a pointer before the code is known; each case uses
  // only the reading that fits it.
  const uint32_t index = input.UIntValue;
  const auto* element = static_cast<const GetListElementStruct*>(input.PointerValue);
  switch (code) {
    case FF_GET_INFO:
      return pointer(&info);
    case FF_GET_EXTENDED_INFO:
      return pointer(&extendedInfo);
    case FF_INITIALISE_V2:
    case FF_DEINITIALISE:
      return word(FF_SUCCESS);
    case FF_GET_NUM_PARAMETERS:
      return word(kParamCount);
    case FF_GET_PLUGIN_CAPS:
      switch (index) {
        case FF_CAP_SET_TIME:
          return word(FF_TRUE);
        // Minimum and maximum are both one, matching process, which reads only the first input
        // texture.
        case FF_CAP_MINIMUM_INPUT_FRAMES:
        case FF_CAP_MAXIMUM_INPUT_FRAMES:
          return word(1);
        default:
          return word(FF_FALSE);
      }
    case FF_GET_PARAMETER_NAME:
      return index < kParamCount ? pointer(kNames[index]) : kFail;
    case FF_GET_PARAMETER_TYPE:
      return index < kParamCount ? word(kTypes[index]) : kFail;
    case FF_GET_PARAMETER_DEFAULT:
      switch (index) {
        case kAmount:
          // Has to agree with the initial value in Instance, because instantiate does not apply
          // these defaults.
          return floatBits(0.5f);
        case kMode:
          return floatBits(0);
        case kDirt:
          return pointer("");
        case kPicture:
          return pointer("none.png");
        case kText:
          return pointer("");
        case kBang:
          return floatBits(0);
        default:
          return kFail;
      }
    case FF_GET_RANGE: {
      auto* range = static_cast<GetRangeStruct*>(input.PointerValue);
      if (!range || range->parameterNumber != kAmount) return kFail;
      range->range = {0.0f, 2.0f};
      return word(FF_SUCCESS);
    }
    case FF_GET_NUM_PARAMETER_ELEMENTS:
      // Must match the length of kModes, the bounds in the two element queries below and the upper
      // limit in setParameter.
      return word(index == kMode ? 3 : 0);
    case FF_GET_PARAMETER_ELEMENT_NAME:
      if (!element || element->ParameterNumber != kMode || element->ElementNumber >= 3) {
        return kFail;
      }
      return pointer(kModes[element->ElementNumber]);
    case FF_GET_PARAMETER_ELEMENT_VALUE:
      if (!element || element->ParameterNumber != kMode || element->ElementNumber >= 3) {
        return kFail;
      }
      // An option's value equals its position, which is what process compares against: Solid is 1,
      // Fail is 2.
      return floatBits(static_cast<float>(element->ElementNumber));
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
      return word(index == kPicture ? 2 : 0);
    case FF_GET_FILE_PARAMETER_EXTENSION:
      if (!element || element->ParameterNumber != kPicture || element->ElementNumber >= 2) {
        return kFail;
      }
      return pointer(kExtensions[element->ElementNumber]);
    case FF_GET_PRAMETER_VISIBILITY:
      // Picture is reported as hidden, yet it can still be set and read like the others.
      return index < kParamCount ? word(index == kPicture ? FF_FALSE : FF_TRUE) : kFail;
    case FF_GET_PARAMETER_USAGE:
      return index < kParamCount ? word(0) : kFail;
    case FF_GET_PARAM_GROUP:
      return writeString(static_cast<const GetStringStruct*>(input.PointerValue), kGroups);
    case FF_GET_PARAM_DISPLAY_NAME:
      return writeString(static_cast<const GetStringStruct*>(input.PointerValue), kDisplayNames);
    case FF_INSTANTIATE_GL:
      return instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    default:
      return kFail;
  }
}

}  // namespace

// A per-instance code without an instance fails here, so instanceCall can take a reference. Codes
// unknown to both switches end in globalCall's default and fail too.
FF_EXPORT FFMixed FF_CALL plugMain(uint32_t code, FFMixed input, void* instance) {
  switch (code) {
    case FF_SET_PARAMETER:
    case FF_GET_PARAMETER:
    case FF_GET_PARAMETER_DISPLAY:
    case FF_PROCESS_OPENGL:
    case FF_RESIZE:
    case FF_SET_TIME:
    case FF_SET_BEATINFO:
    case FF_DEINSTANTIATE_GL:
      return instance ? instanceCall(code, input, *static_cast<Instance*>(instance)) : kFail;
    default:
      return globalCall(code, input);
  }
}

// Has to be called before FF_INSTANTIATE_GL for the instantiation message to be logged.
FF_EXPORT void FF_CALL SetLogCallback(FFLogCallback callback) { logCallback = callback; }
