// The ordered list of values with their ids.

#include "utilities/id_list.h"

namespace hyxel {

IdList::~IdList() {
  ListClear(this);
}

std::int32_t ListAppend(IdList* list, std::intptr_t value) {
  if (list == nullptr) return -1;
  auto node = std::make_unique<IdListNode>();
  node->value = value;
  node->position = list->last == nullptr ? 0 : list->last->position + 1;
  IdListNode* added = node.get();
  if (list->last == nullptr) {
    list->first = std::move(node);
  } else {
    list->last->next = std::move(node);
  }
  list->last = added;
  ++list->count;
  return added->position;
}

void ListClear(IdList* list) {
  if (list == nullptr) return;
  // Unlink node by node: a recursive destructor chain would overflow the stack on long lists.
  std::unique_ptr<IdListNode> node = std::move(list->first);
  while (node) node = std::move(node->next);
  list->last = nullptr;
  list->count = 0;
}

}  // namespace hyxel
