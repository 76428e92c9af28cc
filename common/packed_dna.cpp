/*
 * Packs letters in text order, since letters outside ACGT draw from `rng`.
 */
#include "common/packed_dna.h"

bit_DNA_t::bit_DNA_t(const std::string& text, MT_random& rng, const uint8_t* table) {
    bytes.reserve((text.size() + 3) / 4);
    for (char c : text) append(c, rng);
    mm_table = table;
}
