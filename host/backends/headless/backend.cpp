// SPDX-License-Identifier: MIT
// The headless backend: the virtual clock, the script, and the record of
// what the program showed.
#include "backend.h"

#include <algorithm>
#include <cstdio>

#include "host/api/user.h"
#include "host/base/kernel.h"
#include "host/testing.h"

namespace host::headless {

// Plays a script against the program on a virtual clock and records in the caller's Run what the
// program showed. WaitEvent drives it: due steps pass through Ready and ToEvent to become events,
// now_ moves on when no step is due, and Finish ends the run. The window and modal notifications
// keep the state that later steps look up, and MessageSeen counts the ticks they can wait for. The
// Run is written through a pointer, so it must stay alive as long as the backend is in use.
HeadlessBackend::HeadlessBackend(Script script, Options options, Run *run)
    : script_(std::move(script)), options_(options), run_(run), sound_(&run->sound) {
  run_->sound.device = options_.soundDevice;
  SetDebugObserver([this](const char *s) { run_->debugOutput.emplace_back(s); });
  run_->settings = options_.settings;
}

// Looks in the Run's settings, which start as a copy of those in the options. *value is left
// untouched when the key is missing.
bool HeadlessBackend::ReadSetting(const std::string &key, std::string *value) {
  auto it = run_->settings.find(key);
  if (it == run_->settings.end()) return false;
  *value = it->second;
  return true;
}

// The observer captured this, so it has to go before the object does.
HeadlessBackend::~HeadlessBackend() { SetDebugObserver(nullptr); }

// Searches from the newest end, so with two modals of one kind open the later one is answered
// first. The pointer leads into modals_ and holds only until that list changes.
const HeadlessBackend::Modal *HeadlessBackend::Latest(ModalKind kind) const {
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
    if (it->kind == kind) return &*it;
  return nullptr;
}

// Tick and time triggers count from the moment the previous step was taken, not from the start of
// the run: after a step taken at tick 10, a step with ticks 3 is ready at tick 13.
bool HeadlessBackend::Ready(const Script::Step &s) const {
  switch (s.trigger) {
    case Script::Step::kNow: break;
    case Script::Step::kTicks:
      if (run_->ticks - ticksAtStep_ < s.ticks) return false;
      break;
    case Script::Step::kMs:
      if (now_ - msAtStep_ < s.ms) return false;
      break;
    case Script::Step::kDialog:
      if (!Latest(ModalKind::kDialog)) return false;
      break;
    case Script::Step::kMessageBox:
      if (!Latest(ModalKind::kMessageBox)) return false;
      break;
    case Script::Step::kFileDialog:
      if (!Latest(ModalKind::kFileDialog)) return false;
      break;
  }
  // A modal answer waits until its kind of modal UI is open.
  switch (s.action) {
    case Script::Step::kAnswerFile:
    case Script::Step::kCancelFile: return Latest(ModalKind::kFileDialog) != nullptr;
    case Script::Step::kDialogOk:
    case Script::Step::kDialogEsc:
    case Script::Step::kDialogClose: return Latest(ModalKind::kDialog) != nullptr;
    case Script::Step::kDismissMessageBox: return Latest(ModalKind::kMessageBox) != nullptr;
    default: return true;
  }
}

// Returns true when *ev is to be delivered. On false the step is used up all the same and
// WaitEvent goes on to the next one. The modal pointers may be null here; the cases that use them
// rely on Ready having found a modal of that kind.
bool HeadlessBackend::ToEvent(const Script::Step &s, Event *ev) {
  using S = Script::Step;
  *ev = Event{};
  ev->hwnd = main_;
  const Modal *file = Latest(ModalKind::kFileDialog);
  const Modal *dlg = Latest(ModalKind::kDialog);
  const Modal *box = Latest(ModalKind::kMessageBox);
  switch (s.action) {
    // The callback runs at once, inside WaitEvent, and makes no event for the layer.
    case S::kCall: s.call(MakeLive()); return false;
    case S::kEnterMenu: ev->kind = Event::kMenuEntered; break;
    case S::kMenu: ev->kind = Event::kMenuCommand, ev->id = s.id; break;
    case S::kMinimize: ev->kind = Event::kMinimize; break;
    case S::kRestore: ev->kind = Event::kRestore; break;
    case S::kActivateOther: ev->kind = Event::kDeactivated; break;
    case S::kActivate: ev->kind = Event::kActivated, ev->id = s.id; break;
    case S::kResize: ev->kind = Event::kResized, ev->width = s.width, ev->height = s.height; break;
    case S::kClose: ev->kind = Event::kCloseRequested; break;
    case S::kExpose: ev->kind = Event::kExpose, ev->rect = s.rect; break;
    case S::kDrop: ev->kind = Event::kFilesDropped, ev->paths = s.paths; break;
    case S::kKey: ev->kind = Event::kKeyDown, ev->id = s.id, ev->modifiers = s.modifiers; break;
    // The step carries the point in its width and height fields, as kMove does.
    case S::kDoubleClick: ev->kind = Event::kDoubleClick, ev->x = s.width, ev->y = s.height; break;
    case S::kMove:  // the screen shows the window there at once
      ev->kind = Event::kMoved, ev->x = s.width, ev->y = s.height;
      if (!views_[main_].fullScreen) views_[main_].x = s.width, views_[main_].y = s.height;
      break;
    case S::kAnswerFile:
      ev->kind = Event::kFileChosen, ev->request = file->request, ev->path = s.path;
      break;
    case S::kCancelFile: ev->kind = Event::kFileCancelled, ev->request = file->request; break;
    case S::kDialogOk:
      ev->kind = Event::kDialogCommand, ev->id = IDOK, ev->request = dlg->request;
      ev->hwnd = dlg->dialog;
      break;
    case S::kDialogEsc:
      ev->kind = Event::kDialogEscape, ev->request = dlg->request, ev->hwnd = dlg->dialog;
      break;
    case S::kDialogClose:
      ev->kind = Event::kDialogClose, ev->request = dlg->request, ev->hwnd = dlg->dialog;
      break;
    case S::kDismissMessageBox:
      ev->kind = Event::kMessageBoxClosed, ev->id = IDOK, ev->request = box->request;
      break;
  }
  bool onMain = ev->hwnd == main_;
  // Steps aimed at the main window are dropped before it exists and after it is destroyed. Dialog
  // events carry the dialog's own handle and so pass.
  return !onMain || (main_ != 0 && views_[main_].alive);
}

// Once finishing has begun, no further step is played. The limits are checked before the script,
// so a ready step does not run once a limit has been reached.
bool HeadlessBackend::WaitEvent(Millis deadline, Event *ev) {
  if (finishing_ > 0) return Finish(ev);
  if (now_ > options_.maxVirtualMs) {
    run_->timedOut = true;
    return Finish(ev);
  }
  if (script_.stopAfterTicks != 0 && run_->ticks >= script_.stopAfterTicks) return Finish(ev);
  while (next_ < script_.steps.size() && Ready(script_.steps[next_])) {
    const Script::Step &s = script_.steps[next_++];
    // The new reference point is set before the step acts, and also for steps that yield no event,
    // so the next step's wait starts here.
    ticksAtStep_ = run_->ticks;
    msAtStep_ = now_;
    if (ToEvent(s, ev)) return true;
  }
  // A step waiting for the clock: time passes up to it, or to the deadline.
  if (next_ < script_.steps.size() && script_.steps[next_].trigger == Script::Step::kMs)
    deadline = std::min(deadline, msAtStep_ + script_.steps[next_].ms);
  if (deadline == kNoDeadline) {
    // Nothing can happen any more. With steps left, one waits in vain.
    run_->stalled = next_ < script_.steps.size();
    return Finish(ev);
  }
  // Time jumps instead of being waited for. If the last step was taken at 1000 and the next has ms
  // 500, a timer deadline of 1055 moves the clock to 1055; a later deadline of 1520 is cut to
  // 1500, and the following call finds the step ready.
  if (deadline > now_) now_ = deadline;
  return false;
}

// The counter goes up on every call, so the close request can be sent only on the first one. An
// open modal or a disabled main window skips it and terminates directly.
bool HeadlessBackend::Finish(Event *ev) {
  // Taken before the close request goes out, so the record shows the timers that were running
  // before the program began to shut down.
  Snapshot();
  *ev = Event{};
  // First a normal close of the main window; if that does not end the run,
  // termination.
  if (finishing_++ == 0 && modals_.empty() && main_ != 0 && views_[main_].alive &&
      views_[main_].enabled) {
    ev->kind = Event::kCloseRequested;
    ev->hwnd = main_;
    return true;
  }
  ev->kind = Event::kTerminate;
  return true;
}

// The first call wins: the one from RunEnded has an effect only if Finish was never reached.
void HeadlessBackend::Snapshot() {
  if (snapshotTaken_) return;
  snapshotTaken_ = true;
  run_->timersAlive.clear();
  for (const LiveTimer &t : LiveTimers()) run_->timersAlive.push_back({t.hwnd, t.id, t.elapse});
}

Live HeadlessBackend::MakeLive() {
  static const WindowView none;
  auto it = views_.find(main_);
  // sound_ works on run_->sound, so it is brought up to the current time before the played samples
  // are counted below.
  sound_.Advance(now_);
  Live live{it == views_.end() ? none : it->second, run_->ticks, now_, {},
            run_->sound.played.size()};
  for (const LiveTimer &t : LiveTimers()) live.timersAlive.push_back({t.hwnd, t.id, t.elapse});
  return live;
}

void HeadlessBackend::WindowCreated(const WindowInfo &info) {
  WindowView &v = views_[info.hwnd];
  // Clears whatever an earlier window with the same handle left, so that SizeChanged starts from
  // an empty buffer.
  v = WindowView{};
  v.hwnd = info.hwnd;
  v.alive = true;
  v.title = info.title;
  v.x = info.x, v.y = info.y;
  SizeChanged(info.hwnd, info.outerWidth, info.outerHeight, info.clientWidth, info.clientHeight);
  // The first window without an owner becomes the main one, and later ones do not replace it.
  if (main_ == 0 && info.owner == 0) main_ = info.hwnd;
}

// The view stays in the map, marked dead, so later lookups still find it. The main window's last
// state is saved here because RunEnded copies it only while the window is alive.
void HeadlessBackend::WindowDestroyed(HWND hwnd) {
  views_[hwnd].alive = false;
  views_[hwnd].visible = false;
  if (hwnd == main_) run_->main = views_[hwnd];
}

// Keeps the overlapping top-left part and sets the rest to 0: going from 100 x 80 to 60 x 90 keeps
// 60 pixels of each of the 80 rows and adds 10 zero rows. The old client size is needed to address
// the old rows, so it is replaced last.
void HeadlessBackend::SizeChanged(HWND hwnd, int16_t ow, int16_t oh, int16_t cw, int16_t ch) {
  WindowView &v = views_[hwnd];
  v.outerWidth = ow, v.outerHeight = oh;
  if (cw == v.clientWidth && ch == v.clientHeight) return;
  std::vector<uint32_t> px(size_t(cw) * ch, 0);
  int16_t keepW = std::min(cw, v.clientWidth);  // 0 when either buffer is empty
  for (int y = 0; keepW > 0 && y < std::min(ch, v.clientHeight); ++y)
    std::copy_n(v.pixels.data() + size_t(y) * v.clientWidth, keepW, px.data() + size_t(y) * cw);
  v.pixels.swap(px);
  v.clientWidth = cw, v.clientHeight = ch;
}

// Copies the pixels, so the record does not depend on the layer's buffer. The rectangle is clipped
// to both the buffer and the view: columns 90 to 130 with a 120-wide buffer and a 100-wide view
// copy 90 to 99. Source rows step by stride, view rows by clientWidth.
void HeadlessBackend::PixelsChanged(HWND hwnd, const RECT &r, const ClientPixels &p) {
  WindowView &v = views_[hwnd];
  int right = std::min<int>({r.right, p.width, v.clientWidth});
  int bottom = std::min<int>({r.bottom, p.height, v.clientHeight});
  for (int y = std::max<int>(r.top, 0); y < bottom; ++y)
    for (int x = std::max<int>(r.left, 0); x < right; ++x)
      v.pixels[size_t(y) * v.clientWidth + x] = p.pixels[size_t(y) * p.stride + x];
}

// Right and bottom are exclusive, so equal edges already mean empty.
static bool Empty(const RECT &r) { return r.left >= r.right || r.top >= r.bottom; }

RECT HeadlessBackend::ScreenArea() { return options_.screen; }

RECT HeadlessBackend::WorkArea() {
  return Empty(options_.workArea) ? ScreenArea() : options_.workArea;
}

// Draws no real glyphs: each byte other than a space becomes a solid block in columns 1 to 4 and
// rows 3 to 10 of its cell. The result depends on no installed font, and the text itself is kept
// in run_->texts.
TextImage HeadlessBackend::RenderText(const std::string &text) {
  run_->texts.push_back(text);
  TextImage img;
  img.width = int(text.size()) * kTextCellWidth;
  img.height = kTextCellHeight;
  img.coverage.assign(size_t(img.width) * img.height, 0);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ')
      for (int y = 3; y < 11; ++y)
        for (int x = 1; x < 5; ++x) img.coverage[size_t(y) * img.width + i * kTextCellWidth + x] = 255;
  return img;
}

void HeadlessBackend::OpenMessageBox(int request, const MessageBoxRequest &req) {
  run_->messageBoxes.push_back({req.text, req.caption, req.style});
  if (!options_.reportName.empty())
    std::fprintf(stderr, "%s: %s: %s\n", options_.reportName.c_str(), req.caption.c_str(),
                 req.text.c_str());
  // The 0 stands for no dialog handle; a message box is answered by its request id alone.
  modals_.push_back({request, ModalKind::kMessageBox, 0});
}

void HeadlessBackend::OpenDialog(int request, const DialogRequest &req) {
  run_->dialogs.push_back(req.tmpl->caption ? req.tmpl->caption : "");
  modals_.push_back({request, ModalKind::kDialog, req.dialog});
}

void HeadlessBackend::OpenFileDialog(int request, const FileDialogRequest &req) {
  run_->fileDialogs.push_back(req);
  modals_.push_back({request, ModalKind::kFileDialog, 0});
}

void HeadlessBackend::CloseModal(int request) {
  // Sending an answer event does not take the modal off the list, so Latest finds it until this
  // call. An unknown id changes nothing.
  std::erase_if(modals_, [request](const Modal &m) { return m.request == request; });
}

void HeadlessBackend::ShowHelp(HWND, const std::string &path, UINT command, DWORD data) {
  run_->helpRequests.push_back({path, command, data});
}

void HeadlessBackend::MessageSeen(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Timer messages for any window count, whether or not messages are being recorded.
  if (msg == WM_TIMER) ++run_->ticks;
  if (options_.recordMessages) run_->messages.push_back({hwnd, msg, wParam, lParam});
}

void HeadlessBackend::RunEnded(int exitCode) {
  sound_.Advance(now_);
  Snapshot();
  run_->exitCode = exitCode;
  run_->virtualMs = now_;
  // Tells a run that ended before its script did from one that played every step.
  run_->stepsLeft = next_ < script_.steps.size();
  if (main_ != 0 && views_[main_].alive) run_->main = views_[main_];
}

}  // namespace host::headless
