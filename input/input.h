// The input library: samples the keyboard and joystick 0 on a polling thread
// of its own at a fixed period and hands each change, as an InputEvent, down
// a chain of callbacks ordered by priority. One instance per process.
//
// Every event is delivered on the polling thread. A callback returns the
// event to pass it on, or null to take it over (it then frees the event with
// _InputMemFree). Callbacks must not open, close, add or remove from inside a
// dispatch; such calls answer 1 and change nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vxe {

// Option tags of InputOpen.
constexpr uint32_t INPUT_PERIOD = 0x80000001;     // microseconds, default 50000
constexpr uint32_t INPUT_DEVICES = 0x80000002;    // device bits, default 0
constexpr uint32_t INPUT_JOY_STEPS = 0x80000003;  // steps per side, default 3
constexpr uint32_t INPUT_TICK = 0x80000004;       // present: tick events on
constexpr uint32_t INPUT_KEY_TABLE = 0x80000005;  // InputKeyEntry* of the caller

// The option table holds this many pairs, the end mark included.
constexpr int INPUT_OPTION_TABLE_SIZE = 16;

constexpr uint32_t INPUT_DEVICE_JOYSTICK = 2;
constexpr uint32_t INPUT_DEVICE_KEYBOARD = 4;

constexpr uint8_t INPUT_EVENT_KEY = 2;
constexpr uint8_t INPUT_EVENT_JOYSTICK = 3;
constexpr uint8_t INPUT_EVENT_TICK = 5;

constexpr uint16_t INPUT_KEY_UP = 0x100;

constexpr uint16_t INPUT_JOY_MOVE = 71;
constexpr uint16_t INPUT_JOY_BUTTON1 = 67;  // released: + INPUT_KEY_UP (323)
constexpr uint16_t INPUT_JOY_BUTTON2 = 68;  // released: + INPUT_KEY_UP (324)

constexpr uint16_t INPUT_MOD_SHIFT = 0x1;
constexpr uint16_t INPUT_MOD_CTRL = 0x8;

// _InputMemAlloc flag: zero-fill the block.
constexpr uint32_t INPUT_MEM_ZERO = 0x1000000;

// One (tag, value) pair; the value is pointer-sized since it can be an address.
struct InputOption {
  uint32_t tag;
  uintptr_t value;
};

// One entry of the caller's key table, which ends with key 0. The polling
// thread alone writes `down` (1 while the key is seen down); read it from a
// callback or after InputClose.
struct InputKeyEntry {
  int32_t key;
  uint16_t down;
};

struct InputEvent {
  uint8_t type;         // INPUT_EVENT_*
  uint16_t code;        // key code (+ INPUT_KEY_UP), joystick code, or 0 for a tick
  uint16_t modifiers;   // INPUT_MOD_* when the event was made
  int32_t reserved[2];  // always 0
  int32_t joy_x;        // joystick position in steps when the event was made
  int32_t joy_y;
  int32_t value;  // the value given to _InputPostEvent
};

using InputCallback = InputEvent* (*)(InputEvent* event, void* user_data);

struct InputNode {
  InputNode* next;
  InputNode* prev;
  uint8_t type;
  int8_t priority;
  const char* name;  // null or a text the owner keeps alive
};

struct InputCallbackNode {
  InputNode node;  // type 0, name null
  InputCallback function;
  void* user_data;
};

// Doubly linked list between two sentinels: `head.next` is the first node
// (or &tail when empty) and `tail.prev` the last (or &head). The head
// sentinel's prev and the tail sentinel's next are always null, which is how
// walks recognise them.
struct InputList {
  InputNode head;
  InputNode tail;
  uint8_t type;
};

// ---- Public functions. All answer 0 for success.

// Starts the library from (tag, value) pairs ended by tag 0, for example
//   InputOpen(INPUT_DEVICES, INPUT_DEVICE_KEYBOARD, INPUT_PERIOD, 50000,
//             INPUT_TICK, 1, INPUT_KEY_TABLE, table, 0);
// Answers 1 when no device was requested, the thread cannot be started, memory
// runs out, more than 15 options precede the end tag, or it is called from
// inside a callback. Opening while open first closes the running instance.
template <typename... Args>
int32_t InputOpen(Args... args);

// Stops the polling thread (waiting for it to end, also when a callback is
// running) and frees the state, the chain and any callback still on it.
// Answers 1 only when called from inside a callback.
int32_t InputClose();

// Adds a callback by priority: higher priorities see events first, equal
// priorities run in the order added. Answers 1 when the library is not open,
// memory runs out, or it is called from inside a callback.
int32_t InputAddCallback(InputCallback function, void* user_data, int8_t priority);

// Unlinks and frees the first node in chain order with this function; 1 when
// none has it (or as for InputAddCallback).
int32_t InputRemoveCallback(InputCallback function);

// ---- Library internals, open for the client's key handling and for tests.

void* _InputMemAlloc(uint32_t size, uint32_t flags);
int32_t _InputMemFree(void* block, uint32_t size);

int32_t _InputOpenTable(const InputOption* table);
uint16_t _InputFindOption(const InputOption* table, uint32_t tag, uintptr_t* value);
void _InputPostEvent(uint8_t type, uint16_t code, int32_t value);
uint32_t _InputPollThread();
int32_t _InputKeyboardHook(int32_t code, uint32_t virtual_key, uint32_t key_flags);

InputList* _InputListNew(uint8_t type);
void _InputListInit(InputList* list);
void _InputListFree(InputList* list);
void _InputListAddTail(InputList* list, InputNode* node);
void _InputListInsertAfterNode(InputNode* node, InputNode* added);
void _InputListInsert(InputNode* added, InputNode* node);
void _InputListEnqueue(InputList* list, InputNode* node);
InputNode* _InputListRemove(InputNode* node);
InputNode* _InputListRemoveHead(InputList* list);
InputNode* _InputListRemoveTail(InputList* list);
InputNode* _InputListFindName(InputList* list, const char* text);
int32_t _InputListCount(InputList* list);
InputNode* _InputListNth(InputList* list, int32_t n);
int32_t _InputListIndexOf(InputList* list, InputNode* node);

// Copies `count` option words (pairs ended by tag 0) into the process-wide
// option table and opens from it; the end of the words also ends the options.
int32_t _InputOpenWords(const uintptr_t* words, size_t count);

namespace input_detail {
template <typename T>
uintptr_t OptionWord(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(value);
  } else if constexpr (std::is_null_pointer_v<T>) {
    return 0;
  } else {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>,
                  "input options are integers or addresses");
    // Values are 32-bit words: a negative int keeps its 32-bit pattern.
    if constexpr (std::is_signed_v<T>) {
      return static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
    } else {
      return static_cast<uintptr_t>(value);
    }
  }
}
}  // namespace input_detail

template <typename... Args>
int32_t InputOpen(Args... args) {
  static_assert(sizeof...(Args) % 2 == 1, "options are (tag, value) pairs ended by tag 0");
  const uintptr_t words[] = {input_detail::OptionWord(args)...};
  return _InputOpenWords(words, sizeof...(Args));
}

}  // namespace vxe
