#include "aligner/worker_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "aligner/batch_reader.h"
#include "aligner/run_params.h"
#include "aligner/worker_state.h"
#include "support/test_support.h"

using test_support::temp_dir;
using test_support::write_file;

namespace {

std::string fastq(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) text += "@r" + std::to_string(i) + "\nACGTTGCA\n+\nIIIIIIII\n";
    return text;
}

// A run record with open readers and a worker with batch arrays of
// `batch_size`; with `ahead` the batches come from a reader thread.
struct batch_fixture {
    ferro_params_t p;
    std::unique_ptr<worker_t> w{new worker_t};
    batch_reader_t reader;
    bool ahead;

    batch_fixture(const std::vector<std::string>& files, int batch_size, bool read_ahead = false) : ahead(read_ahead) {
        p.batch_size = batch_size;
        p.num_read_files = static_cast<int>(files.size());
        p.paired = files.size() == 2;
        for (size_t f = 0; f < files.size(); ++f) {
            p.readers[f].reset(new fast(files[f], true));
            w->batch[f].resize(static_cast<size_t>(batch_size));
        }
    }
    ~batch_fixture() { stop_batch_reader(reader, p); }
    // Names of the records (mate 1) of each batch until the worker would stop.
    std::vector<std::vector<std::string>> batches(std::string& err) {
        std::vector<std::vector<std::string>> out;
        testing::internal::CaptureStderr();
        if (ahead) {
            EXPECT_TRUE(start_batch_reader(reader, p));
        }
        for (bool stop = false; !stop;) {
            const int n = take_batch(p, *w, stop);
            if (n == 0) break;
            out.emplace_back();
            for (int i = 0; i < n; ++i) out.back().push_back(w->batch[0][i].name);
        }
        // The reader thread has written what it will once it has read its last batch.
        stop_batch_reader(reader, p);
        err = testing::internal::GetCapturedStderr();
        return out;
    }
};

// Batches taken by the workers themselves, and read ahead by a reader thread.
class WorkerLoop : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Reading, WorkerLoop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Ahead" : "InTurn"; });

}  // namespace

TEST_P(WorkerLoop, BatchesKeepTheInputOrder) {
    temp_dir dir;
    write_file(dir.file("reads.fq"), fastq(0, 7) + "@empty\n\n+\n\n");
    batch_fixture f({dir.file("reads.fq")}, 3, GetParam());
    std::string err;
    auto got = f.batches(err);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (std::vector<std::string>{"r0", "r1", "r2"}));
    EXPECT_EQ(got[1], (std::vector<std::string>{"r3", "r4", "r5"}));
    EXPECT_EQ(got[2], (std::vector<std::string>{"r6"}));
    EXPECT_EQ(err, "");
    EXPECT_FALSE(f.p.read_error);

    // Every later worker takes nothing.
    bool stop = false;
    EXPECT_EQ(take_batch(f.p, *f.w, stop), 0);

    write_file(dir.file("empty.fq"), "");
    batch_fixture e({dir.file("empty.fq")}, 3, GetParam());
    EXPECT_TRUE(e.batches(err).empty());
    EXPECT_FALSE(e.p.read_error);
}

TEST_P(WorkerLoop, DamagedReadFileEndsTheInputWithAnError) {
    temp_dir dir;
    // 20,000 records, cut in the middle of the compressed stream.
    test_support::write_gzip(dir.file("full.gz"), fastq(0, 20000));
    const std::string gz = test_support::read_file(dir.file("full.gz"));
    write_file(dir.file("cut.fq.gz"), gz.substr(0, gz.size() / 2));
    batch_fixture f({dir.file("cut.fq.gz")}, 5000, GetParam());
    std::string err;
    auto got = f.batches(err);
    ASSERT_FALSE(got.empty());
    size_t total = 0;
    for (size_t b = 0; b < got.size(); ++b)
        for (const std::string& name : got[b]) EXPECT_EQ(name, "r" + std::to_string(total++));
    EXPECT_GT(total, 0u);
    EXPECT_LT(total, 20000u);
    EXPECT_TRUE(f.p.read_error);
    EXPECT_EQ(err, "ERROR: cannot read input file: " + dir.file("cut.fq.gz") + "\n");

    // Another worker takes nothing and writes nothing more.
    testing::internal::CaptureStderr();
    bool stop = false;
    EXPECT_EQ(take_batch(f.p, *f.w, stop), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    write_file(dir.file("bad.fq"), fastq(0, 4) + "@r4\nACGT\n+\nII\n");  // quality cut short by the end
    batch_fixture m({dir.file("bad.fq")}, 3, GetParam());
    got = m.batches(err);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], (std::vector<std::string>{"r3"}));
    EXPECT_EQ(err, "ERROR: malformed FASTQ record in input file: " + dir.file("bad.fq") + "\n");
}

