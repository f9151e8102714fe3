#include "ffgl/plugin_log.h"

#include <algorithm>

#include "ffgl/plugin_base.h"
#include "platform/platform.h"

namespace kiln::log {

namespace {

const char* const kTexts[] = {
#define KILN_LOG_ITEM_TEXT(name, text) text,
    KILN_LOG_ITEMS(KILN_LOG_ITEM_TEXT)
#undef KILN_LOG_ITEM_TEXT
};

std::atomic<FFLogCallback> hostLogFunction{nullptr};

// A plain pointer, so that the thread-local needs no destructor (threads of
// a DLL end without one on some runtimes); the Scope that set it keeps the
// channel alive.
//
// On ELF systems the slot uses the initial-exec model: it lives in the
// static TLS space the C library sets aside for libraries loaded later (one
// pointer; drivers do the same), so reading it never calls __tls_get_addr
// and no TLS block is allocated per thread. A dynamically allocated block is
// what GCC's (up to 13) and LLVM's (up to 16) sanitizer runtimes misread, now
// and then, as a pre-2.25 glibc block, which crashed LeakSanitizer at exit.
#if defined(__ELF__)
#define KILN_STATIC_TLS __attribute__((tls_model("initial-exec")))
#else
#define KILN_STATIC_TLS
#endif
thread_local Channel* threadChannel KILN_STATIC_TLS = nullptr;

const std::shared_ptr<Channel>& processShared() {
  static const std::shared_ptr<Channel> process = std::make_shared<Channel>();
  return process;
}

void toHost(FFLogCallback log, std::string line) {
  // The host's function takes a writable string.
  log(line.data());
}

}  // namespace

std::string itemText(Item item, const std::string& detail) {
  std::string text = kTexts[static_cast<size_t>(item)];
  const size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  // A detail from outside (a path, a font name) is cut to a line's length,
  // not inside a UTF-8 sequence.
  constexpr size_t kMaxDetail = 240;
  if (detail.size() <= kMaxDetail) return text.replace(at, 2, detail);
  size_t end = kMaxDetail;
  while (end > 0 && (static_cast<unsigned char>(detail[end]) & 0xC0) == 0x80) --end;
  return text.replace(at, 2, detail.substr(0, end) + "...");
}

std::string lineFor(Item item, const std::string& detail) {
  std::string plugin = ffgl::RegisteredDisplayName();
  if (plugin.empty()) plugin = "Kiln";
  return plugin + ": " + itemText(item, detail) + "\n";
}

void Channel::say(Item item, const std::string& detail) {
  std::string cause = std::to_string(static_cast<int>(item)) + ':' + detail;
  std::string line;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (said_.size() >= kMaxCauses || std::find(said_.begin(), said_.end(), cause) != said_.end())
      return;
    said_.push_back(std::move(cause));
    line = lineFor(item, detail);
    if (hostLog() != nullptr) {
      pending_.push_back(std::move(line));
      hasPending_.store(true, std::memory_order_release);
      return;
    }
  }
  platform::logLine(line.c_str());
}

void Channel::deliver() {
  if (!hasPending_.load(std::memory_order_acquire)) return;
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines.swap(pending_);
    hasPending_.store(false, std::memory_order_release);
  }
  const FFLogCallback log = hostLog();
  for (std::string& line : lines) {
    if (log != nullptr)
      toHost(log, std::move(line));
    else
      platform::logLine(line.c_str());  // the host took its function back
  }
}

void say(Item item, const std::string& detail) {
  Channel* channel = threadChannel != nullptr ? threadChannel : &processChannel();
  channel->say(item, detail);
}

Channel& processChannel() { return *processShared(); }

std::shared_ptr<Channel> currentChannel() {
  return threadChannel != nullptr ? threadChannel->shared_from_this() : processShared();
}

Scope::Scope(std::shared_ptr<Channel> channel)
    : channel_(std::move(channel)), previous_(threadChannel) {
  threadChannel = channel_.get();
}

Scope::~Scope() { threadChannel = previous_; }

void setHostLog(FFLogCallback log) { hostLogFunction.store(log, std::memory_order_release); }
FFLogCallback hostLog() { return hostLogFunction.load(std::memory_order_acquire); }

}  // namespace kiln::log
