// A process-wide list of records shared by reference count between the
// objects of one GL context: the program cache, the pooled targets, the logo
// textures. The list owns its records (unique_ptr); a user holds a plain
// pointer, which counts as one reference.
//
// A Record has `platform::GLContextHandle context` (the context it was made
// in) and `int32_t refs` (its references, 1 when it is added). The list never
// makes a GL call: the caller of drop releases a record's GL objects, in the
// teardown chain. One mutex guards the list and the counts; it is never held
// together with another lock.
//
// Keep an instance in static storage (a function-local static): destroyed
// with the library, it frees the records still listed without touching GL,
// so an unload leaves nothing behind.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace ffglex {

template <typename Record>
class SharedCache {
 public:
  // The first record of `context` for which match(record) holds, with one
  // more reference; null when there is none. `match` runs under the lock
  // (it may query GL, never take another lock).
  template <typename Match>
  Record* share(platform::GLContextHandle context, Match&& match) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::unique_ptr<Record>& record : records_) {
      if (record->context != context || !match(*record)) continue;
      ++record->refs;
      return record.get();
    }
    return nullptr;
  }

  // Lists a new record holding its first reference (refs must be 1).
  Record* add(std::unique_ptr<Record> record) {
    Record* held = record.get();
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(record));
    return held;
  }

  // Drops one reference. The last one takes the record off the list and
  // hands it over, for the caller to release its GL objects; null otherwise.
  std::unique_ptr<Record> drop(Record* record) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--record->refs > 0) return nullptr;
    const auto it = std::find_if(
        records_.begin(), records_.end(),
        [record](const std::unique_ptr<Record>& listed) { return listed.get() == record; });
    if (it == records_.end()) return nullptr;  // not listed: not ours to hand over
    std::unique_ptr<Record> last = std::move(*it);
    records_.erase(it);
    return last;
  }

  // The record's references, read under the lock.
  int32_t references(const Record& record) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return record.refs;
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Record>> records_;
};

}  // namespace ffglex
