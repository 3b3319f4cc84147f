#include "platform/sdl/dialog_sdl.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/sdl/dialog_hints.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/window_races.h"
#include "platform/termination.h"
#include "platform/window.h"

namespace platform::sdl {
namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
// Pixels per dialog unit: a dialog unit is a quarter of the font's average
// width and an eighth of its height; with a 15-pixel font this is about 2.
constexpr int kUnitX = 2;
constexpr int kUnitY = 2;
constexpr int kFontPixels = 15;
// How long the dialog rests when no event is waiting.
constexpr Uint32 kIdleMs = 10;
// How long a round of the dialog's loop waits for an event before it looks
// again whether the dialog or the game window was minimised.
constexpr Uint32 kMinimisedCheckMs = 100;

constexpr SDL_Color kFace = {212, 208, 200, 255};
constexpr SDL_Color kText = {0, 0, 0, 255};
constexpr SDL_Color kWhite = {255, 255, 255, 255};
constexpr SDL_Color kShadow = {128, 128, 128, 255};
constexpr SDL_Color kDark = {64, 64, 64, 255};
constexpr SDL_Color kFocus = {0, 0, 160, 255};

SDL_Rect ControlRect(const DialogControl& c) {
  return SDL_Rect{c.x * kUnitX, c.y * kUnitY, c.width * kUnitX, c.height * kUnitY};
}

bool Inside(const SDL_Rect& r, int x, int y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

bool Focusable(const DialogControl& c) {
  return c.id >= 0 &&
         (c.kind == DialogControlKind::Edit || c.kind == DialogControlKind::HiddenEdit ||
          c.kind == DialogControlKind::PushButton ||
          c.kind == DialogControlKind::DefaultPushButton);
}

bool IsEdit(const DialogControl& c) {
  return c.kind == DialogControlKind::Edit || c.kind == DialogControlKind::HiddenEdit;
}

class Painter {
 public:
  Painter(SDL_Renderer* renderer, TTF_Font* font) : renderer_(renderer), font_(font) {}

  void Fill(const SDL_Rect& r, SDL_Color c) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(renderer_, &r);
  }
  void Outline(const SDL_Rect& r, SDL_Color c) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderDrawRect(renderer_, &r);
  }
  // Text with its left edge at x, centred on the row y .. y + h; answers
  // the width drawn.
  int Text(const std::string& text, int x, int y, int h, SDL_Color colour) {
    if (text.empty() || font_ == nullptr) return 0;
    SDL_Surface* s = TTF_RenderUTF8_Solid(font_, text.c_str(), colour);
    if (s == nullptr) return 0;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_Rect to{x, y + (h - s->h) / 2, s->w, s->h};
    if (t != nullptr) SDL_RenderCopy(renderer_, t, nullptr, &to);
    SDL_DestroyTexture(t);
    SDL_FreeSurface(s);
    return to.w;
  }
  int TextWidth(const std::string& text) {
    int w = 0, h = 0;
    if (font_ != nullptr && !text.empty()) TTF_SizeUTF8(font_, text.c_str(), &w, &h);
    return w;
  }

 private:
  SDL_Renderer* renderer_;
  TTF_Font* font_;
};

