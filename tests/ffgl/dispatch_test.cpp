// The FFGL boundary as a host sees it: the fixture plugin is loaded with the
// platform loader and driven only through plugMain. No GL context is needed
// for anything here (instances are made in the GL suite).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ffgl/abi.h"
#include "platform/platform.h"

namespace {

using PlugMain = FFMixed (*)(uint32_t, FFMixed, void*);

// Library handle and entry point are static, so the plugin is loaded and initialised once and all
// tests of the suite share its state. A test that deinitialises it has to initialise it again
// before it ends.
class Boundary : public ::testing::Test {
 protected:
  // Each step needs the one before it. A failed ASSERT leaves this function at once, so the
  // initialise call is not reached through a null entry point.
  static void SetUpTestSuite() {
    std::string error;
    library = platform::loadLibrary(KILN_FIXTURE_PLUGIN, &error);
    ASSERT_NE(library, nullptr) << error;
    plugMain = reinterpret_cast<PlugMain>(platform::librarySymbol(library, "plugMain"));
    ASSERT_NE(plugMain, nullptr);
    ASSERT_EQ(Call(FF_INITIALISE_V2).UIntValue, FF_SUCCESS);
  }
  static void TearDownTestSuite() { Call(FF_DEINITIALISE); }

  // The pointer is cleared first because it is wider than the 32-bit value on 64-bit platforms;
  // otherwise the remaining bytes would reach the plugin uninitialised. With the default value 0,
  // codes that expect a pointer therefore see null.
  static FFMixed Call(uint32_t code, uint32_t value = 0, void* instance = nullptr) {
    FFMixed in;
    in.PointerValue = nullptr;
    in.UIntValue = value;
    return plugMain(code, in, instance);
  }
  // For codes whose argument is a struct. The plugin may write its answer into that struct, as
  // with the range and group queries, so callers check the struct as well as the returned status.
  static FFMixed CallPtr(uint32_t code, void* pointer, void* instance = nullptr) {
    FFMixed in;
    in.PointerValue = pointer;
    return plugMain(code, in, instance);
  }
  // Float answers travel as their bit pattern in the integer member, so the bytes are copied and
  // not converted: 0.5f arrives as 0x3F000000, which a numeric cast would turn into 1056964608.
  static float Bits(FFMixed m) {
    float f;
    std::memcpy(&f, &m.UIntValue, sizeof f);
    return f;
  }
  static const char* Text(FFMixed m) { return static_cast<const char*>(m.PointerValue); }

  static void* library;
  static PlugMain plugMain;
};
void* Boundary::library = nullptr;
PlugMain Boundary::plugMain = nullptr;

TEST_F(Boundary, InfoAndExtendedInfoBytes) {
  auto* info = static_cast<PluginInfoStruct*>(Call(FF_GET_INFO).PointerValue);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->APIMajorVersion, 2u);
  EXPECT_EQ(info->APIMinorVersion, 1u);
  // Both fields have a fixed size and need not end in a terminator, so the length is given
  // explicitly. "Fixture Plugin W" fills all 16 bytes.
  EXPECT_EQ(std::string(info->PluginUniqueID, 4), "FIXT");
  EXPECT_EQ(std::string(info->PluginName, 16), "Fixture Plugin W");
  EXPECT_EQ(info->PluginType, FF_EFFECT);
  auto* ext = static_cast<PluginExtendedInfoStruct*>(Call(FF_GET_EXTENDED_INFO).PointerValue);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->PluginMajorVersion, 3u);
  EXPECT_EQ(ext->PluginMinorVersion, 7u);
  EXPECT_STREQ(ext->Description, "Fixture description");
  EXPECT_STREQ(ext->About, "Fixture about");
  EXPECT_EQ(ext->FreeFrameExtendedDataSize, 0u);
}

TEST_F(Boundary, Capabilities) {
  struct {
    // Answers are flags or counts depending on the capability: the two input frame rows expect the
    // number 1, the others a truth value.
    uint32_t cap, answer;
  } const cases[] = {{FF_CAP_SET_TIME, FF_TRUE},
                     {FF_CAP_MINIMUM_INPUT_FRAMES, 1},
                     {FF_CAP_MAXIMUM_INPUT_FRAMES, 1},
                     {FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION, FF_FALSE},
                     {77, FF_FALSE}};
  for (auto c : cases) EXPECT_EQ(Call(FF_GET_PLUGIN_CAPS, c.cap).UIntValue, c.answer) << c.cap;
}

