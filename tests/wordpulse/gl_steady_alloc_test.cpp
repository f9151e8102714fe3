// Steady frames of the real plugin make no heap allocation: the same
// parameters and text, frames after warm-up, driven through plugMain.
//
// This binary replaces the global operator new and, while a steady frame
// call is under way, unwinds every allocation to its innermost caller outside
// the C and C++ runtimes. Allocations of the GL driver (Mesa and its LLVM,
// which compile and cache pipeline variants on their own schedule) are not
// ours to control and are left out. The plugin's throttled file-system looks
// (the logo file every 2 s, the performance switch every 3 s) are counted
// apart, so that a failure says which kind allocated: a frame on llvmpipe
// takes about a second, so they fall into the counted frames. Calls of malloc made directly are
// not counted: the plugin's frame path makes none of its own.
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ffgl/gl.h"
#include "host/core/gl_context.h"
#include "host/core/plugin_host.h"
#include "host/media/performer.h"
#include "host_rig.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> ours{0};
std::atomic<long> throttled{0};
thread_local bool inHook = false;
const void* pluginBase = nullptr;  // load address of the plugin library

// Offsets in the plugin of the functions that make the throttled looks.
struct Range {
  uintptr_t begin, end;
};
std::vector<Range> throttledRanges;

// The plugin's own symbol table (hidden symbols included) names them.
std::vector<Range> throttledLooks(const char* path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  std::vector<Range> ranges;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return ranges;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_SYMTAB) continue;
    const char* names = bytes.data() + sections[sections[i].sh_link].sh_offset;
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
    const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
    for (size_t k = 0; k < count; ++k) {
      const char* name = names + symbols[k].st_name;
      if (ELF64_ST_TYPE(symbols[k].st_info) != STT_FUNC || symbols[k].st_size == 0) continue;
      if (std::strstr(name, "resolveLogoFile") || std::strstr(name, "familyFolders") ||
          std::strstr(name, "PerfSwitch4poll"))
        ranges.push_back({symbols[k].st_value, symbols[k].st_value + symbols[k].st_size});
    }
  }
  return ranges;
}

bool inThrottledLook(const void* address) {
  const uintptr_t offset =
      reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(pluginBase);
  for (const Range& r : throttledRanges)
    if (offset >= r.begin && offset < r.end) return true;
  return false;
}

bool isDriver(const char* file) {
  return std::strstr(file, "libLLVM") != nullptr || std::strstr(file, "_dri") != nullptr ||
         std::strstr(file, "gallium") != nullptr || std::strstr(file, "libGL") != nullptr ||
         std::strstr(file, "libEGL") != nullptr || std::strstr(file, "libglapi") != nullptr;
}

// Walks out from the allocation to the first frame in the plugin or in the
// driver; the runtimes (libc, libstdc++) and this binary are passed over. A
// plugin allocation is a throttled look's when one of the look's functions
// is on the stack.
void classify() {
  void* frames[48];
  const int depth = backtrace(frames, 48);
  for (int i = 1; i < depth; ++i) {
    Dl_info info{};
    if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr) continue;
    if (info.dli_fbase == pluginBase) {
      for (int j = i; j < depth; ++j) {
        if (inThrottledLook(frames[j])) {
          throttled.fetch_add(1);
          return;
        }
      }
      ours.fetch_add(1);
      return;
    }
    if (isDriver(info.dli_fname)) return;
  }
}

void* allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed) && !inHook) {
    inHook = true;
    classify();
    inHook = false;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using kiln::host::Instance;
using kiln::host::Plugin;
using Clock = std::chrono::steady_clock;

class SteadyFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    context = kiln::host::GLContext::create(&error).release();
    ASSERT_NE(context, nullptr) << error;
    plugin = Plugin::load(KILN_WORDPULSE_PLUGIN, &error).release();
    ASSERT_NE(plugin, nullptr) << error;
    // The plugin's load address, and the unwinder loaded before counting.
    void* handle = dlopen(KILN_WORDPULSE_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(dlsym(handle, "plugMain"), &info), 0);
    pluginBase = info.dli_fbase;
    dlclose(handle);
    throttledRanges = throttledLooks(KILN_WORDPULSE_PLUGIN);
    ASSERT_GE(throttledRanges.size(), 3u) << "the throttled looks are not in the symbol table";
    void* frames[4];
    backtrace(frames, 4);
  }
  static void TearDownTestSuite() {
    delete plugin;
    delete context;
  }

  // Allocations of each steady frame with the given settings (the throttled
  // looks' apart, in `looks`); `texts` are set first, and `press` is pressed
  // before the second steady frame.
  std::vector<long> steadyCounts(const std::vector<std::pair<const char*, float>>& settings,
                                 long& looks,
                                 const std::vector<std::pair<const char*, std::string>>& texts = {},
                                 const char* press = nullptr) {
    constexpr int kWarmUp = 3, kSettle = 6, kSteady = 4, kSize = 64;
    std::vector<long> counts;
    looks = 0;
    std::string error;
    auto instance = Instance::create(*plugin, kSize, kSize, &error);
    EXPECT_TRUE(instance) << error;
    if (!instance) return counts;
    for (const auto& [name, text] : texts) EXPECT_TRUE(instance->setParameterText(name, text));
    for (const auto& [name, value] : settings) EXPECT_TRUE(instance->setParameter(name, value));
    // One performer picture for every frame: the input does not change.
    kiln::testing::HostRig rig;
    EXPECT_TRUE(rig.open(kSize, kSize, kiln::host::renderPerformer(kSize, kSize, 10.0)));
    // The warm-up frames, then frames until one makes no allocation of ours
    // (a real font's rows are drawn in the background and applied in the
    // first frame after they are ready, which under load can be a late one),
    // then the steady frames.
    int steadyFrom = -1;
    for (int n = 0; steadyFrom < 0 || n < steadyFrom + kSteady; ++n) {
      if (steadyFrom < 0 && n == kWarmUp + kSettle) {
        ADD_FAILURE() << "no frame without an allocation of ours in " << kSettle
                      << " frames after the warm-up";
        break;
      }
      const int steady = steadyFrom < 0 ? -1 : n - steadyFrom;
      // The last counted frame comes after both throttled looks are due
      // again (logo every 2 s, performance switch every 3 s), so that they
      // run while allocations are counted.
      if (steady == kSteady - 1) std::this_thread::sleep_for(std::chrono::milliseconds(3100));
      if (press != nullptr && steady == 1) {
        EXPECT_TRUE(instance->setParameter(press, 1.0f));
      }
      ProcessOpenGLStruct& record = rig.record();
      instance->setTime(10.0 + n / 60.0);
      ours = 0;
      throttled = 0;
      counting = n >= kWarmUp;  // unwinding every allocation of the warm-up costs seconds
      const FFUInt32 result =
          plugin->call(FF_PROCESS_OPENGL, &record, instance->handle()).UIntValue;
      counting = false;
      EXPECT_EQ(result, FF_SUCCESS);
      if (steady >= 0) {
        counts.push_back(ours.load());
        looks += throttled.load();
      } else if (n >= kWarmUp && ours.load() == 0) {
        steadyFrom = n + 1;
      }
    }
    glFinish();
    rig.release();
    instance->close();
    return counts;
  }

  static kiln::host::GLContext* context;
  static Plugin* plugin;
};

kiln::host::GLContext* SteadyFrames::context = nullptr;
Plugin* SteadyFrames::plugin = nullptr;

TEST_F(SteadyFrames, MakeNoHeapAllocation) {
  struct Case {
    const char* look;
    std::vector<std::pair<const char*, float>> settings;
  };
  const std::vector<Case> cases = {
      {"default look", {}},
      {"pixel font", {{"Font", 0.0f}}},
      {"Studio 3D and Fragment debris", {{"Studio_3D", 1.0f}, {"Material", 2.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    long looks = 0;
    const std::vector<long> counts = steadyCounts(c.settings, looks);
    EXPECT_EQ(counts, std::vector<long>(4, 0));
    EXPECT_EQ(looks, 0) << "allocations in the throttled looks";
  }
}

// A timed lyric (sixteen words shared out over a minute of the song clock,
// which the wall clock runs here, frames taking about a second), and a cue
// press that moves to another line and so to another page of word tables.
// With a real font a page turn draws the new page's rows in the frame, which
// allocates; the real font is counted here without the press.
TEST_F(SteadyFrames, TimedLyricAndCuePressMakeNoHeapAllocation) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kiln-steady-" + std::to_string(getpid()) + ".lrc"))
                               .string();
  {
    std::ofstream file(path);
    file << "[00:00.00]";
    for (int i = 0; i < 16; ++i) file << "W" << i << " ";
    file << "\n[01:00.00]AFTER THE PRESS\n";
  }
  struct Case {
    const char* what;
    float font;
    const char* press;
  };
  for (const Case& c :
       {Case{"pixel font, a press", 0.0f, "Next_Line"}, Case{"real font", 1.0f, nullptr}}) {
    SCOPED_TRACE(c.what);
    long looks = 0;
    const std::vector<long> counts =
        steadyCounts({{"Font", c.font}, {"Timing", 1.0f}}, looks, {{"Lyrics_File", path}}, c.press);
    EXPECT_EQ(counts, std::vector<long>(4, 0));
    EXPECT_EQ(looks, 0) << "allocations in the throttled looks";
  }
  std::remove(path.c_str());
}
}  // namespace
