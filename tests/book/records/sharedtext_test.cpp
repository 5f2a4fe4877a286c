#include "book/records/sharedtext.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace varnet;

namespace {

// A text no other test holds, of `length` bytes.
std::string textOf(std::size_t length, char fill)
{
    std::string text(length, fill);
    if (length > 0)
        text[0] = '#';
    return text;
}

} // namespace

// Every length around the word sizes the hash and the comparison read, with
// the texts differing in one byte at every place: equal bytes give one copy,
// any other byte another, whether made directly or by an interner.
TEST(SharedText, EqualBytesShareOneCopyAndAnyOtherByteMakesAnother)
{
    SharedText::Interner interner;
    for (std::size_t length = 1; length <= 40; ++length) {
        const std::string base = textOf(length, 'k');
        const SharedText first(base);
        const SharedText again = interner(base);
        EXPECT_EQ(first, again) << length;
        EXPECT_EQ(first.data(), again.data()) << length;
        EXPECT_EQ(first.view(), base);
        for (std::size_t at = 0; at < length; ++at) {
            std::string other = base;
            other[at] = '\0'; // a NUL byte is a byte like any other
            const SharedText changed = interner(other);
            EXPECT_NE(changed, first) << length << " at " << at;
            EXPECT_EQ(changed.view(), other);
            EXPECT_EQ(changed, SharedText(other));
        }
    }
}

TEST(SharedText, ReadsAndComparesAsItsBytes)
{
    const SharedText empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty, SharedText(""));
    EXPECT_EQ(empty.view(), "");
    EXPECT_STREQ(empty.c_str(), "");

    const SharedText place("Corner Grocery");
    EXPECT_EQ(place.size(), 14u);
    EXPECT_EQ(place, "Corner Grocery");
    EXPECT_EQ(place, std::string("Corner Grocery"));
    EXPECT_LT(SharedText("Apple"), SharedText("Banana"));
    EXPECT_GT(place, std::string_view("Bakery"));
    EXPECT_EQ(place + "!", "Corner Grocery!");
    EXPECT_EQ(place.substr(7), "Grocery");
    const std::string& asString = place;
    EXPECT_EQ(asString, "Corner Grocery");

    SharedText assigned = place;
    assigned = "Other";
    EXPECT_EQ(place, "Corner Grocery") << "assigning another text leaves the shared bytes";
    assigned = std::move(assigned);
    EXPECT_EQ(assigned, "Other");
}

// A copy is taken away with the last text that holds it, and the texts an
// interner handed out stay after the interner has gone.
TEST(SharedText, TheLastHolderTakesTheCopyAway)
{
    const std::size_t before = SharedText::heldTexts();
    std::vector<SharedText> held;
    {
        SharedText::Interner interner;
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 5000;
                 ++i) // more than the tables' first size, and the references taken ahead
                held.push_back(interner("gone-" + std::to_string(i % 2000)));
        EXPECT_EQ(SharedText::heldTexts(), before + 2000);
    }
    EXPECT_EQ(SharedText::heldTexts(), before + 2000);
    EXPECT_EQ(held[2001].view(), "gone-1");
    EXPECT_EQ(held[2001], held[1]);
    held.resize(2000);
    EXPECT_EQ(SharedText::heldTexts(), before + 2000);
    held.clear();
    EXPECT_EQ(SharedText::heldTexts(), before);
    EXPECT_EQ(SharedText("gone-1").view(), "gone-1");
}

// Threads that make, copy and drop the same texts at once: each copy keeps
// its bytes whole, and none outlives its last holder (the sanitizers watch
// the copies that go while another thread takes them).
TEST(SharedText, TextsComeAndGoOnSeveralThreads)
{
    const std::size_t before = SharedText::heldTexts();
    const auto work = [](int seed) {
        SharedText::Interner interner;
        for (int round = 0; round < 2000; ++round) {
            const std::string bytes = "shared-" + std::to_string((round * 7 + seed) % 50);
            std::vector<SharedText> copies(3, round % 2 ? interner(bytes) : SharedText(bytes));
            for (const SharedText& copy : copies)
                ASSERT_EQ(copy.view(), bytes);
        }
    };
    std::vector<std::thread> threads;
    for (int seed = 0; seed < 4; ++seed)
        threads.emplace_back(work, seed);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(SharedText::heldTexts(), before);
}

// Texts that go while a batch lives give their references back when it ends:
// their copies stay until then, and one made again meanwhile keeps its copy.
TEST(SharedText, ABatchGivesTheReferencesBackAtItsEnd)
{
    const std::size_t before = SharedText::heldTexts();
    const auto texts = [](int count) {
        std::vector<SharedText> made;
        for (int i = 0; i < count; ++i)
            made.insert(made.end(), 2, SharedText("batch-" + std::to_string(i)));
        return made;
    };
    std::vector<SharedText> held = texts(1000);
    SharedText again;
    {
        const SharedText::ReleaseBatch batch;
        held.clear();
        EXPECT_EQ(SharedText::heldTexts(), before + 1000);
        again = SharedText("batch-7");
        {
            const SharedText::ReleaseBatch inner;
            std::vector<SharedText> more = texts(10);
        }
    }
    EXPECT_EQ(SharedText::heldTexts(), before + 1);
    EXPECT_EQ(again.view(), "batch-7");
    again = {};

    // More different texts than a batch keeps: the rest go at once.
    held = texts(10000);
    {
        const SharedText::ReleaseBatch batch;
        held.clear();
    }
    EXPECT_EQ(SharedText::heldTexts(), before);
}
