#include "aligner/mapping_quality.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "report_fixture.h"

using report_fixture::fixture;

TEST(MappingQuality, CoverageOfTriedAndRepeatKmers) {
    struct {
        std::vector<int> tried, repeats;
        int total, extra;
    } cases[] = {
        {{5, 1}, {}, 16, 0},      // [1,13) and [5,17), sorted first
        {{1, 5}, {20}, 16, 15},   // the repeat counts from 17, the end of the k-mer at 5
        {{}, {}, 0, 0},
        {{-3}, {}, 9, 0},         // a negative first start loses its part before 0
        {{1, 1, 30}, {}, 24, 0},  // a duplicate adds nothing
        {{}, {10, 4}, 0, 18},     // [4,16), then [10,22) above the previous end 16
        {{1, 20}, {10}, 24, 7},   // from 13, the end of the k-mer at 1, up to the next tried k-mer at 20
        {{30}, {2}, 12, 12},      // no tried k-mer before it: from its own start
        {{1}, {40}, 12, 39},      // the start 13 lies before 40 and is not raised to it
    };
    fixture f;
    for (auto& c : cases) {
        int total = -1, extra = -1;
        calc_total_mega(c.tried, c.repeats, total, extra, f.p);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(extra, c.extra);
        EXPECT_TRUE(std::is_sorted(c.tried.begin(), c.tried.end()));
        EXPECT_TRUE(std::is_sorted(c.repeats.begin(), c.repeats.end()));
    }
}

TEST(MappingQuality, QualityFunction) {
    // D = mismatches + gap opens; max_mm is 4, max_ext 50, span 12.
    struct {
        int mm, go, ge, xl, xr, n, t, base;
        bool alone;
        int q;
    } cases[] = {
        {1, 0, 0, 36, 24, 0, 0, 20, true, 40},
        {1, 0, 0, 35, 0, 0, 0, 20, true, 37},   // XL of 35 or less
        {1, 0, 0, 36, 25, 0, 0, 20, true, 37},  // XR of 25 or more
        {3, 1, 0, 48, 0, 0, 0, 20, true, 25},   // D at the mismatch limit
        {1, 1, 26, 48, 0, 0, 0, 20, true, 20},  // extensions above max_ext / 2
        {3, 1, 26, 48, 0, 0, 0, 20, true, 5},
        {1, 1, 25, 48, 0, 0, 0, 20, true, 40},  // 25 extensions are still within
        {1, 0, 0, 23, 0, 1, 0, 20, false, 15},  // f = e: trunc(20 - 4.5)
        {1, 0, 0, 24, 0, 1, 0, 20, false, 20},  // XL reaches (D + 1) x span: f = 1
        {0, 0, 0, 48, 0, 2, 3, 40, false, 36},  // 40 - 4.5 ln 2
        {3, 0, 0, 10, 0, 1, 1, 20, false, 15},  // D / (t + 1) = 1 in integers
        {1, 0, 0, 23, 50, 1, 0, 20, false, 12},  // f = 2e: 20 - 4.5 (1 + ln 2)
        {1, 0, 0, 23, 100, 1, 0, 40, false, 0},  // the XR factor is infinite
        {1, 0, 0, 23, 150, 1, 0, 40, false, 0},  // ... or negative
        {1, 0, 0, 24, 150, 1, 0, 40, false, 40},  // and does not apply with enough XL
        {0, 0, 0, 48, 0, 1000000, 0, 20, false, 0},  // negative becomes 0
        {800, 0, 0, 0, 0, 1, 0, 40, false, 0},  // exp overflows
    };
    fixture f;
    for (const auto& c : cases) {
        align_loc_t r = fixture::loc(0, true, 43, "10M", c.mm, c.go, c.ge);
        EXPECT_EQ(quality_q(*f.w, f.p, 0, r, c.xl, c.xr, c.n, c.t, c.base, c.alone), c.q)
            << c.mm << " " << c.go << " " << c.ge << " " << c.xl << " " << c.xr << " " << c.n;
    }
}

