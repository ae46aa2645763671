// SPDX-License-Identifier: MIT
// Handing out 16-bit handles of one kind. A freed handle is given out again,
// the lowest free one first, so a session that creates and frees objects
// without end never runs out of handles.
#pragma once
#include <set>

#include "types.h"

namespace host {

class HandlePool {
 public:
  // Handles from first to last; first must not be 0.
  HandlePool(HANDLE first, HANDLE last) : first_(first), last_(last), next_(first) {}

  // A handle not in use, or 0 when all are.
  HANDLE Take() {
    if (!free_.empty()) {
      HANDLE h = *free_.begin();
      free_.erase(free_.begin());
      return h;
    }
    return next_ <= last_ ? static_cast<HANDLE>(next_++) : 0;
  }

  // Gives h back; a handle not handed out, or given back twice, is ignored.
  void Give(HANDLE h) {
    if (h < first_ || h >= next_) return;
    free_.insert(h);
    // Free handles at the top shrink the range, which keeps the set small.
    while (!free_.empty() && *free_.rbegin() == next_ - 1) {
      free_.erase(std::prev(free_.end()));
      --next_;
    }
  }

  bool InUse(unsigned h) const { return h >= first_ && h < next_ && free_.count(HANDLE(h)) == 0; }

  unsigned Live() const { return next_ - first_ - static_cast<unsigned>(free_.size()); }

 private:
  unsigned first_, last_;
  unsigned next_;  // every handle from next_ to last_ is free
  std::set<HANDLE> free_;  // free handles below next_
};

}  // namespace host
