// SPDX-License-Identifier: MIT
// Names given together (the command line's words, a drop): a folder stands
// for its animations, and a name that cannot play is left out. What is left
// out, there or by a walk of the list, is said once without stopping: beside
// the file that plays, in its title, or in one message when none plays.
#include <cctype>
#include <cerrno>
#include <cstring>

#include "app/kavrel.h"
#include "host/base/dos.h"

static char achSkipped[FILE_NAME_SIZE];  // the first name left out
static LPCSTR lpSkipReason = NULL;
static int32_t nSkipped = 0;

void ForgetSkipped() { nSkipped = 0; }

void NoteSkipped(LPCSTR name, LPCSTR reason) {
  if (nSkipped++ > 0) return;
  std::strncpy(achSkipped, name, sizeof achSkipped - 1);
  achSkipped[sizeof achSkipped - 1] = '\0';
  lpSkipReason = reason;
}

// " - skipped bad.fli: not an FLI or FLC animation", then ", and 2 more" when
// more were; at most room - 1 characters.
int SkippedTitle(LPSTR title, int room) {
  title[0] = '\0';
  if (nSkipped == 0 || room <= 0) return 0;
  char note[WSPRINTF_LIMIT];
  int n = wsprintf(note, " - skipped %s: %s", BaseName(achSkipped), lpSkipReason);
  int reason = n - (int)std::strlen(lpSkipReason);
  note[reason] = (char)std::tolower((unsigned char)note[reason]);
  if (nSkipped > 1) wsprintf(note + n, ", and %ld more", nSkipped - 1);
  int length = (int)std::strlen(note);
  if (length > room - 1) length = room - 1;
  std::memcpy(title, note, (size_t)length);
  title[length] = '\0';
  return length;
}

void SaySkipped(HWND hWnd) {
  if (nSkipped == 0) return;
  char text[WSPRINTF_LIMIT];
  int n = wsprintf(text, "Can't open file '%s'\n%s", achSkipped, lpSkipReason);
  if (nSkipped > 1) wsprintf(text + n, "\n(and %ld more)", nSkipped - 1);
  MessageBox(hWnd, text, "Error", MB_ICONHAND);
  ForgetSkipped();
}

BOOL IsFolder(LPCSTR name) {
  int16_t handle;
  uint16_t error = DosOpen(name, DOS_OPEN_READ, &handle);
  if (error == 0) DosClose(handle);
  return error == EISDIR;
}

void AddGiven(LPCSTR name) {
  if (IsFolder(name)) {
    int32_t before = FileList.nFiles;
    AddFolder(name);
    if (FileList.nFiles == before) NoteSkipped(name, "No animations in the folder");
    return;
  }
  LPCSTR problem = OpenProblem(name);
  if (problem == NULL) AddToList(name);
  else NoteSkipped(name, problem);
}
