// plugMain: the host's single entry point. Every call is answered from the
// registration record, the parameter prototype or a live instance; nothing
// throws across the boundary, and calls that touch GL leave the host's
// default state behind.
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "ffgl/ffglex.h"
#include "ffgl/gl_loader.h"
#include "ffgl/params.h"
#include "ffgl/plugin_base.h"
#include "platform/background_thread.h"

namespace ffgl {

namespace {

// A function-local static is built on first use, so a registration object constructed during
// static initialisation in another source file finds the record ready.
PluginInfo& Registered() {
  static PluginInfo info;
  return info;
}
// Set from a constant before any constructor runs, so start-up order can't reset it after a
// registration.
bool registered = false;

// The prototype answers the parameter queries; the live set lets calls on
// unknown instance pointers fail instead of crashing.
std::mutex stateMutex;
std::unique_ptr<CFFGLPlugin> prototype;
// Holds addresses and owns nothing: Instantiate() gives up its unique_ptr before inserting here,
// and Deinstantiate() erases the address before it deletes the object.
std::set<CFFGLPlugin*> liveInstances;

PluginInfoStruct infoStruct;
PluginExtendedInfoStruct extendedInfoStruct;

FFMixed Result(uint32_t value) {
  FFMixed m;
  // Clears the whole pointer before the word goes in, so the upper half on x64 is zero rather than
  // leftover bytes. The other order would wipe the value.
  m.PointerValue = nullptr;
  m.UIntValue = value;
  return m;
}

// The host reads through the address after the call has returned, so p must point to storage that
// outlives the call, not to a local.
FFMixed Pointer(const void* p) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(p);
  return m;
}

// A float crosses as its bit pattern, not as a converted number: 1.0f travels as 0x3F800000.
// FloatFromBits() is the way back.
FFMixed FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return Result(bits);
}

float FloatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

const FFMixed kFail = Result(FF_FAIL);

CFFGLPlugin* MakeObject() {
  const PluginInfo* info = RegisteredPlugin();
  if (info == nullptr || info->factory == nullptr) return nullptr;
  CFFGLPlugin* object = nullptr;
  if (info->factory(&object) != FF_SUCCESS) {
    // A factory may fail after it has stored an object, so the object is deleted here; deleting
    // null does nothing. A factory that succeeds but stores nothing makes MakeObject() return null
    // as well, so callers test for null alone.
    delete object;
    return nullptr;
  }
  return object;
}

// The prototype is built outside the state lock: an effect's constructor
// takes locks of its own (the font catalogue's call-once guard among them),
// and no two locks are ever held together. A thread that loses the race to
// install its object deletes it.
CFFGLPlugin* Prototype() {
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (prototype) return prototype.get();
  }
  std::unique_ptr<CFFGLPlugin> made(MakeObject());
  if (!made) return nullptr;
  // made is declared before this lock and therefore destroyed after it: the losing object's
  // destructor also runs with stateMutex released.
  std::lock_guard<std::mutex> lock(stateMutex);
  if (!prototype) prototype = std::move(made);
  return prototype.get();
}

// Looks the address up without dereferencing it, so a pointer to a deleted instance can be tested
// too.
bool IsLive(void* instance) {
  if (instance == nullptr) return false;
  std::lock_guard<std::mutex> lock(stateMutex);
  return liveInstances.count(static_cast<CFFGLPlugin*>(instance)) != 0;
}

// Instance for "either" calls: the given live one, else the prototype.
CFFGLPlugin* InstanceOrPrototype(void* instance) {
  if (instance == nullptr) return Prototype();
  // An unknown pointer gives null and does not fall back to the prototype; otherwise a stale
  // handle would get plausible answers from the wrong object.
  return IsLive(instance) ? static_cast<CFFGLPlugin*>(instance) : nullptr;
}

// Passes a missing plugin on as a missing parameter, so callers need one null test for both.
ffglqs::Param* ParamAt(CFFGLPlugin* plugin, uint32_t index) {
  return plugin ? plugin->GetParam(index) : nullptr;
}

