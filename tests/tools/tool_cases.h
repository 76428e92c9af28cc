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

// Runs kelvora with standard output on a full device; status and standard error.
inline test_support::run_result run_to_full_device(const std::vector<std::string>& words) {
    test_support::temp_dir dir;
    std::string cmd = test_support::shell_quote(KELVORA_BIN);
    for (const std::string& w : words) cmd += " " + test_support::shell_quote(w);
    cmd += " >/dev/full 2>" + test_support::shell_quote(dir.file("err")) + " </dev/null";
    int raw = std::system(cmd.c_str());
    test_support::run_result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = test_support::read_file(dir.file("err"));
    return r;
}

}  // namespace tool_cases