TEST_F(Boundary, ParameterQueriesForEveryKind) {
  ASSERT_EQ(Call(FF_GET_NUM_PARAMETERS).UIntValue, 4u);
  // One row per parameter, in index order. For the option, the range follows its elements: four
  // elements with a maximum of 3.
  struct Expect {
    const char* name;
    uint32_t type;
    float min, max;
    uint32_t elements, extensions;
    const char* group;
  } const params[] = {
      {"Amount", FF_TYPE_STANDARD, 0.0f, 2.0f, 0, 0, ""},
      {"Mode", FF_TYPE_OPTION, 0.0f, 3.0f, 4, 0, "Look"},
      {"Caption", FF_TYPE_TEXT, 0.0f, 1.0f, 0, 0, ""},
      {"Picture", FF_TYPE_FILE, 0.0f, 1.0f, 0, 2, ""},
  };
  for (uint32_t i = 0; i < 4; ++i) {
    const Expect& e = params[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(Text(Call(FF_GET_PARAMETER_NAME, i)), e.name);
    EXPECT_EQ(Call(FF_GET_PARAMETER_TYPE, i).UIntValue, e.type);
    // Starts at -5, a value no row expects, so a call that reports success without filling in the
    // range is noticed.
    GetRangeStruct range = {i, {-5, -5}};
    EXPECT_EQ(CallPtr(FF_GET_RANGE, &range).UIntValue, FF_SUCCESS);
    EXPECT_EQ(range.range.min, e.min);
    EXPECT_EQ(range.range.max, e.max);
    EXPECT_EQ(Call(FF_GET_NUM_PARAMETER_ELEMENTS, i).UIntValue, e.elements);
    EXPECT_EQ(Call(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, i).UIntValue, e.extensions);
    EXPECT_EQ(Call(FF_GET_PRAMETER_VISIBILITY, i).UIntValue, FF_TRUE);
    EXPECT_EQ(Call(FF_GET_PARAMETER_USAGE, i).UIntValue, 0u);
    // The filler shows how far the plugin wrote. "Look" must change bytes 0 to 3 and leave byte 4
    // as '#'. For an empty group the text comparison covers zero characters, so the check of byte
    // 0 is the one that counts.
    char buffer[8] = "#######";
    GetStringStruct group = {i, {buffer, sizeof buffer}};
    EXPECT_EQ(CallPtr(FF_GET_PARAM_GROUP, &group).UIntValue, FF_SUCCESS);
    EXPECT_EQ(std::string(buffer, std::strlen(e.group)), e.group);
    EXPECT_EQ(buffer[std::strlen(e.group)], '#');  // no terminator written
  }
  // The kind of parameter decides how the default comes back: as float bits for the standard and
  // option kinds, as a string pointer for text and file.
  EXPECT_EQ(Bits(Call(FF_GET_PARAMETER_DEFAULT, 0)), 0.5f);
  EXPECT_EQ(Bits(Call(FF_GET_PARAMETER_DEFAULT, 1)), 1.0f);
  EXPECT_STREQ(Text(Call(FF_GET_PARAMETER_DEFAULT, 2)), "hello");
  EXPECT_STREQ(Text(Call(FF_GET_PARAMETER_DEFAULT, 3)), "");

  // Parameter index first, then the position within it, both counted from zero: {1, 2} is the
  // third element of "Mode", and {3, 1} below is the second extension of "Picture".
  GetListElementStruct element = {1, 2};
  EXPECT_STREQ(Text(CallPtr(FF_GET_PARAMETER_ELEMENT_NAME, &element)), "Two");
  EXPECT_EQ(Bits(CallPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &element)), 2.0f);
  GetListElementStruct extension = {3, 1};
  EXPECT_STREQ(Text(CallPtr(FF_GET_FILE_PARAMETER_EXTENSION, &extension)), "jpg");
}