bool IsTextType(uint32_t type) { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }

// Copies min(maxToWrite, length) bytes, no terminator.
FFMixed WriteString(GetStringStruct* out, const std::string& text) {
  if (out == nullptr || out->stringBuffer.address == nullptr || out->stringBuffer.maxToWrite == 0)
    return kFail;
  // A 20-byte text with maxToWrite 16 writes 16 bytes and still reports success; a 5-byte text
  // writes 5 and leaves the rest of the buffer untouched.
  size_t n =
      text.size() < out->stringBuffer.maxToWrite ? text.size() : out->stringBuffer.maxToWrite;
  std::memcpy(out->stringBuffer.address, text.data(), n);
  return Result(FF_SUCCESS);
}

// Saves the framebuffer bindings and viewport of the host around a GL call
// and hands back the default state afterwards.
class HostStateGuard {
 public:
  HostStateGuard() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
  }
  // Delegates first to read the viewport, then replaces both framebuffer bindings with the one the
  // host named for this call, so that one is restored whatever was bound on entry.
  HostStateGuard(GLuint hostFramebuffer) : HostStateGuard() {
    draw_ = read_ = static_cast<GLint>(hostFramebuffer);
  }
  // Restoring in the destructor covers early returns and exceptions as well as the normal end of
  // the block.
  ~HostStateGuard() {
    ffglex::RestoreDefaultState(static_cast<GLuint>(draw_), static_cast<GLuint>(read_), viewport_);
  }

 private:
  GLint draw_ = 0;
  GLint read_ = 0;
  GLint viewport_[4] = {0, 0, 0, 0};
};

// Hands the channel's queued messages to the host when the call ends (after
// the call's log scope has closed).
class DeliverAtEnd {
 public:
  explicit DeliverAtEnd(std::shared_ptr<kiln::log::Channel> channel)
      : channel_(std::move(channel)) {}
  ~DeliverAtEnd() { channel_->deliver(); }
  // A copy would deliver the same channel a second time when it is destroyed.
  DeliverAtEnd(const DeliverAtEnd&) = delete;
  DeliverAtEnd& operator=(const DeliverAtEnd&) = delete;

 private:
  std::shared_ptr<kiln::log::Channel> channel_;
};

// Builds an instance in a fixed order: object, parameter defaults, GL loader, InitGL, and last the
// live set. Until the release near the end the unique_ptr owns the object, so a failing step
// deletes it and the host never gets its address.
FFMixed Instantiate(const FFGLViewportStruct* viewport) {
  // Creates the prototype when there is none yet, so instantiating doesn't depend on an earlier
  // FF_INITIALISE_V2.
  if (viewport == nullptr || Prototype() == nullptr) return kFail;
  std::unique_ptr<CFFGLPlugin> object(MakeObject());
  if (!object) return kFail;
  // What the new instance says while it starts reaches the host even when it
  // fails to start.
  DeliverAtEnd deliver(object->LogChannel());
  kiln::log::Scope scope(object->LogChannel());
  for (unsigned i = 0; i < object->GetNumParams(); ++i) {
    ffglqs::Param* p = object->GetParam(i);
    // Defaults go through the setters that host values use, and before InitGL, so InitGL finds the
    // parameters already set. One refused default fails the whole instantiation.
    FFResult r = p->IsText() ? object->SetTextParameter(i, p->GetDefaultText().c_str())
                             : object->SetFloatParameter(i, p->GetDefault());
    if (r != FF_SUCCESS) return kFail;
  }
  // Comes before the guard, since the guard and InitGL both make GL calls.
  if (!ffglex::InitGLLoader()) return kFail;
  {
    HostStateGuard guard;
    if (object->InitGL(viewport) != FF_SUCCESS) return kFail;
  }
  CFFGLPlugin* raw = object.release();
  std::lock_guard<std::mutex> lock(stateMutex);
  // Last step: from here IsLive() accepts the address and the host can make instance calls on it.
  liveInstances.insert(raw);
  return Pointer(raw);
}

