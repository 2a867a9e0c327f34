#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/ptrlist.h"
#include "base/strlist.h"
#include "tests/timing.h"

namespace {

// Counts destructions so ownership rules can be checked exactly.
struct Counted {
    explicit Counted(int* deaths) : deaths_(deaths) {}
    virtual ~Counted() { ++*deaths_; }
    int* deaths_;
};

}  // namespace

TEST(PtrList, GrowsIn256EntryStepsKeepingOrder) {
    PtrList list;
    EXPECT_EQ(list.IndexOf(&list), -1);
    EXPECT_EQ(list.items, nullptr);
    int cells[300];
    EXPECT_EQ(list.Add(&cells[0]), &cells[0]);
    EXPECT_EQ(list.capacity, 256u);
    for (int i = 1; i < 256; ++i) list.Add(&cells[i]);
    EXPECT_EQ(list.capacity, 256u);
    list.Add(&cells[256]);
    EXPECT_EQ(list.capacity, 512u);
    for (uint32_t i = 0; i < 257; ++i) EXPECT_EQ(list.items[i], &cells[i]);

    PtrList reserved;
    reserved.Reserve(300);
    EXPECT_EQ(reserved.capacity, 512u);
    reserved.Reserve(10);
    EXPECT_EQ(reserved.capacity, 512u);
}

TEST(PtrList, RemoveTakesEveryCopyAndRemoveAtShifts) {
    PtrList list;
    int a, b, c;
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    list.Add(&c);
    EXPECT_EQ(list.IndexOf(&a), 0);
    list.Remove(&a);
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list.items[0], &b);
    EXPECT_EQ(list.items[1], &c);
    list.RemoveAt(0);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.items[0], &c);
    EXPECT_EQ(list.capacity, 256u);
}

TEST(DynList, DeletesDuplicatesOnceAndOnlyWhenAsked) {
    int deaths = 0;
    {
        DynList<Counted> list;
        Counted* twice = new Counted(&deaths);
        list.Add(twice);
        list.Add(new Counted(&deaths));
        list.Add(twice);
        list.DeleteAll();
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(list.count, 0u);
        EXPECT_EQ(list.capacity, 256u);

        // Delete of an element that is not in the list still disposes of it.
        Counted* stray = new Counted(&deaths);
        Counted* kept = list.Add(new Counted(&deaths));
        list.Delete(stray);
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(list.count, 1u);
        list.Delete(kept);
        EXPECT_EQ(deaths, 4);
        EXPECT_EQ(list.count, 0u);
        list.Delete(nullptr);  // a null element is ignored

        // The destructor frees only the array.
        DynList<Counted>* owner = new DynList<Counted>();
        Counted* survivor = owner->Add(new Counted(&deaths));
        delete owner;
        EXPECT_EQ(deaths, 4);
        delete survivor;
    }
    EXPECT_EQ(deaths, 5);

    // A plain PtrList never disposes of anything.
    PtrList plain;
    Counted* c = new Counted(&deaths);
    plain.Add(c);
    plain.DeleteAll();
    EXPECT_EQ(deaths, 5);
    delete c;
}

// Emptying a long list (the steps of a large installation) disposes of every distinct element
// once, in the order they first appear, without a pass over the list for each element.
TEST(PtrList, DeleteAllOfALongListWithRepeats) {
    struct Logged {
        Logged(std::vector<int>* log, int id) : log_(log), id_(id) {}
        virtual ~Logged() { log_->push_back(id_); }
        std::vector<int>* log_;
        int id_;
    };
    const int kElements = 200000;
    std::vector<int> deaths;
    DynList<Logged> list;
    std::vector<Logged*> made;
    for (int i = 0; i < kElements; ++i) made.push_back(new Logged(&deaths, i));
    for (int i = 0; i < kElements; ++i) {
        list.Add(made[i]);
        if (i % 1000 == 999) list.Add(made[i - 500]);  // some elements stand twice
    }
    const uint32_t capacity = list.capacity;
    const auto start = std::chrono::steady_clock::now();
    list.DeleteAll();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.capacity, capacity);
    ASSERT_EQ(deaths.size(), static_cast<size_t>(kElements));
    for (int i = 0; i < kElements; ++i) ASSERT_EQ(deaths[i], i);
    EXPECT_LT(seconds, 1.0 * kTimeLimitScale);
}

namespace {

// An element whose destructor works on the list that holds it. Its storage outlives it (the
// class's delete keeps the memory), so a second destruction is counted instead of being a use
// of freed memory.
struct Meddler {
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void*) {}
    Meddler(DynList<Meddler>* list, std::vector<int>* deaths, int id)
        : list_(list), deaths_(deaths), id_(id) {}
    virtual ~Meddler() {
        deaths_->push_back(id_);
        if (deletes) list_->Delete(deletes);
        if (removes) list_->Remove(removes);
    }
    DynList<Meddler>* list_;
    std::vector<int>* deaths_;
    int id_;
    Meddler* deletes = nullptr;
    Meddler* removes = nullptr;
};

}  // namespace