void Draw(Painter& p, SDL_Renderer* renderer, const Dialog& dialog, const DialogTemplate& t,
          int width, int height) {
  p.Fill(SDL_Rect{0, 0, width, height}, kFace);
  for (int i = 0; i < t.control_count; ++i) {
    const DialogControl& c = t.controls[i];
    const SDL_Rect r = ControlRect(c);
    const bool focused = c.id >= 0 && dialog.focus() == c.id;
    switch (c.kind) {
      case DialogControlKind::StaticText:
        p.Text(c.text != nullptr ? c.text : "", r.x, r.y, r.h, kText);
        break;
      case DialogControlKind::Edit:
      case DialogControlKind::HiddenEdit: {
        p.Fill(r, kWhite);
        p.Outline(r, focused ? kFocus : kShadow);
        const std::string* text = dialog.Text(c.id);
        std::string shown = text != nullptr ? *text : "";
        if (c.kind == DialogControlKind::HiddenEdit) shown.assign(shown.size(), '*');
        // Long text scrolls so that its end stays in view.
        while (!shown.empty() && p.TextWidth(shown) > r.w - 8) shown.erase(0, 1);
        const int w = p.Text(shown, r.x + 3, r.y, r.h, kText);
        if (focused) p.Fill(SDL_Rect{r.x + 4 + w, r.y + 3, 1, r.h - 6}, kText);
        break;
      }
      case DialogControlKind::PushButton:
      case DialogControlKind::DefaultPushButton: {
        p.Fill(r, kFace);
        p.Fill(SDL_Rect{r.x, r.y, r.w, 1}, kWhite);
        p.Fill(SDL_Rect{r.x, r.y, 1, r.h}, kWhite);
        p.Fill(SDL_Rect{r.x, r.y + r.h - 1, r.w, 1}, kDark);
        p.Fill(SDL_Rect{r.x + r.w - 1, r.y, 1, r.h}, kDark);
        if (c.kind == DialogControlKind::DefaultPushButton || focused) {
          p.Outline(SDL_Rect{r.x - 1, r.y - 1, r.w + 2, r.h + 2}, kText);
        }
        const std::string label = c.text != nullptr ? c.text : "";
        p.Text(label, r.x + (r.w - p.TextWidth(label)) / 2, r.y, r.h, kText);
        break;
      }
      case DialogControlKind::ListBox: {
        p.Fill(r, kWhite);
        p.Outline(r, kShadow);
        if (const std::vector<std::string>* rows = dialog.ListRows(c.id)) {
          const int rowHeight = kFontPixels + 2;
          const int visible = r.h / rowHeight;
          const int first = static_cast<int>(rows->size()) > visible
                                ? static_cast<int>(rows->size()) - visible
                                : 0;
          for (int k = first; k < static_cast<int>(rows->size()); ++k) {
            p.Text((*rows)[k], r.x + 3, r.y + (k - first) * rowHeight, rowHeight, kText);
          }
        }
        break;
      }
    }
  }
  SDL_RenderPresent(renderer);
}

int DefaultButton(const DialogTemplate& t) {
  for (int i = 0; i < t.control_count; ++i) {
    if (t.controls[i].kind == DialogControlKind::DefaultPushButton) return t.controls[i].id;
  }
  return kDialogOk;
}

// The next control to take the focus after `current`, in template order.
int NextFocus(const DialogTemplate& t, int current, int step) {
  std::vector<int> order;
  for (int i = 0; i < t.control_count; ++i) {
    if (Focusable(t.controls[i])) order.push_back(t.controls[i].id);
  }
  if (order.empty()) return current;
  int at = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == current) at = static_cast<int>(i);
  }
  const int n = static_cast<int>(order.size());
  return order[((at + step) % n + n) % n];
}

const DialogControl* FocusedEdit(const DialogTemplate& t, const Dialog& dialog) {
  for (int i = 0; i < t.control_count; ++i) {
    if (t.controls[i].id == dialog.focus() && IsEdit(t.controls[i])) return &t.controls[i];
  }
  return nullptr;
}

