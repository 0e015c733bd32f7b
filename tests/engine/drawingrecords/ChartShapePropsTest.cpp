/*
 * Checks how chart shape properties look up a shape's option table by its index among the children
 * of their shape group, and how a list of them is cloned against another object's properties. A
 * small drawing in memory is built with one group holding a plain shape, a nested group with a
 * shape and an empty nested group, so each kind of child can be asked for. Cloning keeps every
 * position and size field but takes the group from the target object's group options, or none when
 * the target names no group.
 */
#include <gtest/gtest.h>

#include "engine/drawingrecords/ChartShapeProps.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/drawingrecords/EscherOPT.h"

using namespace dzv;
using namespace dzv::drawing_test;

namespace {

// A group of the drawing with a shape, a nested group (a shape inside) and
// an empty nested group.
struct TShapesOnChart {
  TMemoryDrawing d;
  TEscherSpgrContainerRecord* group = nullptr;
  TEscherOPTRecord* first = nullptr;
  TEscherOPTRecord* nested = nullptr;

  // Adds a group container to parent's child list and returns it, cast back from the pointer the
  // list's Add hands back.
  TEscherSpgrContainerRecord* NewGroup(TEscherContainerRecord* parent) {
    return static_cast<TEscherSpgrContainerRecord*>(parent->ContainedRecords.Add(
        std::make_unique<TEscherSpgrContainerRecord>(TEscherRecordHeader::Make(0xF, 0, 0xF003, 0), &d.GroupCache,
                                                     &d.Cache, parent)));
  }
  // Wraps a new option table in its own shape container under parent and returns the table, which
  // is what GetShapeOpt is expected to answer.
  TEscherOPTRecord* NewShape(TEscherContainerRecord* parent) {
    TEscherSpContainerRecord* sp = d.NewContainer(parent);
    return static_cast<TEscherOPTRecord*>(
        sp->ContainedRecords.Add(std::make_unique<TEscherOPTRecord>(&d.GroupCache, &d.Cache, sp)));
  }
  // The group's children in order: 0 a shape, 1 a group with one shape, 2 an empty group, so
  // indexes 2 and 3 both end up with nothing to find.
  TShapesOnChart() {
    group = NewGroup(d.PatriarchGroup);
    first = NewShape(group);
    nested = NewShape(NewGroup(group));
    NewGroup(group);
  }
};

TEST(ChartShapeProps, ShapeTablesAreFoundByIndexInTheGroup) {
  TShapesOnChart s;
  TChartShapeProps props;
  // No ShapeGroup set yet, so even index 0 finds nothing.
  EXPECT_EQ(props.GetShapeOpt(0), nullptr);
  props.ShapeGroup = s.group;
  EXPECT_EQ(props.GetShapeOpt(0), s.first);
  // A group child answers its first shape's table.
  EXPECT_EQ(props.GetShapeOpt(1), s.nested);
  // The empty nested group has no shape to answer with; 3 is past the three children and -1 is
  // below them.
  EXPECT_EQ(props.GetShapeOpt(2), nullptr);
  EXPECT_EQ(props.GetShapeOpt(3), nullptr);
  EXPECT_EQ(props.GetShapeOpt(-1), nullptr);
}

TEST(ChartShapeProps, ACopyTakesItsGroupFromTheDestinationObject) {
  TShapesOnChart source, destination;
  TChartShapePropsList list;
  auto props = std::make_unique<TChartShapeProps>();
  props->FromX = 0.1;
  props->FromY = 0.2;
  props->ToX = 0.3;
  props->ToY = 0.4;
  props->ExtCx = 5;
  props->ExtCy = 6;
  props->IsAbsSize = true;
  props->ShapeGroup = source.group;
  list.Add(std::move(props));

  TObjectProperties target;
  target.ShapeOptions = std::make_unique<TEscherGroupShapeOptions>(destination.group);
  EXPECT_TRUE(target.IsGroupOptions());
  // The target's options are group options naming destination.group, so the clone's group and
  // tables come from there and not from source.
  auto copy = list.Clone(&target);
  ASSERT_EQ(copy->Count(), 1);
  const TChartShapeProps& c = *copy->GetItem(0);
  EXPECT_EQ(c.ShapeGroup, destination.group);
  EXPECT_EQ(c.GetShapeOpt(0), destination.first);
  EXPECT_EQ(c.FromX, 0.1);
  EXPECT_EQ(c.FromY, 0.2);
  EXPECT_EQ(c.ToX, 0.3);
  EXPECT_EQ(c.ToY, 0.4);
  EXPECT_EQ(c.ExtCx, 5);
  EXPECT_EQ(c.ExtCy, 6);
  EXPECT_TRUE(c.IsAbsSize);
  // An object that names no group gives none; so does a copy of the options.
  EXPECT_EQ(list.Clone(nullptr)->GetItem(0)->ShapeGroup, nullptr);
  TObjectProperties plain;
  EXPECT_EQ(list.Clone(&plain)->GetItem(0)->ShapeGroup, nullptr);
  TObjectProperties copied(target);
  // A copy of the object properties still names the destination group, as EscherGroupOf reports.
  EXPECT_EQ(EscherGroupOf(&copied), destination.group);
}

}  // namespace
