// Dialogs of the reference host through the interface table: the gadget store built from a
// layout, what a user can and cannot do, command and close routing, modal scripts and list
// views.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/interface_table.h"

namespace hyxel::host {
namespace {

// A dialog record made in the test; each operation logs what it was called for.
struct TestDialog {
  // Entries are kept in call order, and the tests compare the whole list, so an extra callback
  // fails a test as surely as an absent one.
  std::vector<std::string> calls;
  // AskClose returns this, and an answer of 1 means the dialog wants to stay open.
  bool keepOpen = false;
  bool refuseLayout = false;
  // CreateLayout loads this layout whatever id is given to open, which is why some tests can open
  // with 0 or 1 and still get the same gadgets.
  std::int32_t layout = 1026264;
  // Held as a copy because the tests read it after the callback has returned.
  Container lastMessage;
};

const HxDialogService& Service() {
  return *InterfaceTable().dialogs;
}

// The instance is the pointer given to alloc beside the class record, and every callback gets it
// back as its first argument.
TestDialog* Of(void* instance) {
  return static_cast<TestDialog*>(instance);
}

// The call is logged before the refusal is checked, so a refused opening still leaves its entry.
// Otherwise the result of load_layout becomes the answer of the callback.
HxBool CreateLayout(void* instance, HxDialog* dialog) {
  Of(instance)->calls.push_back("layout");
  if (Of(instance)->refuseLayout) return 0;
  return Service().load_layout(dialog, Of(instance)->layout);
}
// Runs after the layout is built, because a text can only be set on a gadget that exists.
HxBool InitValues(void* instance, HxDialog* dialog) {
  Of(instance)->calls.push_back("init");
  Service().set_text(dialog, 10159, "Status");
  return 1;
}
// A null message is stored as an empty container, so values from an earlier command can't be
// mistaken for those of this one.
HxBool Command(void* instance, HxDialog*, std::int32_t id, const HxContainer* message) {
  Of(instance)->calls.push_back("command " + std::to_string(id));
  Of(instance)->lastMessage = message ? *reinterpret_cast<const Container*>(message) : Container();
  return 1;
}
HxBool AskClose(void* instance, HxDialog*) {
  Of(instance)->calls.push_back("ask");
  return Of(instance)->keepOpen ? 1 : 0;
}

// The size comes first and tells the host how much of the record it may read. The operations
// follow in the order layout, values, command, close.
const HxDialogClass kClass = {
    sizeof(HxDialogClass), 1, CreateLayout, InitValues, Command, AskClose};

// Gives each test a new host, a log and one dialog that is allocated but not yet open. The same
// dialog is held twice: the handle goes to the service, as a plug-in would use it, while the
// Dialog pointer plays the user and reads the state.
class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    // The layouts lie beside the plug-in library, so its folder must be loaded before any dialog
    // can open.
    host.LoadResource(std::filesystem::path(HYXEL_PLUGIN_LIBRARY).parent_path().string());
    handle = Service().alloc(&kClass, &test);
    dialog = reinterpret_cast<Dialog*>(handle);
  }

  Host host;
  TestDialog test;
  HxDialog* handle = nullptr;
  Dialog* dialog = nullptr;
};

TEST_F(DialogTest, NonModalOpenBuildsTheStoreFromTheLayoutAndStaysOpen) {
  EXPECT_EQ(Service().open(handle, HX_DIALOG_NON_MODAL, 1026264, -1, -1), 1);
  EXPECT_EQ(test.calls, (std::vector<std::string>{"layout", "init"}));
  EXPECT_TRUE(dialog->isOpen());
  // The dialog is found under the id given to open, which here equals the layout id.
  EXPECT_EQ(host.dialogs().Find(1026264), dialog);
  EXPECT_EQ(dialog->Text(10159), "Status");
  // This count comes from the layout resource, so adding or removing a gadget there means changing
  // it here.
  EXPECT_EQ(dialog->gadgets().size(), 20u);
  // Opening again brings it forward without building it again.
  EXPECT_EQ(Service().open(handle, HX_DIALOG_NON_MODAL, 1026264, -1, -1), 1);
  EXPECT_EQ(test.calls.size(), 2u);
  EXPECT_EQ(dialog->openCount(), 1);
}

