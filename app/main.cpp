/*
 * Writes a banner, then runs the command named by the first argument and returns its status. The
 * banner goes to standard error because commands such as gap_reads put their data on standard
 * output. A missing or unknown word ends in the command listing.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_listing.h"
#include "app/dispatch_table.h"
#include "common/constants.h"

static void write_banner() {
    std::cerr << "**" << PROG_NAME << "\n"
              << "Version: " << BUILD << "\n"
              << "https://kelvora.org/\n"
              << "https://kelvora.org/issues\n"
              << "\n";
}

// A result that never reached standard output (full disk, closed pipe) must not end with 0.
static int check_standard_output(int status) {
    std::cout.flush();
    bool ok = static_cast<bool>(std::cout);
    // Flushed after std::cout, whose text may still pass through stdout; the close can report a
    // last write error.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) ok = false;
    if (std::fclose(stdout) != 0) ok = false;
    if (!ok) {
        std::cerr << "Error: cannot write to standard output\n";
        if (status == 0) status = 1;
    }
    return status;
}

int main(int argc, char** argv) {
    write_banner();
    srandom(static_cast<unsigned>(time(nullptr)));
    if (argc < 2) print_usage_and_exit();
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const command_entry& command : dispatch_table()) {
        if (std::strcmp(argv[1], command.word) == 0) return check_standard_output(command.entry(args));
    }
    print_usage_and_exit();
}
