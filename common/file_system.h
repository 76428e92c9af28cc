#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

bool program_exists(const std::string& program);
// Creates one directory whose parent exists; false when it cannot (it exists, say).
bool mkdir(const std::string& path);
// Entry names without dot-files, sorted; a file path gives itself; unreadable gives none.
std::vector<std::string> list_dir(const std::string& path);

// The identity of an existing file, to refuse an output that would truncate an input.
struct file_identity_t {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};
file_identity_t identify_file(const std::string& path);
inline bool same_file(const file_identity_t& a, const file_identity_t& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}
