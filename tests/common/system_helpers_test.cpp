/*
 * Checks the timer and file helpers against the real clock and file system. The file tests each
 * build a small tree in their own temp_dir, so paths never clash between tests and missing names
 * are really missing.
 */
#include <gtest/gtest.h>

#include "common/file_system.h"
#include "common/timer.h"
#include "support/test_support.h"

TEST(Timer, NeverStartedIsZeroAndStartedGrows) {
    zo_timer t;
    EXPECT_EQ(t.elapsed_time(), 0.0);
    t.start();
    EXPECT_TRUE(t.running);
    EXPECT_GE(t.elapsed_time(), 0.0);
}

TEST(FileSystem, MkdirListDirAndProgramExists) {
    test_support::temp_dir dir;
    EXPECT_TRUE(mkdir(dir.file("sub")));
    // The repeat fails because the folder now exists, and the next call because its parent does
    // not: mkdir makes one level only.
    EXPECT_FALSE(mkdir(dir.file("sub")));
    EXPECT_FALSE(mkdir(dir.file("no/such")));
    test_support::write_file(dir.file("b.txt"), "");
    test_support::write_file(dir.file(".hidden"), "");
    // The vectors are compared in order, so the listing must come sorted, without dot files, and
    // as bare names. A plain file instead gives back its own full path.
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"b.txt", "sub"}));
    EXPECT_EQ(list_dir(dir.file("b.txt")), (std::vector<std::string>{dir.file("b.txt")}));
    EXPECT_TRUE(list_dir(dir.file("missing")).empty());
    EXPECT_TRUE(program_exists("sh"));
    EXPECT_FALSE(program_exists("kelvora-no-such-program"));
}

TEST(FileSystem, FileIdentityFollowsLinksNotNames) {
    test_support::temp_dir dir;
    test_support::write_file(dir.file("a"), "x");
    test_support::write_file(dir.file("b"), "x");
    ASSERT_EQ(::symlink(dir.file("a").c_str(), dir.file("link").c_str()), 0);
    const file_identity_t a = identify_file(dir.file("a"));
    EXPECT_TRUE(a.exists);
    EXPECT_TRUE(same_file(a, identify_file(dir.path + "/./a")));
    EXPECT_TRUE(same_file(a, identify_file(dir.file("link"))));
    EXPECT_FALSE(same_file(a, identify_file(dir.file("b"))));
    // Two missing files are not the same file: there is nothing to destroy.
    EXPECT_FALSE(identify_file(dir.file("missing")).exists);
    EXPECT_FALSE(same_file(identify_file(dir.file("missing")), identify_file(dir.file("missing"))));
}
