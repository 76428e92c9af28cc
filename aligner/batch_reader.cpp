#include "aligner/batch_reader.h"

#include <algorithm>
#include <iostream>
#include <system_error>
#include <utility>

#include "aligner/run_params.h"
#include "common/record_parser.h"

namespace {

const char* const MSG_UNEQUAL_FILES = "ERROR: files not the same length ... \n";
const char* const MSG_MALFORMED = "ERROR: malformed FASTQ record in input file: ";
const char* const MSG_CANNOT_READ = "ERROR: cannot read input file: ";

// Paired files that end at different records: one message for the run, and
// the run's status is an error.
void report_unequal_files(ferro_params_t& p) {
    if (!p.read_error) std::cerr << MSG_UNEQUAL_FILES;
    p.read_error = true;
}

void reader_loop(batch_reader_t& r, ferro_params_t& p) {
    for (;;) {
        read_batch_t* slot;
        {
            std::unique_lock<std::mutex> lock(r.mutex);
            r.slot_free.wait(lock, [&] { return r.closing || r.filled - r.taken < r.ring.size(); });
            if (r.closing) return;
            slot = &r.ring[r.filled % r.ring.size()];
        }
        bool stop = false;
        {
            std::lock_guard<std::mutex> lock(p.input_mutex);
            slot->count = read_batch(p, slot->records, stop);
        }
        slot->last = stop || slot->count == 0;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            ++r.filled;
            r.ended = slot->last;
        }
        r.batch_ready.notify_one();
        if (slot->last) {
            // Every worker waiting for a batch finds there is none.
            r.batch_ready.notify_all();
            return;
        }
    }
}

}  // namespace

int read_batch(ferro_params_t& p, std::vector<fast_t> batch[2], bool& stop) {
    // Once an input error is reported no worker reads on.
    if (p.read_error) {
        stop = true;
        return 0;
    }
    fast& file1 = *p.readers[0];
    fast* file2 = p.paired ? p.readers[1].get() : nullptr;
    int count = 0;
    while (count < p.batch_size && file1.status >= 0) {
        if (!file1.get_next_record(batch[0][count])) break;
        if (file2 != nullptr && !file2->get_next_record(batch[1][count])) {
            // File 2 ended (or is damaged) first: the pairs taken so far are aligned.
            if (file2->status == KSEQ_END) report_unequal_files(p);
            stop = true;
            break;
        }
        ++count;
    }
    // File 1 has ended: so must file 2.
    if (file2 != nullptr && !stop && file1.status == KSEQ_END && file2->status >= 0 &&
        file2->get_next_record(batch[1][count])) {
        report_unequal_files(p);
        stop = true;
    }
    // A damaged file is no end of input: what was read before the damage is
    // aligned, and the run reports the error instead of a clean end.
    for (int f = 0; f < p.num_read_files; ++f) {
        const fast& reader = *p.readers[f];
        if (reader.status >= KSEQ_END) continue;
        stop = true;
        if (p.read_error) break;
        p.read_error = true;
        std::cerr << (reader.status == KSEQ_MALFORMED ? MSG_MALFORMED : MSG_CANNOT_READ) << reader.filename << "\n";
        break;
    }
    return count;
}

bool start_batch_reader(batch_reader_t& r, ferro_params_t& p) {
    // One batch waiting per worker keeps each busy; more would only hold memory.
    r.ring.assign(static_cast<size_t>(std::clamp(p.num_threads, 1, BATCHES_AHEAD)), read_batch_t{});
    for (read_batch_t& b : r.ring) {
        b.records[0].resize(static_cast<size_t>(p.batch_size));
        if (p.paired) b.records[1].resize(static_cast<size_t>(p.batch_size));
    }
    r.filled = r.taken = 0;
    r.ended = r.closing = false;
    try {
        r.thread = std::thread(reader_loop, std::ref(r), std::ref(p));
    } catch (const std::system_error&) {
        r.ring.clear();
        return false;
    }
    p.batches = &r;
    return true;
}

int take_read_batch(batch_reader_t& r, std::vector<fast_t> batch[2], bool& stop) {
    std::unique_lock<std::mutex> lock(r.mutex);
    r.batch_ready.wait(lock, [&] { return r.taken < r.filled || r.ended; });
    if (r.taken == r.filled) {
        stop = true;
        return 0;
    }
    read_batch_t& b = r.ring[r.taken % r.ring.size()];
    const int count = b.count;
    if (count > 0) {
        batch[0].swap(b.records[0]);
        batch[1].swap(b.records[1]);
    }
    stop = b.last;
    ++r.taken;
    lock.unlock();
    r.slot_free.notify_one();
    return count;
}

void stop_batch_reader(batch_reader_t& r, ferro_params_t& p) {
    if (!r.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.closing = true;
    }
    r.slot_free.notify_all();
    r.thread.join();
    p.batches = nullptr;
}
