// The dialog service of the interface table: gadget stores of plug-in dialogs.

#include <algorithm>
#include <cstring>
#include <string>

#include "host/container.h"
#include "host/dialog.h"
#include "host/host.h"
#include "host/interface_table.h"

namespace hyxel::host {

namespace {

// A dialog handle the host still holds; null for anything else.
Dialog* Live(const HxDialog* handle) {
  Host* host = Host::Current();
  // Dropping const lets one lookup serve both the reading and the changing calls.
  auto* dialog = reinterpret_cast<Dialog*>(const_cast<HxDialog*>(handle));
  // The store is asked about the address before any member of the dialog is used, so callers get a
  // dialog they may work on or null.
  return host != nullptr && dialog != nullptr && host->dialogs().Owns(dialog) ? dialog : nullptr;
}

// Null can come from the handle or from the id, and the callers treat both as the same failure.
Gadget* FindGadget(const HxDialog* handle, std::int32_t id) {
  Dialog* dialog = Live(handle);
  return dialog ? dialog->Find(id) : nullptr;
}

ListView* FindList(const HxDialog* handle, std::int32_t id) {
  Dialog* dialog = Live(handle);
  return dialog ? dialog->List(id) : nullptr;
}

// Runs `call`, answering `failure` when it throws: nothing crosses the table.
template <class Result, class Call>
Result Guarded(Result failure, Call&& call) noexcept {
  // The function is noexcept, so an exception that got past this catch would end the process.
  try {
    return call();
  } catch (...) {
    return failure;
  }
}

HxDialog* Alloc(const HxDialogClass* dialogClass, void* instance) {
  // The result type is spelled out because a bare nullptr would be deduced as std::nullptr_t.
  return Guarded<HxDialog*>(nullptr, [&]() -> HxDialog* {
    Host* host = Host::Current();
    if (host == nullptr || dialogClass == nullptr) return nullptr;
    return reinterpret_cast<HxDialog*>(host->dialogs().Alloc(dialogClass, instance));
  });
}

void Free(HxDialog* handle) {
  if (Dialog* dialog = Live(handle)) {
    // Detach works on the living dialog, so it has to come before the store frees it.
    dialog->Detach();
    // The current host needs no test here, since Live answers non-null only when there is one.
    Host::Current()->dialogs().Free(dialog);
  }
}

// The last two arguments are accepted to fit the table and ignored. A handle that is not live
// gives 0, the same as an exception.
std::int32_t Open(HxDialog* handle, std::int32_t type, std::int32_t pluginId, std::int32_t,
                  std::int32_t) {
  return Guarded<std::int32_t>(0, [&]() -> std::int32_t {
    Dialog* dialog = Live(handle);
    return dialog ? Host::Current()->dialogs().Open(*dialog, type, pluginId) : 0;
  });
}

HxBool Restore(HxDialog* handle, std::int32_t pluginId, void*) {
  // A restored dialog is opened as non-modal. The two -1 values land in the arguments Open
  // ignores, and its integer answer is reduced to 0 or 1.
  return Open(handle, HX_DIALOG_NON_MODAL, pluginId, -1, -1) != 0 ? 1 : 0;
}

HxBool Close(HxDialog* handle, std::int32_t result) {
  return Guarded<HxBool>(0, [&]() -> HxBool {
    Dialog* dialog = Live(handle);
    return dialog && dialog->Close(result) ? 1 : 0;
  });
}

HxBool IsOpen(const HxDialog* handle) {
  Dialog* dialog = Live(handle);
  return dialog && dialog->isOpen() ? 1 : 0;
}

HxBool LoadLayout(HxDialog* handle, std::int32_t resourceId) {
  return Guarded<HxBool>(0, [&]() -> HxBool {
    Dialog* dialog = Live(handle);
    return dialog && dialog->LoadLayout(resourceId) ? 1 : 0;
  });
}

// The answer tells whether the gadget was found, not its new state, so switching a gadget off also
// answers 1.
HxBool Enable(HxDialog* handle, std::int32_t id, HxBool on) {
  Gadget* gadget = FindGadget(handle, id);
  if (gadget == nullptr) return 0;
  gadget->enabled = on != 0;
  return 1;
}

// A missing gadget and a disabled one both answer 0.
HxBool IsEnabled(const HxDialog* handle, std::int32_t id) {
  Gadget* gadget = FindGadget(handle, id);
  return gadget && gadget->enabled ? 1 : 0;
}

HxBool SetText(HxDialog* handle, std::int32_t id, const char* text) {
  return Guarded<HxBool>(0, [&]() -> HxBool {
    Gadget* gadget = FindGadget(handle, id);
    if (gadget == nullptr || !gadget->TakesText()) return 0;
    // Null is stored as an empty text, since a std::string must not be assigned from a null
    // pointer.
    gadget->text = text ? text : "";
    return 1;
  });
}

// Copies as much text as fits and answers the full length without the terminator, so a caller can
// detect a cut. With the text "hello" and capacity 4, the buffer gets "hel" and a terminator while
// the answer is 5; a capacity of 6 would hold it all. A null buffer just asks for the length.
std::int32_t GetText(const HxDialog* handle, std::int32_t id, char* buffer, std::int32_t capacity) {
  Gadget* gadget = FindGadget(handle, id);
  if (gadget == nullptr || !gadget->TakesText()) {
    // A caller that ignores the -1 still finds a terminated, empty string.
    if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
    return -1;
  }
  const std::string& text = gadget->text;
  if (buffer != nullptr && capacity > 0) {
    // One byte is kept for the terminator; the test above ensures that `capacity - 1` is not
    // negative.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<std::int32_t>(text.size());
}

HxBool SetInt32(HxDialog* handle, std::int32_t id, std::int32_t value, std::int32_t minimum,
                std::int32_t maximum, std::int32_t step) {
  Gadget* gadget = FindGadget(handle, id);
  // Crossed limits are refused before anything is stored, so a failed call leaves the gadget as it
  // was. Equal limits pass.
  if (gadget == nullptr || !gadget->TakesInt() || minimum > maximum) return 0;
  gadget->number = value;
  // Other gadgets that pass TakesInt get the number but keep their own limits and step, and the
  // call still answers 1.
  if (gadget->kind() == "integer") {
    gadget->minimum = minimum;
    gadget->maximum = maximum;
    gadget->step = step;
  }
  return 1;
}

HxBool GetInt32(const HxDialog* handle, std::int32_t id, std::int32_t* value) {
  Gadget* gadget = FindGadget(handle, id);
  // A null `value` counts as failure here, unlike the null row in ListRowAt.
  if (gadget == nullptr || !gadget->TakesInt() || value == nullptr) return 0;
  *value = static_cast<std::int32_t>(gadget->number);
  return 1;
}

HxBool SetReal(HxDialog* handle, std::int32_t id, double value, double minimum, double maximum,
               double step, std::int32_t format) {
  Gadget* gadget = FindGadget(handle, id);
  // The negated comparison also refuses a NaN limit, which a plain `minimum > maximum` would let
  // through.
  if (gadget == nullptr || !gadget->TakesReal() || !(minimum <= maximum)) return 0;
  gadget->number = value;
  gadget->minimum = minimum;
  gadget->maximum = maximum;
  gadget->step = step;
  gadget->format = format;
  return 1;
}

HxBool GetReal(const HxDialog* handle, std::int32_t id, double* value) {
  Gadget* gadget = FindGadget(handle, id);
  if (gadget == nullptr || !gadget->TakesReal() || value == nullptr) return 0;
  *value = gadget->number;
  return 1;
}

HxBool SetBool(HxDialog* handle, std::int32_t id, HxBool value) {
  Gadget* gadget = FindGadget(handle, id);
  if (gadget == nullptr || !gadget->TakesBool()) return 0;
  // Flags share the `number` field with integers and reals. Any non-zero input becomes 1.0, so 5
  // reads back as 1.
  gadget->number = value != 0 ? 1.0 : 0.0;
  return 1;
}

HxBool GetBool(const HxDialog* handle, std::int32_t id, HxBool* value) {
  Gadget* gadget = FindGadget(handle, id);
  if (gadget == nullptr || !gadget->TakesBool() || value == nullptr) return 0;
  *value = gadget->number != 0.0 ? 1 : 0;
  return 1;
}

HxBool MenuClear(HxDialog* handle, std::int32_t id) {
  Gadget* gadget = FindGadget(handle, id);
  if (gadget == nullptr || !gadget->IsMenu()) return 0;
  // Just the entries go; the gadget's `number` is not touched.
  gadget->entries.clear();
  return 1;
}

HxBool MenuAdd(HxDialog* handle, std::int32_t id, std::int32_t value, const char* label) {
  return Guarded<HxBool>(0, [&]() -> HxBool {
    Gadget* gadget = FindGadget(handle, id);
    if (gadget == nullptr || !gadget->IsMenu()) return 0;
    // Entries are appended in call order with no check for a repeated value, so refilling a menu
    // needs MenuClear first.
    gadget->entries.push_back(MenuEntry{value, label ? label : ""});
    return 1;
  });
}

// Replaces the whole column layout. A count of 0 is valid, even with null arrays, and leaves the
// list without columns.
HxBool ListSetLayout(HxDialog* handle, std::int32_t id, std::int32_t count,
                     const std::int32_t* keys, const std::int32_t* kinds) {
  return Guarded<HxBool>(0, [&]() -> HxBool {
    ListView* list = FindList(handle, id);
    if (list == nullptr || count < 0 || (count > 0 && (keys == nullptr || kinds == nullptr))) {
      return 0;
    }
    // The columns are gathered aside and moved in at the end, so an unknown kind in, say, the
    // third column answers 0 and leaves the old layout in place.
    std::vector<ListColumn> columns;
    for (std::int32_t i = 0; i < count; ++i) {
      if (kinds[i] != HX_LIST_COLUMN_TEXT && kinds[i] != HX_LIST_COLUMN_CHECKBOX) return 0;
      columns.push_back(ListColumn{keys[i], kinds[i]});
    }
    list->columns = std::move(columns);
    return 1;
  });
}

HxBool ListSetProperty(HxDialog* handle, std::int32_t id, std::int32_t property, HxBool value) {
  return Guarded<HxBool>(0, [&]() -> HxBool {
    ListView* list = FindList(handle, id);
    if (list == nullptr) return 0;
    // The property number is not checked: an unseen one adds an entry and a known one is
    // overwritten.
    list->properties[property] = value != 0;
    return 1;
  });
}

HxBool ListSetRow(HxDialog* handle, std::int32_t id, std::int32_t row, const HxContainer* data) {
  return Guarded<HxBool>(0, [&]() -> HxBool {
    ListView* list = FindList(handle, id);
    if (list == nullptr) return 0;
    // The expression yields a copy of the caller's container, or an empty one for null, so the
    // list does not depend on the caller's object afterwards.
    list->Set(row, data ? *reinterpret_cast<const Container*>(data) : Container());
    return 1;
  });
}

HxBool ListGetRow(const HxDialog* handle, std::int32_t id, std::int32_t row, HxContainer* data) {
  return Guarded<HxBool>(0, [&]() -> HxBool {
    ListView* list = FindList(handle, id);
    const ListRow* found = list ? list->Find(row) : nullptr;
    if (found == nullptr) return 0;
    // The row is copied into the caller's container, so later changes there do not reach the list.
    // With null `data` the call merely tests whether the row exists.
    if (data != nullptr) *reinterpret_cast<Container*>(data) = found->data;
    return 1;
  });
}

HxBool ListRemoveRow(HxDialog* handle, std::int32_t id, std::int32_t row) {
  ListView* list = FindList(handle, id);
  return list && list->Remove(row) ? 1 : 0;
}

HxBool ListClear(HxDialog* handle, std::int32_t id) {
  ListView* list = FindList(handle, id);
  if (list == nullptr) return 0;
  list->Clear();
  return 1;
}

// A missing list gives -1, which keeps it apart from an empty list with 0.
std::int32_t ListRowCount(const HxDialog* handle, std::int32_t id) {
  ListView* list = FindList(handle, id);
  return list ? static_cast<std::int32_t>(list->rows.size()) : -1;
}

// Turns a position into the row id that ListGetRow and ListRemoveRow expect. With three rows the
// valid positions are 0 to 2.
HxBool ListRowAt(const HxDialog* handle, std::int32_t id, std::int32_t index, std::int32_t* row) {
  ListView* list = FindList(handle, id);
  if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->rows.size()) {
    return 0;
  }
  if (row != nullptr) *row = list->rows[static_cast<std::size_t>(index)].id;
  return 1;
}

// Packs the selected ids into inclusive first and last pairs. A selection of 1, 2, 3, 7 gives the
// pairs 1, 3 and 7, 7 and the answer 2. `capacity` counts pairs, so the array needs twice as many
// integers. Merging relies on the selection being walked in ascending order.
std::int32_t ListSelection(const HxDialog* handle, std::int32_t id, std::int32_t* ranges,
                           std::int32_t capacity) {
  ListView* list = FindList(handle, id);
  if (list == nullptr) return 0;
  std::int32_t count = 0;
  for (auto it = list->selection.begin(); it != list->selection.end();) {
    const std::int32_t first = *it;
    std::int32_t last = first;
    // The test against INT32_MAX stands before `last + 1`, which would otherwise overflow.
    for (++it; it != list->selection.end() && last != INT32_MAX && *it == last + 1; ++it)
      last = *it;
    // Ranges beyond the capacity are dropped but still counted, so a first call with null `ranges`
    // tells how much room is needed.
    if (ranges != nullptr && count < capacity) {
      ranges[2 * count] = first;
      ranges[2 * count + 1] = last;
    }
    ++count;
  }
  return count;
}

HxBool ListRefresh(HxDialog* handle, std::int32_t id) {
  ListView* list = FindList(handle, id);
  if (list == nullptr) return 0;
  // A refresh is just counted here; no row or column changes.
  ++list->refreshes;
  return 1;
}

// Initialised by position, so a new function must take the same place here as its field has in the
// service struct.
const HxDialogService kDialogs = {
    sizeof(HxDialogService),
    1,
    Alloc,
    Free,
    Open,
    Restore,
    Close,
    IsOpen,
    LoadLayout,
    Enable,
    IsEnabled,
    SetText,
    GetText,
    SetInt32,
    GetInt32,
    SetReal,
    GetReal,
    SetBool,
    GetBool,
    MenuClear,
    MenuAdd,
    ListSetLayout,
    ListSetProperty,
    ListSetRow,
    ListGetRow,
    ListRemoveRow,
    ListClear,
    ListRowCount,
    ListRowAt,
    ListSelection,
    ListRefresh,
};

}  // namespace

const HxDialogService& DialogServiceTable() {
  return kDialogs;
}

}  // namespace hyxel::host
