/*
 * Checks that a candidate store keeps alignments in two score classes, the lowest score first, and
 * takes one offer for each position. The tests feed insert() on a fresh store and read the best
 * and second lists, which keep insertion order within a class. The return value tells whether the
 * position was new, not whether the alignment was kept.
 */
#include "aligner/candidate_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<uint32_t> positions(const std::vector<align_loc_t>& list) {
    std::vector<uint32_t> out;
    for (const align_loc_t& l : list) out.push_back(l.pos);
    return out;
}

}  // namespace

TEST(CandidateStore, KeepsTheBestAndSecondScoreClasses) {
    auto store = std::make_unique<align_store_t>();
    const int scores[] = {100, 50, 50, 70, 60};
    // Lower is better: the first 50 demotes 100, the second 50 joins it, then 70 replaces 100 and
    // 60 replaces 70 in the second class.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(store->insert(scores[i], true, 10 + i, "100M", {}, 'N'));
    EXPECT_EQ(positions(store->best), (std::vector<uint32_t>{11, 12}));
    EXPECT_EQ(positions(store->second), (std::vector<uint32_t>{14}));
    EXPECT_EQ(store->best[0].score, 50);
    EXPECT_EQ(store->second[0].score, 60);
    EXPECT_EQ(store->best[1].type, 'N');
    EXPECT_EQ(store->best[1].cigar, "100M");
}

TEST(CandidateStore, EachPositionIsOfferedOnce) {
    auto store = std::make_unique<align_store_t>();
    mm_gap_t gaps;
    gaps.mm = 2;
    EXPECT_TRUE(store->insert(40, true, 500, "50M", gaps, 'N'));
    // A better score at the same position, or the other strand there, changes nothing.
    EXPECT_FALSE(store->insert(0, false, 500, "50M", {}, 'N'));
    ASSERT_EQ(store->best.size(), 1u);
    EXPECT_TRUE(store->best[0].forward);
    EXPECT_EQ(store->best[0].gaps.mm, 2);
    EXPECT_EQ(store->best[0].score, 40);

    // A score worse than both classes is not kept, but its position is taken.
    EXPECT_TRUE(store->insert(60, true, 600, "50M", {}, 'N'));
    EXPECT_TRUE(store->insert(80, true, 700, "50M", {}, 'N'));
    EXPECT_TRUE(store->second.size() == 1 && store->second[0].pos == 600);
    EXPECT_FALSE(store->insert(10, true, 700, "50M", {}, 'N'));
    EXPECT_EQ(store->best[0].pos, 500u);

    // clear() must also forget the taken positions: 700, refused just above, is accepted again.
    store->clear();
    EXPECT_TRUE(store->best.empty() && store->second.empty());
    EXPECT_TRUE(store->insert(70, false, 700, "50M", {}, 'N'));
    EXPECT_EQ(positions(store->best), (std::vector<uint32_t>{700}));
}

TEST(CandidateStore, ALowerScoreDemotesTheBestClass) {
    auto store = std::make_unique<align_store_t>();
    store->insert(30, true, 1, "4M", {}, 'N');
    store->insert(30, true, 2, "4M", {}, 'N');
    store->insert(40, true, 3, "4M", {}, 'N');
    // 20 moves the whole class of 30 down, which drops the 40 at position 3.
    store->insert(20, false, 4, "4M", {}, 'N');
    EXPECT_EQ(positions(store->best), (std::vector<uint32_t>{4}));
    EXPECT_EQ(positions(store->second), (std::vector<uint32_t>{1, 2}));
    // 25 lies between 20 and 30, so it replaces both entries of the second class and leaves best
    // alone.
    store->insert(25, true, 5, "4M", {}, 'N');
    EXPECT_EQ(positions(store->second), (std::vector<uint32_t>{5}));
}
