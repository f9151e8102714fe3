/*
 * Loads a plugin library, reads its description and parameter list, and drives instances of it
 * through its single entry point, plugMain. Apart from FF_DEINITIALISE, every plugMain call goes
 * through Plugin::call, which marks the thread as inside the plugin and, in strict mode with a
 * current GL context, brackets the call with the state checker. An Instance holds the plugin's
 * instance pointer and a host framebuffer; it needs close() with the context current before it is
 * destroyed, and its Plugin must outlive it. Log lines of all loaded plugins share one
 * process-wide list.
 */
#include "host/core/plugin_host.h"

#include <GL/glew.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/core/gl_context.h"
#include "platform/platform.h"

namespace kiln::host {
namespace {

// Plugins are untrusted: no list read from one is taken as longer than this.
constexpr uint32_t kMaxListLength = 4096;
// Bounds the search for a terminator in memory the plugin owns. Longer text is cut here, not
// refused.
constexpr size_t kMaxTextLength = 64 * 1024;

// Looks only at the integer member, so callers that expect a pointer test for null as well.
bool failed(FFMixed answer) { return answer.UIntValue == FF_FAIL; }

// The same member carries structs the plugin reads and structs it fills in, hence the cast.
FFMixed pointerInput(const void* pointer) {
  FFMixed input;
  input.PointerValue = const_cast<void*>(pointer);
  return input;
}

FFMixed wordInput(uint32_t word) {
  FFMixed input;
  // The pointer is cleared first because the word covers only part of it on a 64-bit build; the
  // other order would wipe the word.
  input.PointerValue = nullptr;
  input.UIntValue = word;
  return input;
}

// Floats travel as their bit pattern in the integer member, so the bytes are copied, not
// converted: 1.0f arrives as 0x3F800000.
float asFloat(FFMixed answer) {
  float value;
  std::memcpy(&value, &answer.UIntValue, sizeof value);
  return value;
}

// Text answered by pointer; nothing for a null or fail-word answer.
std::optional<std::string> answeredText(FFMixed answer, size_t maxLength = kMaxTextLength) {
  if (answer.PointerValue == nullptr || failed(answer)) return std::nullopt;
  const char* text = static_cast<const char*>(answer.PointerValue);
  size_t length = 0;
  while (length < maxLength && text[length] != '\0') ++length;
  // A copy, so the result doesn't depend on how long the plugin keeps its memory.
  return std::string(text, length);
}

// A fixed-size field that is full has no terminator, so the size bounds the scan: four characters
// in a 4-byte field give all four.
std::string fixedText(const char* text, size_t size) {
  size_t length = 0;
  while (length < size && text[length] != '\0') ++length;
  return std::string(text, length);
}

// Plugin log lines: SetLogCallback takes a plain function, so they gather in
// one process-wide list.
std::mutex logMutex;
std::vector<std::string> logLines;
// How deep this thread is in calls into a plugin, and the log lines that
// arrived on a thread that was not inside one (a host's log need not be
// safe to call from a plugin's own threads).
thread_local int callDepth = 0;
std::atomic<int> strayLogLines{0};

// Can run on any thread, so the line is copied into the list under the lock. A null text becomes
// an empty line. The stray count needs no lock or ordering, being a bare total.
void FF_CALL onPluginLog(char* text) {
  if (callDepth == 0) strayLogLines.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(logMutex);
  logLines.emplace_back(text ? text : "");
}

// Counts this thread as inside a plugin call for the life of the object.
struct InsideCall {
  // A depth and not a flag, so that leaving an inner call still leaves the thread counted as
  // inside the outer one.
  InsideCall() { ++callDepth; }
  ~InsideCall() { --callDepth; }
};

}  // namespace

// These words reach the Markdown and JSON output and the error messages, so changing one changes
// what scripts read. A type not listed gives "unknown".
const char* parameterTypeWord(uint32_t type) {
  switch (type) {
    case FF_TYPE_BOOLEAN:
      return "boolean";
    case FF_TYPE_EVENT:
      return "event";
    case FF_TYPE_RED:
      return "red";
    case FF_TYPE_GREEN:
      return "green";
    case FF_TYPE_BLUE:
      return "blue";
    case FF_TYPE_XPOS:
      return "x";
    case FF_TYPE_YPOS:
      return "y";
    case FF_TYPE_STANDARD:
      return "range";
    case FF_TYPE_OPTION:
      return "option";
    case FF_TYPE_BUFFER:
      return "buffer";
    case FF_TYPE_INTEGER:
      return "integer";
    case FF_TYPE_FILE:
      return "file";
    case FF_TYPE_TEXT:
      return "text";
    case FF_TYPE_HUE:
      return "hue";
    case FF_TYPE_SATURATION:
      return "saturation";
    case FF_TYPE_BRIGHTNESS:
      return "brightness";
    case FF_TYPE_ALPHA:
      return "alpha";
    default:
      return "unknown";
  }
}

std::string functionName(uint32_t code) {
  switch (code) {
// Builds the case label and its text from one token, so the two can't drift apart.
#define KILN_CODE(name) \
  case name:            \
    return #name;
    KILN_CODE(FF_GET_INFO)
    KILN_CODE(FF_DEINITIALISE)
    KILN_CODE(FF_GET_NUM_PARAMETERS)
    KILN_CODE(FF_GET_PARAMETER_NAME)
    KILN_CODE(FF_GET_PARAMETER_DEFAULT)
    KILN_CODE(FF_GET_PARAMETER_DISPLAY)
    KILN_CODE(FF_SET_PARAMETER)
    KILN_CODE(FF_GET_PARAMETER)
    KILN_CODE(FF_GET_PLUGIN_CAPS)
    KILN_CODE(FF_GET_EXTENDED_INFO)
    KILN_CODE(FF_GET_PARAMETER_TYPE)
    KILN_CODE(FF_GET_INPUT_STATUS)
    KILN_CODE(FF_PROCESS_OPENGL)
    KILN_CODE(FF_INSTANTIATE_GL)
    KILN_CODE(FF_DEINSTANTIATE_GL)
    KILN_CODE(FF_SET_TIME)
    KILN_CODE(FF_CONNECT)
    KILN_CODE(FF_DISCONNECT)
    KILN_CODE(FF_RESIZE)
    KILN_CODE(FF_GET_NUM_PARAMETER_ELEMENTS)
    KILN_CODE(FF_GET_PARAMETER_USAGE)
    KILN_CODE(FF_GET_PLUGIN_SHORT_NAME)
    KILN_CODE(FF_INITIALISE_V2)
    KILN_CODE(FF_GET_PARAMETER_ELEMENT_NAME)
    KILN_CODE(FF_GET_PARAMETER_ELEMENT_VALUE)
    KILN_CODE(FF_SET_PARAMETER_ELEMENT_VALUE)
    KILN_CODE(FF_SET_BEATINFO)
    KILN_CODE(FF_SET_HOSTINFO)
    KILN_CODE(FF_SET_SAMPLERATE)
    KILN_CODE(FF_GET_RANGE)
    KILN_CODE(FF_GET_THUMBNAIL)
    KILN_CODE(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS)
    KILN_CODE(FF_GET_FILE_PARAMETER_EXTENSION)
    KILN_CODE(FF_GET_PRAMETER_VISIBILITY)
    KILN_CODE(FF_GET_PARAMETER_EVENTS)
    KILN_CODE(FF_GET_NUM_ELEMENT_SEPARATORS)
    KILN_CODE(FF_GET_SEPARATOR_ELEMENT_INDEX)
    KILN_CODE(FF_ENABLE_PLUGIN_CAP)
    KILN_CODE(FF_GET_PARAM_GROUP)
    KILN_CODE(FF_GET_PARAM_DISPLAY_NAME)
#undef KILN_CODE
    default:
      return "code " + std::to_string(code);
  }
}

// ---------------------------------------------------------------- Plugin

std::unique_ptr<Plugin> Plugin::load(const std::string& path, std::string* error) {
  // Takes the reason when the caller passed no error string, so the code below can assign it
  // without a test.
  std::string ignored;
  std::string& why = error ? *error : ignored;
  if (!platform::fileStatus(path)) {
    why = "plugin file not found: " + path;
    return nullptr;
  }
  // From here on each early return destroys the plugin, and its destructor undoes just the steps
  // that were reached.
  std::unique_ptr<Plugin> plugin(new Plugin());
  plugin->path_ = path;
  std::string loadError;
  plugin->library_ = platform::loadLibrary(path, &loadError);
  if (!plugin->library_) {
    why = "cannot load " + path + (loadError.empty() ? "" : ": " + loadError);
    return nullptr;
  }
  plugin->plugMain_ =
      reinterpret_cast<PlugMain>(platform::librarySymbol(plugin->library_, "plugMain"));
  if (!plugin->plugMain_) {
    why = path + " is not an FFGL plugin (it exports no plugMain)";
    return nullptr;
  }
  using SetLogCallback = void(FF_CALL*)(FFLogCallback);
  // The export is optional. It is set before FF_INITIALISE_V2 so that lines logged during
  // initialisation are kept.
  if (auto setLog = reinterpret_cast<SetLogCallback>(
          platform::librarySymbol(plugin->library_, "SetLogCallback"))) {
    setLog(onPluginLog);
  }
  if (failed(plugin->call(FF_INITIALISE_V2, 0u))) {
    why = "the plugin refused to initialise (FF_INITIALISE_V2 failed)";
    return nullptr;
  }
  // Set before the metadata is read, so that a failure there still sends FF_DEINITIALISE.
  plugin->initialised_ = true;
  if (!plugin->readMetadata(&why)) return nullptr;
  return plugin;
}

// The order matters: plugMain_ points into the library, so the last call must come before the
// library is freed. For the same reason each Instance must be closed before this runs.
Plugin::~Plugin() {
  if (initialised_) {
    InsideCall inside;
    plugMain_(FF_DEINITIALISE, wordInput(0), nullptr);
  }
  if (library_) platform::freeLibrary(library_);
}

FFMixed Plugin::call(uint32_t code, FFMixed input, void* instance) {
  InsideCall inside;
  // Null when strict mode is off or no context is current; the plugin is then called without any
  // check.
  void* context = strict_ ? GLContext::current() : nullptr;
  if (!context) return plugMain_(code, input, instance);
  // The checker is attached again only when the current context differs from the one last checked.
  if (context != checkedContext_) {
    checker_.attach();
    checkedContext_ = context;
  }
  // Only the plugin's call lies between before() and after(), so the host's own GL work is not
  // attributed to it.
  checker_.before();
  const FFMixed answer = plugMain_(code, input, instance);
  checker_.after(functionName(code));
  return answer;
}

// Callers write 0u and not 0, since a plain 0 would fit this overload and the pointer one equally
// well.
FFMixed Plugin::call(uint32_t code, uint32_t input, void* instance) {
  return call(code, wordInput(input), instance);
}

FFMixed Plugin::call(uint32_t code, const void* input, void* instance) {
  return call(code, pointerInput(input), instance);
}

// The full qualification is needed because the member function's name hides the variable. The
// count covers the whole process and is not reset by takeLog().
int Plugin::strayLogLines() { return ::kiln::host::strayLogLines.load(std::memory_order_relaxed); }

// The swap hands over the lines and empties the list under one lock, so no line is lost or
// returned twice.
std::vector<std::string> Plugin::takeLog() {
  std::lock_guard<std::mutex> lock(logMutex);
  std::vector<std::string> taken;
  taken.swap(logLines);
  return taken;
}

// Fails only when the plugin information or a usable parameter count is missing; other refused
// questions fall back to a default. It appends to parameters_, so it must run just once per
// plugin, as load() does.
bool Plugin::readMetadata(std::string* error) {
  const FFMixed infoAnswer = call(FF_GET_INFO, 0u);
  if (infoAnswer.PointerValue == nullptr || failed(infoAnswer)) {
    *error = "the plugin answers no plugin information (FF_GET_INFO failed)";
    return false;
  }
  const auto* info = static_cast<const PluginInfoStruct*>(infoAnswer.PointerValue);
  info_.apiMajor = info->APIMajorVersion;
  info_.apiMinor = info->APIMinorVersion;
  info_.id = fixedText(info->PluginUniqueID, sizeof info->PluginUniqueID);
  info_.name = fixedText(info->PluginName, sizeof info->PluginName);
  info_.type = info->PluginType;

  const FFMixed extended = call(FF_GET_EXTENDED_INFO, 0u);
  if (extended.PointerValue != nullptr && !failed(extended)) {
    const auto* ext = static_cast<const PluginExtendedInfoStruct*>(extended.PointerValue);
    info_.versionMajor = ext->PluginMajorVersion;
    info_.versionMinor = ext->PluginMinorVersion;
    // pointerInput wraps the struct's plain pointer so that answeredText can apply its null test
    // and length limit.
    info_.description = answeredText(pointerInput(ext->Description)).value_or("");
    info_.about = answeredText(pointerInput(ext->About)).value_or("");
  }
  info_.canSetTime = call(FF_GET_PLUGIN_CAPS, FF_CAP_SET_TIME).UIntValue == FF_TRUE;
  info_.topLeftTextures =
      call(FF_GET_PLUGIN_CAPS, FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION).UIntValue == FF_TRUE;
  const FFMixed minInputs = call(FF_GET_PLUGIN_CAPS, FF_CAP_MINIMUM_INPUT_FRAMES);
  const FFMixed maxInputs = call(FF_GET_PLUGIN_CAPS, FF_CAP_MAXIMUM_INPUT_FRAMES);
  info_.minInputs = failed(minInputs) ? 0 : minInputs.UIntValue;
  info_.maxInputs = failed(maxInputs) ? 0 : maxInputs.UIntValue;

  const FFMixed countAnswer = call(FF_GET_NUM_PARAMETERS, 0u);
  // A count over the limit is refused outright, whereas the entry and extension lists below are
  // cut at it.
  if (failed(countAnswer) || countAnswer.UIntValue > kMaxListLength) {
    *error = "the plugin answers no usable parameter count";
    return false;
  }
  for (uint32_t i = 0; i < countAnswer.UIntValue; ++i) {
    ParameterInfo p;
    p.index = i;
    // The name is cut at 16 bytes, where the scan stops if no terminator came first.
    p.name = answeredText(call(FF_GET_PARAMETER_NAME, i), 16).value_or("");
    p.type = call(FF_GET_PARAMETER_TYPE, i).UIntValue;
    const FFMixed def = call(FF_GET_PARAMETER_DEFAULT, i);
    // The type has to be known first: the default is a pointer for text parameters and float bits
    // for the others.
    if (p.isText()) {
      p.defaultText = answeredText(def).value_or("");
    } else if (!failed(def)) {
      p.defaultValue = asFloat(def);
    }

    GetRangeStruct range{};
    range.parameterNumber = i;
    if (call(FF_GET_RANGE, &range).UIntValue == FF_SUCCESS) {
      p.hasRange = true;
      p.min = range.range.min;
      p.max = range.range.max;
    }

    const FFMixed elements = call(FF_GET_NUM_PARAMETER_ELEMENTS, i);
    if (p.type == FF_TYPE_OPTION && !failed(elements)) {
      for (uint32_t e = 0; e < elements.UIntValue && e < kMaxListLength; ++e) {
        GetListElementStruct element{i, e};
        ParameterOption option;
        // A refused label still makes an entry, with an empty label, so that later entries keep
        // their positions.
        option.label = answeredText(call(FF_GET_PARAMETER_ELEMENT_NAME, &element)).value_or("");
        const FFMixed value = call(FF_GET_PARAMETER_ELEMENT_VALUE, &element);
        // Without an answer the entry's position stands in: the third entry gets the value 2.
        option.value = failed(value) ? static_cast<float>(e) : asFloat(value);
        p.options.push_back(option);
      }
    }

    char buffer[256];
    GetStringStruct text{};
    text.parameterNumber = i;
    text.stringBuffer.address = buffer;
    // Only 255 of the 256 bytes are offered, so the last one stays zero and ends the text even
    // when the plugin fills the rest.
    text.stringBuffer.maxToWrite = sizeof buffer - 1;
    std::memset(buffer, 0, sizeof buffer);
    if (call(FF_GET_PARAM_DISPLAY_NAME, &text).UIntValue == FF_SUCCESS) {
      p.displayName = buffer;
    }
    if (p.displayName.empty()) p.displayName = p.name;
    // Cleared again because the buffer still holds the display name: "Mix" written without a
    // terminator over "Opacity" would read "Mixcity".
    std::memset(buffer, 0, sizeof buffer);
    if (call(FF_GET_PARAM_GROUP, &text).UIntValue == FF_SUCCESS) p.group = buffer;

    if (p.type == FF_TYPE_FILE) {
      const FFMixed count = call(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, i);
      // The failure test keeps the fail word from being used as a huge count. A refused extension
      // is skipped, unlike a refused option label.
      for (uint32_t e = 0; !failed(count) && e < count.UIntValue && e < kMaxListLength; ++e) {
        GetListElementStruct element{i, e};
        if (auto ext = answeredText(call(FF_GET_FILE_PARAMETER_EXTENSION, &element))) {
          p.fileExtensions.push_back(*ext);
        }
      }
    }
    const FFMixed visible = call(FF_GET_PRAMETER_VISIBILITY, i);
    // A plugin that doesn't answer the question has its parameter shown.
    p.visible = failed(visible) || visible.UIntValue == FF_TRUE;
    const FFMixed usage = call(FF_GET_PARAMETER_USAGE, i);
    p.usage = failed(usage) ? 0 : usage.UIntValue;
    parameters_.push_back(std::move(p));
  }
  return true;
}

// Asks again with an instance, whose answer may differ from the one given without it. A refused or
// empty answer keeps the old name. Names change in place, so pointers from findParameter stay
// valid.
void Plugin::readDisplayNames(void* instance) {
  for (ParameterInfo& p : parameters_) {
    char buffer[256] = {};
    GetStringStruct text{};
    text.parameterNumber = p.index;
    text.stringBuffer.address = buffer;
    text.stringBuffer.maxToWrite = sizeof buffer - 1;
    if (call(FF_GET_PARAM_DISPLAY_NAME, &text, instance).UIntValue == FF_SUCCESS && buffer[0])
      p.displayName = buffer;
  }
}

// Names go before display names, and both must match exactly; there is no folding of case or
// spaces as in resolveParameter. The result points into parameters_.
const ParameterInfo* Plugin::findParameter(const std::string& name) const {
  for (const ParameterInfo& p : parameters_) {
    if (p.name == name) return &p;
  }
  for (const ParameterInfo& p : parameters_) {
    if (p.displayName == name) return &p;
  }
  return nullptr;
}

// ---------------------------------------------------------------- Instance

std::unique_ptr<Instance> Instance::create(Plugin& plugin, int width, int height,
                                           std::string* error) {
  std::string ignored;
  std::string& why = error ? *error : ignored;
  if (width <= 0 || height <= 0) {
    why = "bad output size " + std::to_string(width) + "x" + std::to_string(height);
    return nullptr;
  }
  // The destructor makes no GL call, so each failure below has to release it explicitly.
  HostFramebuffer framebuffer;
  if (!framebuffer.ensure(width, height)) {
    framebuffer.release();
    why = "cannot make the host framebuffer of " + std::to_string(width) + "x" +
          std::to_string(height);
    return nullptr;
  }
  // Also leaves the framebuffer bound, so the plugin instantiates with it in place.
  framebuffer.clear();
  FFGLViewportStruct viewport{0, 0, static_cast<FFGLuint>(width), static_cast<FFGLuint>(height)};
  const FFMixed answer = plugin.call(FF_INSTANTIATE_GL, &viewport);
  if (answer.PointerValue == nullptr || failed(answer)) {
    framebuffer.release();
    why = "the plugin refused to instantiate (FF_INSTANTIATE_GL failed)";
    return nullptr;
  }
  std::unique_ptr<Instance> instance(new Instance(plugin, answer.PointerValue));
  // Copies the GL names. The local object then goes away without deleting them, which leaves the
  // instance as their one owner.
  instance->framebuffer_ = framebuffer;
  return instance;
}

Instance::~Instance() {
  // Closing needs the GL context current, which a destructor can't count on, so it only reports.
  if (instance_) {
    std::fprintf(stderr, "kiln-host: an instance of %s was destroyed without close()\n",
                 plugin_.path().c_str());
  }
}

void Instance::close() {
  // A second close() does nothing. Clearing instance_ below is also what keeps the destructor
  // quiet.
  if (!instance_) return;
  framebuffer_.bind();
  plugin_.call(FF_DEINSTANTIATE_GL, 0u, instance_);
  instance_ = nullptr;
  // Unbound first, so the framebuffer is no longer in use when it is deleted.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  framebuffer_.release();
}

bool Instance::setParameter(uint32_t index, float value) {
  SetParameterStruct set{};
  set.ParameterNumber = index;
  set.NewParameterValue.PointerValue = nullptr;
  // Puts the float's bits into the integer member, the reverse of asFloat.
  std::memcpy(&set.NewParameterValue.UIntValue, &value, sizeof value);
  return plugin_.call(FF_SET_PARAMETER, &set, instance_).UIntValue == FF_SUCCESS;
}

bool Instance::setParameter(uint32_t index, const std::string& text) {
  SetParameterStruct set{};
  set.ParameterNumber = index;
  // The pointer belongs to the caller's string and is good only for this call.
  set.NewParameterValue.PointerValue = const_cast<char*>(text.c_str());
  return plugin_.call(FF_SET_PARAMETER, &set, instance_).UIntValue == FF_SUCCESS;
}

// isText picks the overload, so the value should come from parseParameterValue for the same
// parameter.
bool Instance::setParameter(const ParameterInfo& parameter, const ParameterValue& value) {
  return value.isText ? setParameter(parameter.index, value.text)
                      : setParameter(parameter.index, value.number);
}

bool Instance::setParameter(const std::string& name, float value) {
  const ParameterInfo* parameter = plugin_.findParameter(name);
  // An unknown name gives false without calling the plugin.
  return parameter && setParameter(parameter->index, value);
}

bool Instance::setParameterText(const std::string& name, const std::string& text) {
  const ParameterInfo* parameter = plugin_.findParameter(name);
  return parameter && setParameter(parameter->index, text);
}

// For number parameters only; a text parameter answers with a pointer and is read by
// parameterText.
std::optional<float> Instance::parameter(uint32_t index) {
  const FFMixed answer = plugin_.call(FF_GET_PARAMETER, index, instance_);
  if (failed(answer)) return std::nullopt;
  return asFloat(answer);
}

std::optional<std::string> Instance::parameterText(uint32_t index) {
  return answeredText(plugin_.call(FF_GET_PARAMETER, index, instance_));
}

std::optional<std::string> Instance::parameterDisplay(uint32_t index) {
  return answeredText(plugin_.call(FF_GET_PARAMETER_DISPLAY, index, instance_));
}

bool Instance::setTime(double seconds) {
  // The time is a double passed by address, and that address is valid only during the call.
  return plugin_.call(FF_SET_TIME, &seconds, instance_).UIntValue == FF_SUCCESS;
}

bool Instance::setBeatInfo(float bpm, float barPhase) {
  SetBeatinfoStruct beat{bpm, barPhase};
  return plugin_.call(FF_SET_BEATINFO, &beat, instance_).UIntValue == FF_SUCCESS;
}

bool Instance::resize(int width, int height) {
  // The plugin is not told of a size the host framebuffer could not take. If the plugin itself
  // refuses, the framebuffer already has the new size.
  if (width <= 0 || height <= 0 || !framebuffer_.ensure(width, height)) return false;
  framebuffer_.clear();
  FFGLViewportStruct viewport{0, 0, static_cast<FFGLuint>(width), static_cast<FFGLuint>(height)};
  return plugin_.call(FF_RESIZE, &viewport, instance_).UIntValue == FF_SUCCESS;
}

bool Instance::process(const InputTexture* input) {
  // Each frame starts from transparent black with the host framebuffer bound, so nothing of the
  // previous frame shows through.
  framebuffer_.clear();
  FFGLTextureStruct texture{};
  FFGLTextureStruct* textures[1] = {&texture};
  ProcessOpenGLStruct frame{};
  // Without a valid input the zeroed frame stands, with no textures and a null list. The structs
  // are locals, so the plugin may use them only during the call.
  if (input && input->valid()) {
    texture = input->ffgl();
    frame.numInputTextures = 1;
    frame.inputTextures = textures;
  }
  // Tells the plugin which framebuffer to return to after it has drawn into its own.
  frame.HostFBO = framebuffer_.id();
  return plugin_.call(FF_PROCESS_OPENGL, &frame, instance_).UIntValue == FF_SUCCESS;
}

}  // namespace kiln::host