FFMixed Deinstantiate(void* instance) {
  CFFGLPlugin* object = static_cast<CFFGLPlugin*>(instance);
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    // Erasing comes first and decides who destroys the object: a second call with the same pointer
    // erases nothing and fails, and other calls stop seeing it as live before its GL objects go.
    // The lock ends with this block, so DeInitGL runs without it.
    if (liveInstances.erase(object) == 0) return kFail;
  }
  {
    // The inner block hands the host its state back before the object is deleted.
    HostStateGuard guard;
    object->DeInitGL();
  }
  delete object;
  return Result(FF_SUCCESS);
}

// Works in two stages. The first switch answers what needs no live instance, from the
// registration, the prototype or, for some queries, a given instance; codes it doesn't know fall
// through to the live check and the second switch.
FFMixed Dispatch(uint32_t code, FFMixed input, void* instance) {
  // Meaningful for codes whose input is a plain number. For codes that pass a struct it holds part
  // of an address, and those cases read PointerValue instead.
  const uint32_t index = input.UIntValue;
  switch (code) {
    case FF_GET_INFO:
      return RegisteredPlugin() ? Pointer(&infoStruct) : kFail;
    case FF_GET_EXTENDED_INFO:
      return RegisteredPlugin() ? Pointer(&extendedInfoStruct) : kFail;
    case FF_INITIALISE_V2:
      return Result(Prototype() ? FF_SUCCESS : FF_FAIL);
    case FF_DEINITIALISE: {
      std::unique_ptr<CFFGLPlugin> dead;
      {
        std::lock_guard<std::mutex> lock(stateMutex);
        // Moved out under the lock but destroyed when this case ends, after the background thread
        // has been joined and with the lock released. A later parameter query would build a new
        // prototype.
        dead = std::move(prototype);
      }
      // The host may unload the library after this call: background work
      // (word rows being composed) must be finished and its thread gone.
      platform::joinBackgroundThread();
      return Result(FF_SUCCESS);
    }
    case FF_GET_PLUGIN_CAPS: {
      CFFGLPlugin* p = Prototype();
      if (p == nullptr) return kFail;
      // Here the index is a capability number. Capabilities not listed, top-left orientation among
      // them, answer FF_FALSE rather than FF_FAIL.
      switch (index) {
        case FF_CAP_SET_TIME:
          return Result(FF_TRUE);
        case FF_CAP_MINIMUM_INPUT_FRAMES:
          return Result(p->GetMinInputs());
        case FF_CAP_MAXIMUM_INPUT_FRAMES:
          return Result(p->GetMaxInputs());
        default:
          return Result(FF_FALSE);
      }
    }
    case FF_GET_PLUGIN_SHORT_NAME:
      // A null pointer means no short name; its bits are zero, so it doesn't read as FF_FAIL.
      return Pointer(nullptr);
    case FF_GET_THUMBNAIL:
      return kFail;
    case FF_GET_NUM_PARAMETERS: {
      CFFGLPlugin* p = Prototype();
      return p ? Result(p->GetNumParams()) : kFail;
    }
    case FF_GET_PARAMETER_NAME: {
      ffglqs::Param* param = ParamAt(Prototype(), index);
      // The host receives an address, not a copy, so GetName() has to return a string that the
      // prototype's parameter keeps.
      return param ? Pointer(param->GetName().c_str()) : kFail;
    }
    case FF_GET_PARAMETER_TYPE: {
      ffglqs::Param* param = ParamAt(Prototype(), index);
      return param ? Result(param->GetType()) : kFail;
    }
    case FF_GET_PARAMETER_DEFAULT: {
      ffglqs::Param* param = ParamAt(Prototype(), index);
      if (param == nullptr) return kFail;
      // The two kinds of default use different union members, so the host must know the
      // parameter's type to read the answer.
      return param->IsText() ? Pointer(param->GetDefaultText().c_str())
                             : FloatBits(param->GetDefault());
    }
    case FF_GET_PARAMETER_USAGE:
      // An existing parameter answers 0 and a missing one fails; the two are distinct answers.
      return ParamAt(Prototype(), index) ? Result(0) : kFail;
    case FF_GET_RANGE: {
      auto* range = static_cast<GetRangeStruct*>(input.PointerValue);
      if (range == nullptr) return kFail;
      ffglqs::Param* param = ParamAt(Prototype(), range->parameterNumber);
      if (param == nullptr) return kFail;
      // The struct works both ways: the host fills in parameterNumber and the limits are written
      // back into the same struct. It stays untouched when the parameter is missing.
      range->range.min = param->GetMin();
      range->range.max = param->GetMax();
      return Result(FF_SUCCESS);
    }
    case FF_GET_PARAM_GROUP: {
      auto* out = static_cast<GetStringStruct*>(input.PointerValue);
      if (out == nullptr) return kFail;
      ffglqs::Param* param = ParamAt(Prototype(), out->parameterNumber);
      return param ? WriteString(out, param->GetGroup()) : kFail;
    }
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: {
      ffglqs::Param* param = ParamAt(Prototype(), index);
      // A parameter without extensions answers 0, which is a valid count and not a failure.
      return param ? Result(static_cast<uint32_t>(param->GetExtensions().size())) : kFail;
    }
    case FF_GET_FILE_PARAMETER_EXTENSION: {
      auto* q = static_cast<GetListElementStruct*>(input.PointerValue);
      if (q == nullptr) return kFail;
      ffglqs::Param* param = ParamAt(Prototype(), q->ParameterNumber);
      // Elements count from 0: with two extensions, 0 and 1 pass and 2 fails.
      if (param == nullptr || q->ElementNumber >= param->GetExtensions().size()) return kFail;
      return Pointer(param->GetExtensions()[q->ElementNumber].c_str());
    }
    case FF_GET_NUM_ELEMENT_SEPARATORS:
      return ParamAt(Prototype(), index) ? Result(0) : kFail;
    case FF_GET_SEPARATOR_ELEMENT_INDEX:
      return kFail;  // no parameter has separators
    case FF_GET_NUM_PARAMETER_ELEMENTS: {
      ffglqs::Param* param = ParamAt(InstanceOrPrototype(instance), index);
      return param ? Result(static_cast<uint32_t>(param->GetElements().size())) : kFail;
    }
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      auto* q = static_cast<GetListElementStruct*>(input.PointerValue);
      if (q == nullptr) return kFail;
      // Asks the given instance if there is one, so a value stored by
      // FF_SET_PARAMETER_ELEMENT_VALUE is looked up on the parameter that took it.
      ffglqs::Param* param = ParamAt(InstanceOrPrototype(instance), q->ParameterNumber);
      if (param == nullptr || q->ElementNumber >= param->GetElements().size()) return kFail;
      const ffglqs::Param::Element& e = param->GetElements()[q->ElementNumber];
      return code == FF_GET_PARAMETER_ELEMENT_NAME ? Pointer(e.name.c_str()) : FloatBits(e.value);
    }
    case FF_GET_PRAMETER_VISIBILITY: {
      ffglqs::Param* param = ParamAt(InstanceOrPrototype(instance), index);
      return param ? Result(param->IsVisible() ? FF_TRUE : FF_FALSE) : kFail;
    }
    case FF_INSTANTIATE_GL:
      // Belongs to the first switch because the call has no instance yet; below, it would fail the
      // live check.
      return Instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    default:
      break;
  }

  // Everything below needs a live instance. Its messages go to its channel
  // (kept here: deinstantiating deletes the instance).
  if (!IsLive(instance)) return kFail;
  CFFGLPlugin* plugin = static_cast<CFFGLPlugin*>(instance);
  // Must stay above the scope: locals are destroyed in reverse order, so swapping the two lines
  // would deliver while the scope is still open.
  DeliverAtEnd deliver(plugin->LogChannel());
  kiln::log::Scope scope(plugin->LogChannel());
  switch (code) {
    case FF_DEINSTANTIATE_GL:
      // plugin and instance dangle once this returns, so nothing after it may use them.
      return Deinstantiate(instance);
    case FF_PROCESS_OPENGL: {
      auto* gl = static_cast<ProcessOpenGLStruct*>(input.PointerValue);
      if (gl == nullptr) return kFail;
      HostStateGuard guard(gl->HostFBO);
      // The result is taken before the guard's destructor runs, so restoring the host's state
      // can't alter it.
      return Result(plugin->ProcessOpenGL(gl));
    }
    case FF_RESIZE: {
      auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
      return viewport ? Result(plugin->Resize(viewport)) : kFail;
    }
    case FF_SET_TIME: {
      auto* seconds = static_cast<const double*>(input.PointerValue);
      return seconds ? Result(plugin->SetTime(*seconds)) : kFail;
    }
    case FF_SET_BEATINFO: {
      auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
      // Both values are tested before either is passed on: a NaN or infinite one refuses the whole
      // call and the plugin's earlier beat data stays.
      if (beat == nullptr || !std::isfinite(beat->bpm) || !std::isfinite(beat->barPhase))
        return kFail;
      plugin->SetBeatInfo(beat->bpm, beat->barPhase);
      return Result(FF_SUCCESS);
    }
    case FF_SET_HOSTINFO: {
      auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
      if (host == nullptr) return kFail;
      plugin->SetHostInfo(host->name, host->version);
      return Result(FF_SUCCESS);
    }
    // Accepted without any effect, so the host doesn't see an error for these notices.
    case FF_SET_SAMPLERATE:
    case FF_CONNECT:
    case FF_DISCONNECT:
      return Result(FF_SUCCESS);
    case FF_GET_INPUT_STATUS:
      // Depends on the index alone, not on whether a texture is connected: with a maximum of one
      // input, index 0 answers 1 and index 1 fails.
      return index < plugin->GetMaxInputs() ? Result(1) : kFail;
    case FF_ENABLE_PLUGIN_CAP:
      return kFail;  // top-left texture orientation is not supported
    case FF_SET_PARAMETER: {
      auto* set = static_cast<const SetParameterStruct*>(input.PointerValue);
      if (set == nullptr) return kFail;
      ffglqs::Param* param = plugin->GetParam(set->ParameterNumber);
      if (param == nullptr) return kFail;
      // The type decides which union member is read. Text and file parameters carry a character
      // pointer, the others float bits; taking one for the other would turn a number into an
      // address.
      if (IsTextType(param->GetType()))
        return Result(plugin->SetTextParameter(
            set->ParameterNumber, static_cast<const char*>(set->NewParameterValue.PointerValue)));
      return Result(plugin->SetFloatParameter(set->ParameterNumber,
                                              FloatFromBits(set->NewParameterValue.UIntValue)));
    }
    case FF_GET_PARAMETER: {
      ffglqs::Param* param = plugin->GetParam(index);
      if (param == nullptr) return kFail;
      return param->IsText() ? Pointer(param->GetText().c_str()) : FloatBits(param->GetValue());
    }
    case FF_GET_PARAMETER_DISPLAY: {
      ffglqs::Param* param = plugin->GetParam(index);
      // A parameter that has no display text fails in the same way as a missing parameter.
      const char* text = param ? param->GetDisplay() : nullptr;
      return text ? Pointer(text) : kFail;
    }
    case FF_SET_PARAMETER_ELEMENT_VALUE: {
      auto* set = static_cast<const SetParameterElementValueStruct*>(input.PointerValue);
      if (set == nullptr) return kFail;
      ffglqs::Param* param = plugin->GetParam(set->ParameterNumber);
      if (param == nullptr) return kFail;
      // Must be mapped, not cast: true would become 1, while FF_SUCCESS is 0.
      return Result(param->SetElementValue(set->ElementNumber,
                                           FloatFromBits(set->NewParameterValue.UIntValue))
                        ? FF_SUCCESS
                        : FF_FAIL);
    }
    case FF_GET_PARAMETER_EVENTS: {
      auto* events = static_cast<GetParamEventsStruct*>(input.PointerValue);
      if (events == nullptr) return kFail;
      // Zero tells the host to read no entries; its events array is left as it was.
      events->numEvents = 0;  // nothing ever changes behind the host's back
      return Result(FF_SUCCESS);
    }
    case FF_GET_PARAM_DISPLAY_NAME: {
      auto* out = static_cast<GetStringStruct*>(input.PointerValue);
      if (out == nullptr) return kFail;
      ffglqs::Param* param = plugin->GetParam(out->parameterNumber);
      return param ? WriteString(out, param->GetDisplayName()) : kFail;
    }
    default:
      return kFail;
  }
}

}  // namespace