// A window manager that offers minimise on a dialog (openbox does) takes the
// game window with it, and nothing on the screen would bring either back:
// both come back at once. Asked after every round of events, not only on
// the minimise event: a restore that reaches the window manager before it
// has unmapped the window is lost, and the next round (at most
// kMinimisedCheckMs later) asks again. True when it asked: the dialog then
// wants the keyboard back.
bool BringBackIfMinimised(SDL_Window* dialog, SDL_Window* owner) {
  const Uint32 flags = SDL_GetWindowFlags(dialog);
  const bool ownerGone =
      owner != nullptr && (SDL_GetWindowFlags(owner) & SDL_WINDOW_MINIMIZED) != 0;
  if ((flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0 && !ownerGone) return false;
  if (ownerGone) SDL_RestoreWindow(owner);
  if ((flags & SDL_WINDOW_HIDDEN) != 0) SDL_ShowWindow(dialog);
  SDL_RestoreWindow(dialog);
  SDL_RaiseWindow(dialog);
  return true;
}

// The next event within `timeout_ms`; false when none came or the program
// is asked to end. Polled, never waited for: while SDL waits it aims a
// wake-up event at a window for any event another thread queues, and one
// still on its way when the dialog's window is destroyed ends the program
// with an X error (BadWindow).
bool NextEvent(SDL_Event* e, Uint32 timeout_ms) {
  for (Uint32 waited = 0;; waited += kIdleMs) {
    if (SDL_PollEvent(e) != 0) return true;
    if (waited >= timeout_ms || TerminationRequested()) return false;
    SDL_Delay(kIdleMs);
  }
}

// The dialog's own window, of the desktop's dialog type, hidden; null
// members when it could not be made.
OwnWindow OpenDialogWindow(const DialogTemplate& t) {
  // To the desktop a box is a dialog. SDL reads the type whenever it makes
  // the X window, and making the renderer may make it anew (with an OpenGL
  // context for the window's framebuffer).
  SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
  const OwnWindow made = OpenOwnWindow(t.title != nullptr ? t.title : "", SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, t.width * kUnitX, t.height * kUnitY,
                                       SDL_WINDOW_HIDDEN, {SDL_RENDERER_SOFTWARE});
  SDL_ResetHint(SDL_HINT_X11_WINDOW_TYPE);
  return made;
}

// The shown game window while a dialog of it is up. A window manager keeps
// a window's transients above it (the owner goes on the X window the
// renderer left, so it is given only once the renderer is made). The game
// window is top-most; a window manager draws a transient of a top-most
// window in its layer but may leave its contents hidden behind it, so the
// game window is not top-most while the dialog is up.
class Owner {
 public:
  explicit Owner(SDL_Window* dialog) : window_(OwnerWindow()) {
    if (window_ == nullptr) return;
    id_ = SDL_GetWindowID(window_);
    wasOnTop_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
    if (wasOnTop_) SDL_SetWindowAlwaysOnTop(window_, SDL_FALSE);
    SDL_SetWindowModalFor(dialog, window_);
  }
  // Once the dialog's window is gone: top-most again, and the keyboard back
  // (without a window manager nothing else gives it back; with one, the
  // window manager gives it back when it shows the window again).
  void TakeBack() {
    if (window_ == nullptr) return;
    if (wasOnTop_) SDL_SetWindowAlwaysOnTop(window_, SDL_TRUE);
    SDL_RaiseWindow(window_);
    GiveKeyboardWhenViewable(window_);
  }
  SDL_Window* window() const { return window_; }
  Uint32 id() const { return id_; }  // 0: none

 private:
  SDL_Window* window_;
  Uint32 id_ = 0;
  bool wasOnTop_ = false;
};

// One run of a dialog: draws it, and turns the events of its window (and of
// the game window it belongs to) into its commands until it ends.
class DialogRun {
 public:
  DialogRun(const DialogTemplate& t, DialogProc proc, const OwnWindow& shown, const Owner& owner,
            TTF_Font* font)
      : t_(t),
        proc_(proc),
        shown_(shown),
        owner_(owner),
        painter_(shown.renderer, font),
        dialog_(t),
        windowId_(SDL_GetWindowID(shown.window)) {}

  intptr_t Run() {
    proc_(&dialog_, DialogMessage::Init, 0);
    while (!dialog_.ended()) {
      if (TerminationRequested()) {
        // Ended from outside: the dialog is cancelled, and the request
        // stays for the program's own message queue.
        Command(kDialogCancel);
        break;
      }
      if (BringBackIfMinimised(shown_.window, owner_.window())) keyboardWanted_ = true;
      // A window that is being minimised, or not yet shown, refuses the
      // keyboard: it is asked for again in the next round.
      if (keyboardWanted_) keyboardWanted_ = !GiveKeyboardWhenViewable(shown_.window);
      Draw(painter_, shown_.renderer, dialog_, t_, t_.width * kUnitX, t_.height * kUnitY);
      SDL_Event e;
      if (!NextEvent(&e, kMinimisedCheckMs)) continue;
      do {
        Handle(e);
      } while (!dialog_.ended() && SDL_PollEvent(&e) != 0);
    }
    return dialog_.result();
  }

 private:
  void Command(int id) { proc_(&dialog_, DialogMessage::Command, id); }

  // Raised now; the keyboard in this round or, when the window cannot take
  // it yet, a later one.
  void ToFront() {
    SDL_RaiseWindow(shown_.window);
    keyboardWanted_ = true;
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: Command(kDialogCancel); break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID == windowId_) {
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) Command(kDialogCancel);
        } else if (owner_.id() != 0 && e.window.windowID == owner_.id()) {
          OnOwnerEvent(e.window);
        }
        break;
      case SDL_TEXTINPUT: Type(e.text.text); break;
      case SDL_KEYDOWN: OnKey(e.key.keysym); break;
      case SDL_MOUSEBUTTONDOWN:
        // A click on the game window leaves the dialog in front.
        if (owner_.id() != 0 && e.button.windowID == owner_.id()) ToFront();
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID == windowId_ && e.button.button == SDL_BUTTON_LEFT)
          Click(e.button.x, e.button.y);
        break;
      default: break;
    }
  }

  // The game window's events stay its own (moved, sized, uncovered); its
  // close is the program's: it waits for the game, and the dialog ends. A
  // click that gives it the keyboard leaves the dialog in front.
  void OnOwnerEvent(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
      ToFront();
      return;
    }
    std::vector<RawEvent> raw;
    OwnerWindowEvent(e, &raw);
    for (const RawEvent& r : raw) {
      if (OwnerEventDuringBox(r)) Command(kDialogCancel);
    }
  }

  void OnKey(const SDL_Keysym& key) {
    switch (key.sym) {
      case SDLK_RETURN:
      case SDLK_KP_ENTER: PressEnter(); break;
      case SDLK_ESCAPE: Command(kDialogCancel); break;
      case SDLK_TAB:
        SetDialogFocus(&dialog_, NextFocus(t_, dialog_.focus(), (key.mod & KMOD_SHIFT) ? -1 : 1));
        break;
      case SDLK_BACKSPACE: Backspace(); break;
      default: break;
    }
  }

  // Enter on a focused button presses it; anywhere else the default one.
  void PressEnter() {
    int id = DefaultButton(t_);
    for (int i = 0; i < t_.control_count; ++i) {
      const DialogControl& c = t_.controls[i];
      if (c.id == dialog_.focus() && !IsEdit(c) && Focusable(c)) id = c.id;
    }
    Command(id);
  }

  // Typing and Backspace change the focused edit's text; the copies made on
  // the way are wiped (a password passes here).
  void Type(const char* typed) {
    const DialogControl* edit = FocusedEdit(t_, dialog_);
    if (edit == nullptr) return;
    const std::string* text = dialog_.Text(edit->id);
    std::string next = (text != nullptr ? *text : "") + typed;
    SetDialogItemText(&dialog_, edit->id, next.c_str());
    SecureZero(next.data(), next.size());
  }
  void Backspace() {
    const DialogControl* edit = FocusedEdit(t_, dialog_);
    if (edit == nullptr) return;
    const std::string* text = dialog_.Text(edit->id);
    if (text == nullptr || text->empty()) return;
    std::string next = text->substr(0, text->size() - 1);
    SetDialogItemText(&dialog_, edit->id, next.c_str());
    SecureZero(next.data(), next.size());
  }

  // A click on an edit focuses it; one on a button presses it.
  void Click(int x, int y) {
    for (int i = 0; i < t_.control_count; ++i) {
      const DialogControl& c = t_.controls[i];
      if (c.id < 0 || !Inside(ControlRect(c), x, y)) continue;
      if (IsEdit(c)) {
        SetDialogFocus(&dialog_, c.id);
      } else if (c.kind == DialogControlKind::PushButton ||
                 c.kind == DialogControlKind::DefaultPushButton) {
        Command(c.id);
      }
      return;
    }
  }

  const DialogTemplate& t_;
  DialogProc proc_;
  const OwnWindow& shown_;
  const Owner& owner_;
  Painter painter_;
  Dialog dialog_;
  const Uint32 windowId_;
  bool keyboardWanted_ = true;  // shown in front, but not yet given the keyboard
};

