#pragma once
// Small helpers shared by the tests: temporary folders, files, gzip copies and
// running the built executable with its standard streams captured.
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// A fresh folder under /tmp, removed with its contents at the end of the scope.
struct temp_dir {
    std::string path;
    temp_dir() {
        char templ[] = "/tmp/kelvora-test-XXXXXX";
        char* p = mkdtemp(templ);
        path = p ? p : "";
    }
    ~temp_dir() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline void write_gzip(const std::string& path, const std::string& content) {
    gzFile f = gzopen(path.c_str(), "wb");
    gzwrite(f, content.data(), static_cast<unsigned>(content.size()));
    gzclose(f);
}

// The uncompressed content of a gzip (or plain) file; empty when it cannot be opened.
inline std::string read_gzip(const std::string& path) {
    std::string raw;
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) return raw;
    char buf[1 << 16];
    int got;
    while ((got = gzread(f, buf, sizeof buf)) > 0) raw.append(buf, static_cast<size_t>(got));
    gzclose(f);
    return raw;
}

inline std::string shell_quote(const std::string& word) {
    std::string q = "'";
    for (char c : word) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built kelvora with these words; standard input from `stdin_path` when given.
inline run_result run_kelvora(const std::vector<std::string>& words, const std::string& stdin_path = "") {
    temp_dir dir;
    std::string cmd = shell_quote(KELVORA_BIN);
    for (const std::string& w : words) cmd += " " + shell_quote(w);
    cmd += " >" + shell_quote(dir.file("out")) + " 2>" + shell_quote(dir.file("err"));
    cmd += " <" + shell_quote(stdin_path.empty() ? std::string("/dev/null") : stdin_path);
    int raw = std::system(cmd.c_str());
    run_result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir.file("out"));
    r.err = read_file(dir.file("err"));
    return r;
}

// Runs kelvora with standard output sent to `stdout_path` by the shell's `redirect`
// (">" or ">>"); status and standard error.
inline run_result run_redirected(const std::vector<std::string>& words, const std::string& redirect,
                                 const std::string& stdout_path) {
    temp_dir dir;
    std::string cmd = shell_quote(KELVORA_BIN);
    for (const std::string& w : words) cmd += " " + shell_quote(w);
    cmd += " " + redirect + shell_quote(stdout_path) + " 2>" + shell_quote(dir.file("err")) + " </dev/null";
    int raw = std::system(cmd.c_str());
    run_result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = read_file(dir.file("err"));
    return r;
}

// Standard output going to `stdout_path` (say /dev/full).
inline run_result run_to(const std::vector<std::string>& words, const std::string& stdout_path) {
    return run_redirected(words, ">", stdout_path);
}

// The banner that precedes everything the program writes to standard error.
inline std::string banner() {
    return "**kelvora\nVersion: 0.5-r117\nhttps://kelvora.org/\nhttps://kelvora.org/issues\n\n";
}

}  // namespace test_support
