// The dialog base classes over the reference host: the host calls a dialog's operations,
// the dialog reaches its gadgets and list views, and an exception in an operation becomes
// its failure answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.h"
#include "plugin/dialogs.h"
#include "plugin/host_api.h"

namespace hyxel {
namespace {

// Drives two small dialogs from the host's side and checks what each side then holds. Opening a
// dialog makes the host call CreateLayout and InitValues; presses and selections come back through
// Command, which ExporterLikeDialog records in public fields for the tests. The fixture has to
// install the host's table and load the resources before a dialog opens, since the layouts come
// from there.
class ExporterLikeDialog : public GeDialog {
 public:
  bool CreateLayout() override {
    if (!LoadDialogResource(1026264)) return false;
    // Attached first, since the calls after it name no gadget and rely on this link to 10157.
    available.AttachListView(*this, 10157);
    available.SetLayout({{2, HX_LIST_COLUMN_TEXT}});
    available.SetProperty(HX_LIST_PROPERTY_MULTIPLE, true);
    return true;
  }
  bool InitValues() override {
    SetInt32(10143, 1, 1, 100);
    SetFloat(10144, 1.0);
    ClearMenu(10146);
    AddMenuEntry(10146, 0, "Camera");
    for (std::int32_t id : {11, 12, 13}) {
      OwnedContainer row;
      row->SetText(2, "row " + std::to_string(id));
      available.SetItem(id, row.get());
    }
    return true;
  }
  bool Command(std::int32_t id, HostContainer message) override {
    // Recorded before the throw below, so a test can tell that the call arrived.
    commands.push_back(id);
    if (id == 10149) throw std::runtime_error("a fault in the plug-in");
    if (id == 10151) {
      for (auto [first, last] : available.GetSelection()) {
        // Each range includes both ends: 11 and 12 selected may come as one pair 11, 12, and both
        // rows go.
        for (std::int32_t row = first; row <= last; ++row) available.RemoveItem(row);
      }
      available.DataChanged();
    }
    if (id == 10160) {
      SetString(10159, "step " + std::to_string(GetInt32(10143)) + " scale " +
                           std::to_string(GetFloat(10144)));
      Close(3);
    }
    lastAction = message ? message.GetInt32(HX_LIST_MESSAGE_ACTION) : 0;
    return true;
  }
  // False lets the close go on: Close(3) ends with the dialog shut after one call here.
  bool AskClose() override {
    ++asked;
    return false;
  }

  SimpleListView available;
  std::vector<std::int32_t> commands;
  std::int32_t lastAction = -1;
  int asked = 0;
};

class ConfirmDialog : public GeModalDialog {
 public:
  bool CreateLayout() override { return LoadDialogResource(1026263); }
  bool Command(std::int32_t id, HostContainer) override {
    // The value given to Close decides what Open answers: 1 gives true, 0 gives false.
    if (id == 10137) Close(1);
    if (id == 10138) Close(0);
    return true;
  }
};

class DialogsTest : public ::testing::Test {
 protected:
  DialogsTest() {
    SetHostApi(host.table());
    host.LoadResource(std::filesystem::path(HYXEL_PLUGIN_LIBRARY).parent_path().string());
  }
  // The member host is destroyed after this body runs, so the pointer to its table is dropped
  // first.
  ~DialogsTest() override { SetHostApi(nullptr); }

  host::Host host;
};

TEST_F(DialogsTest, ANonModalDialogFillsItsGadgetsAndListAndAnswersTheUser) {
  ExporterLikeDialog dialog;
  ASSERT_TRUE(dialog.Open(HX_DIALOG_NON_MODAL, 1026264));
  host::Dialog* shown = host.dialogs().Find(1026264);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->RowIds(10157), (std::vector<std::int32_t>{11, 12, 13}));
  EXPECT_EQ(shown->Row(10157, 12)->GetText(2), "row 12");
  ASSERT_EQ(shown->MenuEntries(10146).size(), 1u);

  ASSERT_TRUE(shown->Select(10157, {11, 12}));
  EXPECT_EQ(dialog.lastAction, HX_LIST_ACTION_SELECT);
  ASSERT_TRUE(shown->Press(10151));
  EXPECT_EQ(shown->RowIds(10157), (std::vector<std::int32_t>{13}));
  EXPECT_EQ(dialog.available.GetItemCount(), 1);

  // The gadget's range is 1 to 100, so 500 is cut to 100, as the text below shows.
  ASSERT_TRUE(shown->EnterInt(10143, 500));
  ASSERT_TRUE(shown->Press(10160));
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_EQ(shown->result(), 3);
  EXPECT_EQ(dialog.asked, 1);
  EXPECT_EQ(shown->Text(10159), "step 100 scale 1.000000");
  // A restored layout opens it again with fresh values.
  EXPECT_TRUE(dialog.RestoreLayout(1026264, nullptr));
  EXPECT_TRUE(dialog.IsOpen());
  EXPECT_EQ(shown->RowIds(10157).size(), 3u);
}

TEST_F(DialogsTest, AnExceptionInAnOperationStaysInThePlugin) {
  ExporterLikeDialog dialog;
  ASSERT_TRUE(dialog.Open(HX_DIALOG_NON_MODAL, 1026264));
  EXPECT_TRUE(host.dialogs().Find(1026264)->Press(10149));
  EXPECT_EQ(dialog.commands, (std::vector<std::int32_t>{10149}));
  EXPECT_TRUE(dialog.IsOpen());
}

TEST_F(DialogsTest, AModalDialogAnswersHowTheUserClosedIt) {
  ConfirmDialog dialog;
  // Scripts are queued beforehand because a modal Open returns only once the dialog is closed;
  // each Open takes the next one.
  host.dialogs().QueueModal([](host::Dialog& d) { d.Press(10137); });
  host.dialogs().QueueModal([](host::Dialog& d) { d.Press(10138); });
  EXPECT_TRUE(dialog.Open());
  EXPECT_FALSE(dialog.Open());
  EXPECT_FALSE(dialog.Open());  // no script: closed at once
  EXPECT_EQ(host.dialogs().pendingScripts(), 0u);
}

TEST_F(DialogsTest, WithoutAHostDialogServiceNothingOpens) {
  HxHostInterface older = *host.table();
  // A size that ends where the dialogs field begins makes the table look like one without that
  // service.
  older.size = static_cast<std::int32_t>(offsetof(HxHostInterface, dialogs));
  SetHostApi(&older);
  ConfirmDialog dialog;
  EXPECT_FALSE(dialog.Open());
  EXPECT_FALSE(dialog.SetString(10131, "x"));
  EXPECT_EQ(dialog.GetString(10131), "");
}

}  // namespace
}  // namespace hyxel