TEST_F(DialogTest, ARefusedLayoutOrAMissingResourceDoesNotOpen) {
  test.refuseLayout = true;
  EXPECT_EQ(Service().open(handle, HX_DIALOG_NON_MODAL, 1026264, -1, -1), 0);
  EXPECT_FALSE(dialog->isOpen());
  // The refusal flag plays no part here: load_layout is called directly, with an id that has no
  // layout.
  EXPECT_EQ(Service().load_layout(handle, 4242), 0);
}

TEST_F(DialogTest, GadgetsTakeOnlyTheValuesOfTheirKind) {
  ASSERT_EQ(Service().open(handle, HX_DIALOG_NON_MODAL, 1026264, -1, -1), 1);
  std::int32_t i = 0;
  double r = 0;
  HxBool b = 0;
  // Eight bytes take seven characters and the terminator, so the 15 characters of the path are cut
  // after "/a/long".
  char text[8];
  // Text on a file name field: the full length is answered, the copy is cut.
  EXPECT_EQ(Service().set_text(handle, 10140, "/a/long/path.sd"), 1);
  EXPECT_EQ(Service().get_text(handle, 10140, text, sizeof text), 15);
  EXPECT_STREQ(text, "/a/long");
  EXPECT_EQ(Service().set_int32(handle, 10141, 7, 0, 10, 1), 1);
  EXPECT_EQ(Service().get_int32(handle, 10141, &i), 1);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(Service().set_real(handle, 10144, 2.5, -1e18, 1e18, 1.0, HX_REAL_FORMAT_PLAIN), 1);
  EXPECT_EQ(Service().get_real(handle, 10144, &r), 1);
  EXPECT_EQ(r, 2.5);
  EXPECT_EQ(Service().set_bool(handle, 10145, 1), 1);
  EXPECT_EQ(Service().get_bool(handle, 10145, &b), 1);
  EXPECT_EQ(b, 1);
  // Wrong kinds and missing gadgets answer 0.
  EXPECT_EQ(Service().set_text(handle, 10141, "x"), 0);
  // The answer is -1 rather than 0, since 0 would look like the length of an empty text. The row
  // count of a gadget that is no list uses -1 for the same reason.
  EXPECT_EQ(Service().get_text(handle, 4242, text, sizeof text), -1);
  EXPECT_EQ(Service().set_bool(handle, 10141, 1), 0);
  EXPECT_EQ(Service().get_real(handle, 10140, &r), 0);
  EXPECT_EQ(Service().set_int32(handle, 4242, 1, 0, 1, 1), 0);
  EXPECT_EQ(Service().menu_add(handle, 10141, 1, "x"), 0);
  EXPECT_EQ(Service().list_row_count(handle, 10146), -1);
}

TEST_F(DialogTest, TheUserReachesOnlyEnabledGadgetsAndEachUseIsACommand) {
  ASSERT_EQ(Service().open(handle, HX_DIALOG_NON_MODAL, 1026264, -1, -1), 1);
  // Opening has already logged the layout and init calls. Dropping them leaves only what the
  // user's actions cause.
  test.calls.clear();
  // Values set through the service are not commands: this call and the menu entries below add
  // nothing to the log.
  Service().set_int32(handle, 10141, 0, 0, 10, 1);
  Service().menu_add(handle, 10146, 0, "Camera");
  Service().menu_add(handle, 10146, 1, "Camera.1");
  // The range 0 to 10 was given when the value was set, so 25 is accepted but stored as 10.
  EXPECT_TRUE(dialog->EnterInt(10141, 25));  // clamped into the range
  EXPECT_EQ(dialog->Int(10141), 10);
  EXPECT_TRUE(dialog->Enter(10140, "/tmp/x.sd"));
  EXPECT_TRUE(dialog->Choose(10146, 1));
  EXPECT_FALSE(dialog->Choose(10146, 2));  // not an entry
  EXPECT_EQ(dialog->Int(10146), 1);
  EXPECT_TRUE(dialog->Press(10160));
  EXPECT_FALSE(dialog->Press(10141));            // not a button
  EXPECT_FALSE(dialog->Enter(10159, "status"));  // static texts are not for the user
  Service().enable(handle, 10160, 0);
  EXPECT_EQ(Service().is_enabled(handle, 10160), 0);
  EXPECT_FALSE(dialog->Press(10160));
  // Four accepted actions give four entries. The refused ones, namely the choice 2, the press on a
  // number field, the text on a static gadget and the press on the disabled button, leave no
  // trace.
  EXPECT_EQ(test.calls, (std::vector<std::string>{"command 10141", "command 10140", "command 10146",
                                                  "command 10160"}));
}

