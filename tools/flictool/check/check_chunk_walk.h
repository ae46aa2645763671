// SPDX-License-Identifier: MIT
// One chunk payload's walk for flictool check's payload checks: where its
// packets write, and whether its payload ran out.
#pragma once
#include <string>

#include "check_walk.h"
#include "flic/decode/fli.h"

namespace check_detail {

// A payload word, as the decoder reads it.
inline uint16_t Word(const uint8_t *p) { return Fli_le16(p); }

// One chunk's walk: where its packets write, and whether its payload ran
// out. Reports at most one problem of each kind for the chunk.
struct Walk {
  const ChunkSite &site;
  const Geometry &g;
  Findings &f;
  const char *name;
  int64_t work = 0;
  uint32_t outside = 0;
  int64_t outsideAt = 0, outsideEvidence = 0;
  std::string outsideWhat;
  bool ranOut = false;

  Walk(int16_t type, const ChunkSite &s, const Geometry &geo, Findings &fi)
      : site(s), g(geo), f(fi), name(Fli_chunk_name(type)) {}

  int64_t At(const uint8_t *p) const { return site.offset + FLI_CHUNK_HEAD_SIZE + (p - site.payload); }

  // A write of n pixels from column x of line y (n > 0), by the packet at
  // `packet` whose count ends before `data`.
  void Run(int32_t x, int32_t n, int32_t y, const uint8_t *packet, const uint8_t *data) {
    if (y >= 0 && y < g.surfH) work += n < g.surfW ? n : g.surfW;
    if (y >= 0 && y < g.picH && x >= 0 && x + n <= g.picW) return;
    if (outside++ == 0) {
      outsideAt = At(packet);
      outsideEvidence = At(data - 1);
      outsideWhat = Printf("line %d, columns %d to %d", y, x, x + n - 1);
    }
  }

  // The payload ended at p before the counts were used up.
  void RanOut(const uint8_t *p, const std::string &what) {
    if (site.cut || ranOut) return;
    ranOut = true;
    f.Add(site.frame, At(p), check_kind::kChunkData, Printf("%s payload ends %s", name, what.c_str()));
  }

  int64_t Finish() {
    if (outside > 0) {
      std::string more = outside > 1 ? Printf(" (%u writes of this chunk fall outside)", outside) : "";
      f.Add(site.frame, outsideAt, check_kind::kOutside,
            Printf("%s packet writes %s, outside the %ux%u picture%s", name, outsideWhat.c_str(), g.width,
                   g.height, more.c_str()),
            outsideEvidence);
    }
    return work;
  }
};

// The checks of a hi-colour file's image chunks (check_chunks_deep.cpp);
// -1 for a type the player skips in such a file.
int64_t CheckDeepPayload(int16_t type, Walk &w);

}  // namespace check_detail