// Fills the internal record first and then the two structs handed to the host, which take their
// characters and string addresses from it.
PluginRegistration::PluginRegistration(PluginFactory factory, const char* id, const char* name,
                                       uint32_t apiMajor, uint32_t apiMinor, uint32_t versionMajor,
                                       uint32_t versionMinor, uint32_t type,
                                       const char* description, const char* about) {
  PluginInfo& info = Registered();
  info.factory = factory;
  std::memset(info.id, 0, sizeof info.id);
  std::memset(info.name, 0, sizeof info.name);
  std::strncpy(info.id, id ? id : "", sizeof info.id);
  // Cuts a longer text to the array's width without a terminating zero: a 20-character name keeps
  // its first 16 characters and fills the array.
  std::strncpy(info.name, name ? name : "", sizeof info.name);
  info.apiMajor = apiMajor;
  info.apiMinor = apiMinor;
  info.versionMajor = versionMajor;
  info.versionMinor = versionMinor;
  info.type = type;
  info.description = description ? description : "";
  info.about = about ? about : "";

  infoStruct.APIMajorVersion = apiMajor;
  infoStruct.APIMinorVersion = apiMinor;
  // The copy length comes from the source array, so the id and name arrays in PluginInfo must be
  // no wider than those in PluginInfoStruct.
  std::memcpy(infoStruct.PluginUniqueID, info.id, sizeof info.id);
  std::memcpy(infoStruct.PluginName, info.name, sizeof info.name);
  infoStruct.PluginType = type;
  extendedInfoStruct.PluginMajorVersion = versionMajor;
  extendedInfoStruct.PluginMinorVersion = versionMinor;
  // Points into the static record's strings, so it has to follow their assignment; changing those
  // strings later would leave the host with a stale address.
  extendedInfoStruct.Description = info.description.c_str();
  extendedInfoStruct.About = info.about.c_str();
  extendedInfoStruct.FreeFrameExtendedDataSize = 0;
  extendedInfoStruct.FreeFrameExtendedDataBlock = nullptr;
  // Set last, so RegisteredPlugin() returns null until both structs are filled.
  registered = true;
}