TEST(MappingQuality, SingleReadWithOneBestAlignment) {
    fixture f;
    f.add_best(fixture::loc(15, true, 43, "10M", 1));
    f.tried(0, {1, 13, 25});  // XL 36
    f.w->repeat_kmer_pos[0][0] = {40};
    f.w->hit_kmer_pos[0][1] = {1};  // the other strand's lists are not used
    single_report_t rep = report_single_read(*f.w, f.p);
    ASSERT_TRUE(rep.mapped);
    EXPECT_EQ(rep.r, &f.w->mate_store[0].best[0]);
    EXPECT_EQ(rep.h0, 1);
    EXPECT_EQ(rep.h1, 0);
    EXPECT_EQ(rep.xl, 36);
    EXPECT_EQ(rep.xr, 15);  // from 37, the end of the k-mer at 25, to 52
    EXPECT_EQ(rep.xd, 0);
    EXPECT_EQ(rep.mapq, 40);

    // One second alignment with equal mismatches, XL below 2 x span: MAPQ 15.
    fixture g;
    g.add_best(fixture::loc(15, false, 43, "10M", 1));
    g.add_second(fixture::loc(30, true, 60, "10M", 1));
    g.tried(1, {1});
    rep = report_single_read(*g.w, g.p);
    EXPECT_EQ(rep.h1, 1);
    EXPECT_EQ(rep.xl, 12);
    EXPECT_EQ(rep.xd, 0);
    EXPECT_EQ(rep.mapq, 15);

    // Two more mismatches in the second alignment: XD 2 and the base 40.
    fixture h;
    h.add_best(fixture::loc(0, true, 43, "10M", 0));
    h.add_second(fixture::loc(30, true, 60, "10M", 2));
    h.add_second(fixture::loc(30, true, 70, "10M", 1));
    h.tried(0, {1, 13, 25, 37});
    rep = report_single_read(*h.w, h.p);
    EXPECT_EQ(rep.xd, 2);
    EXPECT_EQ(rep.mapq, 36);  // 40 - 4.5 ln 2
}

TEST(MappingQuality, EqualBestAlignmentsAreDrawnAmong) {
    for (int h0 : {2, 3, 7}) {
        fixture f;
        for (int i = 0; i < h0; ++i) f.add_best(fixture::loc(15, true, 43 + i, "10M", 1));
        f.tried(0, {1, 13, 25});
        single_report_t rep = report_single_read(*f.w, f.p);
        MT_random expect;
        const int i = static_cast<int>(h0 * expect.uniform_real() + 1.0) - 1;
        EXPECT_EQ(rep.index, i);
        EXPECT_EQ(rep.r, &f.w->mate_store[0].best[i]);
        EXPECT_EQ(rep.h0, h0);
        EXPECT_EQ(rep.mapq, 0);
        EXPECT_EQ(rep.xl, 0);
        EXPECT_EQ(rep.xr, 0);
        EXPECT_EQ(rep.xd, 0);
        EXPECT_EQ(f.w->rng.genrand64_int64(), expect.genrand64_int64()) << "exactly one draw";
    }
    // One best alignment: no draw.
    fixture f;
    f.add_best(fixture::loc(15, true, 43, "10M", 1));
    report_single_read(*f.w, f.p);
    MT_random fresh;
    EXPECT_EQ(f.w->rng.genrand64_int64(), fresh.genrand64_int64());
}

TEST(MappingQuality, ReadsThatAreNotReportedMapped) {
    fixture skipped;
    skipped.add_best(fixture::loc(15, true, 43, "10M", 1));
    skipped.w->mate_skipped[0] = true;
    EXPECT_FALSE(report_single_read(*skipped.w, skipped.p).mapped);

    fixture not_found;
    not_found.add_best(fixture::loc(15, true, 43, "10M", 1));
    not_found.w->mate_found[0] = false;
    EXPECT_FALSE(report_single_read(*not_found.w, not_found.p).mapped);

    fixture empty;
    empty.w->mate_found[0] = true;
    EXPECT_FALSE(report_single_read(*empty.w, empty.p).mapped);
}
