/*
 * Answers questions about paths through POSIX calls and creates directories. Failures show up only
 * as false, an empty list or an identity with exists unset; nothing is printed or thrown here for
 * them.
 */
#include "common/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "common/string_utils.h"

bool program_exists(const std::string& program) {
    if (program.empty()) return false;
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    for (const std::string& dir : split(path, ':')) {
        // An empty PATH entry stands for the current directory. The regular-file test below
        // matters because directories usually carry the execute bit too.
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool mkdir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return names;
    if (!S_ISDIR(st.st_mode)) {
        names.push_back(path);
        return names;
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return names;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        trim2(name);
        if (!name.empty()) names.push_back(name);
    }
    ::closedir(dir);
    // readdir returns entries in no defined order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

file_identity_t identify_file(const std::string& path) {
    file_identity_t id;
    struct stat st;
    // stat follows symbolic links, so a link and its target get the same identity, as do hard
    // links.
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    return id;
}
