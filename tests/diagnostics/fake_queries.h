// Timer queries without a GPU: names are handed out in order, every call is
// logged, elapsed results come from a table and timestamps from a clock the
// test drives. The test decides when results are available.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/timer_queries.h"

namespace kiln::diagnostics::testing {

class FakeQueries : public kiln::diagnostics::TimerQueries {
 public:
  void* context = reinterpret_cast<void*>(0x1);
  bool ready = true;                       // results available without waiting
  std::function<uint64_t()> gpuClockNs;    // value a timestamp records
  std::map<uint32_t, uint64_t> elapsedNs;  // result of an elapsed query, by name
  std::vector<std::string> calls;
  std::set<uint32_t> live;
  int created = 0;
  int released = 0;
  int timestamps = 0;

  void* currentContext() override { return context; }
  void create(uint32_t* ids, int count) override {
    for (int i = 0; i < count; ++i) {
      ids[i] = nextName_++;
      live.insert(ids[i]);
    }
    created += count;
    calls.push_back("create " + std::to_string(count));
  }
  void release(const uint32_t* ids, int count) override {
    for (int i = 0; i < count; ++i) live.erase(ids[i]);
    released += count;
    calls.push_back("release " + std::to_string(count));
  }
  void beginElapsed(uint32_t id) override { calls.push_back("begin " + std::to_string(id)); }
  void endElapsed() override { calls.push_back("end"); }
  void timestamp(uint32_t id) override {
    ++timestamps;
    stamps_[id] = gpuClockNs ? gpuClockNs() : 0;
    calls.push_back("stamp " + std::to_string(id));
  }
  bool available(uint32_t) override { return ready; }
  uint64_t result(uint32_t id) override {
    calls.push_back("result " + std::to_string(id));
    if (auto it = stamps_.find(id); it != stamps_.end()) return it->second;
    auto it = elapsedNs.find(id);
    return it == elapsedNs.end() ? 0 : it->second;
  }

 private:
  uint32_t nextName_ = 1;
  std::map<uint32_t, uint64_t> stamps_;
};

}  // namespace kiln::diagnostics::testing
