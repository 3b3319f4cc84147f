// Chat commands: every line typed into the chat input and ended with Enter
// is a command line. Its first word selects the first row of the command
// table whose name it begins (the first letter compared with case, the rest
// without); a single punctuation character may stand for a command (":"
// emote, "'" say). The motion commands are the client's only run-time
// settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/records.h"

namespace client {

using CommandHandler = void (*)(CPlayer* player, const char* rest);

struct ChatCommand {
  const char* name;  // "" ends the table
  CommandHandler handler;
  int32_t level;     // not read
  int32_t reserved;  // not read
  int32_t listed;    // not read
};

// The 14 commands in matching order, then the end row.
extern const ChatCommand ChatCommands[];

constexpr size_t kCommandWordSize = 256;

// Skips blanks, reads one word (up to a closing quote when it starts with
// "'" or a double quote, else up to a blank; an unclosed quote takes the
// rest), skips the blanks after it and answers where the rest begins. The
// word is cut to fit `word_size`.
const char* ReadToken(const char* text, char* word, size_t word_size);
// 0 when a is a prefix of b, letters A to Z compared without case; else 1
// (also for null texts, with a trace line).
int32_t Strn_cmp(const char* a, const char* b);
// 1 for an optional sign followed only by decimal digits (a lone sign too).
int32_t IsNumber(const char* text);
// With a dot: the number before the first dot, the part after it in `out`.
// Without: the whole text in `out` and 1.
int32_t SplitAtDot(const char* text, char* out, size_t out_size);
// The decimal value of the text's leading number as the C library reads it,
// held to the int32 range instead of overflowing.
int32_t TextToInt(const char* text);

void CmdWho(CPlayer* player, const char* rest);
void CmdEmote(CPlayer* player, const char* rest);
void CmdSay(CPlayer* player, const char* rest);
void CmdTell(CPlayer* player, const char* rest);
void CmdFriction(CPlayer* player, const char* rest);
void CmdGravity(CPlayer* player, const char* rest);
void CmdTitleBar(CPlayer* player, const char* rest);
void CmdJump(CPlayer* player, const char* rest);
void CmdCoords(CPlayer* player, const char* rest);
void CmdRunMode(CPlayer* player, const char* rest);
void CmdViewHeight(CPlayer* player, const char* rest);
void CmdColor(CPlayer* player, const char* rest);

}  // namespace client