intptr_t RunSdlDialog(const DialogTemplate& t, DialogProc proc) {
  const OwnWindow shown = OpenDialogWindow(t);
  if (shown.renderer == nullptr) return 0;
  // A dialog of the shown game window stays in front of it: with or without
  // a window manager it is raised and takes the keyboard (as soon as it is
  // on the screen: the run's first round).
  Owner owner(shown.window);
  OfferMoveAndCloseOnly(shown.window);
  SDL_ShowWindow(shown.window);
  SDL_RaiseWindow(shown.window);
  TTF_Font* font = TTF_OpenFont(kFontPath, kFontPixels);
  // The game window types through text input too: it is left as it was.
  const bool textInputWasOn = SDL_IsTextInputActive() == SDL_TRUE;
  SDL_StartTextInput();
  const intptr_t result = DialogRun(t, proc, shown, owner, font).Run();
  if (!textInputWasOn) SDL_StopTextInput();
  if (font != nullptr) TTF_CloseFont(font);
  CloseOwnWindow(shown.window, shown.renderer);
  owner.TakeBack();
  return result;
}

// A message box is a dialog of its own: its text (a static line for each
// line of text), and its buttons in a row below.
intptr_t MessageBoxProc(Dialog* dialog, DialogMessage message, intptr_t value) {
  if (message == DialogMessage::Command) EndDialog(dialog, value);
  return 0;
}

}  // namespace

