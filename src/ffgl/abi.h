// Binary interface between an FFGL 2.x host and this plugin: result words,
// function codes and the structures that cross plugMain. Layouts follow the
// host's natural x64 alignment and must not change.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define FF_EXPORT extern "C" __declspec(dllexport)
// On x64 the compiler ignores __stdcall; it matters for a 32-bit build.
#define FF_CALL __stdcall
#else
#define FF_EXPORT extern "C" __attribute__((visibility("default")))
#define FF_CALL
#endif

typedef uint32_t FFResult;
typedef uint32_t FFUInt32;
typedef unsigned int FFGLuint;

// One argument or answer: a 32-bit word or an address, and nothing in it tells which. Both sides
// must know from the function code (and for parameter values from the parameter's type) which
// member to read. Writing UIntValue alone leaves the other four bytes of an x64 pointer as they
// were.
union FFMixed {
  uint32_t UIntValue;
  void* PointerValue;
};
static_assert(sizeof(FFMixed) == sizeof(void*), "FFMixed is one pointer wide");

enum : uint32_t {
  FF_SUCCESS = 0,
  FF_FAIL = 0xFFFFFFFFu,
  FF_TRUE = 1,
  // The same word as FF_SUCCESS, so a yes/no answer of "no" can't be told from a plain success by
  // its value.
  FF_FALSE = 0,
};

// The numbers are the contract with the host, and the gaps are part of it: a new code takes its
// own explicit value and the existing ones are not renumbered.
enum FFFunctionCode : uint32_t {
  FF_GET_INFO = 0,
  FF_DEINITIALISE = 2,
  FF_GET_NUM_PARAMETERS = 4,
  FF_GET_PARAMETER_NAME = 5,
  FF_GET_PARAMETER_DEFAULT = 6,
  FF_GET_PARAMETER_DISPLAY = 7,
  FF_SET_PARAMETER = 8,
  FF_GET_PARAMETER = 9,
  FF_GET_PLUGIN_CAPS = 10,
  FF_GET_EXTENDED_INFO = 13,
  FF_GET_PARAMETER_TYPE = 15,
  FF_GET_INPUT_STATUS = 16,
  FF_PROCESS_OPENGL = 17,
  FF_INSTANTIATE_GL = 18,
  FF_DEINSTANTIATE_GL = 19,
  FF_SET_TIME = 20,
  FF_CONNECT = 21,
  FF_DISCONNECT = 22,
  FF_RESIZE = 23,
  FF_GET_NUM_PARAMETER_ELEMENTS = 31,
  FF_GET_PARAMETER_USAGE = 32,
  FF_GET_PLUGIN_SHORT_NAME = 33,
  FF_INITIALISE_V2 = 34,
  FF_GET_PARAMETER_ELEMENT_NAME = 35,
  FF_GET_PARAMETER_ELEMENT_VALUE = 36,
  FF_SET_PARAMETER_ELEMENT_VALUE = 37,
  FF_SET_BEATINFO = 38,
  FF_SET_HOSTINFO = 39,
  FF_SET_SAMPLERATE = 40,
  FF_GET_RANGE = 41,
  FF_GET_THUMBNAIL = 42,
  FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
  FF_GET_FILE_PARAMETER_EXTENSION = 44,
  FF_GET_PRAMETER_VISIBILITY = 45,
  FF_GET_PARAMETER_EVENTS = 46,
  FF_GET_NUM_ELEMENT_SEPARATORS = 47,
  FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
  FF_ENABLE_PLUGIN_CAP = 49,
  FF_GET_PARAM_GROUP = 50,
  FF_GET_PARAM_DISPLAY_NAME = 51,
};

