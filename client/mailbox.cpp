/*
 * Implements the process-wide mail boxes as a doubly linked registry with the newest box at its
 * head, each box holding a singly linked queue of heap letters, oldest first. Post and PostMulti
 * copy the data into a fresh body behind a four-byte sender and type header and append it at the
 * tail. Take unlinks the oldest letter and hands its body to the caller, who frees it with
 * FreeLetterBody. The first box constructed fixes the owner thread that debug builds assert on,
 * and the last box destroyed clears it.
 */
#include "client/mailbox.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/diagnostics.h"

namespace client {

MailRegistryState MailRegistry = {nullptr, 0};

namespace {

// The thread that registered the first box. Boxes are not locked: every post
// and take must come from that thread.
std::thread::id g_owner_thread;

// Called only inside assert, so builds with NDEBUG never call it.
[[maybe_unused]] bool OnOwnerThread() { return std::this_thread::get_id() == g_owner_thread; }

// Bodies carry two spare bytes after the data.
constexpr int32_t kBodySlack = 2;

// The box that receives posts to `destination`: the first from the head.
CMailBox* FindBox(int16_t destination) {
  // New boxes sit at the head, so with duplicate ids the most recently constructed box gets the
  // post.
  for (CMailBox* box = MailRegistry.head; box != nullptr; box = box->next) {
    if (box->id == destination) return box;
  }
  return nullptr;
}

}  // namespace

bool BoxIsFull(int16_t destination) {
  const CMailBox* box = FindBox(destination);
  // An unknown id is never full.
  return box != nullptr && box->count >= kMaxLettersPerBox;
}

uint16_t LetterSender(const uint8_t* body) {
  // Little-endian: bytes 0x00 and 0x02 give 0x200, the application box.
  return static_cast<uint16_t>(body[0] | (body[1] << 8));
}

uint16_t LetterType(const uint8_t* body) { return static_cast<uint16_t>(body[2] | (body[3] << 8)); }

void FreeLetterBody(uint8_t* body) { std::free(body); }

CMailBox::CMailBox() {
  // The first box of an empty registry fixes the owner thread.
  if (MailRegistry.count == 0) {
    MailRegistry.head = nullptr;
    g_owner_thread = std::this_thread::get_id();
  }
  assert(OnOwnerThread());
  next = MailRegistry.head;
  prev = nullptr;
  if (next != nullptr) next->prev = this;
  MailRegistry.head = this;
  ++MailRegistry.count;
}

CMailBox::~CMailBox() {
  assert(OnOwnerThread());
  if (prev != nullptr) prev->next = next;
  if (next != nullptr) next->prev = prev;
  if (MailRegistry.head == this) MailRegistry.head = next;
  // When the last box goes, the owner thread is cleared so a later first box may claim another
  // thread.
  if (--MailRegistry.count <= 0) {
    MailRegistry.head = nullptr;
    MailRegistry.count = 0;
    g_owner_thread = std::thread::id();
  }
  next = prev = nullptr;
  // Waiting letters are freed only after the box has left the registry.
  Purge();
}

void CMailBox::Purge() {
  while (first != nullptr) {
    Letter* letter = first;
    first = letter->next;
    platform::DebugWrite("Purge letter.\n");
    std::free(letter->body);
    std::free(letter);
  }
  count = 0;
}

void CMailBox::Queue(CMailBox* box, uint16_t type, int32_t length, const void* data) {
  // A full box is emptied entirely, not just its oldest letter, so it holds one letter after this
  // post.
  if (box->count >= kMaxLettersPerBox) {
    platform::DebugPrintf("Purge letters (Id:%d)\n", box->id);
    box->Purge();
  }
  auto* letter = static_cast<Letter*>(std::calloc(1, sizeof(Letter)));
  // Zeroed block of data length plus 6: 10 data bytes give 16, the last two of them zero.
  auto* body = static_cast<uint8_t*>(std::calloc(1, length + kLetterHeaderSize + kBodySlack));
  if (letter == nullptr || body == nullptr) {
    std::free(letter);
    std::free(body);
    platform::DebugPrintf("Post: out of memory, letter dropped (Id:0x%X [0x%X])\n",
                          static_cast<uint16_t>(box->id), type);
    return;
  }
  // The sender is the posting box's own id, not the destination's.
  uint16_t sender = static_cast<uint16_t>(id);
  body[0] = static_cast<uint8_t>(sender);
  body[1] = static_cast<uint8_t>(sender >> 8);
  body[2] = static_cast<uint8_t>(type);
  body[3] = static_cast<uint8_t>(type >> 8);
  if (length > 0) std::memcpy(body + kLetterHeaderSize, data, length);
  letter->next = nullptr;
  // Post and PostMulti refuse lengths over INT16_MAX, so the narrowing keeps the value.
  letter->length = static_cast<int16_t>(length);
  letter->body = body;

  Letter** tail = &box->first;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = letter;
  ++box->count;
}

void CMailBox::Post(int16_t destination, uint16_t type, int32_t length, const void* data) {
  assert(OnOwnerThread());
  if (length < 0 || length > INT16_MAX || (length > 0 && data == nullptr)) {
    platform::DebugPrintf("Post: bad letter length %d dropped\n", length);
    return;
  }
  if (CMailBox* box = FindBox(destination)) {
    Queue(box, type, length, data);
    return;
  }
  platform::DebugPrintf("Missed Mail box (Id:0x%X->0x%X [0x%X])\n", static_cast<uint16_t>(id),
                        static_cast<uint16_t>(destination), type);
}

void CMailBox::PostMulti(int16_t destination, int16_t second, uint16_t type, int32_t length,
                         const void* data) {
  assert(OnOwnerThread());
  if (length < 0 || length > INT16_MAX || (length > 0 && data == nullptr)) {
    platform::DebugPrintf("Post: bad letter length %d dropped\n", length);
    return;
  }
  bool delivered = false;
  for (CMailBox* box = MailRegistry.head; box != nullptr; box = box->next) {
    // A box matching both ids still gets only one copy.
    if (box->id == destination || box->id == second) {
      Queue(box, type, length, data);
      delivered = true;
    }
  }
  if (!delivered) {
    platform::DebugPrintf("Missed Mail box (Id:0x%X->0x%X [0x%X])\n", static_cast<uint16_t>(id),
                          static_cast<uint16_t>(destination), type);
  }
}

uint8_t* CMailBox::Take(int16_t* length) {
  assert(OnOwnerThread());
  // A box with id 0 keeps its letters until Purge.
  if (id == 0 || count == 0 || first == nullptr) return nullptr;
  Letter* letter = first;
  first = letter->next;
  --count;
  *length = letter->length;
  uint8_t* body = letter->body;
  // Only the list node is freed; the body now belongs to the caller.
  std::free(letter);
  return body;
}

}  // namespace client
