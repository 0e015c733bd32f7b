// Controls bound to a dataset's fields, the record navigator, the editable
// dataset grid model and the tree.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "platform/data/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/TextRows.h"
#include "platform/ui/Tree.h"

namespace {

using namespace plat;

// `argc`, `name` and `argv` are declared before `application`, so they are initialised first and
// live as long as it does.
struct TAppScope {
  int argc = 1;
  char name[8] = "test";
  char* argv[2] = {name, nullptr};
  TApplication application{argc, argv};
  // Non-owning pointer to the scripted service; the application owns it after the move below.
  TScriptedDialogService* dialogs;
  TAppScope() {
    auto scripted = std::make_unique<TScriptedDialogService>();
    dialogs = scripted.get();
    application.SetDialogs(std::move(scripted));
  }
};

// Name, Kind, Count, Notes; three records.
void Fill(TClientDataSet& data) {
  // Only Name and Kind get values, so Count and Notes stay null on every record.
  data.FieldDefs() = {{u"Name", TFieldType::ftString, 20},
                      {u"Kind", TFieldType::ftString, 10},
                      {u"Count", TFieldType::ftInteger, 0},
                      {u"Notes", TFieldType::ftMemo, 0}};
  data.CreateDataSet();
  for (const char16_t* name : {u"ann", u"bob", u"cy"}) {
    data.Append();
    data.SetValue(0, UString(name));
    // The comparison is by content through `UStringView`, not by pointer. bob gets "B" and the
    // others "A".
    data.SetValue(1, UString(name == UStringView(u"bob") ? u"B" : u"A"));
    data.Post();
  }
  // Leaves the cursor on record 1 ("ann") for the tests.
  data.First();
}

TEST(FieldBindings, BoxesWriteWhenLeftCombosOnSelection) {
  TAppScope scope;
  TClientDataSet data;
  Fill(data);
  TFieldBindings bindings(data);
  QLineEdit name, count;
  QPlainTextEdit notes;
  QComboBox kind;
  QLabel shown;
  kind.addItems({"A", "B", "C"});
  bindings.BindEdit(&name, u"Name");
  bindings.BindEdit(&count, u"Count");
  bindings.BindMemo(&notes, u"Notes");
  bindings.BindCombo(&kind, u"Kind");
  bindings.BindLabel(&shown, u"Name");
  bindings.Refresh();
  EXPECT_EQ(name.text(), "ann");
  EXPECT_EQ(kind.currentText(), "A");

  name.setText("anna");
  EXPECT_FALSE(data.Editing());  // typing alone writes nothing
  emit name.editingFinished();
  EXPECT_TRUE(data.Editing());
  EXPECT_EQ(data.AsString(0), u"anna");
  // A combo writes as soon as its selection changes, so index 2 puts "C" in the field without any
  // further step.
  kind.setCurrentIndex(2);
  EXPECT_EQ(data.AsString(1), u"C");
  notes.setPlainText("line 1\nline 2");
  bindings.WriteBack(&notes);
  EXPECT_EQ(data.AsString(3), u"line 1\nline 2");
  // Text that does not fit the field is refused, the field keeps its value.
  count.setText("many");
  EXPECT_THROW(bindings.WriteBack(&count), EDatabaseError);
  // After the refused write, Count is still null.
  EXPECT_TRUE(data.IsNull(2));
  count.setText("");
  data.Post();
  // Posting keeps the cursor on the record it wrote.
  EXPECT_EQ(data.RecNo(), 1);

  // Moving shows the other record; the label follows.
  data.Next();
  bindings.Refresh();
  EXPECT_EQ(name.text(), "bob");
  EXPECT_EQ(shown.text(), "bob");
  EXPECT_EQ(kind.currentText(), "B");
  EXPECT_FALSE(data.Editing());  // showing a record writes nothing
}

TEST(RecordNavigator, ButtonsMoveWriteAndDelete) {
  TAppScope scope;
  TClientDataSet data;
  Fill(data);
  TFieldBindings bindings(data);
  QLineEdit name;
  bindings.BindEdit(&name, u"Name");
  TRecordNavigator nav(data, &bindings);
  int changes = 0;
  nav.OnChange = [&] { ++changes; };
  nav.Click(TNavigateButton::nbLast);
  EXPECT_EQ(name.text(), "cy");
  // Next on the last record does not move.
  nav.Click(TNavigateButton::nbNext);  // stays on the last
  EXPECT_EQ(name.text(), "cy");
  nav.Click(TNavigateButton::nbFirst);
  // A box's text is written before the navigator moves on.
  name.setText("al");
  // The typed "al" is written before the move, so stepping back shows it.
  nav.Click(TNavigateButton::nbNext);
  EXPECT_EQ(name.text(), "bob");
  nav.Click(TNavigateButton::nbPrior);
  EXPECT_EQ(name.text(), "al");
  // Cancel drops what was typed.
  name.setText("zed");
  nav.Button(TNavigateButton::nbCancel)->click();
  EXPECT_EQ(name.text(), "al");
  // Delete asks; No keeps the record.
  scope.dialogs->Answers = {false, true};
  nav.Click(TNavigateButton::nbDelete);
  EXPECT_EQ(data.RecordCount(), 3);
  nav.Click(TNavigateButton::nbDelete);
  EXPECT_EQ(data.RecordCount(), 2);
  EXPECT_EQ(name.text(), "bob");
  // Each click fires `OnChange` once, even when the cursor cannot move: Last, Next, First, Next,
  // Prior, Cancel and two Deletes make 8.
  EXPECT_EQ(changes, 8);
}

TEST(DatasetModel, AnEditableGridWritesCellsIntoTheirRecords) {
  TAppScope scope;
  TClientDataSet data;
  Fill(data);
  // With the index on Name the rows read ann, bob, cy, so row 1 is bob.
  data.SetIndexFieldNames(u"Name");
  data.Last();
  TDatasetModel model;
  model.SetEditable(true);
  model.SetDataSet(&data);
  EXPECT_EQ(data.RecNo(), 3);  // reading the rows leaves the cursor alone
  int changed = 0;
  model.OnDataChanged = [&] { ++changed; };
  EXPECT_TRUE(model.flags(model.index(1, 2)) & Qt::ItemIsEditable);
  // Writing a cell moves the dataset cursor to that row's record, which is why `AsString(0)` then
  // reads "bob".
  EXPECT_TRUE(model.setData(model.index(1, 2), "7"));
  EXPECT_EQ(data.AsInteger(2), 7);
  EXPECT_EQ(data.AsString(0), u"bob");
  // Text that does not parse as an integer is refused, and the cell keeps 7.
  EXPECT_FALSE(model.setData(model.index(1, 2), "seven"));
  EXPECT_EQ(model.data(model.index(1, 2)).toString(), "7");
  // A new name moves the record to its place in the index.
  EXPECT_TRUE(model.setData(model.index(0, 0), "zoe"));
  // "zoe" sorts after bob and cy, so the edited record moves from row 0 to row 2.
  EXPECT_EQ(model.data(model.index(2, 0)).toString(), "zoe");
  // Only the two accepted writes fired `OnDataChanged`; the refused one did not.
  EXPECT_EQ(changed, 2);
}

TEST(Tree, NodesCarryTagsTextsAndKeys) {
  TAppScope scope;
  TTree tree({{{u"Group Name", 100}, {u"Group Description", 150}, {u"Last Updated", 100}}});
  EXPECT_EQ(tree.model()->headerData(1, Qt::Horizontal).toString(), "Group Description");
  EXPECT_EQ(tree.columnWidth(1), 150);
  tree.SetTextColor(0xFF112233u);
  auto rows = std::make_shared<TTextRows>(3);
  rows->Append({u"Work", u"Office", u""});
  rows->Append({u"Home", u"", u"yesterday"});
  rows->Append({u"Work", u"second of the name", u""});
  // The number given to `SetRoots` reads back as each root's `Tag`, and the one given to `AddNode`
  // as the added node's.
  tree.SetRoots(rows, 0);
  TTreeNode group = tree.FindRoot(u"Work");
  ASSERT_TRUE(group.isValid());
  EXPECT_EQ(group.row(), 0);  // the first of its name
  EXPECT_EQ(TTree::Text(tree.FindRoot(u"Home"), 2), u"yesterday");
  // `FindRoot` matches case-sensitively and returns the first root with the name.
  EXPECT_FALSE(tree.FindRoot(u"work").isValid());
  TTreeNode entry = tree.AddNode(group, {u"/a.rte", u"A", u"today"}, 1);
  // 4 = three roots plus the one entry.
  EXPECT_EQ(tree.NodeCount(), 4);
  EXPECT_EQ(TTree::ChildCount(group), 1);
  EXPECT_EQ(TTree::Tag(group), 0);
  EXPECT_EQ(TTree::Tag(entry), 1);
  EXPECT_EQ(TTree::Text(entry, 2), u"today");
  EXPECT_EQ(entry.parent(), group);
  EXPECT_EQ(entry.data(Qt::ForegroundRole).value<QColor>().rgba(), 0xFF112233u);
  // The text colour is set on roots and added nodes alike.
  EXPECT_EQ(group.data(Qt::ForegroundRole).value<QColor>().rgba(), 0xFF112233u);
  // Nodes added in an update are there after it.
  tree.BeginUpdate();
  tree.AddNode(tree.FindRoot(u"Home"), {u"/b.rte", u"B", u""}, 1);
  tree.EndUpdate();
  EXPECT_EQ(TTree::ChildCount(tree.FindRoot(u"Home")), 1);
  tree.ExpandAll();
  EXPECT_TRUE(tree.isExpanded(tree.FindRoot(u"Work")));
  // Root 2 is the second "Work" row, which has no children, so `ExpandAll` leaves it collapsed.
  EXPECT_FALSE(tree.isExpanded(tree.Root(2)));  // nothing under it
  std::vector<int> keys;
  tree.OnKeyDown = [&](int key) { keys.push_back(key); };
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(&tree, &press);
  EXPECT_EQ(keys, std::vector<int>{Qt::Key_Delete});
  tree.Clear();
  EXPECT_EQ(tree.NodeCount(), 0);
  EXPECT_FALSE(tree.Root(0).isValid());
}

}  // namespace
