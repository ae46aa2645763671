// SPDX-License-Identifier: MIT
// The view's state, and the size mode, Keep aspect and Correct aspect as the
// profile remembers them between runs.
#include <cstring>

#include "app/view.h"

VIEWSTATE View = {0, 0, 0, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

// The size modes as the settings name them, by wOperation - IDM_ACTUAL.
static const char szView[] = "View";
static const char *const szSizeModes[] = {"actual", "stretchable", "double", "triple"};

void ViewLoadSettings() {
  char mode[16];
  GetProfileString(szView, "Size", "actual", mode, sizeof mode);
  for (WORD i = 0; i < 4; i++)
    if (std::strcmp(mode, szSizeModes[i]) == 0) wOperation = (WORD)(IDM_ACTUAL + i);
  View.bKeepAspect = GetProfileInt(szView, "KeepAspect", 0) != 0;
  View.bCorrectAspect = GetProfileInt(szView, "CorrectAspect", 0) != 0;
}

void ViewSaveSettings() {
  if (wOperation >= IDM_ACTUAL && wOperation <= IDM_TRIPLE)
    WriteProfileString(szView, "Size", szSizeModes[wOperation - IDM_ACTUAL]);
  WriteProfileString(szView, "KeepAspect", View.bKeepAspect ? "1" : "0");
  WriteProfileString(szView, "CorrectAspect", View.bCorrectAspect ? "1" : "0");
}
