#pragma once
// An ordered list of values (integers or pointers the list does not own), each keeping the
// position it was appended at.

#include <cstdint>
#include <memory>

namespace hyxel {

struct IdListNode {
  std::unique_ptr<IdListNode> next;
  std::int32_t position = 0;
  std::intptr_t value = 0;
};

struct IdList {
  IdList() = default;
  ~IdList();
  IdList(const IdList&) = delete;
  IdList& operator=(const IdList&) = delete;

  std::unique_ptr<IdListNode> first;
  IdListNode* last = nullptr;
  std::int32_t count = 0;
};

// Appends `value`; answers its position (0 for the first node), or -1 for a null list.
std::int32_t ListAppend(IdList* list, std::intptr_t value);
// Frees every node (never the values); the list becomes empty.
void ListClear(IdList* list);

}  // namespace hyxel