// A destructor that deletes or removes other elements of the same list: each element is
// destroyed once, a removed one not at all (its remover owns it), the rest in list order.
TEST(DynList, DeleteAllWhileADestructorChangesTheList) {
    std::vector<int> deaths;
    DynList<Meddler> list;
    Meddler* m[6];
    for (int i = 0; i < 6; ++i) m[i] = new Meddler(&list, &deaths, i);
    m[0]->deletes = m[2];  // which stands twice, and deletes m[4] in turn
    m[2]->deletes = m[4];
    m[1]->removes = m[3];
    for (Meddler* e : {m[0], m[1], m[2], m[3], m[2], m[4], m[5]}) list.Add(e);
    list.DeleteAll();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(deaths, (std::vector<int>{0, 2, 4, 1, 5}));
    delete m[3];  // the remover's to dispose of
    EXPECT_EQ(deaths, (std::vector<int>{0, 2, 4, 1, 5, 3}));
    for (Meddler* e : m) ::operator delete(e);
}

TEST(Utf8StringList, GrowsAndOwnsElements) {
    Utf8StringList list;
    EXPECT_EQ(list.items, nullptr);
    list.Clear();
    for (int i = 0; i < 256; ++i) list.Add(std::to_string(i).c_str());
    EXPECT_EQ(list.capacity, 256u);
    list.Add(nullptr);
    EXPECT_EQ(list.capacity, 512u);
    EXPECT_STREQ(list.items[256].c_str(), "");
    for (int i = 0; i < 256; ++i) EXPECT_STREQ(list.items[i].c_str(), std::to_string(i).c_str());

    Utf8String* array = list.items;
    list.Clear();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.capacity, 512u);
    list.Add("again");
    EXPECT_EQ(list.items, array);

    list.Add("two");
    list.Add("three");
    list.RemoveAt(1);
    ASSERT_EQ(list.count, 2u);
    EXPECT_STREQ(list.items[0].c_str(), "again");
    EXPECT_STREQ(list.items[1].c_str(), "three");
}

TEST(Utf8StringList, AddAllToItselfDoublesTheList) {
    Utf8StringList list;
    for (int i = 0; i < 200; ++i) list.Add(std::to_string(i).c_str());
    list.AddAll(list);  // crosses the 256 boundary, so the array moves while copying
    ASSERT_EQ(list.count, 400u);
    for (int i = 0; i < 400; ++i)
        EXPECT_STREQ(list.items[i].c_str(), std::to_string(i % 200).c_str());

    Utf8StringList other;
    other.Add("x");
    other.AddAll(list);
    EXPECT_EQ(other.count, 401u);
    // Adding an element's own text back into the list while it grows.
    Utf8StringList grow;
    for (int i = 0; i < 256; ++i) grow.Add("e");
    grow.Add(grow.items[3].c_str());
    EXPECT_STREQ(grow.items[256].c_str(), "e");
}

TEST(Utf8StringList, PrependAndAppendToAll) {
    Utf8StringList list;
    list.PrependToAll("C:\\Data\\");
    list.AppendToAll();
    EXPECT_EQ(list.count, 0u);
    list.Add("a.txt");
    list.Add("b");
    list.Add("c\\");
    list.PrependToAll("C:\\Data\\");
    EXPECT_STREQ(list.items[0].c_str(), "C:\\Data\\a.txt");
    EXPECT_STREQ(list.items[1].c_str(), "C:\\Data\\b");
    list.AppendToAll();
    EXPECT_STREQ(list.items[1].c_str(), "C:\\Data\\b\\");
    EXPECT_STREQ(list.items[2].c_str(), "C:\\Data\\c\\\\");
}

// The text given may be one of the list's own elements, which the operation replaces.
TEST(Utf8StringList, TextsTakenFromTheListItself) {
    Utf8StringList list;
    list.Add("dir\\");
    list.Add("a.txt");
    list.Add("b.txt");
    list.PrependToAll(list.items[0].c_str());
    EXPECT_STREQ(list.items[0].c_str(), "dir\\dir\\");
    EXPECT_STREQ(list.items[1].c_str(), "dir\\a.txt");
    EXPECT_STREQ(list.items[2].c_str(), "dir\\b.txt");
    list.PrependToAll(list.items[2].c_str());
    EXPECT_STREQ(list.items[0].c_str(), "dir\\b.txtdir\\dir\\");
    EXPECT_STREQ(list.items[2].c_str(), "dir\\b.txtdir\\b.txt");
    list.Add(list.items[1].c_str() + 4);
    EXPECT_STREQ(list.items[3].c_str(), "b.txtdir\\a.txt");
}
