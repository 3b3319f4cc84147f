/*
 * Routes each modal dialog to the installed runner or, when there is none, to a headless runner
 * that takes the next queued script, plays it against the dialog procedure and keeps a record of
 * the run. The runner, the script queue and the records are shared process-wide in one State and
 * are guarded by a single mutex. A Dialog copies each control of its template into an Item. The
 * free functions are the procedure's only way to change a Dialog; they ignore a null dialog and
 * any unknown control id. Edit text is wiped whenever it is replaced, and again when the dialog is
 * destroyed.
 */
#include "platform/dialog.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/display_state.h"
#include "platform/termination.h"
#include "platform/window.h"

namespace platform {
namespace {

// Process-wide dialog state. Every reader and writer takes the mutex, and it is never held while a
// runner or dialog procedure runs.
struct State {
  std::mutex mutex;
  DialogRunner runner;
  std::deque<DialogScript> scripts;
  std::vector<DialogRecord> recorded;
};

// Built on first use as a function-local static, so callers need no set-up order.
State& Get() {
  static State s;
  return s;
}

// Zeroes the characters in the string's own buffer before clearing it, because clear() alone only
// drops the length and leaves the old bytes in place.
void Wipe(std::string& text) {
  if (!text.empty()) SecureZero(text.data(), text.size());
  text.clear();
}

// Picks the first DefaultPushButton in template order. A template without one answers kDialogOk,
// so an unscripted run still presses a button.
int DefaultButton(const DialogTemplate& t) {
  for (int i = 0; i < t.control_count; ++i) {
    if (t.controls[i].kind == DialogControlKind::DefaultPushButton) return t.controls[i].id;
  }
  return kDialogOk;
}

// Pops one script under the lock, then releases the lock before calling the procedure. A procedure
// that itself takes the lock, for example through a nested RunModalDialog, therefore does not
// block on a mutex it already holds.
intptr_t RunHeadless(const DialogTemplate& t, DialogProc proc) {
  DialogScript script;
  bool scripted = false;
  {
    State& s = Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.scripts.empty()) {
      script = std::move(s.scripts.front());
      s.scripts.pop_front();
      scripted = true;
    }
  }
  if (!scripted) script.command = DefaultButton(t);

  Dialog dialog(t);
  DialogRecord record;
  record.resource_id = t.resource_id;
  record.title = t.title != nullptr ? t.title : "";
  record.owner = BoxOwner();
  record.frontToBack = detail::StackingWithBox(record.title, record.owner);
  // If Init already called EndDialog, nothing is typed and no command is sent. record.command then
  // stays 0.
  proc(&dialog, DialogMessage::Init, 0);
  record.focus_at_start = dialog.focus();
  if (!dialog.ended()) {
    // Each typed text goes into its control and is then wiped from the script, so the popped
    // script holds no typed text after the run. Text aimed at an unknown id is still wiped.
    for (auto& [id, text] : script.typed) {
      SetDialogItemText(&dialog, id, text.c_str());
      Wipe(text);
    }
    // A request to end the program, or its window closed meanwhile, closes
    // the dialog instead.
    const bool ended = detail::BoxLoopEnded(record.owner);
    // Parses as (TerminationRequested() || ended) ? kDialogCancel : script.command.
    record.command = TerminationRequested() || ended ? kDialogCancel : script.command;
    proc(&dialog, DialogMessage::Command, record.command);
  }
  // The procedure gets exactly one Command. If it never calls EndDialog, the result stays 0.
  record.result = dialog.result();
  {
    State& s = Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.recorded.push_back(record);
  }
  return dialog.result();
}

}  // namespace

void SecureZero(void* data, size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size-- > 0) *p++ = 0;
}

// Edit and hidden-edit controls start empty whatever text the template gives them. A null text
// also gives an empty string. List boxes start with no rows.
Dialog::Dialog(const DialogTemplate& t) : template_(t) {
  for (int i = 0; i < t.control_count; ++i) {
    const DialogControl& c = t.controls[i];
    items_.push_back(Item{c.id,
                          c.kind,
                          c.kind == DialogControlKind::Edit ||
                                  c.kind == DialogControlKind::HiddenEdit || c.text == nullptr
                              ? std::string()
                              : std::string(c.text),
                          {}});
  }
}

