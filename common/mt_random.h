#pragma once
#include <cstdint>
#include <string>

// MT19937-64, always seeded with 0, and the draws derived from its output.
class MT_random {
public:
    static constexpr int NN = 312;
    uint64_t mt[NN];
    uint64_t mti;

    MT_random();
    uint64_t genrand64_int64() {
        if (mti >= static_cast<uint64_t>(NN)) regenerate();
        uint64_t x = mt[mti++];
        x ^= (x >> 29) & 0x5555555555555555ULL;
        x ^= (x << 17) & 0x71D67FFFEDA60000ULL;
        x ^= (x << 37) & 0xFFF7EEE000000000ULL;
        x ^= (x >> 43);
        return x;
    }
    // [0, 1)
    double uniform_real() { return static_cast<double>(genrand64_int64() >> 11) * (1.0 / 9007199254740992.0); }
    // [0, 1]
    double uniform_real_closed() {
        return static_cast<double>(genrand64_int64() >> 11) * (1.0 / 9007199254740991.0);
    }
    // [0, n)
    uint64_t uniform_index(uint64_t n) { return static_cast<uint64_t>(uniform_real() * static_cast<double>(n)); }
    // 0 A, 1 C, 2 G, 3 T
    uint8_t random_base() { return static_cast<uint8_t>(uniform_index(4)); }
    // [lo, hi]; draws nothing when lo == hi.
    int64_t uniform_int(int64_t lo, int64_t hi) {
        if (hi == lo) return lo;
        double u = uniform_real();
        double product = u * static_cast<double>(hi - lo + 1);
        return static_cast<int64_t>(product + static_cast<double>(lo));
    }

private:
    void regenerate();
};

// n random letters of ACGT, one draw each; n <= 0 gives the empty text.
std::string rand_mer(int n, MT_random& rng);
