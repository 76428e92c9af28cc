#pragma once
// Batches read ahead of the workers on a thread of their own: the reader
// thread decompresses and parses the next batches (under the input mutex, in
// input order) while the workers align, one waiting per worker and at most
// BATCHES_AHEAD.
// A worker takes the oldest waiting batch by swapping record arrays with it,
// so the records are never copied and the batches keep their order.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "common/read_file.h"

struct ferro_params_t;

constexpr int BATCHES_AHEAD = 4;

struct read_batch_t {
    std::vector<fast_t> records[2];  // slot i of both: the mates of pair i
    int count = 0;
    bool last = false;  // no batch follows: the input ended (cleanly or not)
};

struct batch_reader_t {
    std::vector<read_batch_t> ring;  // batch number n lives in ring[n % ring.size()]
    uint64_t filled = 0;             // batches read
    uint64_t taken = 0;              // batches handed to workers
    bool ended = false;              // the last batch has been read
    bool closing = false;            // no more batches are wanted
    std::mutex mutex;
    std::condition_variable batch_ready;  // workers wait here
    std::condition_variable slot_free;    // the reader thread waits here
    std::thread thread;
};

// Fills `batch` (both arrays when paired) from the run's readers; the caller
// holds the input mutex. The number of records (pairs) taken; `stop` when no
// further batch may be read: a damaged read file (reported once for the run;
// the records read before it are returned) or paired files of unequal length
// (nothing is returned).
int read_batch(ferro_params_t& p, std::vector<fast_t> batch[2], bool& stop);
// Starts the reader thread on the run's readers and makes the run's workers
// take their batches from it; false (nothing started, the workers read for
// themselves) when no thread can be started.
bool start_batch_reader(batch_reader_t& r, ferro_params_t& p);
// Swaps the next batch into `batch` and returns its count; `stop` after the last.
int take_read_batch(batch_reader_t& r, std::vector<fast_t> batch[2], bool& stop);
// Ends the reader thread (it stops at its next batch) and joins it.
void stop_batch_reader(batch_reader_t& r, ferro_params_t& p);
