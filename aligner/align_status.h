#pragma once

// The exit statuses of `align`, by what ended the run.
constexpr int ALIGN_OK = 0;
// The index file cannot be opened or is damaged, of the wrong format, version
// or parameter count; a read file its reader cannot open or that is damaged;
// a worker that could not start; output that could not be written.
constexpr int ALIGN_FAILED = 1;
// A quality value outside its encoding: the one error that ends the process
// at once, from the read preparation.
constexpr int ALIGN_BAD_QUALITY = 2;
// The usage text, an option error (the read and hybrid files checked among
// the options included), output onto an input, a k-mer span below the minimum.
constexpr int ALIGN_USAGE = 3;
