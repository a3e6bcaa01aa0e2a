/*
 * Runs plug-in dialogs without a screen. Dialogs::Open has OpenStore reset the dialog and call the
 * plug-in's create_layout and init_values; LoadLayout turns resource entries into gadgets. The
 * user-side calls share one path: Usable admits the gadget, the new value is stored, and Deliver
 * calls the plug-in's command, which can therefore read that value. For a modal dialog, Open also
 * plays one queued script, closes what is left open and answers the result. Dialogs owns every
 * Dialog, while its list of opened ones only refers to them.
 */
#include "host/dialog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "host/host.h"

namespace hyxel::host {

// The pointer refers into the `rows` vector, so it must not be kept across a Set that adds a row,
// a Remove or a Clear.
ListRow* ListView::Find(std::int32_t id) {
  for (ListRow& row : rows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// The cast lets both overloads share one search, which changes nothing itself.
const ListRow* ListView::Find(std::int32_t id) const {
  return const_cast<ListView*>(this)->Find(id);
}

// An existing row is updated in place and keeps its position and selection; an unknown id is
// appended as the last row.
void ListView::Set(std::int32_t id, const Container& data) {
  if (ListRow* row = Find(id)) {
    row->data = data;
  } else {
    rows.push_back(ListRow{id, data});
  }
}

bool ListView::Remove(std::int32_t id) {
  auto it = std::find_if(rows.begin(), rows.end(), [&](const ListRow& r) { return r.id == id; });
  if (it == rows.end()) return false;
  rows.erase(it);
  // Dropped together with the row, so the selection does not name a row that is gone.
  selection.erase(id);
  return true;
}

void ListView::Clear() {
  rows.clear();
  selection.clear();
}

// A property that was never set counts as single selection.
bool ListView::multipleSelection() const {
  auto it = properties.find(HX_LIST_PROPERTY_MULTIPLE);
  return it != properties.end() && it->second;
}

// Wider than what Enter accepts: a static text can hold text, but a user cannot type into it.
bool Gadget::TakesText() const {
  return kind() == "text" || kind() == "filename" || kind() == "static";
}

// All these kinds keep their value in `number`, so an integer fits each of them. EnterInt is
// stricter and takes only "integer" gadgets.
bool Gadget::TakesInt() const {
  return kind() == "integer" || kind() == "menu" || kind() == "radio" || kind() == "checkbox" ||
         kind() == "real";
}

bool Gadget::TakesReal() const {
  return kind() == "real" || kind() == "integer";
}

bool Gadget::TakesBool() const {
  return kind() == "checkbox";
}

bool Gadget::IsMenu() const {
  return kind() == "menu" || kind() == "radio";
}

// The class record and the instance are kept as plain pointers, so the record must stay valid for
// as long as the dialog may read its slots.
Dialog::Dialog(Host& host, const HxDialogClass* dialogClass, void* instance)
    : host_(host), class_(dialogClass), instance_(instance) {}

namespace {

// A class record slot, read only when the record is long enough to hold it.
template <class Slot>
Slot ClassSlot(const HxDialogClass* record, Slot HxDialogClass::*slot, std::size_t end) {
  // `end` is the offset just past the slot. With a slot at offset 16 and 8-byte pointers it is 24,
  // so a record of size 16 answers null and one of size 24 is read. Callers treat null as a
  // callback the plug-in doesn't have.
  if (record == nullptr || static_cast<std::size_t>(record->size) < end) return nullptr;
  return record->*slot;
}

// Every slot read this way must be pointer-sized, since the end is computed with sizeof(void*).
#define HX_DIALOG_SLOT(record, name) \
  ClassSlot(record, &HxDialogClass::name, offsetof(HxDialogClass, name) + sizeof(void*))

HxDialog* Handle(Dialog* dialog) {
  return reinterpret_cast<HxDialog*>(dialog);
}

}  // namespace

bool Dialog::OpenStore(std::int32_t type, std::int32_t pluginId) {
  // The store and the opening's data are reset before the first callback, so create_layout starts
  // with no gadgets and sees the new type and id.
  gadgets_.clear();
  type_ = type;
  pluginId_ = pluginId;
  result_ = 0;
  auto createLayout = HX_DIALOG_SLOT(class_, create_layout);
  // A missing create_layout counts as consent and leaves the store empty. A detached dialog has no
  // instance and cannot open.
  if (instance_ == nullptr || (createLayout && !createLayout(instance_, Handle(this)))) {
    return false;
  }
  // Set between the two callbacks: user-side calls work during init_values, but not yet during
  // create_layout on a first opening.
  open_ = true;
  ++openCount_;
  if (auto initValues = HX_DIALOG_SLOT(class_, init_values)) initValues(instance_, Handle(this));
  return true;
}

bool Dialog::Close(std::int32_t result, bool force) {
  if (!open_) return false;
  auto askClose = HX_DIALOG_SLOT(class_, ask_close);
  // A non-zero answer from ask_close means stay open. The plug-in is asked even when `force` is
  // set; `force` only overrides the answer.
  const bool keep = instance_ != nullptr && askClose && askClose(instance_, Handle(this)) != 0;
  if (keep && !force) return false;
  open_ = false;
  // Stored only on a real close, so a refused attempt leaves the earlier result standing.
  result_ = result;
  return true;
}

bool Dialog::LoadLayout(std::int32_t resourceId) {
  const Resource* resource = host_.resource();
  if (resource == nullptr) return false;
  auto it = resource->dialogs.find(resourceId);
  if (it == resource->dialogs.end()) return false;
  for (const ResourceEntry& entry : it->second) {
    if (Find(entry.id) != nullptr) continue;  // a second load keeps the gadgets it has
    Gadget gadget;
    gadget.entry = entry;
    // Only list views get a list, which is how List answers null for gadgets of other kinds.
    if (gadget.kind() == "listview") gadget.list = std::make_unique<ListView>();
    // Growing the vector may move the gadgets, so a Gadget pointer must not be kept across a load.
    // A ListView pointer survives, because each list is allocated separately.
    gadgets_.push_back(std::move(gadget));
  }
  return true;
}

Gadget* Dialog::Find(std::int32_t id) {
  for (Gadget& gadget : gadgets_) {
    if (gadget.entry.id == id) return &gadget;
  }
  return nullptr;
}

const Gadget* Dialog::Find(std::int32_t id) const {
  return const_cast<Dialog*>(this)->Find(id);
}

ListView* Dialog::List(std::int32_t id) {
  Gadget* gadget = Find(id);
  return gadget ? gadget->list.get() : nullptr;
}

const ListView* Dialog::List(std::int32_t id) const {
  return const_cast<Dialog*>(this)->List(id);
}

// Closes without asking the plug-in or changing the result. The gadgets stay readable.
void Dialog::Detach() {
  instance_ = nullptr;
  open_ = false;
}

bool Dialog::IsEnabled(std::int32_t id) const {
  const Gadget* gadget = Find(id);
  return gadget != nullptr && gadget->enabled;
}

std::string Dialog::Text(std::int32_t id) const {
  const Gadget* gadget = Find(id);
  return gadget ? gadget->text : std::string();
}

// Cuts the fraction toward zero, so a gadget holding 2.9 reads as 2; a missing gadget reads as 0.
std::int32_t Dialog::Int(std::int32_t id) const {
  const Gadget* gadget = Find(id);
  return gadget ? static_cast<std::int32_t>(gadget->number) : 0;
}

double Dialog::Real(std::int32_t id) const {
  const Gadget* gadget = Find(id);
  return gadget ? gadget->number : 0.0;
}

bool Dialog::Bool(std::int32_t id) const {
  const Gadget* gadget = Find(id);
  return gadget != nullptr && gadget->number != 0.0;
}

std::vector<MenuEntry> Dialog::MenuEntries(std::int32_t id) const {
  const Gadget* gadget = Find(id);
  return gadget ? gadget->entries : std::vector<MenuEntry>{};
}

std::vector<std::int32_t> Dialog::RowIds(std::int32_t listId) const {
  std::vector<std::int32_t> ids;
  if (const ListView* list = List(listId)) {
    for (const ListRow& row : list->rows) ids.push_back(row.id);
  }
  return ids;
}

const Container* Dialog::Row(std::int32_t listId, std::int32_t rowId) const {
  const ListView* list = List(listId);
  const ListRow* row = list ? list->Find(rowId) : nullptr;
  return row ? &row->data : nullptr;
}

// The common gate of the user-side calls: a closed dialog, an unknown id and a disabled gadget all
// answer null, and each caller then checks the kind.
Gadget* Dialog::Usable(std::int32_t id) {
  if (!open_) return nullptr;
  Gadget* gadget = Find(id);
  return gadget != nullptr && gadget->enabled ? gadget : nullptr;
}

// Always answers true, with or without a command callback: the result says the user could act, not
// that the plug-in reacted. The message belongs to the caller and is valid only during the call.
// Callers return straight afterwards, since the command may have changed the gadgets.
bool Dialog::Deliver(std::int32_t id, const Container* message) {
  auto command = HX_DIALOG_SLOT(class_, command);
  if (instance_ == nullptr || !command) return true;
  command(instance_, Handle(this), id, reinterpret_cast<const HxContainer*>(message));
  return true;
}

bool Dialog::Enter(std::int32_t id, const std::string& text) {
  Gadget* gadget = Usable(id);
  if (gadget == nullptr || (gadget->kind() != "text" && gadget->kind() != "filename")) return false;
  gadget->text = text;
  return Deliver(id);
}

bool Dialog::EnterInt(std::int32_t id, std::int32_t value) {
  Gadget* gadget = Usable(id);
  if (gadget == nullptr || gadget->kind() != "integer") return false;
  // In a range of 0 to 100, entering 250 stores 100 and still succeeds. The minimum must not
  // exceed the maximum, as std::clamp requires.
  gadget->number = std::clamp(static_cast<double>(value), gadget->minimum, gadget->maximum);
  return Deliver(id);
}

bool Dialog::EnterReal(std::int32_t id, double value) {
  Gadget* gadget = Usable(id);
  // Non-finite values are refused first, because a NaN would pass through the clamp unchanged.
  if (gadget == nullptr || gadget->kind() != "real" || !std::isfinite(value)) return false;
  gadget->number = std::clamp(value, gadget->minimum, gadget->maximum);
  return Deliver(id);
}

bool Dialog::Check(std::int32_t id, bool on) {
  Gadget* gadget = Usable(id);
  if (gadget == nullptr || !gadget->TakesBool()) return false;
  gadget->number = on ? 1.0 : 0.0;
  return Deliver(id);
}

bool Dialog::Choose(std::int32_t id, std::int32_t value) {
  Gadget* gadget = Usable(id);
  if (gadget == nullptr || !gadget->IsMenu()) return false;
  // `value` is compared with the entries' own values, not their positions: with entries 10 and 20,
  // choosing 20 works and choosing 1 fails.
  const bool offered = std::any_of(gadget->entries.begin(), gadget->entries.end(),
                                   [&](const MenuEntry& e) { return e.value == value; });
  if (!offered) return false;
  gadget->number = value;
  return Deliver(id);
}

bool Dialog::Press(std::int32_t id) {
  Gadget* gadget = Usable(id);
  if (gadget == nullptr || gadget->kind() != "button") return false;
  return Deliver(id);
}

bool Dialog::Select(std::int32_t listId, const std::vector<std::int32_t>& rowIds) {
  Gadget* gadget = Usable(listId);
  ListView* list = gadget ? gadget->list.get() : nullptr;
  // The count includes duplicates, so {4, 4} also needs multiple selection.
  if (list == nullptr || (rowIds.size() > 1 && !list->multipleSelection())) return false;
  // All ids are checked before the selection changes, so one unknown row leaves the old selection
  // whole.
  for (std::int32_t id : rowIds) {
    if (list->Find(id) == nullptr) return false;
  }
  list->selection = std::set<std::int32_t>(rowIds.begin(), rowIds.end());
  Container message;
  message.SetInt32(HX_LIST_MESSAGE_ACTION, HX_LIST_ACTION_SELECT);
  // The message names the last id given, not the highest: {3, 7, 5} reports row 5. An empty list
  // clears the selection and sends no row.
  if (!rowIds.empty()) message.SetInt32(HX_LIST_MESSAGE_ROW, rowIds.back());
  return Deliver(listId, &message);
}

bool Dialog::ToggleCheck(std::int32_t listId, std::int32_t rowId, std::int32_t key) {
  Gadget* gadget = Usable(listId);
  ListView* list = gadget ? gadget->list.get() : nullptr;
  ListRow* row = list ? list->Find(rowId) : nullptr;
  const bool column =
      list != nullptr &&
      std::any_of(list->columns.begin(), list->columns.end(), [&](const ListColumn& c) {
        return c.key == key && c.kind == HX_LIST_COLUMN_CHECKBOX;
      });
  if (row == nullptr || !column) return false;
  // A row without an entry for `key` reads as unchecked, so its first toggle checks it.
  row->data.SetBool(key, !row->data.GetBool(key));
  Container message;
  message.SetInt32(HX_LIST_MESSAGE_ROW, rowId);
  message.SetInt32(HX_LIST_MESSAGE_ACTION, HX_LIST_ACTION_CHECKBOX);
  message.SetInt32(HX_LIST_MESSAGE_COLUMN, key);
  return Deliver(listId, &message);
}

// Not forced, so the plug-in can refuse and the dialog then stays open.
bool Dialog::CloseByUser() {
  return Close(0);
}

Dialog* Dialogs::Alloc(const HxDialogClass* dialogClass, void* instance) {
  // Each dialog is allocated separately, so its address holds as the vector grows.
  dialogs_.push_back(std::make_unique<Dialog>(host_, dialogClass, instance));
  return dialogs_.back().get();
}

void Dialogs::Free(Dialog* dialog) {
  // Taken off the opened list before it is destroyed, so that Find and OpenDialogs cannot reach a
  // freed dialog.
  opened_.erase(std::remove(opened_.begin(), opened_.end(), dialog), opened_.end());
  dialogs_.erase(
      std::remove_if(dialogs_.begin(), dialogs_.end(),
                     [&](const std::unique_ptr<Dialog>& d) { return d.get() == dialog; }),
      dialogs_.end());
}

// Compares addresses only and never reads through `dialog`.
bool Dialogs::Owns(const Dialog* dialog) const {
  return std::any_of(dialogs_.begin(), dialogs_.end(),
                     [&](const std::unique_ptr<Dialog>& d) { return d.get() == dialog; });
}

std::int32_t Dialogs::Open(Dialog& dialog, std::int32_t type, std::int32_t pluginId) {
  // The dialog keeps its store, type and id; no callback runs again.
  if (type != HX_DIALOG_MODAL && dialog.isOpen()) return 1;  // a non-modal one comes forward
  if (dialog.isOpen()) return 0;                             // a modal one cannot open twice
  if (!dialog.OpenStore(type, pluginId)) return 0;
  // Moves a reopened dialog to the end, which keeps the list free of duplicates and in the order
  // Find relies on.
  opened_.erase(std::remove(opened_.begin(), opened_.end(), &dialog), opened_.end());
  opened_.push_back(&dialog);
  if (type != HX_DIALOG_MODAL) return 1;
  if (!scripts_.empty()) {
    // Taken off the queue before it runs, so a modal dialog opened from within the script plays
    // the next script, not this one again.
    Script script = std::move(scripts_.front());
    scripts_.erase(scripts_.begin());
    script(dialog);
  }
  // Nobody waits for a headless dialog: what the script left open, the user closes; a
  // dialog that refuses is closed anyway, so the command that opened it returns.
  if (dialog.isOpen() && !dialog.CloseByUser()) dialog.Close(0, true);
  // For a modal dialog 0 can mean a failed opening or a close with result 0.
  return dialog.result();
}

Dialog* Dialogs::Find(std::int32_t pluginId) const {
  // Searched from the back, so of two dialogs with the same id the one opened later wins.
  for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) {
    if ((*it)->pluginId() == pluginId) return *it;
  }
  return nullptr;
}

std::vector<Dialog*> Dialogs::OpenDialogs() const {
  std::vector<Dialog*> open;
  for (Dialog* dialog : opened_) {
    if (dialog->isOpen()) open.push_back(dialog);
  }
  return open;
}

void Dialogs::DetachAll() {
  // The dialogs themselves stay allocated, so pointers to them hold until Free.
  for (auto& dialog : dialogs_) dialog->Detach();
}

}  // namespace hyxel::host
