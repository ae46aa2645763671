// SPDX-License-Identifier: MIT
// Building scripts of user actions.
#include "headless.h"

namespace host::headless {

// Builds the list of steps through chained calls. A trigger method only notes its condition in
// next_; an action method makes a Step and passes it to Add, which joins the two, appends the
// result to steps and resets next_. So AfterTicks(3).Menu(7).Close() gives a menu step with kTicks
// and 3, then a close step with kNow. A trigger that no action follows never reaches steps.
Script &Script::Add(Step step) {
  step.trigger = next_.trigger;
  step.ticks = next_.ticks;
  step.ms = next_.ms;
  next_ = Step{};
  steps.push_back(std::move(step));
  return *this;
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
// A second trigger before the action replaces the first: after AfterTicks(3).OnDialog() the step
// has kDialog, though its ticks field still holds 3.
Script &Script::OnDialog() { return next_.trigger = Step::kDialog, *this; }
Script &Script::OnMessageBox() { return next_.trigger = Step::kMessageBox, *this; }
Script &Script::OnFileDialog() { return next_.trigger = Step::kFileDialog, *this; }

Script &Script::EnterMenu() { return Add({.action = Step::kEnterMenu}); }
Script &Script::Menu(UINT commandId) { return Add({.action = Step::kMenu, .id = commandId}); }
Script &Script::Minimize() { return Add({.action = Step::kMinimize}); }
Script &Script::Restore() { return Add({.action = Step::kRestore}); }
Script &Script::ActivateOther() { return Add({.action = Step::kActivateOther}); }
Script &Script::Activate(bool click) {
  // The click flag travels in id, as 1 or 0.
  return Add({.action = Step::kActivate, .id = UINT(click ? 1 : 0)});
}
Script &Script::Resize(int16_t clientWidth, int16_t clientHeight) {
  return Add({.action = Step::kResize, .width = clientWidth, .height = clientHeight});
}
Script &Script::Close() { return Add({.action = Step::kClose}); }
Script &Script::Expose(const RECT &rect) { return Add({.action = Step::kExpose, .rect = rect}); }
Script &Script::Key(UINT virtualKey, UINT modifiers) {
  return Add({.action = Step::kKey, .id = virtualKey, .modifiers = modifiers});
}
Script &Script::Drop(const std::vector<std::string> &paths) {
  return Add({.action = Step::kDrop, .paths = paths});
}
// A point goes in width and height.
Script &Script::DoubleClick(int16_t x, int16_t y) {
  return Add({.action = Step::kDoubleClick, .width = x, .height = y});
}
Script &Script::Move(int16_t x, int16_t y) {
  // The point travels in width and height, as in DoubleClick, but means the outer corner, not a
  // client point.
  return Add({.action = Step::kMove, .width = x, .height = y});
}
Script &Script::AnswerFile(const std::string &path) {
  return Add({.action = Step::kAnswerFile, .path = path});
}
Script &Script::CancelFile() { return Add({.action = Step::kCancelFile}); }
Script &Script::DialogOk() { return Add({.action = Step::kDialogOk}); }
Script &Script::DialogEsc() { return Add({.action = Step::kDialogEsc}); }
Script &Script::DialogClose() { return Add({.action = Step::kDialogClose}); }
Script &Script::DismissMessageBox() { return Add({.action = Step::kDismissMessageBox}); }
// The function runs later, during the run, so whatever it captures by reference must live until
// then.
Script &Script::Call(std::function<void(const Live &)> f) {
  return Add({.action = Step::kCall, .call = std::move(f)});
}
// This is a setting of the whole script, not a step: its place in the chain does not matter, a
// pending trigger stays for the next action, and the last call wins.
Script &Script::StopAfterTicks(unsigned n) {
  stopAfterTicks = n;
  return *this;
}

}  // namespace host::headless
