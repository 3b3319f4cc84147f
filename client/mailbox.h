// In-process mail boxes: the client's parts exchange letters through boxes
// addressed by a 16-bit id. Every box is registered in one process-wide
// registry from construction to destruction. Boxes are used on the main
// thread only (debug builds check it).
#pragma once

#include <cstdint>

namespace client {

class CMailBox;

// Box ids of the client.
constexpr int16_t kApplicationBoxId = 0x200;  // 512
constexpr int16_t kNetLinkBoxId = 0x101;      // 257

// A box never holds more letters than this: the next post empties it first.
// A sender that can wait (the network link) checks BoxIsFull and holds its
// letter back instead, so only boxes without a reader are ever emptied.
constexpr int32_t kMaxLettersPerBox = 200;

// A letter body as Take hands it out: sender id (u16) at 0, letter type (u16)
// at 2, then the data; the block is data length + 6 bytes long.
constexpr int32_t kLetterHeaderSize = 4;

struct Letter {
  Letter* next;    // next younger letter of the same box
  int16_t length;  // data bytes
  uint8_t* body;   // separate block, see above
};

struct MailRegistryState {
  CMailBox* head;  // most recently registered box
  int32_t count;   // registered boxes
};

// The one registry of the process.
extern MailRegistryState MailRegistry;

class CMailBox {
 public:
  CMailBox();
  ~CMailBox();
  CMailBox(const CMailBox&) = delete;
  CMailBox& operator=(const CMailBox&) = delete;

  // Frees every waiting letter, oldest first.
  void Purge();

  // Queues a copy of `data` (null allowed when `length` is 0) at the tail of
  // the first registered box, from the head, whose id is `destination`. The
  // sender id is this box's id. Lengths outside 0..32767 are refused.
  void Post(int16_t destination, uint16_t type, int32_t length, const void* data);

  // As Post, but queues a copy in every registered box whose id is
  // `destination` or `second`.
  void PostMulti(int16_t destination, int16_t second, uint16_t type, int32_t length,
                 const void* data);

  // The body of the oldest letter (free it with FreeLetterBody) and its data
  // length; null when this box's id is 0 or it holds no letters.
  uint8_t* Take(int16_t* length);

  int32_t count = 0;         // letters waiting
  Letter* first = nullptr;   // oldest waiting letter
  CMailBox* next = nullptr;  // registered earlier
  CMailBox* prev = nullptr;  // registered later
  int16_t id = 0;            // 0: hands out no letters

 private:
  void Queue(CMailBox* box, uint16_t type, int32_t length, const void* data);
};

// True when the box that a post to `destination` would reach already holds
// kMaxLettersPerBox letters; false when no box has that id.
bool BoxIsFull(int16_t destination);

// Accessors of a letter body.
uint16_t LetterSender(const uint8_t* body);
uint16_t LetterType(const uint8_t* body);
inline const uint8_t* LetterData(const uint8_t* body) { return body + kLetterHeaderSize; }
// Frees a body taken from a box; null is ignored.
void FreeLetterBody(uint8_t* body);

}  // namespace client
