#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "kernels/sw_nw.h"

using kernel_fixture::path_of;

namespace {

const char* READ20 = "GATTACAGCTTGCAAGTCCA";

struct nw_case {
    const char* what;
    std::string genome;
    unsigned pos;
    int W;
    bool anchor_left, anchor_right;
    int end_len;
    uint32_t cost;
    std::string columns;  // expected path in alignment order
};

}  // namespace

TEST(BandedGlobal, CostsPathsAndAnchors) {
    const std::string r = READ20;
    std::string with_x = r;
    with_x[10] = with_x[10] == 'A' ? 'C' : 'A';
    const std::string M20(20, 'M');
    const nw_case cases[] = {
        {"read equals window", r, 1, 20, false, false, 0, 0, M20},
        {"free ends", "TT" + r + "GG", 1, 24, false, false, 0, 0, "DD" + M20 + "DD"},
        {"left anchor", "TT" + r + "GG", 1, 24, true, false, 0, 44, "DD" + M20 + "DD"},
        {"right anchor", "TT" + r + "GG", 1, 24, false, true, 0, 44, "DD" + M20 + "DD"},
        {"both anchors", "TT" + r + "GG", 1, 24, true, true, 0, 88, "DD" + M20 + "DD"},
        {"window inside a genome", "CCCTT" + r + "GGAA", 4, 24, false, false, 0, 0, "DD" + M20 + "DD"},
        {"one mismatch", with_x, 1, 20, false, false, 0, 20, std::string(10, 'M') + "X" + std::string(9, 'M')},
        // Two extra reference bases after read base 17: a deletion, charged open + ext,
        // or open + mm within end_len of the free right end.
        {"deletion", r.substr(0, 17) + "GG" + r.substr(17), 1, 22, false, false, 0, 44,
         std::string(17, 'M') + "DD" + "MMM"},
        {"deletion near free end", r.substr(0, 17) + "GG" + r.substr(17), 1, 22, false, false, 3, 57,
         std::string(17, 'M') + "DD" + "MMM"},
        // An anchored end turns the end-length rule off at that end only.
        {"deletion near anchored end", r.substr(0, 17) + "GG" + r.substr(17), 1, 22, false, true, 3, 44,
         std::string(17, 'M') + "DD" + "MMM"},
        {"deletion near free start", r.substr(0, 3) + "GG" + r.substr(3), 1, 22, false, false, 3, 57,
         "MMMDD" + std::string(17, 'M')},
        {"deletion near anchored start", r.substr(0, 3) + "GG" + r.substr(3), 1, 22, true, false, 3, 44,
         "MMMDD" + std::string(17, 'M')},
        // A deletion after the first base loses against one mismatch and free leading columns.
        {"mismatch beats deletion", r.substr(0, 1) + "TT" + r.substr(1), 1, 22, false, false, 0, 20,
         "DDX" + std::string(19, 'M')},
        // The window runs four columns past the genome's end: no read base goes there.
        {"window past genome end", "TTTT" + r, 5, 24, false, false, 0, 0, M20 + "DDDD"},
    };
    for (const nw_case& c : cases) {
        kernel_fixture::packer p;
        sw_nw ws;
        kernel_fixture::setup(ws, p, r, c.W, 2);
        bit_DNA_t g = p.pack(c.genome);
        std::string path = "old";
        unsigned pos = c.pos;
        uint32_t cost = ws.nw_path(path, g, pos, 0, c.anchor_left, c.anchor_right, 4294967295u, c.end_len);
        EXPECT_EQ(cost, c.cost) << c.what;
        EXPECT_EQ(path, path_of(c.columns)) << c.what;
        EXPECT_EQ(pos, c.pos) << c.what;
    }
}

TEST(BandedGlobal, StrandSelectsCodeArray) {
    kernel_fixture::packer p;
    sw_nw ws;
    ws.nw_mat = 5, ws.nw_mm = 15, ws.nw_open = 42, ws.nw_ext = 2;
    bit_DNA_t fwd = p.pack("ACGTTGCA"), other = p.pack("TTTTTTTT");
    ws.setup_read_reference(fwd, other, 8, 2);
    bit_DNA_t g = p.pack("TTTTTTTT");
    std::string path;
    unsigned pos = 1;
    EXPECT_EQ(ws.nw_path(path, g, pos, 1, false, false, 4294967295u, 0), 0u);
    EXPECT_GT(ws.nw_path(path, g, pos, 0, false, false, 4294967295u, 0), 0u);
}

