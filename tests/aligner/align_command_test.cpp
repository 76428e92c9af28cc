/*
 * Checks how an alignment run starts its workers, adds up their results and turns failures into an
 * exit status. The first tests call run_workers in this process, with small worker bodies in place
 * of the real ones and, in one case, a replacement for pthread_create. The state they look at is
 * one ferro_params_t, which the test fills beforehand and the threads then share. The later tests
 * start the built program on a small generated genome and compare its status, standard output and
 * standard error, which also fixes the order of its steps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "aligner/align_command.h"
#include "aligner/align_options.h"
#include "aligner/batch_reader.h"
#include "aligner/run_params.h"
#include "support/test_support.h"

using test_support::banner;
using test_support::file_exists;
using test_support::run_kelvora;
using test_support::temp_dir;
using test_support::write_file;
using test_support::write_gzip;

namespace {

// A worker that counts itself in the run's counter.
void* counting_body(void* arg) {
    // Every thread gets the same p, so the increment needs the lock; without it two workers could
    // lose a count.
    ferro_params_t& p = *static_cast<ferro_params_t*>(arg);
    std::lock_guard<std::mutex> lock(p.count_mutex);
    ++p.nw_sw_count;
    return nullptr;
}

// A worker that reads its batches to the end of input, as the real ones do.
void* draining_body(void* arg) {
    ferro_params_t& p = *static_cast<ferro_params_t*>(arg);
    // One slot per read file. Only the first is sized, as the run that uses this body has a single
    // file.
    std::vector<fast_t> batch[2];
    batch[0].resize(static_cast<size_t>(p.batch_size));
    for (bool stop = false; !stop;) {
        // Taken anew in each pass and released at its end, so the workers take turns at the shared
        // reader. The loop ends on a count of 0 or, after a last batch, on stop.
        std::lock_guard<std::mutex> lock(p.input_mutex);
        if (read_batch(p, batch, stop) == 0) break;
    }
    return nullptr;
}

std::atomic<int> create_calls{0};
// Stands in for pthread_create: the second call starts nothing and returns EAGAIN as its result,
// the way pthread_create reports errors, while other calls go through.
int fail_second_create(pthread_t* thread, const pthread_attr_t* attr, worker_body_fn body, void* arg) {
    if (++create_calls == 2) return EAGAIN;
    return pthread_create(thread, attr, body, arg);
}

struct run_outcome {
    int status;
    std::string err;
};

// The status is kept in a local so that the capture is closed only after run_workers has returned
// and its last lines are in.
run_outcome run(ferro_params_t& p, worker_body_fn body, thread_create_fn create = pthread_create) {
    testing::internal::CaptureStderr();
    int status = run_workers(p, body, create);
    return {status, testing::internal::GetCapturedStderr()};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(AlignWorkers, AllWorkersRunAndTheTotalsAreWritten) {
    ferro_params_t p;
    p.num_threads = 3;
    run_outcome r = run(p, counting_body);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(p.nw_sw_count, 3);
    EXPECT_TRUE(has(r.err, "Number of threads: 3\nTotal alignment time: ")) << r.err;
    EXPECT_TRUE(has(r.err, "\nNumber of NW and SW   3\nAlignment complete! \n")) << r.err;
}

TEST(AlignWorkers, AThreadThatCannotStartFailsTheRunAfterTheOthersAreJoined) {
    ferro_params_t p;
    p.num_threads = 4;
    // The counter outlives a test, so a repeated run in the same process would start past 2 and
    // never see the failure.
    create_calls = 0;
    run_outcome r = run(p, counting_body, fail_second_create);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(p.nw_sw_count, 1);  // only the first was started, and it was joined
    EXPECT_TRUE(has(r.err, "ERROR: could not start worker thread 2 of 4: ")) << r.err;
    EXPECT_FALSE(has(r.err, "Alignment complete!"));
}

TEST(AlignWorkers, ReadAndWriteFailuresEndWithStatus1) {
    {
        ferro_params_t p;
        // The flag is set before the start and the workers themselves succeed, so status 1 can
        // come only from the flag.
        p.read_error = true;
        EXPECT_EQ(run(p, counting_body).status, 1);
    }
    {
        ferro_params_t p;
        p.write_error = true;
        run_outcome r = run(p, counting_body);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(has(r.err, "Alignment complete!"));
    }
    {
        // A hybrid file whose last text cannot be written.
        ferro_params_t p;
        p.hybrid = true;
        p.hybrid_out1 = std::make_unique<output_file_t>();
        // Linux opens /dev/full normally and fails the writes with ENOSPC, so the error appears
        // only when text is written out.
        ASSERT_TRUE(open_output_file(*p.hybrid_out1, "/dev/full"));
        // The worker body writes nothing; this waiting text is what run_workers still has to write
        // at the end.
        p.hybrid_out1->buffer = "@r\nACGT\n+\nIIII\n";
        run_outcome r = run(p, counting_body);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, "ERROR: could not write hybrid file: /dev/full\n")) << r.err;
    }
}

TEST(AlignWorkers, ADamagedReadFileIsNamedAndFailsTheRun) {
    temp_dir dir;
    const std::string whole = dir.file("whole.fq.gz");
    std::string fastq;
    for (int i = 0; i < 2000; ++i) fastq += "@r" + std::to_string(i) + "\nACGTACGTTGCA\n+\nIIIIIIIIIIII\n";
    write_gzip(whole, fastq);
    const std::string cut = dir.file("cut.fq.gz");
    const std::string gz = test_support::read_file(whole);
    // Half the file keeps the gzip header intact, so the reader opens and the damage is met only
    // while reading.
    write_file(cut, gz.substr(0, gz.size() / 2));

    ferro_params_t p;
    p.num_read_files = 1;
    p.read_files[0] = cut;
    p.readers[0] = std::make_unique<fast>();
    p.readers[0]->open(cut);
    ASSERT_TRUE(p.readers[0]->is_open);
    run_outcome r = run(p, draining_body);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, cut)) << r.err;
    // Named once, by the batch reader that met the damage.
    EXPECT_EQ(r.err.find("ERROR: cannot read input file: " + cut + "\n"), r.err.find("ERROR")) << r.err;
    // Searching from one past the first ERROR finds a second one, if several workers or the final
    // step repeated the message.
    EXPECT_EQ(r.err.find("ERROR", r.err.find("ERROR") + 1), std::string::npos) << r.err;
    EXPECT_FALSE(has(r.err, "Alignment complete!"));
}

// Runs of the command itself, through the built program.
class AlignCommand : public ::testing::Test {
protected:
    // Members are initialised in the order declared, so dir must stay ahead of the paths built
    // from it.
    temp_dir dir;
    std::string reads = dir.file("reads.fq");
    std::string reads2 = dir.file("reads_2.fq");
    std::string index_path;

    void SetUp() override {
        std::string genome = ">chr1\n";
        const char* unit = "ACGTTGCAAGGCTTACCGATGCATTGACCGTAGGCTAACGT";
        // Each pass adds one base and the 41-base unit, so the sequence has 40 * 42 = 1680 bases,
        // the LN value expected below. As 7 and 41 share no factor, the 40 picks come from
        // different places in the unit.
        for (int i = 0; i < 40; ++i) genome += unit[(i * 7) % 41], genome += unit;
        genome += "\n";
        write_file(dir.file("g.fa"), genome);
        index_path = dir.file("g.idx");
        auto r = run_kelvora({"index", "-I", "0", dir.file("g.fa"), "14", index_path});
        ASSERT_EQ(r.status, 0) << r.err;
        // The offset counts the 6 characters of the name line: 10 is the fifth base of chr1.
        write_file(reads, "@r1\n" + genome.substr(10, 60) + "\n+\n" + std::string(60, 'I') + "\n");
        write_file(reads2, "@r1\n" + genome.substr(100, 60) + "\n+\n" + std::string(60, 'I') + "\n");
    }
};

TEST_F(AlignCommand, UsageAndEarlyFailures) {
    auto none = run_kelvora({"align"});
    EXPECT_EQ(none.status, 3);
    EXPECT_EQ(none.err, banner() + align_usage_text() + "\n");
    EXPECT_EQ(none.out, "");

    auto only_index = run_kelvora({"align", index_path});
    EXPECT_EQ(only_index.status, 3);
    EXPECT_EQ(only_index.err, banner() + "Need at least one read file\n");

    // The read files are checked before the index is opened.
    const std::string missing_idx = dir.file("missing.idx");
    auto both_missing = run_kelvora({"align", missing_idx, "-1", dir.file("missing.fq")});
    // Status 3 belongs to the read file and 1 to the index, so the status too shows which was
    // checked first.
    EXPECT_EQ(both_missing.status, 3);
    EXPECT_EQ(both_missing.err, banner() + "ERROR: Cannot open file: " + dir.file("missing.fq") + "\n");

    auto no_index = run_kelvora({"align", missing_idx, "-1", reads});
    EXPECT_EQ(no_index.status, 1);
    EXPECT_EQ(no_index.err, banner() + "Could not open hash file: " + missing_idx + "\n");
    EXPECT_EQ(no_index.out, "");
}

TEST_F(AlignCommand, HybridFilesAreCreatedBeforeTheIndexIsLoaded) {
    const std::string prefix = dir.file("hyb");
    auto r = run_kelvora({"align", dir.file("missing.idx"), "-1", reads, "-2", reads2, "-y", prefix});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(file_exists(prefix + "_1.fq"));
    EXPECT_TRUE(file_exists(prefix + "_2.fq"));
    EXPECT_TRUE(has(r.err, "Reads are paired\n")) << r.err;
}

TEST_F(AlignCommand, ARunWritesItsProgressLinesInOrder) {
    auto r = run_kelvora({"align", index_path, "-1", reads, "-p", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 30), "@HD\tVN:1.4\n@SQ\tSN:chr1\tLN:1680");
    // The recorded command line goes from align straight to -1, without the index path, and has a
    // blank after the last argument.
    EXPECT_TRUE(has(r.out, "\tCL:kelvora align -1 " + reads + " -p 2 \tVN:0.5-r117\n")) << r.out;
    const std::vector<std::string> order = {
        "Loading genome...\n",       "Record size: 8 bytes\n",       "k-mer size: 14\n",
        "14bp - 21bp reads: max mismatch = 2\n", "Loading index...\n", "Total index loading time: ",
        "Number of threads: 2\n",    "Total alignment time: ",      "Number of NW and SW   ",
        "Alignment complete! \n"};
    // Each search starts where the last match ended, so the lines must come in this order, though
    // others may stand between them.
    size_t at = 0;
    for (const std::string& line : order) {
        size_t found = r.err.find(line, at);
        // Has to stop the test: adding to npos would wrap round and restart the search near the
        // beginning.
        ASSERT_NE(found, std::string::npos) << line << "\n" << r.err;
        at = found + line.size();
    }
}

TEST_F(AlignCommand, ASpanBelow12FailsAfterTheHeader) {
    const std::string small = dir.file("small.idx");
    // Building an index with a span of 11 succeeds; it is align that refuses it, after writing the
    // header.
    ASSERT_EQ(run_kelvora({"index", "-I", "0", dir.file("g.fa"), "11", small}).status, 0);
    auto r = run_kelvora({"align", small, "-1", reads});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out.substr(0, 11), "@HD\tVN:1.4\n");
    EXPECT_TRUE(has(r.err, "k-mer size: 11\nERROR: k-mer size too small, should be at least: 12\n")) << r.err;
}

}  // namespace