TEST_F(DialogTest, CloseAsksTheDialogAndKeepsItOpenWhenItSaysSo) {
  ASSERT_EQ(Service().open(handle, HX_DIALOG_NON_MODAL, 1026264, -1, -1), 1);
  test.keepOpen = true;
  // A user's close goes through AskClose, so the answer 1 makes it fail and the dialog stays open.
  EXPECT_FALSE(dialog->CloseByUser());
  EXPECT_EQ(Service().is_open(handle), 1);
  test.keepOpen = false;
  // The second argument is the close result, which the dialog keeps after it has closed.
  EXPECT_EQ(Service().close(handle, 5), 1);
  EXPECT_EQ(Service().is_open(handle), 0);
  EXPECT_EQ(dialog->result(), 5);
  // A closed dialog keeps its texts for reading but takes no more use.
  EXPECT_EQ(dialog->Text(10159), "Status");
  EXPECT_FALSE(dialog->Press(10160));
  EXPECT_EQ(host.dialogs().OpenDialogs().size(), 0u);
}

TEST_F(DialogTest, AModalDialogRunsItsScriptAndAnswersItsCloseResult) {
  // The script has to be queued before open is called, because a modal open returns only once the
  // dialog has closed. Inside the script the dialog is already open and takes input.
  host.dialogs().QueueModal([&](Dialog& d) {
    EXPECT_TRUE(d.isOpen());
    d.Press(10160);
    EXPECT_EQ(Service().close(handle, 1), 1);
  });
  // The answer 1 is the result passed to close inside the script, not a plain sign of success.
  EXPECT_EQ(Service().open(handle, HX_DIALOG_MODAL, 0, -1, -1), 1);
  EXPECT_FALSE(dialog->isOpen());
  // Without a script the user closes it at once; a dialog that refuses is closed anyway.
  test.keepOpen = true;
  test.calls.clear();
  // The first open used up the queued script, so this one finds none and answers 0.
  EXPECT_EQ(Service().open(handle, HX_DIALOG_MODAL, 0, -1, -1), 0);
  // Both ask entries belong to one opening: the refusal is heard twice before the dialog is closed
  // regardless.
  EXPECT_EQ(test.calls, (std::vector<std::string>{"layout", "init", "ask", "ask"}));
  EXPECT_FALSE(dialog->isOpen());
}

