#pragma once
#include <pthread.h>

#include "common/command.h"

struct ferro_params_t;
struct batch_reader_t;

// align <index_file> [options]: aligns single- or paired-end reads and writes SAM.
int align(command_args args);

using worker_body_fn = void* (*)(void*);
using thread_create_fn = int (*)(pthread_t*, const pthread_attr_t*, worker_body_fn, void*);

// The run after set-up and loading: starts the reader thread of `read_ahead`
// when given, then p.num_threads workers running `body` (through `create`),
// joins the started ones in start order and then the reader thread, writes the
// totals, closes the readers and hybrid files; 0, or 1 when a worker could not
// be started, a read file was damaged, or an output could not be written.
int run_workers(ferro_params_t& p, worker_body_fn body, thread_create_fn create,
                batch_reader_t* read_ahead = nullptr);
