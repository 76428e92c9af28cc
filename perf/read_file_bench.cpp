// Reader throughput on a generated FASTQ file of about 1 GB, plain and gzip,
// with `zcat FILE | wc -l` timed on the same gzip file as the yardstick.
// Run: build with -DKELVORA_PERF=ON, then perf/read_file_bench [--benchmark_...]
// The folder is KELVORA_PERF_DIR when set, else a new one under /tmp.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/mt_random.h"
#include "common/read_file.h"

namespace {

struct bench_files {
    std::string dir, plain, gzip;
    uint64_t plain_bytes = 0, records = 0;
};

// Gives 0 for a file that cannot be examined as well as for an empty one, so the caller can treat
// both as not yet generated.
uint64_t file_size(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// 150-base reads with Illumina-like names and qualities, about 1 GB in all.
const bench_files& files() {
    static bench_files f = [] {
        bench_files b;
        const char* env = std::getenv("KELVORA_PERF_DIR");
        if (env != nullptr) {
            b.dir = env;
        } else {
            // mkdtemp writes the chosen name over the X's, so this must be a writable array and
            // not a pointer to a literal.
            char templ[] = "/tmp/kelvora-perf-XXXXXX";
            b.dir = mkdtemp(templ);
        }
        b.plain = b.dir + "/reads.fq";
        b.gzip = b.dir + "/reads.fq.gz";
        // If either file is absent or empty both are written again, which keeps their contents the
        // same; with a set folder, later runs reuse them.
        if (file_size(b.plain) == 0 || file_size(b.gzip) == 0) {
            MT_random rng;
            FILE* out = std::fopen(b.plain.c_str(), "w");
            gzFile gz = gzopen(b.gzip.c_str(), "wb6");
            std::string rec;
            uint64_t written = 0;
            // A record takes about 340 bytes, 304 of them after the name line, so the loop ends
            // near 2.9 million records.
            for (uint64_t i = 0; written < 1000000000ULL; ++i) {
                rec = "@SIM:1:FCX:1:" + std::to_string(i) + ":" + std::to_string(i % 9973) + " 1:N:0:ACGT\n";
                rec += rand_mer(150, rng);
                rec += "\n+\n";
                // Indexes 0 to 39 give the characters '#' to 'J'.
                for (int j = 0; j < 150; ++j) rec += static_cast<char>('#' + rng.uniform_index(40));
                rec += '\n';
                std::fwrite(rec.data(), 1, rec.size(), out);
                gzwrite(gz, rec.data(), static_cast<unsigned>(rec.size()));
                written += rec.size();
            }
            std::fclose(out);
            gzclose(gz);
        }
        // Measured after fclose, since buffered text would otherwise be missing from the size.
        b.plain_bytes = file_size(b.plain);
        return b;
    }();
    return f;
}

void read_through(benchmark::State& state, const std::string& path) {
    const bench_files& f = files();
    for (auto _ : state) {
        // A new reader per iteration starts again at the first record, so opening the file is
        // timed too.
        fast reader(path, true);
        fast_t rec;
        uint64_t n = 0, bases = 0;
        while (reader.get_next_record(rec)) {
            ++n;
            bases += rec.seq.size();
        }
        // A status of -1 counts as the normal end of the file; with anything else the run is
        // reported as failed, not as a speed.
        if (reader.status != -1) state.SkipWithError("reader ended with an error");
        benchmark::DoNotOptimize(bases);
        // Assigned, not added, so it shows the records of one pass.
        state.counters["records"] = static_cast<double>(n);
    }
    // MB/s of uncompressed FASTQ text, whatever the file's form.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plain_bytes));
}

void BM_read_plain(benchmark::State& state) { read_through(state, files().plain); }
void BM_read_gzip(benchmark::State& state) { read_through(state, files().gzip); }

// The work happens in child processes, whose CPU time the library's default timing would not see,
// so each iteration reports its own wall-clock time.
void BM_zcat_wc(benchmark::State& state) {
    const bench_files& f = files();
    std::string cmd = "zcat '" + f.gzip + "' | wc -l > /dev/null";
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("zcat failed");
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // Uses the uncompressed size, as the readers do, so the rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plain_bytes));
}

}  // namespace

BENCHMARK(BM_read_plain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_read_gzip)->Unit(benchmark::kMillisecond)->Iterations(3);
// UseManualTime makes the library take the times given to SetIterationTime.
BENCHMARK(BM_zcat_wc)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

BENCHMARK_MAIN();
