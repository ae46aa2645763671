// SPDX-License-Identifier: MIT
// flictool check: a damage report for one animation file. The walk reads the
// file the way the player does (frame after frame from the first, bytes past
// the end reading as 0) and looks at every chunk payload the decoder would
// decode; the ring frame is checked by playing the file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct CheckProblem {
  uint32_t frame = 0;   // 1 to frame_count + 1; 0 for the file as a whole
  int64_t offset = -1;  // file offset of what is wrong; -1 when there is none
  std::string kind;     // one of the kinds below
  std::string detail;
};

// The problem kinds, as they appear in the reports.
namespace check_kind {
inline constexpr const char *kUnreadable = "unreadable";        // cannot be opened or read
inline constexpr const char *kNotAnimation = "not_animation";   // header type is neither FLI nor FLC
inline constexpr const char *kFileSize = "file_size";           // header size differs from the real size
inline constexpr const char *kFrameOffset = "frame_offset";     // FLC oframe1 inside the header
inline constexpr const char *kTruncated = "truncated";          // the file ends before frame N + 1 is whole
inline constexpr const char *kFrameSize = "frame_size";         // below 16, or a body past the frame buffer
inline constexpr const char *kFrameType = "frame_type";         // not FLI_FRAME_TYPE
inline constexpr const char *kChunkSize = "chunk_size";         // below 6, or running past its frame
inline constexpr const char *kChunkCount = "chunk_count";       // more chunks declared than the body holds
inline constexpr const char *kChunkData = "chunk_data";         // payload ends early, undefined opcode
inline constexpr const char *kOutside = "outside_picture";      // a packet or line writes outside the picture
inline constexpr const char *kPalette = "palette_range";        // palette entries past 255
inline constexpr const char *kSound = "sound_chunk";           // a sound chunk past the end, too long, or its rate
inline constexpr const char *kRingFrame = "ring_frame";         // the ring frame does not bring back frame 1
inline constexpr const char *kCheckFailed = "check_failed";     // the check itself did not finish
}  // namespace check_kind

struct CheckReport {
  std::string file;
  bool header = false;  // type, width, height and frames were read
  bool flc = false;
  int depth = 0;  // the bits a pixel it plays at (Fli_file_depth), 0 for none
  uint16_t width = 0, height = 0, frames = 0;
  std::vector<CheckProblem> problems;
  std::vector<std::string> notes;
  size_t unlisted = 0;  // problems past kMaxProblems, counted in a note

  bool ok() const { return problems.empty(); }
};

// Checks one path. Opens it without blocking and takes only regular files;
// everything else is reported as unreadable.
CheckReport CheckFile(const std::string &path);
// The same, reading the file through a window of `windowBytes` (the report
// does not depend on it; tests use small ones).
CheckReport CheckFile(const std::string &path, size_t windowBytes);

// Most problems listed for one file; the rest are counted in a note.
constexpr size_t kMaxProblems = 64;

// One JSON object: file, ok, type, depth, width, height, frames, problems, notes;
// a file name that is not UTF-8 has its bytes in base64 as file_bytes too.
nlohmann::ordered_json ReportJson(const CheckReport &r);
// The object on one line, C1 and bidirectional controls as \u escapes.
std::string ReportJsonLine(const CheckReport &r);
// "PATH: ok", or "PATH: " and each problem with its frame and offset, the
// same problem in several frames listed once, within about 300 characters.
std::string ReportLine(const CheckReport &r);
// A file name for a terminal: control characters (C0, DEL and C1), the
// bidirectional marks, embeddings, overrides and isolates, and backslashes
// escaped.
std::string EscapedName(const std::string &name);
