/*
 * Exercises the engine's core containers: the growable list and its growth rule, the owning object
 * list, the hashed dictionary with its bucket sizes, slot reuse and string comparers, the owning
 * dictionary, the stack, Nullable and null-aware object equality. Each test builds a container,
 * drives it through a sequence of calls and checks counts, capacities, stored values and exception
 * messages. Tracked shares an int counter with its test, so the test can count how many objects
 * have been freed after each step. That is how the ownership rules of the owning list and
 * dictionary are checked.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/StringComparers.h"

namespace dzv {
namespace {

// Counts how often objects of a test are freed.
struct Tracked : TDudoZovObject {
  // Holds a pointer to a counter owned by the test, so the counter must outlive every Tracked that
  // points at it, since the destructor increments it.
  explicit Tracked(int* freed, int id = 0) : freed(freed), id(id) {}
  // Incrementing here lets a test see exactly when a container deletes one of its items.
  ~Tracked() override { ++*freed; }
  int* freed;
  int id;
};

// Capacity starts at 0, becomes 4 on the first Add and then doubles: 4 holds until the fifth item,
// 8 until the ninth, then 16. For larger values the step changes: 500 and 1000 double, but 2000
// grows by half to 3000. A value near INT_MAX raises an overflow exception instead of wrapping.
TEST(Containers, GrowthSequence) {
  TuList<int32_t> list;
  EXPECT_EQ(list.GetCapacity(), 0);
  std::vector<int32_t> capacities;
  for (int i = 0; i < 9; ++i) {
    list.Add(i);
    capacities.push_back(list.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
  EXPECT_EQ(GrowCapacity(500), 1000);
  EXPECT_EQ(GrowCapacity(1000), 2000);
  EXPECT_EQ(GrowCapacity(2000), 3000);
  EXPECT_THROW(GrowCapacity(INT_MAX - 10), plat::EOverflow);
}

TEST(Containers, ListIndexChecks) {
  TuList<int32_t> list;
  for (int i = 0; i < 3; ++i) list.Add(i);
  list.Insert(3, 9);  // at Count appends
  EXPECT_EQ(list[3], 9);
  // With Count 4 the last valid insert position is 4, so 5 fails with the bounds message.
  EXPECT_EQ(dzvtest::MessageOf([&] { list.Insert(5, 1); }), "Index out of bounds");
  EXPECT_THROW(list.Delete(4), EArgumentOutOfRangeException);
  EXPECT_THROW(list.GetItem(-1), EArgumentOutOfRangeException);
  list.DeleteRange(99, 0);  // n = 0 does nothing, whatever the index
  EXPECT_EQ(list.Count(), 4);
  // Deleting 3 items from index 2 of a 4-item list would reach past the end, so the whole range is
  // refused.
  EXPECT_THROW(list.DeleteRange(2, 3), EArgumentOutOfRangeException);
  // From {0, 1, 2, 9}, removing two items at index 1 leaves {0, 9}.
  list.DeleteRange(1, 2);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{0, 9}));
  // Remove takes a value, not an index; 77 is absent, so the second call does nothing and the
  // count drops only to 1.
  list.Remove(9);
  list.Remove(77);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.ToArray().size(), 1u);

  TuList<uint32_t> cards;
  // Adds the value 7 five times.
  cards.AddRepeated(7, 5);
  EXPECT_EQ(cards.GetCapacity(), 10);  // grown once, to GrowCapacity(5)
  const uint32_t more[] = {1, 2, 3};
  // Only the first two entries of more are appended, so Count is 5 + 2 = 7 and the last item is 2.
  cards.AddArray(more, 2);
  EXPECT_EQ(cards.Count(), 7);
  EXPECT_EQ(cards[6], 2u);
}

// With the second constructor argument true, the list deletes items that leave it through Delete,
// DeleteRange, a shortening SetCount and its own destruction. Extract instead hands the pointer
// back without freeing it.
TEST(Containers, OwningListFreesWhatLeavesIt) {
  int freed = 0;
  {
    TuObjectList<Tracked> list(0, true);
    for (int i = 0; i < 6; ++i) list.Add(std::make_unique<Tracked>(&freed, i));
    list.Delete(0);
    EXPECT_EQ(freed, 1);
    // After Delete(0) the list holds ids 1 to 5; Extract takes id 1 out and gives ownership to the
    // caller, so freed stays 1.
    Tracked* kept = list.Extract(0);
    EXPECT_EQ(freed, 1);
    Tracked stranger(&freed);
    list.Remove(&stranger);  // not in the list: nothing happens
    EXPECT_EQ(list.Count(), 4);
    list.SetCount(2);  // shortening frees the two cut off
    EXPECT_EQ(freed, 3);
    // From the two items left, removing one frees it, bringing freed to 4.
    list.DeleteRange(0, 1);
    EXPECT_EQ(freed, 4);
    EXPECT_EQ(list.Count(), 1);
    delete kept;  // NOLINT: handed over by Extract
    EXPECT_EQ(freed, 5);
    list.SetCount(3);  // growing adds empty slots
    EXPECT_EQ(list[2], nullptr);
  }
  EXPECT_EQ(freed, 7);  // the last item and the stack object

  freed = 0;
  Tracked a(&freed), b(&freed);
  {
    // With ownership off, Delete and Clear only drop the pointers; a and b live on the stack and
    // are destroyed when the test ends.
    TuObjectList<Tracked> borrowed(0, false);
    borrowed.Add(&a);
    borrowed.Add(&b);
    borrowed.Delete(0);
    borrowed.Clear();
  }
  EXPECT_EQ(freed, 0);
}

TEST(Containers, DictionaryBucketsAndSlots) {
  // Each pair maps a capacity to the bucket count DictionaryBucketCount returns; the counts grow
  // by roughly half at each step.
  const std::pair<int, int> sizes[] = {{0, 17}, {17, 26}, {26, 40}, {40, 61}, {61, 92}, {92, 139}, {139, 210}};
  for (auto [cap, buckets] : sizes) EXPECT_EQ(DictionaryBucketCount(cap), buckets) << cap;

  TuDictionary<int32_t, int32_t> d;
  EXPECT_EQ(d.BucketCount(), 17);
  // Seventeen keys fit the initial 17 buckets without a resize; the eighteenth Add grows them to
  // 26.
  for (int i = 0; i < 17; ++i) d.Add(i * 100, i);
  EXPECT_EQ(d.BucketCount(), 17);
  d.Add(5000, 17);
  EXPECT_EQ(d.BucketCount(), 26);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(d.GetItem(i * 100), i);

  // A freed slot is reused: the new key shows where the removed one was.
  d.Remove(300);
  // Removing a key that is already gone raises nothing.
  d.Remove(300);
  // Key 300 was stored fourth (i = 3), so 7777 takes its freed slot and shows in Keys() at index 3
  // rather than at the end; the count is back to 18.
  d.Add(7777, 1);
  std::vector<int32_t> keys = d.Keys();
  EXPECT_EQ(keys[3], 7777);
  EXPECT_EQ(d.Count(), 18);

  EXPECT_EQ(dzvtest::MessageOf([&] { d.Add(7777, 2); }), "Duplicated key in uDictionary");
  EXPECT_EQ(dzvtest::MessageOf([&] { d.GetItem(1); }), "Key not found in uDictionary");
  d.SetItem(7777, 5);
  EXPECT_EQ(d.GetItem(7777), 5);
  // On a miss, TryGetValue resets the out value to the default, here overwriting -1 with 0.
  int32_t v = -1;
  EXPECT_FALSE(d.TryGetValue(1, v));
  EXPECT_EQ(v, 0);
  // Clear also shrinks the buckets back to the initial 17.
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(d.BucketCount(), 17);
  d.Add(1, 1);
  EXPECT_TRUE(d.ContainsKey(1));
}

// The default dictionary compares keys exactly, so two casings are two keys. With the
// case-insensitive comparer they collide on Add, and a lookup matches any casing.
TEST(Containers, StringKeysFollowTheComparer) {
  TuDictionary<plat::UString, int32_t> sensitive;
  sensitive.Add(u"Name", 1);
  sensitive.Add(u"NAME", 2);
  EXPECT_EQ(sensitive.Count(), 2);

  TuDictionary<plat::UString, int32_t> insensitive(GetCaseInsensitiveComparer());
  insensitive.Add(u"Name", 1);
  EXPECT_THROW(insensitive.Add(u"NAME", 2), plat::Exception);
  EXPECT_EQ(insensitive.GetItem(u"nAmE"), 1);
}

TEST(Containers, OwningDictionaryFreesOnce) {
  int freed = 0;
  {
    TFVDictionary<int32_t, Tracked> d;
    auto* first = new Tracked(&freed, 1);  // NOLINT: handed to the owning dictionary
    d.Add(1, first);
    // The dictionary owns its values, so it must not free an object when a key is set to the
    // object it already holds; the lookup that follows would otherwise read a freed object.
    d.SetItem(1, first);  // the same object again: must stay alive
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(d.GetItem(1)->id, 1);
    d.SetItem(1, std::make_unique<Tracked>(&freed, 2));  // replaced: the old one goes
    EXPECT_EQ(freed, 1);
    for (int i = 2; i < 30; ++i) d.Add(i, std::make_unique<Tracked>(&freed, i));
    d.Remove(2);
    EXPECT_EQ(freed, 2);
    // After Remove(2), 28 values are left (key 1 and keys 3 to 29), so Clear brings freed from 2
    // to 30 and resets the buckets to 17.
    d.Clear();
    EXPECT_EQ(freed, 30);
    EXPECT_EQ(d.BucketCount(), 17);
    d.Add(5, std::make_unique<Tracked>(&freed, 5));
  }
  EXPECT_EQ(freed, 31);
}

TEST(Containers, StackAndNullable) {
  TuStack<int32_t> s;
  // Pop and Peek on an empty stack raise the same bounds message as the list.
  EXPECT_EQ(dzvtest::MessageOf([&] { s.Pop(); }), "Index out of bounds");
  EXPECT_EQ(dzvtest::MessageOf([&] { s.Peek(); }), "Index out of bounds");
  s.Push(1);
  s.Push(2);
  EXPECT_EQ(s.Peek(), 2);
  EXPECT_EQ(s.Pop(), 2);
  EXPECT_EQ(s.Count(), 1);

  Nullable<int32_t> none, zero(0), other(0);
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(dzvtest::MessageOf([&] { none.GetValue(); }), "Invalid operation, Nullable type has no value");
  EXPECT_EQ(none.GetValueOrDefault(), 0);
  // A null Nullable is unequal to one holding 0, even though its GetValueOrDefault gives 0.
  EXPECT_FALSE(none == zero);
  EXPECT_TRUE(zero == other);
  EXPECT_TRUE(Nullable<double>() == Nullable<double>::Null());
}

TEST(Containers, ObjectEqualityIsNullSafe) {
  int freed = 0;
  Tracked a(&freed);
  // ObjEquals accepts null on either side: two nulls are equal, and a null is never equal to an
  // object.
  EXPECT_TRUE(ObjEquals(nullptr, nullptr));
  EXPECT_FALSE(ObjEquals(nullptr, &a));
  EXPECT_FALSE(ObjEquals(&a, nullptr));
  EXPECT_TRUE(ObjEquals(&a, &a));
  // ClassName gives the plain name of the dynamic type, with no namespace.
  EXPECT_EQ(a.ClassName(), u"Tracked");
}

}  // namespace
}  // namespace dzv
