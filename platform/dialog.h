// Modal dialogs built from a template: push buttons, static texts, edit
// fields (plain or hidden, for passwords) and list boxes. The caller's dialog
// procedure is called with an initialisation message and with the command of
// each button; it reads the edits, sets the focus and ends the dialog through
// the functions below.
//
// A dialog belongs to the program's window while that window is shown: it
// comes up in front of it and takes the keyboard. Closing that window while
// the dialog is up sends Cancel, and the close waits in the window's queue.
//
// A back end that really shows dialogs installs a runner (SetDialogRunner).
// Without one the headless runner answers from a script that tests give
// (ScriptDialogs) and records every dialog it ran; it never records what was
// typed into a hidden edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class DialogControlKind {
  PushButton,
  DefaultPushButton,  // what Enter presses
  StaticText,
  Edit,
  HiddenEdit,  // shows hidden characters in place of what is typed
  ListBox,
};

// Sizes and positions in dialog units.
struct DialogControl {
  int id;  // -1 for a control that sends nothing and is never addressed
  DialogControlKind kind;
  const char* text;
  int x, y, width, height;
};

struct DialogTemplate {
  int resource_id;
  const char* title;
  int width, height;
  const char* font_face;
  int font_points;
  const DialogControl* controls;
  int control_count;
};

// Command ids every dialog shares: the OK and Cancel buttons. Closing a
// dialog, pressing Esc or a request to end the program (SIGTERM, SIGINT)
// sends Cancel.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

enum class DialogMessage { Init, Command };

class Dialog;  // a running dialog; valid only while its procedure runs

// The dialog procedure: `value` is the command id for Command, 0 for Init.
using DialogProc = intptr_t (*)(Dialog* dialog, DialogMessage message, intptr_t value);

// Runs the dialog modally and answers the result its procedure gave to
// EndDialog (0 when the dialog went away without one).
intptr_t RunModalDialog(const DialogTemplate& dialog_template, DialogProc proc);

// Calls a dialog procedure may make. Unknown control ids do nothing.
// Copies at most size - 1 characters of the control's text and terminates
// the copy; answers the number of characters copied.
size_t GetDialogItemText(Dialog* dialog, int control_id, char* out, size_t size);
void SetDialogItemText(Dialog* dialog, int control_id, const char* text);
void SetDialogFocus(Dialog* dialog, int control_id);
// Ends the modal loop once the procedure returns.
void EndDialog(Dialog* dialog, intptr_t result);
// Appends a row to a list box.
void AddListBoxString(Dialog* dialog, int control_id, const char* text);

// The state of a running dialog as a runner sees it.
class Dialog {
 public:
  explicit Dialog(const DialogTemplate& dialog_template);
  ~Dialog();  // wipes every edit's text
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  const DialogTemplate& dialog_template() const { return template_; }
  int focus() const { return focus_; }
  bool ended() const { return ended_; }
  intptr_t result() const { return result_; }
  // The text of an edit or static control; null for an unknown id.
  const std::string* Text(int control_id) const;
  const std::vector<std::string>* ListRows(int control_id) const;

 private:
  friend size_t GetDialogItemText(Dialog*, int, char*, size_t);
  friend void SetDialogItemText(Dialog*, int, const char*);
  friend void SetDialogFocus(Dialog*, int);
  friend void EndDialog(Dialog*, intptr_t);
  friend void AddListBoxString(Dialog*, int, const char*);

  struct Item {
    int id;
    DialogControlKind kind;
    std::string text;
    std::vector<std::string> rows;
  };
  Item* Find(int control_id);
  const Item* Find(int control_id) const;

  const DialogTemplate& template_;
  std::vector<Item> items_;
  int focus_ = -1;
  bool ended_ = false;
  intptr_t result_ = 0;
};

// A back end's runner: shows the dialog, calls the procedure, returns when
// EndDialog was called (or the dialog was destroyed). An empty runner
// restores the headless one.
using DialogRunner = std::function<intptr_t(const DialogTemplate&, DialogProc)>;
void SetDialogRunner(DialogRunner runner);

// Headless script of one dialog: texts typed into edits (control id, text),
// then the button pressed. Unscripted dialogs press the default button.
struct DialogScript {
  std::vector<std::pair<int, std::string>> typed;
  int command = kDialogOk;
};
void ScriptDialogs(std::vector<DialogScript> scripts);

// What the headless runner saw of one dialog. Hidden edits are never kept.
struct DialogRecord {
  int resource_id = 0;
  std::string title;
  int focus_at_start = -1;  // the control that had the focus after Init
  int command = 0;
  intptr_t result = 0;
  uintptr_t owner = 0;  // the window it belonged to (platform::BoxOwner), or 0
  // The titles of the dialog and the program's window, front to back, as a
  // window manager stacks them when the dialog comes up.
  std::vector<std::string> frontToBack;
};
std::vector<DialogRecord> TakeRecordedDialogs();

// Overwrites memory that held a secret in a way the compiler keeps.
void SecureZero(void* data, size_t size);

}  // namespace platform
