// The table of 32-bit ids with an empty marker.

#include "utilities/id_table.h"

#include <algorithm>

namespace hyxel {

void ResetIdTable(IdTable* table) {
  if (table != nullptr) std::fill(table->entries.begin(), table->entries.end(), kEmptyIdEntry);
}

}  // namespace hyxel
