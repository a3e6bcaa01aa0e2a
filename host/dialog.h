#pragma once
// Dialogs of the reference host: a store of gadgets by id, built from a dialog layout of the
// plug-in library's resources, and the driver that stands in for the user.
//
// A plug-in dialog reaches its store through the dialog service; a test or the command
// line drives it through the user-side calls below (Enter, Check, Choose, Press, Select,
// ToggleCheck, CloseByUser), each of which answers false when a user could not have done
// it: no such gadget, a disabled one, one of another kind, a menu value it does not offer,
// or a closed dialog.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/container.h"
#include "host/resources.h"
#include "plugin/host_interface.h"

namespace hyxel::host {

class Host;

struct ListColumn {
  std::int32_t key = 0;
  std::int32_t kind = HX_LIST_COLUMN_TEXT;
};

struct ListRow {
  std::int32_t id = 0;
  Container data;
};

// The rows of a list view gadget, in display order, with a selection of row ids.
class ListView {
 public:
  std::vector<ListColumn> columns;
  std::map<std::int32_t, bool> properties;
  std::vector<ListRow> rows;
  std::set<std::int32_t> selection;
  std::int32_t refreshes = 0;

  ListRow* Find(std::int32_t id);
  const ListRow* Find(std::int32_t id) const;
  void Set(std::int32_t id, const Container& data);
  bool Remove(std::int32_t id);
  void Clear();
  bool multipleSelection() const;
};

struct MenuEntry {
  std::int32_t value = 0;
  std::string label;
};

struct Gadget {
  ResourceEntry entry;  // id, symbol, kind (the layout's word) and label
  bool enabled = true;
  double number = 0.0;  // integers, reals, check boxes (0/1), menus and radios (the value)
  std::string text;     // texts, file names, static texts
  double minimum = std::numeric_limits<double>::lowest();
  double maximum = std::numeric_limits<double>::max();
  double step = 1.0;
  std::int32_t format = HX_REAL_FORMAT_PLAIN;
  std::vector<MenuEntry> entries;
  std::unique_ptr<ListView> list;  // list views only

  const std::string& kind() const { return entry.type; }
  bool TakesText() const;
  bool TakesInt() const;
  bool TakesReal() const;
  bool TakesBool() const;
  bool IsMenu() const;
};

class Dialog {
 public:
  Dialog(Host& host, const HxDialogClass* dialogClass, void* instance);
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // ---- what the host and the service do
  // Opens with a fresh store; answers false when the plug-in refused its layout.
  bool OpenStore(std::int32_t type, std::int32_t pluginId);
  // Asks the plug-in (unless `force`) and closes with `result`; false when it stayed open.
  bool Close(std::int32_t result, bool force = false);
  bool LoadLayout(std::int32_t resourceId);
  Gadget* Find(std::int32_t id);
  const Gadget* Find(std::int32_t id) const;
  ListView* List(std::int32_t id);
  const ListView* List(std::int32_t id) const;
  // Forgets the plug-in instance: no more calls reach it.
  void Detach();

  // ---- what a test or the command line reads
  bool isOpen() const { return open_; }
  std::int32_t type() const { return type_; }
  std::int32_t pluginId() const { return pluginId_; }
  std::int32_t result() const { return result_; }
  std::int32_t openCount() const { return openCount_; }
  bool Has(std::int32_t id) const { return Find(id) != nullptr; }
  bool IsEnabled(std::int32_t id) const;
  std::string Text(std::int32_t id) const;
  std::int32_t Int(std::int32_t id) const;
  double Real(std::int32_t id) const;
  bool Bool(std::int32_t id) const;
  std::vector<MenuEntry> MenuEntries(std::int32_t id) const;
  std::vector<std::int32_t> RowIds(std::int32_t listId) const;
  const Container* Row(std::int32_t listId, std::int32_t rowId) const;
  // The gadgets in layout order.
  const std::vector<Gadget>& gadgets() const { return gadgets_; }

  // ---- what a user does; each delivers the gadget's command
  bool Enter(std::int32_t id, const std::string& text);  // texts and file names
  bool EnterInt(std::int32_t id, std::int32_t value);    // clamped into the gadget's range
  bool EnterReal(std::int32_t id, double value);         // clamped into the gadget's range
  bool Check(std::int32_t id, bool on);
  bool Choose(std::int32_t id, std::int32_t value);  // one of the entries' values
  bool Press(std::int32_t id);                       // buttons
  // Selects rows of a list view (more than one only with multiple selection).
  bool Select(std::int32_t listId, const std::vector<std::int32_t>& rowIds);
  // Flips the check box of a row in the column of `key`.
  bool ToggleCheck(std::int32_t listId, std::int32_t rowId, std::int32_t key);
  // The window's close box: result 0.
  bool CloseByUser();

 private:
  Gadget* Usable(std::int32_t id);
  bool Deliver(std::int32_t id, const Container* message = nullptr);

  Host& host_;
  const HxDialogClass* class_;
  void* instance_;
  bool open_ = false;
  std::int32_t type_ = 0;
  std::int32_t pluginId_ = 0;
  std::int32_t result_ = 0;
  std::int32_t openCount_ = 0;
  std::vector<Gadget> gadgets_;
};

// The dialogs of a host, and the scripts that play the user in modal dialogs.
class Dialogs {
 public:
  using Script = std::function<void(Dialog&)>;

  explicit Dialogs(Host& host) : host_(host) {}

  Dialog* Alloc(const HxDialogClass* dialogClass, void* instance);
  void Free(Dialog* dialog);
  bool Owns(const Dialog* dialog) const;

  // Opens a dialog. A modal one runs the next queued script (none: the user closes it at
  // once), and is closed by the user if the script left it open; answers its result.
  std::int32_t Open(Dialog& dialog, std::int32_t type, std::int32_t pluginId);

  // The user's part in the next modal dialogs, one script per dialog, in order.
  void QueueModal(Script script) { scripts_.push_back(std::move(script)); }
  std::size_t pendingScripts() const { return scripts_.size(); }
  // The dialog opened last under `pluginId` (open or closed), or null.
  Dialog* Find(std::int32_t pluginId) const;
  std::vector<Dialog*> OpenDialogs() const;

  // Detaches every dialog (the host is going).
  void DetachAll();

 private:
  Host& host_;
  std::vector<std::unique_ptr<Dialog>> dialogs_;
  std::vector<Script> scripts_;
  std::vector<Dialog*> opened_;  // in order of their last opening
};

}  // namespace hyxel::host
