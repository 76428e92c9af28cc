#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One indexed window: its code and the 1-based genome position of its first
// letter. Packed to 12 bytes because the whole genome's records are held at once.
#pragma pack(push, 4)
struct twoint3_hash {
    uint64_t code;
    uint32_t pos;
};
#pragma pack(pop)
static_assert(sizeof(twoint3_hash) == 12, "index records are 12 bytes");

inline bool operator<(const twoint3_hash& a, const twoint3_hash& b) {
    return a.code < b.code || (a.code == b.code && a.pos < b.pos);
}
inline bool operator==(const twoint3_hash& a, const twoint3_hash& b) { return a.code == b.code && a.pos == b.pos; }

// Scan one sequence whose first letter is at 0-based genome offset `offset`,
// keeping windows by `mode`; with `store` the kept windows are appended to
// `list`. Results are the number of windows kept.
// normal_index: contiguous k-mers, all in mode 0, sampled ones otherwise.
int64_t normal_index(const std::string& seq, uint32_t offset, std::vector<twoint3_hash>* list, int k, int mode,
                     bool store);
// spaced_index: windows of k + gap letters by their spaced code, all in mode 4,
// sampled ones otherwise.
int64_t spaced_index(const std::string& seq, uint32_t offset, std::vector<twoint3_hash>* list, int k, int gap,
                     int mode, bool store);
