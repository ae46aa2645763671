// SPDX-License-Identifier: MIT
// The lines of text in a window's client pixels, kept for the backend (see
// ClientText): a line goes as soon as anything writes over its pixels.
#include <algorithm>

#include "state.h"

namespace host::detail {

namespace {

bool Overlap(const RECT &a, const RECT &b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const RECT &a, const RECT &b) {
  return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

template <typename Gone>
void DropTexts(Window *w, Gone gone) {
  auto end = std::remove_if(w->texts.begin(), w->texts.end(), gone);
  if (end == w->texts.end()) return;
  w->texts.erase(end, w->texts.end());
  w->textsChanged = true;
}

}  // namespace

void WrittenOver(Window *w, const RECT &r) {
  if (!w->texts.empty()) DropTexts(w, [&](const ClientText &t) { return Overlap(t.rect, r); });
}

void KeepTexts(Window *w, const RECT &kept) {
  DropTexts(w, [&](const ClientText &t) { return !Inside(t.rect, kept); });
}

void AddText(Window *w, ClientText text) {
  WrittenOver(w, text.rect);
  w->texts.push_back(std::move(text));
  w->textsChanged = true;
}

void PushTexts(Window *w) {
  if (!w->textsChanged) return;
  w->textsChanged = false;
  TheBackend().TextsChanged(w->hwnd, w->texts);
}

}  // namespace host::detail