TEST_F(DialogTest, ListRowsKeepTheirOrderSelectionAndCheckBoxMessage) {
  ASSERT_EQ(Service().open(handle, HX_DIALOG_NON_MODAL, 1026264, -1, -1), 1);
  const std::int32_t keys[] = {4, 3, 2};
  // Kinds run parallel to the keys, so the check box column has key 3 and the text columns have
  // keys 4 and 2.
  const std::int32_t kinds[] = {HX_LIST_COLUMN_TEXT, HX_LIST_COLUMN_CHECKBOX, HX_LIST_COLUMN_TEXT};
  ASSERT_EQ(Service().list_set_layout(handle, 10158, 3, keys, kinds), 1);
  Container row;
  // The ids are deliberately not sorted, so the check of the order below can tell insertion order
  // from numeric order.
  for (std::int32_t id : {7, 3, 4, 5, 9}) {
    row.SetText(2, "row " + std::to_string(id));
    Service().list_set_row(handle, 10158, id, reinterpret_cast<HxContainer*>(&row));
  }
  row.SetText(2, "replaced");
  // Setting an id that exists replaces the row where it stands: row 3 stays second and no sixth
  // row appears.
  Service().list_set_row(handle, 10158, 3, reinterpret_cast<HxContainer*>(&row));
  EXPECT_EQ(dialog->RowIds(10158), (std::vector<std::int32_t>{7, 3, 4, 5, 9}));
  Container out;
  ASSERT_EQ(Service().list_get_row(handle, 10158, 3, reinterpret_cast<HxContainer*>(&out)), 1);
  EXPECT_EQ(out.GetText(2), "replaced");
  EXPECT_EQ(Service().list_get_row(handle, 10158, 8, reinterpret_cast<HxContainer*>(&out)), 0);
  std::int32_t at = 0;
  // Positions count from 0, so 4 is the last of the five rows and 5 is already past the end.
  EXPECT_EQ(Service().list_row_at(handle, 10158, 4, &at), 1);
  EXPECT_EQ(at, 9);
  EXPECT_EQ(Service().list_row_at(handle, 10158, 5, &at), 0);

  // Several rows only with multiple selection; the selection reads as ranges of ids.
  EXPECT_FALSE(dialog->Select(10158, {3, 4}));
  Service().list_set_property(handle, 10158, HX_LIST_PROPERTY_MULTIPLE, 1);
  EXPECT_FALSE(dialog->Select(10158, {3, 8}));  // no such row
  ASSERT_TRUE(dialog->Select(10158, {9, 3, 4, 5}));
  // Each range takes two numbers, first and last id, so four numbers hold the two ranges asked for
  // below.
  std::int32_t ranges[4] = {};
  ASSERT_EQ(Service().list_selection(handle, 10158, ranges, 2), 2);
  // Ids 3, 4 and 5 join into the range 3 to 5, and 9 stands alone as 9 to 9. The order in which
  // the rows were selected doesn't show.
  EXPECT_EQ(std::vector<std::int32_t>(ranges, ranges + 4), (std::vector<std::int32_t>{3, 5, 9, 9}));
  Service().list_remove_row(handle, 10158, 4);
  // Without row 4 the selection is 3, 5 and 9, which makes three ranges. The full number is
  // answered although the buffer has room for two, so a caller can see that it needs a larger one.
  EXPECT_EQ(Service().list_selection(handle, 10158, ranges, 2), 3);
  EXPECT_EQ(Service().list_row_count(handle, 10158), 4);

  // A check box flips the row's key and says which row, what happened and where.
  test.calls.clear();
  EXPECT_FALSE(dialog->ToggleCheck(10158, 7, 2));  // a text column
  ASSERT_TRUE(dialog->ToggleCheck(10158, 7, 3));
  // Row 7 was given only a text, so its key 3 starts out unset and the first toggle turns it on.
  EXPECT_TRUE(dialog->Row(10158, 7)->GetBool(3));
  EXPECT_EQ(test.calls, (std::vector<std::string>{"command 10158"}));
  EXPECT_EQ(test.lastMessage.GetInt32(HX_LIST_MESSAGE_ROW), 7);
  EXPECT_EQ(test.lastMessage.GetInt32(HX_LIST_MESSAGE_ACTION), HX_LIST_ACTION_CHECKBOX);
  EXPECT_EQ(test.lastMessage.GetInt32(HX_LIST_MESSAGE_COLUMN), 3);
  Service().list_clear(handle, 10158);
  EXPECT_EQ(Service().list_row_count(handle, 10158), 0);
}

TEST_F(DialogTest, AShortClassRecordIsNotReadPastItsSize) {
  HxDialogClass shortRecord = kClass;
  // The size now ends just before the command operation. The pointers to Command and AskClose are
  // still in memory behind it, so the empty log below shows that the host goes by the size and not
  // by null checks alone.
  shortRecord.size = static_cast<std::int32_t>(offsetof(HxDialogClass, command));
  HxDialog* other = Service().alloc(&shortRecord, &test);
  ASSERT_EQ(Service().open(other, HX_DIALOG_NON_MODAL, 1, -1, -1), 1);
  test.calls.clear();
  EXPECT_TRUE(reinterpret_cast<Dialog*>(other)->Press(10160));
  // With no close operation within the record there is nobody to ask, and the dialog simply
  // closes.
  EXPECT_TRUE(reinterpret_cast<Dialog*>(other)->CloseByUser());
  EXPECT_TRUE(test.calls.empty());
  // A freed dialog is no longer a handle the service answers for.
  Service().free(other);
  // The pointer is now only a value to look up, and the service has to recognise that without
  // reading the freed dialog.
  EXPECT_EQ(Service().is_open(other), 0);
  EXPECT_EQ(Service().set_text(other, 10159, "x"), 0);
}

}  // namespace
}  // namespace hyxel::host
