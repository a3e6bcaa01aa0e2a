#pragma once
// The base classes of the commands' dialogs. A dialog is a store of gadgets addressed by
// number; the host drives it through these operations: CreateLayout when it opens,
// InitValues after the layout, Command when a gadget is used and AskClose before it closes.

#include <cstdint>

namespace hyxel {

class GeDialog {
 public:
  virtual ~GeDialog() = default;

  virtual bool CreateLayout() { return true; }
  virtual bool InitValues() { return true; }
  virtual bool Command(std::int32_t id, void* message) {
    (void)id;
    (void)message;
    return true;
  }
  // Answers true to keep the dialog open.
  virtual bool AskClose() { return false; }
};

// A dialog that the host shows modally; it closes with a result.
class GeModalDialog : public GeDialog {};

// A list gadget of a dialog: rows of texts by column, addressed by row ID.
class SimpleListView {
 public:
  virtual ~SimpleListView() = default;
};

}  // namespace hyxel
