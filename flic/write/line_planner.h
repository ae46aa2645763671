// SPDX-License-Identifier: MIT
// The cheapest cut of a line into packets, shared by the chunk encoders:
// literals and runs of units (a pixel, a pair of pixels), with skips over
// unchanged units where the chunk has them.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The costs of one packet family, in bytes.
struct Costs {
  int unit;    // bytes a unit takes in a literal
  int header;  // a literal's header bytes
  int run;     // a whole run packet
  int maxLit;  // units a literal holds
  int maxRun;  // units a run holds
};

struct Packet {
  int start, count;
  bool run;
};

// The cheapest packets for one line of n units, by dynamic programming over
// the units: f[m] is the least cost of a line whose last packet ends at m,
// g[j] the least cost of standing at j ready for a packet, having skipped
// over unchanged units (skips are free; `changed` null: every unit must be
// covered, as in BYTE_RUN). Literals and runs draw on sliding-window minima,
// so a line takes time linear in its units.
class LinePlanner {
 public:
  // u: n units of unitSize bytes (1, 2 or more).
  void Plan(const uint8_t *u, int unitSize, const bool *changed, int n, const Costs &c,
            std::vector<Packet> &out) {
    // Every entry is written before it is read; f[0] is the start.
    f_.resize(n + 1);
    g_.resize(n + 1);
    gFrom_.resize(n + 1);
    fFrom_.resize(n + 1);
    fRun_.resize(n + 1);
    f_[0] = 0;
    lit_.clear();
    run_.clear();
    size_t litHead = 0, runHead = 0;
    int runStart = 0;
    auto same = [&](int a, int b) {
      if (unitSize == 1) return u[a] == u[b];
      if (unitSize == 2) return u[2 * a] == u[2 * b] && u[2 * a + 1] == u[2 * b + 1];
      return std::memcmp(u + size_t(unitSize) * a, u + size_t(unitSize) * b, size_t(unitSize)) == 0;
    };
    for (int m = 0; m <= n; ++m) {
      if (m > 0) {
        // Windows over s < m: literals back to m - maxLit, runs over equal units.
        const int s = m - 1;
        const long litValue = g_[s] - long(c.unit) * s;
        while (lit_.size() > litHead && g_[lit_.back()] - long(c.unit) * lit_.back() >= litValue) lit_.pop_back();
        lit_.push_back(s);
        while (lit_[litHead] < m - c.maxLit) ++litHead;
        if (s > 0 && !same(s, s - 1)) {
          runStart = s;
          runHead = run_.size();
        }
        while (run_.size() > runHead && g_[run_.back()] >= g_[s]) run_.pop_back();
        run_.push_back(s);
        while (run_[runHead] < m - c.maxRun || run_[runHead] < runStart) ++runHead;
        const int ls = lit_[litHead], rs = run_[runHead];
        const long byLit = g_[ls] + c.header + long(c.unit) * (m - ls);
        const long byRun = g_[rs] + c.run;
        const bool useRun = byRun < byLit;
        f_[m] = useRun ? byRun : byLit;
        fFrom_[m] = useRun ? rs : ls;
        fRun_[m] = useRun;
      }
      g_[m] = f_[m];
      gFrom_[m] = m;
      if (changed != nullptr && m > 0 && !changed[m - 1] && g_[m - 1] <= g_[m]) {
        g_[m] = g_[m - 1];
        gFrom_[m] = gFrom_[m - 1];
      }
    }
    out.clear();
    for (int j = n; j > 0;) {
      int end = gFrom_[j];
      if (end == 0) break;
      out.push_back({fFrom_[end], end - fFrom_[end], fRun_[end] != 0});
      j = fFrom_[end];
    }
    std::reverse(out.begin(), out.end());
  }

  // Plans only the units from the first changed one to the last.
  void PlanChanged(const uint8_t *u, int unitSize, const bool *changed, int n, const Costs &c,
                   std::vector<Packet> &out) {
    int a = 0, b = n;
    while (a < n && !changed[a]) ++a;
    while (b > a && !changed[b - 1]) --b;
    Plan(u + size_t(unitSize) * a, unitSize, changed + a, b - a, c, out);
    for (Packet &k : out) k.start += a;
  }

 private:
  std::vector<long> f_, g_;
  std::vector<int> gFrom_, fFrom_;
  std::vector<uint8_t> fRun_;
  std::vector<int> lit_, run_;
};