Dialog::~Dialog() {
  for (Item& item : items_) Wipe(item.text);
}

// Negative ids never match, so controls marked -1 cannot be addressed. When ids repeat, the first
// item in template order wins.
Dialog::Item* Dialog::Find(int control_id) {
  if (control_id < 0) return nullptr;
  for (Item& item : items_) {
    if (item.id == control_id) return &item;
  }
  return nullptr;
}

const Dialog::Item* Dialog::Find(int control_id) const {
  return const_cast<Dialog*>(this)->Find(control_id);
}

const std::string* Dialog::Text(int control_id) const {
  const Item* item = Find(control_id);
  return item != nullptr ? &item->text : nullptr;
}

const std::vector<std::string>* Dialog::ListRows(int control_id) const {
  const Item* item = Find(control_id);
  return item != nullptr && item->kind == DialogControlKind::ListBox ? &item->rows : nullptr;
}

// A nonzero size always leaves out terminated, even when nothing matched. Example: text "hello"
// with size 4 copies "hel", writes the terminator at out[3] and answers 3.
size_t GetDialogItemText(Dialog* dialog, int control_id, char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  out[0] = 0;
  if (dialog == nullptr) return 0;
  const Dialog::Item* item = dialog->Find(control_id);
  if (item == nullptr) return 0;
  size_t n = std::min(item->text.size(), size - 1);
  std::memcpy(out, item->text.data(), n);
  out[n] = 0;
  return n;
}

void SetDialogItemText(Dialog* dialog, int control_id, const char* text) {
  if (dialog == nullptr) return;
  Dialog::Item* item = dialog->Find(control_id);
  if (item == nullptr) return;
  // The old text is wiped before it is replaced. A null text leaves the control empty.
  Wipe(item->text);
  if (text != nullptr) item->text = text;
}

void SetDialogFocus(Dialog* dialog, int control_id) {
  // The focus changes only to an id that exists; -1 stays the value before any valid call.
  if (dialog != nullptr && dialog->Find(control_id) != nullptr) dialog->focus_ = control_id;
}

void EndDialog(Dialog* dialog, intptr_t result) {
  if (dialog == nullptr) return;
  // Later calls overwrite the result; only the last one counts.
  dialog->ended_ = true;
  dialog->result_ = result;
}

void AddListBoxString(Dialog* dialog, int control_id, const char* text) {
  if (dialog == nullptr) return;
  Dialog::Item* item = dialog->Find(control_id);
  // Rows are added only to list boxes. A null text adds an empty row.
  if (item == nullptr || item->kind != DialogControlKind::ListBox) return;
  item->rows.emplace_back(text != nullptr ? text : "");
}

intptr_t RunModalDialog(const DialogTemplate& dialog_template, DialogProc proc) {
  // A null procedure answers 0 without running or recording anything.
  if (proc == nullptr) return 0;
  DialogRunner runner;
  {
    State& s = Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The runner is copied under the lock and called after the lock is released, so a runner may
    // call SetDialogRunner or ScriptDialogs.
    runner = s.runner;
  }
  if (runner) return runner(dialog_template, proc);
  return RunHeadless(dialog_template, proc);
}

void SetDialogRunner(DialogRunner runner) {
  State& s = Get();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.runner = std::move(runner);
}

void ScriptDialogs(std::vector<DialogScript> scripts) {
  State& s = Get();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Replaces the whole queue rather than appending to it. The typed text of every discarded script
  // is wiped first.
  for (DialogScript& script : s.scripts) {
    for (auto& typed : script.typed) Wipe(typed.second);
  }
  s.scripts.clear();
  for (DialogScript& script : scripts) s.scripts.push_back(std::move(script));
}

std::vector<DialogRecord> TakeRecordedDialogs() {
  State& s = Get();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<DialogRecord> out;
  // Swapping hands over every record and leaves the store empty for the next run.
  out.swap(s.recorded);
  return out;
}

}  // namespace platform