TEST_F(Boundary, BadIndicesNullStructsNullInstancesAndUnknownCodesFail) {
  // Each index is the first one past the end: parameters run from 0 to 3, the elements of "Mode"
  // from 0 to 3 and the extensions of "Picture" from 0 to 1.
  GetRangeStruct badRange = {4, {0, 0}};
  GetListElementStruct badElement = {1, 4};
  GetListElementStruct badExtension = {3, 2};
  char buffer[4];
  // These two keep a valid parameter index and spoil one half of the buffer description each, the
  // size or the address. The third has a usable buffer and a bad index, so each failure has a
  // single cause.
  GetStringStruct noRoom = {0, {buffer, 0}};
  GetStringStruct noAddress = {0, {nullptr, 4}};
  GetStringStruct badGroup = {9, {buffer, 4}};
  // A valid, non-null address that the plugin never handed out as an instance. A null check alone
  // would let it through.
  int notAnInstance = 0;
  // The calls run while the table is being built, in row order; the loop below only compares the
  // stored answers. Queries that normally return a pointer are also judged by the integer member.
  struct Case {
    const char* what;
    FFMixed answer;
  } const cases[] = {
      {"name", Call(FF_GET_PARAMETER_NAME, 4)},
      {"type", Call(FF_GET_PARAMETER_TYPE, 4)},
      {"default", Call(FF_GET_PARAMETER_DEFAULT, 99)},
      {"usage", Call(FF_GET_PARAMETER_USAGE, 4)},
      {"elements", Call(FF_GET_NUM_PARAMETER_ELEMENTS, 4)},
      {"extensions", Call(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, 4)},
      {"visibility", Call(FF_GET_PRAMETER_VISIBILITY, 4)},
      {"range index", CallPtr(FF_GET_RANGE, &badRange)},
      {"range null", CallPtr(FF_GET_RANGE, nullptr)},
      {"element index", CallPtr(FF_GET_PARAMETER_ELEMENT_NAME, &badElement)},
      {"element null", CallPtr(FF_GET_PARAMETER_ELEMENT_VALUE, nullptr)},
      {"extension index", CallPtr(FF_GET_FILE_PARAMETER_EXTENSION, &badExtension)},
      {"group no room", CallPtr(FF_GET_PARAM_GROUP, &noRoom)},
      {"group no address", CallPtr(FF_GET_PARAM_GROUP, &noAddress)},
      {"group index", CallPtr(FF_GET_PARAM_GROUP, &badGroup)},
      {"group null", CallPtr(FF_GET_PARAM_GROUP, nullptr)},
      {"instantiate null viewport", CallPtr(FF_INSTANTIATE_GL, nullptr)},
      {"set parameter no instance", Call(FF_SET_PARAMETER, 0)},
      {"get parameter no instance", Call(FF_GET_PARAMETER, 0)},
      {"display no instance", Call(FF_GET_PARAMETER_DISPLAY, 0)},
      {"process no instance", Call(FF_PROCESS_OPENGL, 0)},
      {"deinstantiate no instance", Call(FF_DEINSTANTIATE_GL, 0)},
      {"set time no instance", Call(FF_SET_TIME, 0)},
      {"beat no instance", Call(FF_SET_BEATINFO, 0)},
      {"resize no instance", Call(FF_RESIZE, 0)},
      {"display name no instance", Call(FF_GET_PARAM_DISPLAY_NAME, 0)},
      {"stranger pointer", Call(FF_GET_PARAMETER, 0, &notAnInstance)},
      {"stranger deinstantiate", Call(FF_DEINSTANTIATE_GL, 0, &notAnInstance)},
      {"thumbnail", Call(FF_GET_THUMBNAIL)},
      {"old CPU code 1", Call(1)},
      {"old CPU code 3", Call(3)},
      {"old CPU code 11", Call(11)},
      {"old CPU code 12", Call(12)},
      {"old CPU code 14", Call(14)},
      {"unknown code", Call(999)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer.UIntValue, FF_FAIL) << c.what;
}

// The parameter count is asked for while the plugin is deinitialised but still loaded, and must
// still be 4. The closing initialise restores the state that other tests and the suite's teardown
// start from.
TEST_F(Boundary, PrototypeIsRebuiltAfterDeinitialise) {
  EXPECT_EQ(Call(FF_DEINITIALISE).UIntValue, FF_SUCCESS);
  EXPECT_EQ(Call(FF_GET_NUM_PARAMETERS).UIntValue, 4u);
  EXPECT_EQ(Call(FF_INITIALISE_V2).UIntValue, FF_SUCCESS);
}

}  // namespace
