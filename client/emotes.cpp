/*
 * Implements the application object's chat members: saying, telling and emoting from the chat line
 * or a social button, plus text listings of players, container contents and equipment. Outgoing
 * texts are composed into fixed buffers, posted to the network link box and echoed through the
 * chat window or PrintToChat. Say and Tell clear chat_line and redraw it after sending;
 * SendEmoteText and Emote leave it unchanged. Solo mode stops the posting only in Say and Tell.
 */
#include "client/emotes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "client/app.h"
#include "client/chat_window.h"
#include "client/game_letters.h"
#include "client/screens.h"
#include "client/wire_bodies.h"
#include "platform/diagnostics.h"

namespace client {

// Rows are indexed by the social number that Emote receives. The alone and with_target forms
// follow the local name in the text others read, and the echo forms follow "You". For example, row
// 0 with a target T sends "<name> beams a smile at T." and echoes "You beam a smile at T."
const SocialPhrases Socials[kSocialCount] = {
    {"smiles", "beams a smile at", "smile", "beam a smile at"},
    {"frowns", "frowns at", "frown", "frown at"},
    {"laughs", "laughs at", "laugh", "laugh at"},
    {"cries", "cries over", "cry", "cry over"},
    {"chuckles", "chuckles at", "chuckle", "chuckle at"},
    {"hugs himself", "hugs", "hug yourself", "hug"},
    {"pokes himself", "pokes", "poke yourself", "poke"},
    {"bows", "bows before", "bow", "bow before"},
    {"bounces with excitement", "bounces around", "bounce with excitement", "bounce around"},
    {"panics and screams", "panics at the sight of", "panic and scream", "panic at the sight of"},
};

namespace {

// Composed texts are cut to their buffers.
__attribute__((format(printf, 3, 4))) void Format(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // vsnprintf terminates within size, so a long name or chat line shortens the text rather than
  // running past the buffer.
  std::vsnprintf(out, size, format, args);
  va_end(args);
}

// Texts are cut to their buffers; a letter carries the text and its
// terminator.
void PostText(CPlayerClient* app, uint16_t type, const char* text) {
  // strlen + 1 makes the terminator part of the letter, unlike the chat dialog's say letter.
  app->Post(kNetLinkBoxId, type, static_cast<int32_t>(std::strlen(text) + 1), text);
}

// Gives an empty name when no local player exists, so the format calls never receive null.
const char* LocalName() { return LocalPlayer != nullptr ? LocalPlayer->name : ""; }

// The chat window's text, then the chat panel drawn again.
void AddAndRedraw(const char* text) {
  if (ChatWindow != nullptr) ChatWindow->AddText(text);
  if (OverlayIOView != nullptr) OverlayIOView->Draw();
}

}  // namespace

void CPlayerClient::Say() {
  // A terminator is forced in case the line filled the buffer, so strlen and the formatting stop
  // inside it.
  chat_line[sizeof chat_line - 1] = 0;
  if (!SoloMode) PostText(this, MSG_SAY, chat_line);
  char echo[128];
  // The echo is cut to 127 characters, while the posted text is the whole chat line.
  Format(echo, sizeof echo, "You say '%s'", chat_line);
  if (ChatWindow != nullptr) ChatWindow->AddText(echo);
  chat_line[0] = 0;
  RedrawChatLine();
}

void CPlayerClient::SendEmoteText() {
  chat_line[sizeof chat_line - 1] = 0;
  char text[256];
  // For example, local name N and line "waves" give "N waves", both for the letter and for the
  // local echo.
  Format(text, sizeof text, "%s %s", LocalName(), chat_line);
  PostText(this, MSG_EMOTE, text);
  PrintToChat(text);
}

void CPlayerClient::Tell(const char* name, const char* text) {
  if (SoloMode) return;
  // Null arguments become empty texts, so the lookup and the formatting below stay defined.
  if (name == nullptr) name = "";
  if (text == nullptr) text = "";
  CPlayer* target = FindPlayerByName(name);
  if (target == nullptr) {
    AddAndRedraw("Nobody by that name here...");
    return;
  }
  // The tell's name field cannot carry a longer name whole, and a cut name
  // would reach nobody or somebody else.
  if (strnlen(name, kTellNameMax + 1) > kTellNameMax) {
    AddAndRedraw("That name is too long for a tell...");
    return;
  }
  // This test comes after the length test, so a name that is too long is refused even when it
  // names the local player.
  if (target == LocalPlayer) {
    AddAndRedraw("Talking to yourself again?");
    return;
  }
  // The body carries the target name and the text, laid out by WriteTellBody.
  auto body = WriteTellBody(name, text);
  Post(kNetLinkBoxId, MSG_TELL, static_cast<int32_t>(body.size()), body.data());
  char echo[128];
  Format(echo, sizeof echo, "You tell %s '%s'", name, text);
  if (ChatWindow != nullptr) ChatWindow->AddText(echo);
  chat_line[0] = 0;
  RedrawChatLine();
}

void CPlayerClient::Emote(int16_t social) {
  // Indexes outside Socials are refused before any row is read, and the refusal is printed to the
  // chat.
  if (social < 0 || social >= kSocialCount) {
    PrintToChat("SSS Button error");
    return;
  }
  const SocialPhrases& phrases = Socials[social];
  char text[128];
  char echo[128];
  // With a target selected, both texts name the target; without one, the alone forms are used.
  if (TargetPlayer != nullptr) {
    Format(text, sizeof text, "%s %s %s.", LocalName(), phrases.with_target, TargetPlayer->name);
    Format(echo, sizeof echo, "You %s %s.", phrases.echo_with_target, TargetPlayer->name);
  } else {
    Format(text, sizeof text, "%s %s.", LocalName(), phrases.alone);
    Format(echo, sizeof echo, "You %s.", phrases.echo_alone);
  }
  PostText(this, MSG_EMOTE, text);
  PrintToChat(echo);
}

void CPlayerClient::ListPlayers() {
  PrintToChat("Players on Veltmoor:");
  PrintToChat("---------------------------------");
  // Walks the linked player list and prints only the records whose npc field is 0.
  for (CPlayer* p = PlayerList; p != nullptr; p = p->next) {
    if (p->npc == 0) PrintToChat(p->name);
  }
}

void CPlayerClient::ListContainerContents() {
  PrintToChat("-----");
  if (CharRecord == nullptr) return;
  // Only items whose type is 3 are cast to containers, and up to 8 positions of each are printed.
  // "I" counts from kFirstBagSlot, so the first bag prints I:0; "B" is the position inside it.
  for (int slot = 0; slot < kCharacterItemSlots; ++slot) {
    CItem* item = CharRecord->items[slot];
    if (item == nullptr || item->GetType() != 3) continue;
    auto* container = static_cast<CContainer*>(item);
    for (int position = 0; position < 8; ++position) {
      CItem* held = container->contents[position];
      if (held == nullptr) continue;
      char line[128];
      Format(line, sizeof line, "I:%d B:%d %.*s #%d", slot - kFirstBagSlot, position,
             static_cast<int>(sizeof held->name), held->name, held->id);
      PrintToChat(line);
    }
  }
}

void CPlayerClient::ListEquipment() {
  PrintToChat("-----");
  platform::DebugPrintf("sizeof equipment %d", 124);
  if (CharRecord == nullptr) return;
  char line[128];
  // Slot 0, the cursor item, is skipped here and printed last as "Held".
  for (int slot = 1; slot < kCharacterItemSlots; ++slot) {
    CItem* item = CharRecord->items[slot];
    if (item == nullptr) continue;
    Format(line, sizeof line, "%d:%.*s #%d #%d", slot, static_cast<int>(sizeof item->name),
           item->name, CharRecord->item_ids[slot], item->id);
    PrintToChat(line);
  }
  if (CItem* held = CharRecord->items[0]) {
    Format(line, sizeof line, "Held:%.*s #%d #%d", static_cast<int>(sizeof held->name), held->name,
           CharRecord->item_ids[0], held->id);
    PrintToChat(line);
  }
}

// Each of these action members only prints its own name.
void CPlayerClient::ActionFollow() { PrintToChat("Follow"); }
void CPlayerClient::ActionGroup() { PrintToChat("Group"); }
void CPlayerClient::ActionGive() { PrintToChat("Give"); }
void CPlayerClient::ActionSit() { PrintToChat("Sit"); }
void CPlayerClient::ActionHelp() { PrintToChat("Help!!!!!!!!!!!!"); }

void CPlayerClient::EmptyHook() {}

}  // namespace client