const PluginInfo* RegisteredPlugin() { return registered ? &Registered() : nullptr; }

std::string RegisteredDisplayName() {
  const PluginInfo* info = RegisteredPlugin();
  if (info == nullptr) return {};
  // A 4-character name ends at its first zero; a 16-character name has none, so the whole array is
  // taken and reading stops at its end.
  const char* end = static_cast<const char*>(std::memchr(info->name, '\0', sizeof info->name));
  return std::string(info->name, end ? end : info->name + sizeof info->name);
}

}  // namespace ffgl

FF_EXPORT FFMixed FF_CALL plugMain(uint32_t code, FFMixed input, void* instance) {
  // Starts as a failure, which is what the host gets if Dispatch throws. If the delivery after it
  // throws, the answer already stored is kept.
  FFMixed answer = ffgl::Result(FF_FAIL);
  try {
    answer = ffgl::Dispatch(code, input, instance);
    // Messages said outside any instance (a background job of none, a call
    // without an instance) reach the host with whichever call comes next.
    kiln::log::processChannel().deliver();
  } catch (...) {
  }
  return answer;
}

// Takes no instance, so the host can call it before it creates one.
FF_EXPORT void FF_CALL SetLogCallback(FFLogCallback log) { kiln::log::setHostLog(log); }