TEST_P(WorkerLoop, PairedFilesAreReadInLockStep) {
    temp_dir dir;
    write_file(dir.file("a.fq"), fastq(0, 8));
    write_file(dir.file("b.fq"), fastq(100, 5));
    write_file(dir.file("c.fq"), fastq(200, 7));
    write_file(dir.file("d.fq"), fastq(300, 8));
    // File 2 ends first (also by a single record), or holds more: every complete
    // pair is taken, then one message and an error for the run.
    struct row {
        const char *one, *two;
        std::vector<std::vector<std::string>> batches;
    } rows[] = {
        {"a.fq", "b.fq", {{"r0", "r1", "r2"}, {"r3", "r4"}}},
        {"a.fq", "c.fq", {{"r0", "r1", "r2"}, {"r3", "r4", "r5"}, {"r6"}}},
        {"b.fq", "a.fq", {{"r100", "r101", "r102"}, {"r103", "r104"}}},
    };
    for (const row& r : rows) {
        batch_fixture f({dir.file(r.one), dir.file(r.two)}, 3, GetParam());
        std::string err;
        EXPECT_EQ(f.batches(err), r.batches) << r.one << " " << r.two;
        EXPECT_EQ(err, "ERROR: files not the same length ... \n");
        EXPECT_TRUE(f.p.read_error);
        // No other worker reads on or writes the message again.
        testing::internal::CaptureStderr();
        bool stop = false;
        EXPECT_EQ(take_batch(f.p, *f.w, stop), 0);
        EXPECT_TRUE(stop);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    // Files of equal length: the mates of a pair come from the same place of both.
    batch_fixture g({dir.file("a.fq"), dir.file("d.fq")}, 3, GetParam());
    std::string err;
    auto got = g.batches(err);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], (std::vector<std::string>{"r6", "r7"}));
    EXPECT_EQ(g.w->batch[1][1].name, "r307");
    EXPECT_EQ(err, "");
    EXPECT_FALSE(g.p.read_error);
}

TEST(WorkerLoop, FailedSideFileWriteIsReportedOnce) {
    temp_dir dir;
    write_file(dir.file("reads.fq"), fastq(0, 1));
    batch_fixture f({dir.file("reads.fq")}, 3);
    f.p.hybrid = true;
    f.p.hybrid_out1.reset(new output_file_t);
    ASSERT_TRUE(open_output_file(*f.p.hybrid_out1, "/dev/full"));
    f.w->hybrid_buffer1 = std::string(1 << 16, 'A');  // past any stdio buffer
    testing::internal::CaptureStderr();
    EXPECT_FALSE(write_batch(f.p, *f.w));
    EXPECT_TRUE(f.p.write_error);
    EXPECT_TRUE(f.w->hybrid_buffer1.empty());
    // A second worker's batch is dropped without another message.
    f.w->hybrid_buffer1 = "@r\nA\n+\nI\n";
    EXPECT_FALSE(write_batch(f.p, *f.w));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: cannot write to /dev/full\n");

    // A side file that takes the text.
    batch_fixture g({dir.file("reads.fq")}, 3);
    g.p.hybrid = true;
    g.p.hybrid_out1.reset(new output_file_t);
    ASSERT_TRUE(open_output_file(*g.p.hybrid_out1, dir.file("side.fq")));
    g.w->hybrid_buffer1 = "@r1\nACGT\n+\nIIII\n";
    EXPECT_TRUE(write_batch(g.p, *g.w));
    g.w->hybrid_buffer1 = "@r2\nACGT\n+\nIIII\n";
    EXPECT_TRUE(write_batch(g.p, *g.w));
    ASSERT_TRUE(close_output_file(*g.p.hybrid_out1));
    EXPECT_EQ(test_support::read_file(dir.file("side.fq")), "@r1\nACGT\n+\nIIII\n@r2\nACGT\n+\nIIII\n");
}
