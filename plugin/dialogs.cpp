/*
 * Connects C++ dialog objects to the host's table of dialog functions. EnsureHandle creates a host
 * dialog and gives it the class table and the object's address; the host calls back through that
 * table, and the callbacks reach the virtual methods. In the other direction the gadget methods
 * forward to the host service and answer failure while there is no handle. A list view borrows the
 * handle of its dialog.
 */
#include "plugin/dialogs.h"

#include <cstddef>

#include "plugin/host_api.h"

namespace hyxel {

namespace {

// The pointer must be the GeDialog* passed to `alloc`; a pointer to another base of a derived
// class would be misread by this cast.
GeDialog* Instance(void* instance) {
  return static_cast<GeDialog*>(instance);
}

// The host calls through plain function pointers, so no exception may travel out into it. A throw
// becomes 0, which each callback passes on as its answer.
template <class Call>
HxBool Guarded(Call&& call) noexcept {
  try {
    return call() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

HxBool CreateLayoutCall(void* instance, HxDialog*) {
  return Guarded([&] { return Instance(instance)->CreateLayout(); });
}

HxBool InitValuesCall(void* instance, HxDialog*) {
  return Guarded([&] { return Instance(instance)->InitValues(); });
}

HxBool CommandCall(void* instance, HxDialog*, std::int32_t id, const HxContainer* message) {
  return Guarded([&] {
    // The wrapper takes a non-const pointer, hence the cast; the message is the host's and should
    // only be read.
    return Instance(instance)->Command(id, HostContainer(const_cast<HxContainer*>(message)));
  });
}

// A dialog whose AskClose throws may close: keeping it open would trap the user.
HxBool AskCloseCall(void* instance, HxDialog*) {
  return Guarded([&] { return Instance(instance)->AskClose(); });
}

// Has static lifetime because its address is handed to the host. The functions must stand in the
// order of HxDialogClass's fields.
const HxDialogClass kDialogClass = {
    sizeof(HxDialogClass), 1, CreateLayoutCall, InitValuesCall, CommandCall, AskCloseCall,
};

}  // namespace

const HxDialogService* DialogService() {
  const HxHostInterface* api = HostApi();
  // The field may be read only if the host's table reaches past it. If `dialogs` lay at offset 200
  // with 8-byte pointers, a table of size 200 would end before it and count as having no service.
  constexpr std::size_t end = offsetof(HxHostInterface, dialogs) + sizeof(void*);
  if (api == nullptr || static_cast<std::size_t>(api->size) < end || api->dialogs == nullptr) {
    return nullptr;
  }
  return api->dialogs;
}

GeDialog::~GeDialog() {
  // The service is looked up again because the host table may already be cleared, in which case
  // the handle is left alone. The derived part is gone by now, so a callback during `free` would
  // reach GeDialog's own methods.
  if (const HxDialogService* service = DialogService(); service && dialog_) service->free(dialog_);
}

// Only Open and RestoreLayout lead here; the gadget methods never create a handle. They take a
// non-null handle as proof of a service and don't test for one, so they must not be called once
// the host table is cleared.
HxDialog* GeDialog::EnsureHandle() {
  if (dialog_ == nullptr) {
    if (const HxDialogService* service = DialogService()) {
      // If this gives null, the next opening tries again.
      dialog_ = service->alloc(&kDialogClass, this);
    }
  }
  return dialog_;
}

std::int32_t GeDialog::OpenAs(std::int32_t type, std::int32_t pluginId, std::int32_t x,
                              std::int32_t y) {
  HxDialog* dialog = EnsureHandle();
  // 0 stands for a dialog that could not be created as well as for a 0 answered by the host.
  return dialog ? DialogService()->open(dialog, type, pluginId, x, y) : 0;
}

bool GeDialog::Open(std::int32_t type, std::int32_t pluginId, std::int32_t x, std::int32_t y) {
  return OpenAs(type, pluginId, x, y) != 0;
}

bool GeDialog::RestoreLayout(std::int32_t pluginId, void* data) {
  HxDialog* dialog = EnsureHandle();
  return dialog && DialogService()->restore(dialog, pluginId, data) != 0;
}

bool GeDialog::Close(std::int32_t result) {
  // A dialog that was never opened has nothing to close and answers false.
  return dialog_ && DialogService()->close(dialog_, result) != 0;
}

bool GeDialog::IsOpen() const {
  return dialog_ && DialogService()->is_open(dialog_) != 0;
}

bool GeDialog::LoadDialogResource(std::int32_t resourceId) {
  // Meant for CreateLayout: the handle is already stored when opening or restoring calls it.
  return dialog_ && DialogService()->load_layout(dialog_, resourceId) != 0;
}

bool GeDialog::Enable(std::int32_t id, bool on) {
  return dialog_ && DialogService()->enable(dialog_, id, on ? 1 : 0) != 0;
}

bool GeDialog::IsEnabled(std::int32_t id) const {
  return dialog_ && DialogService()->is_enabled(dialog_, id) != 0;
}

bool GeDialog::SetString(std::int32_t id, const std::string& text) {
  return dialog_ && DialogService()->set_text(dialog_, id, text.c_str()) != 0;
}

std::string GeDialog::GetString(std::int32_t id) const {
  if (!dialog_) return {};
  return ReadHostText([&](char* buffer, int capacity) {
    return DialogService()->get_text(dialog_, id, buffer, capacity);
  });
}

bool GeDialog::SetInt32(std::int32_t id, std::int32_t value, std::int32_t minimum,
                        std::int32_t maximum, std::int32_t step) {
  // The limits and the step go to the host with the value; nothing is clamped here.
  return dialog_ && DialogService()->set_int32(dialog_, id, value, minimum, maximum, step) != 0;
}

bool GeDialog::GetInt32(std::int32_t id, std::int32_t& value) const {
  return dialog_ && DialogService()->get_int32(dialog_, id, &value) != 0;
}

std::int32_t GeDialog::GetInt32(std::int32_t id) const {
  std::int32_t value = 0;
  // A missing gadget and a stored 0 look the same; use the two-argument form to tell them apart.
  return GetInt32(id, value) ? value : 0;
}

bool GeDialog::SetFloat(std::int32_t id, double value, double minimum, double maximum, double step,
                        std::int32_t format) {
  return dialog_ &&
         DialogService()->set_real(dialog_, id, value, minimum, maximum, step, format) != 0;
}

bool GeDialog::GetFloat(std::int32_t id, double& value) const {
  return dialog_ && DialogService()->get_real(dialog_, id, &value) != 0;
}

double GeDialog::GetFloat(std::int32_t id) const {
  double value = 0.0;
  return GetFloat(id, value) ? value : 0.0;
}

bool GeDialog::SetBool(std::int32_t id, bool value) {
  return dialog_ && DialogService()->set_bool(dialog_, id, value ? 1 : 0) != 0;
}

bool GeDialog::GetBool(std::int32_t id, bool& value) const {
  HxBool answer = 0;
  // On failure `value` keeps what the caller put there.
  if (!dialog_ || DialogService()->get_bool(dialog_, id, &answer) == 0) return false;
  value = answer != 0;
  return true;
}

bool GeDialog::GetBool(std::int32_t id) const {
  bool value = false;
  return GetBool(id, value) && value;
}

bool GeDialog::ClearMenu(std::int32_t id) {
  return dialog_ && DialogService()->menu_clear(dialog_, id) != 0;
}

bool GeDialog::AddMenuEntry(std::int32_t id, std::int32_t value, const std::string& label) {
  return dialog_ && DialogService()->menu_add(dialog_, id, value, label.c_str()) != 0;
}

// Hides the base class's Open and passes 0 as the plug-in id. A dialog closed with result 0
// answers false, just like one that could not open.
bool GeModalDialog::Open(std::int32_t x, std::int32_t y) {
  return OpenAs(HX_DIALOG_MODAL, 0, x, y) != 0;
}

// Call this once the dialog has a handle, for instance from its CreateLayout or InitValues. The
// view neither owns nor refreshes the handle, so it must not be used after the dialog is
// destroyed.
bool SimpleListView::AttachListView(GeDialog& dialog, std::int32_t id) {
  dialog_ = dialog.handle();
  id_ = id;
  // The row count serves as a test that the list exists: an empty list answers 0 and passes, a
  // negative count fails.
  return dialog_ && DialogService()->list_row_count(dialog_, id_) >= 0;
}

bool SimpleListView::SetLayout(const std::vector<ListViewColumn>& columns) {
  if (!dialog_) return false;
  // The host takes the columns as two parallel arrays, where entry i of both describes column i.
  std::vector<std::int32_t> keys, kinds;
  for (const ListViewColumn& column : columns) {
    keys.push_back(column.key);
    kinds.push_back(column.kind);
  }
  return DialogService()->list_set_layout(dialog_, id_, static_cast<std::int32_t>(keys.size()),
                                          keys.data(), kinds.data()) != 0;
}

bool SimpleListView::SetProperty(std::int32_t property, bool value) {
  return dialog_ && DialogService()->list_set_property(dialog_, id_, property, value ? 1 : 0) != 0;
}

bool SimpleListView::SetItem(std::int32_t rowId, const HostContainer& data) {
  return dialog_ && DialogService()->list_set_row(dialog_, id_, rowId, data.handle()) != 0;
}

bool SimpleListView::GetItem(std::int32_t rowId, HostContainer data) const {
  // `data` is passed by value, but the row is written through its handle, so the caller's
  // container needs a valid one.
  return dialog_ && DialogService()->list_get_row(dialog_, id_, rowId, data.handle()) != 0;
}

bool SimpleListView::RemoveItem(std::int32_t rowId) {
  return dialog_ && DialogService()->list_remove_row(dialog_, id_, rowId) != 0;
}

bool SimpleListView::Clear() {
  return dialog_ && DialogService()->list_clear(dialog_, id_) != 0;
}

std::int32_t SimpleListView::GetItemCount() const {
  if (!dialog_) return 0;
  const std::int32_t count = DialogService()->list_row_count(dialog_, id_);
  // The host's negative failure answer becomes 0, so callers can loop up to the count directly.
  return count > 0 ? count : 0;
}

bool SimpleListView::GetItemLine(std::int32_t index, std::int32_t& rowId) const {
  return dialog_ && DialogService()->list_row_at(dialog_, id_, index, &rowId) != 0;
}

std::vector<std::pair<std::int32_t, std::int32_t>> SimpleListView::GetSelection() const {
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  if (!dialog_) return ranges;
  // The first call passes no buffer and only learns how many ranges there are; the second fills
  // the buffer.
  const std::int32_t count = DialogService()->list_selection(dialog_, id_, nullptr, 0);
  if (count <= 0) return ranges;
  // Each range takes two numbers. With 2 ranges the buffer holds 4 values, and 1, 3, 7, 7 become
  // (1, 3) and (7, 7).
  std::vector<std::int32_t> values(static_cast<std::size_t>(count) * 2);
  const std::int32_t again = DialogService()->list_selection(dialog_, id_, values.data(), count);
  // Bounded by both counts, so a second answer that is larger can't read past the buffer and a
  // smaller one adds no unfilled ranges.
  for (std::int32_t i = 0; i < again && i < count; ++i) {
    ranges.emplace_back(values[2 * static_cast<std::size_t>(i)],
                        values[2 * static_cast<std::size_t>(i) + 1]);
  }
  return ranges;
}

bool SimpleListView::DataChanged() {
  return dialog_ && DialogService()->list_refresh(dialog_, id_) != 0;
}

}  // namespace hyxel
