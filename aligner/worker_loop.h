#pragma once

// Body of every worker thread of `align`: takes batches under the input mutex,
// aligns them into private buffers and writes them under the output mutex.
// The argument is the run's ferro_params_t.
void* align_thread(void* params);
