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


inline std::string gzip_text(const std::string& content) {
    char templ[] = "/tmp/kelvora-gz-XXXXXX";
    const int fd = mkstemp(templ);
    if (fd >= 0) close(fd);
    write_gzip(templ, content);
    std::string gz = read_file(templ);
    std::remove(templ);
    return gz;
}

struct damaged_file {
    std::string what;
    std::string bytes;
};

// Damaged gzip copies of FASTQ text: cut inside the header, inside the deflate
// data and inside the 8-byte trailer (the CRC-32 and the length, little-endian),
// a flipped check sum or length; and, for the text in two members, the second
// member cut or flipped.
inline std::vector<damaged_file> damaged_gzips(const std::string& fastq) {
    const std::string gz = gzip_text(fastq);
    const size_t n = gz.size();
    auto flipped = [](std::string bytes, size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    // The two members split the text at the start of its middle record.
    size_t lines = 0, half = 0;
    for (char c : fastq) lines += c == '\n';
    for (size_t seen = 0; half < fastq.size() && seen < lines / 8 * 4; ++half) seen += fastq[half] == '\n';
    const std::string first = gzip_text(fastq.substr(0, half));
    const std::string second = gzip_text(fastq.substr(half));
    return {
        {"cut inside the header", gz.substr(0, 5)},
        {"cut at a quarter of the deflate data", gz.substr(0, n / 4)},
        {"cut at the middle", gz.substr(0, n / 2)},
        {"last deflate byte missing", gz.substr(0, n - 9)},
        {"trailer missing", gz.substr(0, n - 8)},
        {"cut inside the trailer", gz.substr(0, n - 4)},
        {"last byte missing", gz.substr(0, n - 1)},
        {"check sum flipped", flipped(gz, n - 8)},
        {"length flipped", flipped(gz, n - 1)},
        {"second member cut", first + second.substr(0, second.size() / 2)},
        {"second member's check sum flipped", first + flipped(second, second.size() - 6)},
    };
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

// The number of complete four-line FASTQ records that `zcat` writes from a
// file, which for damaged input are those before its error.
inline size_t zcat_complete_records(const std::string& path) {
    temp_dir dir;
    std::system(("zcat " + shell_quote(path) + " >" + shell_quote(dir.file("out")) + " 2>/dev/null").c_str());
    const std::string out = read_file(dir.file("out"));
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    return lines / 4;
}

// The banner that precedes everything the program writes to standard error.
inline std::string banner() {
    return "**kelvora\nVersion: 0.5-r117\nhttps://kelvora.org/\nhttps://kelvora.org/issues\n\n";
}

}  // namespace test_support
