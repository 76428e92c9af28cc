#pragma once

struct ferro_params_t;
struct worker_t;
struct pair_state_t;

// Body of every worker thread of `align`: takes batches under the input mutex,
// aligns them into private buffers and writes them under the output mutex.
// The argument is the run's ferro_params_t.
void* align_thread(void* params);

// The steps of the batch loop, for the loop and its tests.
// A worker's start: masks, batch arrays, its own limits, the packed strands' table.
void start_worker(worker_t& w, const ferro_params_t& p);
// Takes the next batch, from the run's batch reader when it has one, else from
// the readers under the input mutex (read_batch), and returns the number of
// records (pairs) taken. Sets `stop` when no further batch may be taken.
int take_batch(ferro_params_t& p, worker_t& w, bool& stop);
// Aligns and reports the record (pair) in slot i of the batch into the
// worker's buffers, then empties the read's kernel workspaces.
void align_record(worker_t& w, const ferro_params_t& p, pair_state_t& pair, int i);
// Writes the buffers under the output mutex and empties them; false when a
// write failed, now or in another worker (the failure is reported once).
bool write_batch(ferro_params_t& p, worker_t& w);
