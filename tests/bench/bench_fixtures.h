#pragma once
// Hand-made genome map files and SAM inputs for the checker tests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench_fixtures {

inline void put_le(std::string& out, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct map_sequence {
    std::string name;
    uint64_t bases;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
};

// The bytes of a genome map file with these records.
inline std::string map_file(const std::vector<map_sequence>& sequences) {
    std::string out;
    put_le(out, sequences.size(), 8);
    for (const map_sequence& s : sequences) {
        put_le(out, s.name.size(), 8);
        out += s.name;
        put_le(out, s.bases, 8);
        for (const auto& p : s.pairs) {
            put_le(out, p.first, 4);
            put_le(out, p.second, 4);
        }
    }
    return out;
}

// One SAM record line from its eleven mandatory fields and optional tags.
inline std::string sam(const std::string& qname, int flag, const std::string& rname, long pos, int mapq,
                       const std::string& cigar = "4M", const std::string& rnext = "*", long pnext = 0,
                       long tlen = 0, const std::string& seq = "ACGT", const std::string& tags = "") {
    std::string line = qname + "\t" + std::to_string(flag) + "\t" + rname + "\t" + std::to_string(pos) + "\t" +
                       std::to_string(mapq) + "\t" + cigar + "\t" + rnext + "\t" + std::to_string(pnext) + "\t" +
                       std::to_string(tlen) + "\t" + seq + "\t" + std::string(seq.size(), 'I');
    if (!tags.empty()) line += "\t" + tags;
    return line + "\n";
}

}  // namespace bench_fixtures
