/*
 * Recomputes 68 entries of the Solexa-to-Phred table, whose index is the score plus 5: index 0,
 * score -5, gives 10 * log10(1.316) = 1.19, so 1.
 */
#include "common/quality_tables.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(QualityTables, SolexaToPhredFollowsTheFormula) {
    for (int i = 0; i < 68; ++i) {
        double s = i - 5;
        int phred = static_cast<int>(std::lround(10.0 * std::log10(1.0 + std::pow(10.0, s / 10.0))));
        EXPECT_EQ(qual::solexa2phred32_table[i], phred) << i;
    }
    EXPECT_EQ(qual::solexa2phred32_table[0], 1);
    EXPECT_EQ(qual::solexa2phred32_table[67], 62);
}
