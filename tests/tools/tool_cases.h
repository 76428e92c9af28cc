#pragma once
// Command-level cases of the read-file utilities: words, expected status and
// the exact standard output and error (error without the banner).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace tool_cases {

struct tool_case {
    std::string what;
    std::vector<std::string> words;
    int status;
    std::string out;
    std::string err;
};

inline void expect_cases(const std::vector<tool_case>& cases) {
    for (const tool_case& c : cases) {
        test_support::run_result r = test_support::run_kelvora(c.words);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, test_support::banner() + c.err) << c.what;
    }
}

}  // namespace tool_cases
