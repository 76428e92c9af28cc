#include "aligner/align_command.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "aligner/align_options.h"
#include "aligner/align_status.h"
#include "aligner/batch_reader.h"
#include "aligner/index_loader.h"
#include "aligner/run_params.h"
#include "aligner/worker_loop.h"
#include "common/output_over_input.h"
#include "common/timer.h"
#include "index/index_file.h"
#include "kernels/kernel_types.h"

namespace {

// False when the file's text could not all be written; `report` unless a worker already did.
bool close_hybrid(std::unique_ptr<output_file_t>& file, bool report) {
    if (!file) return true;
    if (close_output_file(*file)) return true;
    if (report) std::cerr << "ERROR: could not write hybrid file: " << file->name << "\n";
    return false;
}

}  // namespace

int run_workers(ferro_params_t& p, worker_body_fn body, thread_create_fn create, batch_reader_t* read_ahead) {
    std::cerr << "Number of threads: " << p.num_threads << "\n";
    // From here on only the threads write to standard error, each under the mutex of what it reports.
    if (read_ahead != nullptr) start_batch_reader(*read_ahead, p);
    p.nw_sw_count = 0;
    zo_timer timer;
    timer.start();
    std::vector<pthread_t> threads;
    threads.reserve(static_cast<size_t>(p.num_threads));
    bool all_started = true;
    for (int i = 0; i < p.num_threads; ++i) {
        pthread_t thread;
        const int rc = create(&thread, nullptr, body, &p);
        if (rc != 0) {
            std::cerr << "ERROR: could not start worker thread " << i + 1 << " of " << p.num_threads << ": "
                      << std::strerror(rc) << "\n";
            all_started = false;
            break;
        }
        threads.push_back(thread);
    }
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    // The workers are done with the batches read ahead for them.
    if (p.batches != nullptr) stop_batch_reader(*p.batches, p);
    std::cerr << "Total alignment time: " << timer.elapsed_time() << "\n";
    std::cerr << "Number of NW and SW   " << p.nw_sw_count << "\n";

    for (int i = 0; i < p.num_read_files; ++i)
        if (p.readers[i]) p.readers[i]->close();
    bool ok = all_started;
    // A damaged read file, or paired files of unequal length, were reported where the batch was read.
    if (p.read_error) ok = false;
    if (!close_hybrid(p.hybrid_out1, !p.write_error)) ok = false;
    if (!close_hybrid(p.hybrid_out2, !p.write_error)) ok = false;
    // The workers report a failed write; a failed flush of standard output is
    // reported by the program's exit.
    if (p.write_error || std::fflush(p.sam_out) != 0) ok = false;
    if (!ok) return ALIGN_FAILED;
    std::cerr << "Alignment complete! \n";
    return ALIGN_OK;
}

int align(command_args args) {
    ferro_params_t p;
    const std::string usage = align_usage_text();
    if (args.empty()) {
        std::cerr << usage << "\n";
        return ALIGN_USAGE;
    }
    // A reader that closes the pipe early makes the next write fail with a
    // message and status 1, rather than ending the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    p.num_strings = make_num_strings(p.num_strings_count);
    p.mm_table = gen_mm_table();
    const std::unique_ptr<uint8_t[]> mm_table_owner(p.mm_table);
    std::ios::sync_with_stdio(false);

    const std::string index_file = args[0];
    const std::vector<std::string> words(args.begin() + 1, args.end());
    if (int status = read_align_options(p, index_file, words)) return status;
    // SAM appended to a read file would be read back as reads without end.
    if (standard_output_is_an_input({index_file, p.read_files[0], p.read_files[1]})) return ALIGN_USAGE;

    p.num_read_files = p.paired ? 2 : 1;
    for (int i = 0; i < p.num_read_files; ++i) p.readers[i] = std::make_unique<fast>();
    if (p.paired) std::cerr << "Reads are paired\n";

    index_reader index;
    if (int status = open_index(p, index, index_file)) return status;
    for (int i = 0; i < p.num_read_files; ++i) {
        p.readers[i]->open(p.read_files[i]);
        if (!p.readers[i]->is_open) {
            close_index_reader(index);
            std::cerr << "Could not open reads file: " << p.read_files[i] << "\n";
            return ALIGN_FAILED;
        }
    }
    if (int status = load_index(p, index, words)) return status;
    // The next batches are decompressed and parsed while the workers align.
    batch_reader_t batches;
    return run_workers(p, align_thread, pthread_create, &batches);
}
