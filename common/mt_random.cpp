/*
 * Seeds the generator's state and renews it 312 words at a time. The seed is fixed, so a new
 * generator repeats the same sequence, and results depend on the order in which callers draw.
 */
#include "common/mt_random.h"

#include "common/bases.h"

namespace {
constexpr int MM = 156;
constexpr uint64_t MATRIX_A = 0xB5026F5AA96619E9ULL;
constexpr uint64_t UPPER_MASK = 0xFFFFFFFF80000000ULL;
constexpr uint64_t LOWER_MASK = 0x7FFFFFFFULL;
}  // namespace

MT_random::MT_random() {
    mt[0] = 0;
    for (int i = 1; i < NN; ++i)
        mt[i] = 6364136223846793005ULL * (mt[i - 1] ^ (mt[i - 1] >> 62)) + static_cast<uint64_t>(i);
    // Marks the state as used up, so the first draw regenerates it.
    mti = NN;
}

void MT_random::regenerate() {
    static const uint64_t mag01[2] = {0ULL, MATRIX_A};
    int i = 0;
    for (; i < NN - MM; ++i) {
        uint64_t x = (mt[i] & UPPER_MASK) | (mt[i + 1] & LOWER_MASK);
        mt[i] = mt[i + MM] ^ (x >> 1) ^ mag01[x & 1ULL];
    }
    for (; i < NN - 1; ++i) {
        uint64_t x = (mt[i] & UPPER_MASK) | (mt[i + 1] & LOWER_MASK);
        // MM - NN is -156, so this reads words already renewed in this pass; the ascending order
        // is essential.
        mt[i] = mt[i + (MM - NN)] ^ (x >> 1) ^ mag01[x & 1ULL];
    }
    uint64_t x = (mt[NN - 1] & UPPER_MASK) | (mt[0] & LOWER_MASK);
    mt[NN - 1] = mt[MM - 1] ^ (x >> 1) ^ mag01[x & 1ULL];
    mti = 0;
}

std::string rand_mer(int n, MT_random& rng) {
    std::string mer;
    if (n <= 0) return mer;
    mer.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) mer[static_cast<size_t>(i)] = BASE_LETTERS[rng.random_base()];
    return mer;
}