MessageBoxAnswer RunSdlMessageBox(const MessageBoxRecord& box) {
  struct Button {
    const char* text;
    MessageBoxAnswer answer;
  };
  std::vector<Button> buttons;
  switch (box.buttons) {
    case MessageBoxButtons::Ok: buttons = {{"OK", MessageBoxAnswer::Ok}}; break;
    case MessageBoxButtons::OkCancel:
      buttons = {{"OK", MessageBoxAnswer::Ok}, {"Cancel", MessageBoxAnswer::Cancel}};
      break;
    case MessageBoxButtons::YesNo:
      buttons = {{"Yes", MessageBoxAnswer::Yes}, {"No", MessageBoxAnswer::No}};
      break;
    case MessageBoxButtons::RetryCancel:
      buttons = {{"Retry", MessageBoxAnswer::Retry}, {"Cancel", MessageBoxAnswer::Cancel}};
      break;
  }
  // The text's lines, each wrapped at blanks to at most kMaxTextWidth pixels.
  constexpr int kMaxTextWidth = 560;
  TTF_Font* font = TTF_OpenFont(kFontPath, kFontPixels);
  auto width_of = [font](const std::string& text) {
    int w = 0, h = 0;
    if (font == nullptr || text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
  };
  std::vector<std::string> lines;
  int textWidth = 0;
  for (size_t start = 0;;) {
    const size_t end = box.text.find('\n', start);
    const std::string paragraph =
        box.text.substr(start, end == std::string::npos ? end : end - start);
    std::string line;
    for (size_t at = 0; at <= paragraph.size();) {
      size_t blank = paragraph.find(' ', at);
      if (blank == std::string::npos) blank = paragraph.size();
      const std::string word = paragraph.substr(at, blank - at);
      const std::string longer = line.empty() ? word : line + " " + word;
      if (!line.empty() && width_of(longer) > kMaxTextWidth) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
      at = blank + 1;
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const std::string& line : lines) textWidth = std::max(textWidth, width_of(line));
  if (font != nullptr) TTF_CloseFont(font);
  // In dialog units: a margin of 8, text rows of 10, buttons of 50 x 14.
  const int buttonCount = static_cast<int>(buttons.size());
  const int width =
      std::min(std::max({textWidth / kUnitX + 17, buttonCount * 56 + 10, 120}), 600 / kUnitX);
  const int textBottom = 8 + 10 * static_cast<int>(lines.size());
  const int height = textBottom + 8 + 14 + 8;
  std::vector<DialogControl> controls;
  for (size_t i = 0; i < lines.size(); ++i) {
    controls.push_back(DialogControl{-1, DialogControlKind::StaticText, lines[i].c_str(), 8,
                                     8 + 10 * static_cast<int>(i), width - 16, 10});
  }
  // The first button is the default (Enter); Esc and closing send Cancel,
  // which answers as the last button does.
  const int firstButtonX = width - 8 - 50 * buttonCount - 6 * (buttonCount - 1);
  for (int i = 0; i < buttonCount; ++i) {
    controls.push_back(
        DialogControl{i == 0 ? kDialogOk : kDialogCancel + i,
                      i == 0 ? DialogControlKind::DefaultPushButton : DialogControlKind::PushButton,
                      buttons[i].text, firstButtonX + 56 * i, textBottom + 8, 50, 14});
  }
  const DialogTemplate t{0,
                         box.title.c_str(),
                         width,
                         height,
                         "",
                         0,
                         controls.data(),
                         static_cast<int>(controls.size())};
  const intptr_t chosen = RunSdlDialog(t, MessageBoxProc);
  if (chosen == kDialogOk) return buttons.front().answer;
  if (chosen >= kDialogCancel + 1 && chosen < kDialogCancel + buttonCount)
    return buttons[chosen - kDialogCancel].answer;
  return buttons.back().answer;
}

void InstallSdlDialogRunner() { SetDialogRunner(RunSdlDialog); }
void RemoveSdlDialogRunner() { SetDialogRunner(nullptr); }

}  // namespace platform::sdl
