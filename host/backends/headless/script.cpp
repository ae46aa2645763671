// Building scripts of user actions.
#include "headless.h"

namespace host::headless {

Script &Script::Add(Step step) {
  step.trigger = next_.trigger;
  step.ticks = next_.ticks;
  step.ms = next_.ms;
  next_ = Step{};
  steps.push_back(std::move(step));
  return *this;
}

static Script::Step Act(Script::Step::Action a) {
  Script::Step s;
  s.action = a;
  return s;
}

Script &Script::AfterTicks(unsigned n) {
  next_.trigger = Step::kTicks;
  next_.ticks = n;
  return *this;
}
Script &Script::AfterMs(Millis n) {
  next_.trigger = Step::kMs;
  next_.ms = n;
  return *this;
}
Script &Script::OnDialog() { return next_.trigger = Step::kDialog, *this; }
Script &Script::OnMessageBox() { return next_.trigger = Step::kMessageBox, *this; }
Script &Script::OnFileDialog() { return next_.trigger = Step::kFileDialog, *this; }

Script &Script::EnterMenu() { return Add(Act(Step::kEnterMenu)); }
Script &Script::Menu(UINT commandId) {
  Step s = Act(Step::kMenu);
  s.id = commandId;
  return Add(std::move(s));
}
Script &Script::Minimize() { return Add(Act(Step::kMinimize)); }
Script &Script::Restore() { return Add(Act(Step::kRestore)); }
Script &Script::ActivateOther() { return Add(Act(Step::kActivateOther)); }
Script &Script::Activate(bool click) {
  Step s = Act(Step::kActivate);
  s.id = click ? 1 : 0;
  return Add(std::move(s));
}
Script &Script::Resize(int16_t clientWidth, int16_t clientHeight) {
  Step s = Act(Step::kResize);
  s.width = clientWidth;
  s.height = clientHeight;
  return Add(std::move(s));
}
Script &Script::Close() { return Add(Act(Step::kClose)); }
Script &Script::Expose(const RECT &rect) {
  Step s = Act(Step::kExpose);
  s.rect = rect;
  return Add(std::move(s));
}
Script &Script::Key(UINT virtualKey, UINT modifiers) {
  Step s = Act(Step::kKey);
  s.id = virtualKey;
  s.modifiers = modifiers;
  return Add(std::move(s));
}
Script &Script::Drop(const std::vector<std::string> &paths) {
  Step s = Act(Step::kDrop);
  s.paths = paths;
  return Add(std::move(s));
}
Script &Script::DoubleClick(int16_t x, int16_t y) {
  Step s = Act(Step::kDoubleClick);
  s.width = x;
  s.height = y;
  return Add(std::move(s));
}
Script &Script::Move(int16_t x, int16_t y) {
  Step s = Act(Step::kMove);
  s.width = x;
  s.height = y;
  return Add(std::move(s));
}
Script &Script::AnswerFile(const std::string &path) {
  Step s = Act(Step::kAnswerFile);
  s.path = path;
  return Add(std::move(s));
}
Script &Script::CancelFile() { return Add(Act(Step::kCancelFile)); }
Script &Script::DialogOk() { return Add(Act(Step::kDialogOk)); }
Script &Script::DialogEsc() { return Add(Act(Step::kDialogEsc)); }
Script &Script::DialogClose() { return Add(Act(Step::kDialogClose)); }
Script &Script::DismissMessageBox() { return Add(Act(Step::kDismissMessageBox)); }
Script &Script::Call(std::function<void(const Live &)> f) {
  Step s = Act(Step::kCall);
  s.call = std::move(f);
  return Add(std::move(s));
}
Script &Script::StopAfterTicks(unsigned n) {
  stopAfterTicks = n;
  return *this;
}

}  // namespace host::headless
