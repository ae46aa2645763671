// SPDX-License-Identifier: MIT
// The file-open dialog: a request to the backend, answered while the layer's
// message loop runs, so the owner's timers and paints go on behind it.
#include <cstring>
#include <filesystem>

#include "host/api/shell.h"
#include "host/user/state.h"

using namespace host::detail;

namespace {

std::string Bounded(const char *s, size_t max) {
  return s ? std::string(s, strnlen(s, max)) : std::string();
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME *ofn) {
  if (ofn == nullptr) return FALSE;
  host::FileDialogRequest req;
  req.owner = ofn->hwndOwner;
  // Pairs of strings, ended by an empty one.
  for (const char *f = ofn->lpstrFilter; f && *f;) {
    std::string desc = f;
    f += desc.size() + 1;
    std::string pat = f;
    f += pat.size() + (*f ? 1 : 0);
    req.filters.emplace_back(desc, pat);
    if (pat.empty()) break;
  }
  req.filterIndex = req.filters.empty() ? 0 : static_cast<unsigned>(ofn->nFilterIndex);
  if (req.filterIndex > req.filters.size()) req.filterIndex = 1;
  if (ofn->lpstrFile && ofn->nMaxFile) req.initialFile = Bounded(ofn->lpstrFile, ofn->nMaxFile);
  req.initialDir = Bounded(ofn->lpstrInitialDir, 4096);
  req.title = Bounded(ofn->lpstrTitle, 4096);
  req.maxPath = static_cast<unsigned>(ofn->nMaxFile);

  int request = BeginRequest();
  if (request == 0) return FALSE;
  ModalBegin(ofn->hwndOwner, 0);
  TheBackend().OpenFileDialog(request, req);
  host::Event ev;
  bool answered = AwaitCompletion(request, &ev);
  TheBackend().CloseModal(request);
  EndRequest(request);
  ModalEnd(ofn->hwndOwner);
  if (!answered || ev.kind != host::Event::kFileChosen || ev.path.empty()) return FALSE;

  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(ev.path, ec);
  std::string full = ec ? ev.path : p.lexically_normal().string();
  // A path that does not fit the caller's buffer is refused, as the
  // platform's dialog does, rather than cut.
  if (ofn->lpstrFile == nullptr || full.size() + 1 > ofn->nMaxFile) return FALSE;
  std::memcpy(ofn->lpstrFile, full.c_str(), full.size() + 1);
  size_t slash = full.find_last_of('/');
  size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = full.find_last_of('.');
  ofn->nFileOffset = static_cast<UINT>(nameAt);
  ofn->nFileExtension =
      static_cast<UINT>(dot != std::string::npos && dot >= nameAt ? dot + 1 : full.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    std::string name = full.substr(nameAt).substr(0, ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, name.c_str(), name.size() + 1);
  }
  if (ev.id != 0 && ev.id <= req.filters.size()) ofn->nFilterIndex = ev.id;
  return TRUE;
}

BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD dwData) {
  TheBackend().ShowHelp(hWndMain, lpszHelp ? lpszHelp : "", uCommand, dwData);
  return TRUE;
}
