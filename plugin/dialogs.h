#pragma once
// The base classes of the commands' dialogs. A dialog is a store of gadgets addressed by
// number, built from a dialog layout of the library's resources; the host drives it through
// these operations: CreateLayout when it opens, InitValues after the layout, Command when a
// gadget is used and AskClose before it closes.
//
// Every call into a dialog is guarded: an exception becomes the failure answer. Without a
// host dialog service (an older host) a dialog does not open.

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "plugin/host_container.h"
#include "plugin/host_interface.h"

namespace hyxel {

// The host's dialog service, or null when the host has none.
const HxDialogService* DialogService();

class GeDialog {
 public:
  GeDialog() = default;
  virtual ~GeDialog();
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;

  virtual bool CreateLayout() { return true; }
  virtual bool InitValues() { return true; }
  // `message` is what a list view reports (row, action, column); empty for other gadgets.
  virtual bool Command(std::int32_t id, HostContainer message) {
    (void)id;
    (void)message;
    return true;
  }
  // Answers true to keep the dialog open.
  virtual bool AskClose() { return false; }

  // Opens as `type` (HX_DIALOG_NON_MODAL here); answers true when it is open.
  bool Open(std::int32_t type, std::int32_t pluginId, std::int32_t x = -1, std::int32_t y = -1);
  // Reopens from the host's saved layout.
  bool RestoreLayout(std::int32_t pluginId, void* data);
  // Asks AskClose and closes with `result`; true when it closed.
  bool Close(std::int32_t result = 0);
  bool IsOpen() const;

  // Gadgets; each answers false when the layout holds no such gadget of a fitting kind.
  bool LoadDialogResource(std::int32_t resourceId);
  bool Enable(std::int32_t id, bool on);
  bool IsEnabled(std::int32_t id) const;
  bool SetString(std::int32_t id, const std::string& text);
  std::string GetString(std::int32_t id) const;
  bool SetInt32(std::int32_t id, std::int32_t value,
                std::int32_t minimum = std::numeric_limits<std::int32_t>::min(),
                std::int32_t maximum = std::numeric_limits<std::int32_t>::max(),
                std::int32_t step = 1);
  bool GetInt32(std::int32_t id, std::int32_t& value) const;
  std::int32_t GetInt32(std::int32_t id) const;  // 0 when missing
  bool SetFloat(std::int32_t id, double value, double minimum = -1e18, double maximum = 1e18,
                double step = 1.0, std::int32_t format = HX_REAL_FORMAT_PLAIN);
  bool GetFloat(std::int32_t id, double& value) const;
  double GetFloat(std::int32_t id) const;  // 0 when missing
  bool SetBool(std::int32_t id, bool value);
  bool GetBool(std::int32_t id, bool& value) const;
  bool GetBool(std::int32_t id) const;  // false when missing
  // Pop-up menu and radio entries.
  bool ClearMenu(std::int32_t id);
  bool AddMenuEntry(std::int32_t id, std::int32_t value, const std::string& label);

  HxDialog* handle() const { return dialog_; }

 protected:
  // Allocates the host dialog on first use; null without a dialog service.
  HxDialog* EnsureHandle();
  std::int32_t OpenAs(std::int32_t type, std::int32_t pluginId, std::int32_t x, std::int32_t y);

 private:
  HxDialog* dialog_ = nullptr;
};

// A dialog that the host shows modally; Open returns once it closed, with its result.
class GeModalDialog : public GeDialog {
 public:
  bool Open(std::int32_t x = -1, std::int32_t y = -1);
};

struct ListViewColumn {
  std::int32_t key = 0;                     // the row data key the column shows
  std::int32_t kind = HX_LIST_COLUMN_TEXT;  // or HX_LIST_COLUMN_CHECKBOX
};

// A list gadget of a dialog: rows in display order, each with a row id and a data container
// (copied into the host and back out).
class SimpleListView {
 public:
  virtual ~SimpleListView() = default;

  bool AttachListView(GeDialog& dialog, std::int32_t id);
  bool SetLayout(const std::vector<ListViewColumn>& columns);
  bool SetProperty(std::int32_t property, bool value);
  // Replaces the row with this id in place, or appends it.
  bool SetItem(std::int32_t rowId, const HostContainer& data);
  // Copies the row's data into `data`; false when there is no such row.
  bool GetItem(std::int32_t rowId, HostContainer data) const;
  bool RemoveItem(std::int32_t rowId);
  bool Clear();
  std::int32_t GetItemCount() const;
  // The row id at a display index.
  bool GetItemLine(std::int32_t index, std::int32_t& rowId) const;
  // The selected row ids as ranges (first, last), ascending.
  std::vector<std::pair<std::int32_t, std::int32_t>> GetSelection() const;
  bool DataChanged();

 private:
  HxDialog* dialog_ = nullptr;
  std::int32_t id_ = 0;
};

}  // namespace hyxel
