/*
 * Runs the typed chat commands. ParseCommand splits a line into a command word and the rest, then
 * calls the handler of the first ChatCommands row whose name starts with the word, ignoring case.
 * It passes the player and a copy of the rest. Some handlers pass text on to PlayerClient (say,
 * emote, tell, who). Others check a number with IsNumber, read it with TextToInt, set a global or
 * a field of the player under PlayerRecordsMutex, and answer in the chat window. After every
 * command, chat_line is cleared and the input line is redrawn.
 */
#include "client/commands.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "client/app.h"
#include "client/chat_window.h"
#include "client/wire_bytes.h"
#include "client/world_view.h"
#include "platform/diagnostics.h"

namespace client {

// The row with the empty name ends the table. A word matches any name it begins, so row order
// settles abbreviations: "t" finds tell before titlebar, "c" finds coords, and "col" is needed for
// color.
const ChatCommand ChatCommands[] = {
    {"who", CmdWho, 0, 0, 1},
    {"emote", CmdEmote, 5, 0, 1},
    {":", CmdEmote, 5, 0, 0},
    {"say", CmdSay, 5, 0, 1},
    {"'", CmdSay, 5, 0, 0},
    {"tell", CmdTell, 5, 0, 1},
    {"friction", CmdFriction, 5, 0, 1},
    {"gravity", CmdGravity, 5, 0, 1},
    {"titlebar", CmdTitleBar, 5, 0, 1},
    {"jump", CmdJump, 5, 0, 1},
    {"coords", CmdCoords, 5, 0, 1},
    {"runmode", CmdRunMode, 5, 0, 1},
    {"viewheight", CmdViewHeight, 5, 0, 1},
    {"color", CmdColor, 5, 0, 1},
    {"", nullptr, 0, 0, 0},
};

namespace {

constexpr const char* kNeedNumber = "PLEASE INPUT A VALID NUMBER AFTER YOUR COMMAND.\n";
constexpr size_t kAnswerSize = 84;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

const char* SkipSpace(const char* p) {
  while (*p != 0 && IsSpace(*p)) ++p;
  return p;
}

void Print(const char* text) {
  if (PlayerClient != nullptr) PlayerClient->PrintToChat(text);
}

// chat_line takes the rest of the command line.
void SetChatLine(const char* rest) {
  if (PlayerClient != nullptr) {
    CopyTextField(PlayerClient->chat_line, sizeof PlayerClient->chat_line, rest);
  }
}

}  // namespace

const char* ReadToken(const char* text, char* word, size_t word_size) {
  const char* p = SkipSpace(text);
  char close = ' ';
  // A quoted token ends at the matching quote, an unquoted one at the first ' ' (tabs stay in the
  // word). An unclosed quote runs to the end of the text.
  if (*p == '\'' || *p == '"') close = *p++;
  size_t n = 0;
  while (*p != 0 && *p != close) {
    // Characters past word_size - 1 are dropped, but scanning still goes to the end of the token.
    if (word_size > 0 && n + 1 < word_size) word[n++] = *p;
    ++p;
  }
  if (*p == close) ++p;
  if (word_size > 0) word[n] = 0;
  return SkipSpace(p);
}

int32_t Strn_cmp(const char* a, const char* b) {
  if (a == nullptr) {
    platform::DebugWrite("Strn_cmp: null astr.\n");
    return 1;
  }
  if (b == nullptr) {
    platform::DebugWrite("Strn_cmp: null bstr.\n");
    return 1;
  }
  // The loop covers only a, so 0 means a is a prefix of b, and an empty a matches every b. A
  // longer a meets b's terminator and mismatches. Case is folded for ASCII letters only.
  for (; *a != 0; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return 1;
  }
  return 0;
}

int32_t IsNumber(const char* text) {
  if (text == nullptr || *text == 0) return 0;
  // No blanks are skipped, so a trailing blank fails the check. A lone sign passes, and TextToInt
  // reads it as 0.
  if (*text == '+' || *text == '-') ++text;
  for (; *text != 0; ++text) {
    if (*text < '0' || *text > '9') return 0;
  }
  return 1;
}

int32_t TextToInt(const char* text) {
  if (text == nullptr) return 0;
  const char* p = SkipSpace(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

// For "3.sword", out receives "sword" and the answer is 3. Without a dot, the whole text is copied
// and the answer is 1. For ".x", the empty number part gives 0.
int32_t SplitAtDot(const char* text, char* out, size_t out_size) {
  if (text == nullptr) text = "";
  const char* dot = std::strchr(text, '.');
  if (dot == nullptr) {
    CopyTextField(out, out_size, text);
    return 1;
  }
  CopyTextField(out, out_size, dot + 1);
  return TextToInt(std::string(text, dot).c_str());
}

void CPlayerClient::ParseCommand(CPlayer* player, char* line) {
  const char* p = SkipSpace(line != nullptr ? line : "");
  if (*p == 0) return;
  char word[kCommandWordSize];
  const char* rest;
  // A word starting with a letter or digit is read as a token. Anything else makes its first
  // character the word, so "'hello" runs the "'" row with the rest "hello".
  if (std::isalnum(static_cast<unsigned char>(*p))) {
    rest = ReadToken(p, word, sizeof word);
  } else {
    word[0] = *p;
    word[1] = 0;
    rest = SkipSpace(p + 1);
  }
  // The handlers may rewrite chat_line, which the line may be.
  std::string rest_copy = rest;
  const ChatCommand* found = nullptr;
  for (const ChatCommand* row = ChatCommands; row->name[0] != 0; ++row) {
    // Comparing the first character skips most rows before the case-folded prefix test.
    if (row->name[0] == word[0] && Strn_cmp(word, row->name) == 0) {
      found = row;
      break;
    }
  }
  if (found != nullptr) {
    found->handler(player, rest_copy.c_str());
  } else {
    PrintToChat("Huh?");
  }
  // This runs after the handler, so say and emote have already used chat_line.
  chat_line[0] = 0;
  RedrawChatLine();
}

void CmdWho(CPlayer*, const char*) {
  if (PlayerClient != nullptr) PlayerClient->ListPlayers();
}

void CmdEmote(CPlayer*, const char* rest) {
  SetChatLine(rest);
  if (PlayerClient != nullptr) PlayerClient->SendEmoteText();
}

void CmdSay(CPlayer*, const char* rest) {
  SetChatLine(rest);
  if (PlayerClient != nullptr) PlayerClient->Say();
}

void CmdTell(CPlayer*, const char* rest) {
  char name[kCommandWordSize];
  const char* text = ReadToken(rest, name, sizeof name);
  if (PlayerClient != nullptr) PlayerClient->Tell(name, text);
}

void CmdFriction(CPlayer*, const char* rest) {
  if (!IsNumber(rest)) {
    Print(kNeedNumber);
    return;
  }
  int32_t n = TextToInt(rest);
  if (n < 0 || n > 99) {
    Print("INVALID FRICTION! VALID FRICTION RATINGS: 0 - 99 (NORM. = 50)\n");
    return;
  }
  // For example, 50 gives f = 1.5, so IdleDamping is about 0.667 and MovingDamping is 0.75. 0
  // gives 1.0 and 0.5.
  float f = 1.0f + static_cast<float>(n) * 0.01f;
  IdleDamping = 1.0f / f;
  MovingDamping = f / 2.0f;
  char answer[kAnswerSize];
  std::snprintf(answer, sizeof answer, "FRICTION IS NOW %d.\n", n);
  Print(answer);
}

void CmdGravity(CPlayer*, const char* rest) {
  if (!IsNumber(rest)) {
    Print(kNeedNumber);
    return;
  }
  // There is no range check here: 1000 gives 1.0, and negative values are taken as given.
  float gravity = static_cast<float>(TextToInt(rest)) * 0.001f;
  Gravity = gravity;
  char answer[kAnswerSize];
  std::snprintf(answer, sizeof answer, "GRAVITY IS NOW %f.\n", static_cast<double>(gravity));
  Print(answer);
}

// Each call flips 0 and 1.
void CmdTitleBar(CPlayer*, const char*) { TitleCoords = 1 - TitleCoords; }

void CmdJump(CPlayer* player, const char* rest) {
  if (!IsNumber(rest)) {
    Print(kNeedNumber);
    return;
  }
  // For example, 25 gives a jump strength of 2.5.
  float strength = static_cast<float>(TextToInt(rest)) * 0.1f;
  if (player != nullptr) {
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    player->jump_strength = strength;
  }
  char answer[kAnswerSize];
  std::snprintf(answer, sizeof answer, "JUMP STRENGTH IS NOW %f.\n", static_cast<double>(strength));
  Print(answer);
}

void CmdCoords(CPlayer* player, const char*) {
  if (player == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    // The player returns to the origin at height 5, with heading 128 and no motion. The actor is
    // updated after the lock is released.
    player->x = 0;
    player->y = 0;
    player->z = 5.0f;
    player->heading = 128.0f;
    player->speed = 0;
    player->velocity[0] = player->velocity[1] = player->velocity[2] = 0;
  }
  if (WorldView != nullptr) WorldView->UpdatePlayerActor(player);
}

void CmdRunMode(CPlayer*, const char*) {
  RunMode = 1 - RunMode;
  Print(RunMode != 0 ? "RUNMODE IS NOW ** ON **.\n" : "RUNMODE IS NOW ** OFF **.\n");
}

void CmdViewHeight(CPlayer* player, const char* rest) {
  if (!IsNumber(rest)) {
    Print(kNeedNumber);
    return;
  }
  int32_t n = TextToInt(rest);
  if (n < 0 || n > 99) {
    Print("INVALID HEIGHT! VALID HEIGHTS: 0 - 99 (NORM. = 50)\n");
    return;
  }
  if (player != nullptr) {
    std::lock_guard<std::mutex> lock(PlayerRecordsMutex);
    // For example, 50 gives a view height of 5.0.
    player->view_height = static_cast<float>(n) * 0.1f;
  }
  char answer[kAnswerSize];
  std::snprintf(answer, sizeof answer, "VIEW HEIGHT IS NOW %d.\n", n);
  Print(answer);
}

void CmdColor(CPlayer*, const char* rest) {
  // There is no number check, so a word that is not a number gives colour 0. The chat window uses
  // the colour from its next drawing on.
  int32_t n = TextToInt(rest);
  if (ChatWindow != nullptr) ChatWindow->text_colour = n;
  char answer[64];
  std::snprintf(answer, sizeof answer, "text color set to %d", n);
  Print(answer);
}

}  // namespace client
