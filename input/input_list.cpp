// The doubly linked list under the callback chain.
#include <cstring>

#include "input/input.h"

namespace vxe {
namespace {

// Matches the tail sentinel, whose next is always null, and also any node that _InputListRemove
// has unlinked; every walk starts at head.next and stops here.
bool IsTailSentinel(const InputNode* node) { return node->next == nullptr; }

// `prev` and `next` must be neighbours; the new node's own links are set before the neighbours are
// pointed at it.
void LinkBetween(InputNode* added, InputNode* prev, InputNode* next) {
  added->prev = prev;
  added->next = next;
  prev->next = added;
  next->prev = added;
}

}  // namespace

// The block comes zero-filled, so fields outside the two sentinels start at 0; null when the
// allocation fails.
InputList* _InputListNew(uint8_t type) {
  auto* list = static_cast<InputList*>(_InputMemAlloc(sizeof(InputList), INPUT_MEM_ZERO));
  if (list == nullptr) return nullptr;
  _InputListInit(list);
  list->type = type;
  return list;
}

void _InputListInit(InputList* list) {
  list->head.next = &list->tail;
  list->head.prev = nullptr;
  list->tail.next = nullptr;
  list->tail.prev = &list->head;
}

// Empties the list from the front, freeing each node and then the list itself; a null list is
// ignored.
void _InputListFree(InputList* list) {
  if (list == nullptr) return;
  while (InputNode* node = _InputListRemoveHead(list)) {
    _InputMemFree(node, sizeof(InputNode));
  }
  _InputMemFree(list, sizeof(InputList));
}

void _InputListAddTail(InputList* list, InputNode* node) {
  LinkBetween(node, list->tail.prev, &list->tail);
}

// `added` goes straight after `node`.
void _InputListInsertAfterNode(InputNode* node, InputNode* added) {
  // Nothing can follow the tail sentinel: the node goes last instead.
  if (IsTailSentinel(node)) node = node->prev;
  LinkBetween(added, node, node->next);
}

// Same as _InputListInsertAfterNode with the arguments swapped: `added` lands after `node`, not
// before it.
void _InputListInsert(InputNode* added, InputNode* node) {
  if (IsTailSentinel(node)) node = node->prev;
  LinkBetween(added, node, node->next);
}

// Stops at the first node of strictly lower priority, so equal priorities keep the order they came
// in. Example: priorities 5, 3, 3 and a new 3 stops at the tail and goes last. On an empty list
// `at` is the tail and the node sits between the sentinels.
void _InputListEnqueue(InputList* list, InputNode* node) {
  InputNode* at = list->head.next;
  while (!IsTailSentinel(at) && at->priority >= node->priority) at = at->next;
  LinkBetween(node, at->prev, at);
}

// Refuses null, either sentinel and any node already removed, since each has a null link.
InputNode* _InputListRemove(InputNode* node) {
  if (node == nullptr || node->next == nullptr || node->prev == nullptr) return nullptr;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  // An unlinked node looks like a sentinel, so removing it twice is harmless.
  node->next = nullptr;
  node->prev = nullptr;
  return node;
}

InputNode* _InputListRemoveHead(InputList* list) {
  InputNode* first = list->head.next;
  return IsTailSentinel(first) ? nullptr : _InputListRemove(first);
}

// `last->prev` is null only when `last` is the head sentinel, that is, when the list is empty.
InputNode* _InputListRemoveTail(InputList* list) {
  InputNode* last = list->tail.prev;
  return last->prev == nullptr ? nullptr : _InputListRemove(last);
}

// Answers the first match in chain order; nodes without a name are skipped.
InputNode* _InputListFindName(InputList* list, const char* text) {
  if (text == nullptr) return nullptr;
  for (InputNode* n = list->head.next; !IsTailSentinel(n); n = n->next) {
    if (n->name != nullptr && std::strcmp(n->name, text) == 0) return n;
  }
  return nullptr;
}

int32_t _InputListCount(InputList* list) {
  int32_t count = 0;
  for (InputNode* n = list->head.next; !IsTailSentinel(n); n = n->next) ++count;
  return count;
}

// Zero-based: n = 1 answers the second node; an index past the end answers null.
InputNode* _InputListNth(InputList* list, int32_t n) {
  if (n < 0) return nullptr;
  for (InputNode* node = list->head.next; !IsTailSentinel(node); node = node->next) {
    if (n-- == 0) return node;
  }
  return nullptr;
}

// -1 when the node is not in this list; sentinels are never found.
int32_t _InputListIndexOf(InputList* list, InputNode* node) {
  int32_t index = 0;
  for (InputNode* n = list->head.next; !IsTailSentinel(n); n = n->next, ++index) {
    if (n == node) return index;
  }
  return -1;
}

}  // namespace vxe
