/*
 * Packs letters two bits per base and finds where a read differs from the sequence, scanning from
 * each end for two mismatches. Both scans XOR four bases at once and skip equal bytes, comparing
 * single bases where a whole read byte does not fit.
 */
#include "common/packed_dna.h"

bit_DNA_t::bit_DNA_t(const std::string& text, MT_random& rng, const uint8_t* table) {
    bytes.reserve((text.size() + 3) / 4);
    for (char c : text) append(c, rng);
    mm_table = table;
}

void bit_DNA_t::extend_one_del(int& left1, int& left2, int& right1, int& right2, const bit_DNA_t& read,
                               unsigned pos, unsigned end) const {
    const int64_t R = static_cast<int64_t>(read.length());
    const int64_t G = static_cast<int64_t>(length());
    left1 = left2 = 0;
    right1 = right2 = static_cast<int>(R);
    // pos is 1-based, so 0 names no base; a start beyond the stored bytes keeps the defaults too.
    if (pos == 0 || ((pos - 1) >> 2) >= bytes.size()) return;
    const uint8_t* rb = read.bytes.data();
    const uint8_t* gb = bytes.data();
    const size_t gsize = bytes.size();

    // Left scan, from the read's start; bases past the genome's end are not compared.
    {
        const int64_t g0 = static_cast<int64_t>(pos) - 1;
        const int64_t n = R < G - g0 ? R : G - g0;
        int found = 0;
        int64_t r = 0;  // 0-based read base
        for (; r + 4 <= n && found < 2; r += 4) {
            const unsigned x = rb[r >> 2] ^ packed_byte_at(gb, gsize, static_cast<uint64_t>(g0 + r));
            if (x == 0) continue;
            // The lowest nonzero bit pair is the earliest base: with r = 4 and x = 0x10, j = 2
            // gives position 7.
            for (int j = 0; j < 4 && found < 2; ++j)
                if ((x >> (2 * j)) & 3) (found++ == 0 ? left1 : left2) = static_cast<int>(r + j + 1);
        }
        for (; r < n && found < 2; ++r)
            if (read.base(static_cast<uint64_t>(r)) != base(static_cast<uint64_t>(g0 + r)))
                (found++ == 0 ? left1 : left2) = static_cast<int>(r + 1);
    }
    // Right scan, from the read's end: read base r faces genome base gs + r.
    {
        const int64_t gs = static_cast<int64_t>(end) - R;
        // When the read reaches before the genome's start, its first -gs bases face nothing and
        // are left out.
        const int64_t r_lo = gs < 0 ? -gs : 0;
        const int64_t r_hi = G - 1 - gs < R - 1 ? G - 1 - gs : R - 1;
        int found = 0;
        auto note = [&](int64_t r) { (found++ == 0 ? right1 : right2) = static_cast<int>(r + 1); };
        int64_t r = r_hi;
        // Single steps until r is the last base of a read byte: with r_hi = 9, bases 9 and 8 go
        // singly, then 7 to 4 as one byte.
        for (; r >= r_lo && (r & 3) != 3 && found < 2; --r)
            if (read.base(static_cast<uint64_t>(r)) != base(static_cast<uint64_t>(gs + r))) note(r);
        for (; r - 3 >= r_lo && found < 2; r -= 4) {
            const unsigned x = rb[r >> 2] ^ packed_byte_at(gb, gsize, static_cast<uint64_t>(gs + r - 3));
            if (x == 0) continue;
            for (int j = 3; j >= 0 && found < 2; --j)
                if ((x >> (2 * j)) & 3) note(r - 3 + j);
        }
        for (; r >= r_lo && found < 2; --r)
            if (read.base(static_cast<uint64_t>(r)) != base(static_cast<uint64_t>(gs + r))) note(r);
    }
}
