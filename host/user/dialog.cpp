// SPDX-License-Identifier: MIT
// Modal UI: dialog boxes from templates and message boxes. Each runs the
// layer's own message loop until it ends, so the owner keeps receiving its
// messages (timers, paints) meanwhile.
#include <algorithm>
#include <string_view>
#include <vector>

#include "state.h"

namespace host::detail {

void ModalBegin(HWND owner, HWND newActive) {
  if (Window *o = WindowOf(owner)) {
    o->enabled = false;
    TheBackend().EnabledChanged(owner, false);
  }
  SetActive(newActive, WA_ACTIVE);
}

void ModalEnd(HWND owner) {
  if (Window *o = WindowOf(owner)) {
    o->enabled = true;
    TheBackend().EnabledChanged(owner, true);
    SetActive(owner, WA_ACTIVE);
  }
}

int BeginRequest() { return TheLayer().requests.Take(); }

void EndRequest(int request) {
  TheLayer().completed.erase(request);
  TheLayer().requests.Give(static_cast<HANDLE>(request));
}

bool AwaitCompletion(int request, Event *ev) {
  Layer &l = TheLayer();
  ModalLoop([&] { return l.completed.count(request) != 0; });
  auto it = l.completed.find(request);
  if (it == l.completed.end()) return false;
  *ev = it->second;
  l.completed.erase(it);
  return true;
}

}  // namespace host::detail

using namespace host::detail;

int16_t MessageBox(HWND hWndParent, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  int request = BeginRequest();
  if (request == 0) return 0;
  host::MessageBoxRequest req{hWndParent, lpText ? lpText : "", lpCaption ? lpCaption : "Error", uType};
  ModalBegin(hWndParent, 0);
  TheBackend().OpenMessageBox(request, req);
  host::Event ev;
  bool answered = AwaitCompletion(request, &ev);
  TheBackend().CloseModal(request);
  EndRequest(request);
  ModalEnd(hWndParent);
  return (answered && ev.id != 0) ? static_cast<int16_t>(ev.id) : IDOK;
}

FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE) { return lpProc; }

void FreeProcInstance(FARPROC) {}

namespace {

// The dialog's window: owned by the parent, shown, run by its procedure.
std::unique_ptr<Window> DialogWindow(HWND dlg, const DLGRES *tmpl, HWND parent, DLGPROC proc) {
  auto w = std::make_unique<Window>();
  w->hwnd = dlg;
  w->owner = parent;
  w->dlgProc = proc;
  w->style = tmpl->style;
  w->title = tmpl->caption ? tmpl->caption : "";
  w->visible = true;
  return w;
}

// The icon of each item that is an icon static, nullptr for the others.
std::vector<const ICONRES *> DialogIcons(const DLGRES *tmpl) {
  std::vector<const ICONRES *> icons;
  for (UINT i = 0; i < tmpl->count; ++i) {
    const DLGITEMRES &item = tmpl->items[i];
    bool icon = (item.style & 0x0F) == SS_ICON && item.className != nullptr &&
                std::string_view(item.className) == "static";
    icons.push_back(icon ? static_cast<const ICONRES *>(FindResourceData(RT_GROUP_ICON, item.text))
                         : nullptr);
  }
  return icons;
}

}  // namespace

int16_t DialogBox(HINSTANCE, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc) {
  Layer &l = TheLayer();
  auto *tmpl = static_cast<const DLGRES *>(FindResourceData(RT_DIALOG, lpTemplateName));
  if (tmpl == nullptr || lpDialogFunc == nullptr) return -1;
  int request = BeginRequest();
  HWND dlg = l.hwnds.Take();
  if (request == 0 || dlg == 0) {
    EndRequest(request);
    l.hwnds.Give(dlg);
    return -1;
  }
  AddWindow(DialogWindow(dlg, tmpl, hWndParent, lpDialogFunc));
  host::DialogRequest req{hWndParent, dlg, tmpl, DialogIcons(tmpl)};
  // The dialog, unless it was destroyed meanwhile: then its handle may
  // already belong to another window.
  auto self = [dlg] {
    Window *d = WindowOf(dlg);
    return d != nullptr && d->dlgProc != nullptr ? d : nullptr;
  };
  CallProc(dlg, WM_INITDIALOG, 0, 0);
  bool shown = self() != nullptr && !self()->dialogEnded;
  if (shown) {
    TheBackend().OpenDialog(request, req);
    ModalBegin(hWndParent, dlg);
    ModalLoop([&self] {
      Window *d = self();
      return d == nullptr || d->dialogEnded;
    });
    TheBackend().CloseModal(request);
  }
  EndRequest(request);
  Window *d = self();
  int16_t result = (d && d->dialogEnded) ? d->dialogResult : -1;
  if (d != nullptr) {
    if (l.active == dlg) l.active = 0;  // the owner takes it back below
    RemoveWindow(dlg);
  }
  if (shown) ModalEnd(hWndParent);
  return result;
}

void EndDialog(HWND hDlg, int16_t nResult) {
  Window *d = WindowOf(hDlg);
  if (d == nullptr || d->dlgProc == nullptr) return;
  d->dialogEnded = true;
  d->dialogResult = nResult;
}