TEST(BandedGlobal, CeilingAndRefusedCalls) {
    kernel_fixture::packer p;
    sw_nw ws;
    const std::string r = READ20;
    kernel_fixture::setup(ws, p, r, 20, 2);
    std::string x = r;
    x[10] = x[10] == 'A' ? 'C' : 'A';
    bit_DNA_t g = p.pack(x);
    std::string path = "old";
    unsigned pos = 1;
    EXPECT_EQ(ws.nw_path(path, g, pos, 0, false, false, 19, 0), 4294967295u);
    EXPECT_EQ(path, "");
    EXPECT_EQ(ws.nw_path(path, g, pos, 0, false, false, 20, 0), 20u);

    path = "old";
    pos = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ws.nw_path(path, g, pos, 0, false, false, 4294967295u, 0), 99999999u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FATAL ERROR[nw_path]: index 0\n");
    EXPECT_EQ(path, "old");

    // A read that cannot reach the last column within the band has no alignment.
    sw_nw narrow;
    kernel_fixture::setup(narrow, p, r, 17, 2);
    pos = 1;
    EXPECT_EQ(narrow.nw_path(path, g, pos, 0, false, false, 4294967295u, 0), 4294967295u);
    EXPECT_EQ(path, "");
}

TEST(BandedGlobal, TiesPreferInsertionThenExtension) {
    // With every cost 0 each choice is a tie, so the path shows the tie-breaks:
    // the final cell takes I, M at (1,2) takes D over an impossible I.
    kernel_fixture::packer p;
    sw_nw ws;
    bit_DNA_t r = p.pack("AC");
    ws.setup_read_reference(r, r, 2, 2);
    bit_DNA_t g = p.pack("AC");
    std::string path;
    unsigned pos = 1;
    EXPECT_EQ(ws.nw_path(path, g, pos, 0, false, false, 4294967295u, 0), 0u);
    EXPECT_EQ(path, path_of("DXI"));
    auto word = [&](int i, int k, int s) { return ws.nw_matrix[3 * (i * 3 + k) + s]; };
    EXPECT_EQ(word(1, 1, 0) & 3, 1u);  // three-way tie at M takes I
    EXPECT_EQ(word(2, 1, 0) & 3, 1u);
    EXPECT_EQ(word(1, 1, 1) & 3, 1u);  // open and extend tie: extend
    EXPECT_EQ(word(1, 2, 2) & 3, 0u);
}

TEST(BandedGlobal, MismatchingStrandLengthsAreRefused) {
    kernel_fixture::packer p;
    sw_nw ws;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ws.setup_read_reference(p.pack("ACGT"), p.pack("ACG"), 8, 2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FATAL ERROR READ LENGTH MISMATCH: setup_read_reference\n");
    EXPECT_EQ(ws.nw_matrix, nullptr);
    EXPECT_EQ(ws.codes[0], nullptr);
}

TEST(BandedGlobal, WorkspaceSetUpAgainForTheNextRead) {
    kernel_fixture::packer p;
    sw_nw ws;
    kernel_fixture::setup(ws, p, "ACGTTGCA", 10, 2);
    bit_DNA_t g = p.pack("CCACGTTGCATTGGAC");
    std::string path;
    unsigned pos = 3;
    EXPECT_EQ(ws.nw_path(path, g, pos, 0, false, false, 4294967295u, 0), 0u);
    // A second set-up without clear releases the first read's arrays (the sanitizer build checks leaks).
    kernel_fixture::setup(ws, p, "TTGGAC", 8, 2);
    pos = 9;
    EXPECT_EQ(ws.nw_path(path, g, pos, 0, false, false, 4294967295u, 0), 0u);
    EXPECT_EQ(path, kernel_fixture::path_of("DDMMMMMM"));
    // A moved workspace keeps the read and its scores.
    sw_nw moved = std::move(ws);
    pos = 9;
    EXPECT_EQ(moved.nw_path(path, g, pos, 0, false, false, 4294967295u, 0), 0u);
    EXPECT_EQ(ws.nw_matrix, nullptr);
}