enum FFCapability : uint32_t {
  FF_CAP_SET_TIME = 5,
  FF_CAP_MINIMUM_INPUT_FRAMES = 10,
  FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
  FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

enum FFPluginType : uint32_t {
  FF_EFFECT = 0,
  FF_SOURCE = 1,
  FF_MIXER = 2,
};

enum FFParamType : uint32_t {
  FF_TYPE_BOOLEAN = 0,
  FF_TYPE_EVENT = 1,
  FF_TYPE_RED = 2,
  FF_TYPE_GREEN = 3,
  FF_TYPE_BLUE = 4,
  FF_TYPE_XPOS = 5,
  FF_TYPE_YPOS = 6,
  FF_TYPE_STANDARD = 10,
  FF_TYPE_OPTION = 11,
  FF_TYPE_BUFFER = 12,
  FF_TYPE_INTEGER = 13,
  FF_TYPE_FILE = 14,
  FF_TYPE_TEXT = 100,
  FF_TYPE_HUE = 200,
  FF_TYPE_SATURATION = 201,
  FF_TYPE_BRIGHTNESS = 202,
  FF_TYPE_ALPHA = 203,
};

enum FFParamEventFlags : uint64_t {
  FF_EVENT_FLAG_VISIBILITY = 1,
  FF_EVENT_FLAG_DISPLAY_NAME = 2,
  FF_EVENT_FLAG_VALUE = 4,
};

// The two character arrays have fixed widths and need no terminating zero, so read them with a
// length. 4 + 4 + 4 + 16 + 4 gives 32 bytes without padding.
struct PluginInfoStruct {
  uint32_t APIMajorVersion;
  uint32_t APIMinorVersion;
  char PluginUniqueID[4];
  char PluginName[16];
  uint32_t PluginType;
};

struct PluginExtendedInfoStruct {
  uint32_t PluginMajorVersion;
  uint32_t PluginMinorVersion;
  const char* Description;
  const char* About;
  uint32_t FreeFrameExtendedDataSize;
  void* FreeFrameExtendedDataBlock;
};

// Four bytes of padding follow the number, because the union holds a pointer and aligns to 8: 4 +
// 4 + 8 = 16.
struct SetParameterStruct {
  uint32_t ParameterNumber;
  FFMixed NewParameterValue;
};

struct SetBeatinfoStruct {
  float bpm;
  float barPhase;
};

struct RangeStruct {
  float min;
  float max;
};

struct GetRangeStruct {
  uint32_t parameterNumber;
  RangeStruct range;
};

// maxToWrite is the capacity in bytes of the host's buffer. The pointer makes the struct 16 bytes,
// four of them padding at the end.
struct StringBufferStruct {
  char* address;
  uint32_t maxToWrite;
};

// The nested struct starts at offset 8: 4 + 4 padding + 16 = 24.
struct GetStringStruct {
  uint32_t parameterNumber;
  StringBufferStruct stringBuffer;
};

struct FFGLViewportStruct {
  FFGLuint x, y, width, height;
};

struct FFGLTextureStruct {
  uint32_t Width, Height;
  uint32_t HardwareWidth, HardwareHeight;
  FFGLuint Handle;
};

// inputTextures is an array of pointers, not of structs. Padding follows both the count and
// HostFBO: 4 + 4 + 8 + 4 + 4 = 24.
struct ProcessOpenGLStruct {
  uint32_t numInputTextures;
  FFGLTextureStruct** inputTextures;
  FFGLuint HostFBO;
};

struct GetThumbnailStruct {
  uint32_t width;
  uint32_t height;
  void* rgbaPixelBuffer;
};

struct ParamEventStruct {
  uint32_t ParameterNumber;
  uint64_t eventFlags;
};

struct GetParamEventsStruct {
  uint32_t numEvents;
  ParamEventStruct* events;
};

struct SetHostinfoStruct {
  const char* name;
  const char* version;
};

struct GetListElementStruct {  // parameter element / file extension / separator
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
};

struct SetParameterElementValueStruct {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
  FFMixed NewParameterValue;
};

typedef void(FF_CALL* FFLogCallback)(char* text);

// A changed field type or packing option stops the build here instead of shifting fields under the
// host. The sizes assume 8-byte pointers, so a 32-bit build fails too.
static_assert(sizeof(PluginInfoStruct) == 32, "PluginInfoStruct layout");
static_assert(sizeof(SetParameterStruct) == 16, "SetParameterStruct layout");
static_assert(sizeof(GetRangeStruct) == 12, "GetRangeStruct layout");
static_assert(sizeof(GetStringStruct) == 24, "GetStringStruct layout");
static_assert(sizeof(ProcessOpenGLStruct) == 24, "ProcessOpenGLStruct layout");
static_assert(sizeof(ParamEventStruct) == 16, "ParamEventStruct layout");
