/*
 * Runs a worker thread that takes a batch of records, aligns them into private buffers and writes
 * those out before taking the next batch. The kernel count and the output are handed over under
 * their own mutexes at batch boundaries. start_worker has to come first, since it sizes the batch
 * arrays and copies the penalty settings. A failed write sets p.write_error, which stops another
 * worker when it next has text to write.
 */
#include "aligner/worker_loop.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>

#include "aligner/batch_reader.h"
#include "aligner/read_kmers.h"
#include "aligner/read_road.h"
#include "aligner/run_params.h"
#include "aligner/stage_types.h"
#include "aligner/worker_state.h"

namespace {

const char* const MSG_CANNOT_WRITE = "ERROR: cannot write to ";

bool write_all(FILE* fp, const std::string& text) {
    return fp != nullptr && std::fwrite(text.data(), 1, text.size(), fp) == text.size();
}

// Hands the text to the file through its own buffer, keeping the text's storage for the next batch.
bool write_all(output_file_t* file, std::string& text) {
    if (file == nullptr) return false;
    // The first swap puts the text where flush_output finds it; the second brings its storage
    // back, and write_batch then clears it.
    file->buffer.swap(text);
    const bool ok = flush_output(*file);
    file->buffer.swap(text);
    return ok;
}

}  // namespace

void align_record(worker_t& w, const ferro_params_t& p, pair_state_t& pair, int i) {
    if (p.paired) align_pair(w, p, pair, w.batch[0][i], w.batch[1][i]);
    else align_single(w, p, w.batch[0][i]);
}

namespace {

void add_count(ferro_params_t& p, worker_t& w) {
    std::lock_guard<std::mutex> lock(p.count_mutex);
    p.nw_sw_count += w.local_nw_sw_count;
    // Zeroed so that the next batch boundary adds only the scorings made since this one.
    w.local_nw_sw_count = 0;
}

}  // namespace

void start_worker(worker_t& w, const ferro_params_t& p) {
    set_spaced_masks(w, p);
    w.batch[0].resize(static_cast<size_t>(p.batch_size));
    if (p.paired) w.batch[1].resize(static_cast<size_t>(p.batch_size));
    // Each worker needs its own copy because the stages lower best_pen while they align, and p is
    // shared between threads.
    w.pen = pen_tester::copy_settings(*p.pen);
    for (auto& strands : w.mate_bits)
        for (bit_DNA_t& bits : strands) bits.mm_table = p.mm_table;
}

int take_batch(ferro_params_t& p, worker_t& w, bool& stop) {
    if (p.batches != nullptr) return take_read_batch(*p.batches, w.batch, stop);
    std::lock_guard<std::mutex> lock(p.input_mutex);
    return read_batch(p, w.batch, stop);
}

bool write_batch(ferro_params_t& p, worker_t& w) {
    bool ok = true;
    if (!w.sam_buffer.empty() || !w.hybrid_buffer1.empty() || !w.hybrid_buffer2.empty()) {
        // One hold of the mutex covers the SAM text and both hybrid texts, so batches keep the
        // same order in every output.
        std::lock_guard<std::mutex> lock(p.output_mutex);
        // After another worker's failure nothing more is written: the output is already incomplete.
        ok = !p.write_error;
        const char* failed = nullptr;
        if (ok && !w.sam_buffer.empty() && !write_all(p.sam_out, w.sam_buffer)) failed = "standard output";
        output_file_t* side[2] = {p.hybrid_out1.get(), p.paired ? p.hybrid_out2.get() : nullptr};
        std::string* side_text[2] = {&w.hybrid_buffer1, &w.hybrid_buffer2};
        for (int f = 0; f < 2 && ok && !failed && p.hybrid; ++f) {
            if (side_text[f]->empty()) continue;
            if (!write_all(side[f], *side_text[f])) failed = side[f] ? side[f]->name.c_str() : "hybrid file";
        }
        if (failed) {
            ok = false;
            p.write_error = true;
            std::cerr << MSG_CANNOT_WRITE << failed << "\n";
        }
    }
    w.sam_buffer.clear();
    w.hybrid_buffer1.clear();
    w.hybrid_buffer2.clear();
    return ok;
}

void* align_thread(void* params) {
    ferro_params_t& p = *static_cast<ferro_params_t*>(params);
    // Several MiB of tables: on the heap, not on the thread's stack.
    std::unique_ptr<worker_t> worker(new worker_t);
    worker_t& w = *worker;
    start_worker(w, p);
    pair_state_t pair;  // reused for every pair

    bool stop = false;
    while (!stop) {
        add_count(p, w);
        if (!write_batch(p, w)) break;
        const int count = take_batch(p, w, stop);
        if (count == 0) break;
        for (int i = 0; i < count; ++i) align_record(w, p, pair, i);
    }
    // A batch taken together with stop is still unwritten here, because the loop writes a batch
    // only on its next turn. After either break the buffers are already empty and this does
    // nothing.
    write_batch(p, w);
    add_count(p, w);
    return nullptr;
}
