/*
 * Turns alignment paths into CIGAR text with mismatch and gap counts, and re-judges a finished
 * CIGAR against the read's letters to produce MD text. Paths are stored last column first, so both
 * converters index from the back and gather columns of one run kind before writing them. The
 * judging pass needs no path: it steps a read position and a genome position through the CIGAR
 * text itself.
 */
#include "kernels/cigar_md.h"

#include <iostream>

#include "common/bases.h"

namespace {

// Codes 0 and 3 share the run kind M unless the extended letters are asked for.
inline int run_kind(unsigned char code, bool cigar14) { return (!cigar14 && code == 3) ? 0 : code; }

// The code indexes a four-entry table, so callers must reject codes above 3 before a run gets
// here.
void append_run(std::string& cigar, const std::vector<std::string>& num_strings, size_t len, unsigned char code,
                bool cigar14) {
    append_number(cigar, num_strings, len);
    cigar += cigar14 ? CIGAR_OPS_EXT[code] : CIGAR_OPS[code];
}

// Both converters return an empty string after this message, so no partial CIGAR reaches the
// caller.
void report_bad_path(const std::string& path) {
    std::cerr << "Bad Path" << std::endl;
    std::cerr << path << std::endl;
}

}  // namespace

// Columns 2,2,0,0,1,0 in alignment order move pos by 2 and give 2M1I1M with gap_open 1 and gap_ext
// 0. A path of deletions alone gives an empty CIGAR with pos moved past all of them. After a code
// above 3, pos and gaps may already have changed.
std::string path2cigar(const std::string& path, unsigned& pos, mm_gap_t& gaps,
                       const std::vector<std::string>& num_strings, bool cigar14) {
    gaps = mm_gap_t{};
    std::string cigar;
    const size_t n = path.size();
    if (n == 0) return cigar;
    cigar.reserve(32);

    // The first counts diagonal columns ahead of the first gap, the second those since the last
    // gap that another run followed; the path's last column is in neither. For 5M1D3M they end at
    // 5 and 2, so edge becomes 2.
    int before = 0, after = 0;
    bool gap_written = false;
    bool leading = true;  // the current run is the leading deletion run
    unsigned char run_code = 0;
    size_t run_len = 0;
    for (size_t a = 0; a < n; ++a) {  // a: column in alignment order
        const unsigned char code = static_cast<unsigned char>(path[n - 1 - a]);
        if (code > 3) {
            report_bad_path(path);
            return std::string();
        }
        if (leading && code == PATH_DEL) {
            ++pos;
            continue;
        }
        if (leading) {
            leading = false;
            run_code = code;
            run_len = 0;
        } else if (run_kind(code, cigar14) != run_kind(run_code, cigar14)) {
            // The old run is closed before the current column is counted, so a diagonal column
            // right after a gap is already the first one in the restarted count.
            append_run(cigar, num_strings, run_len, run_code, cigar14);
            if (run_code == PATH_INS || run_code == PATH_DEL) {
                ++gaps.gap_open;
                gaps.gap_ext += static_cast<int>(run_len) - 1;
                gap_written = true;
                after = 0;
            }
            run_code = code;
            run_len = 0;
        }
        ++run_len;
        if (code == PATH_MISMATCH && a != 0) ++gaps.mm;
        if (a + 1 < n && (code == PATH_MATCH || code == PATH_MISMATCH)) {
            ++after;
            if (!gap_written) ++before;
        }
    }
    // The last run has no successor to close it. A trailing insertion is still written and counted
    // because its read bases must appear in the CIGAR, while a trailing deletion adds nothing.
    if (!leading && run_code != PATH_DEL) {
        append_run(cigar, num_strings, run_len, run_code, cigar14);
        if (run_code == PATH_INS) {
            ++gaps.gap_open;
            gaps.gap_ext += static_cast<int>(run_len) - 1;
        }
    }
    gaps.edge = before < after ? before : after;
    return cigar;
}

// With start_row 3, read_len 20 and columns of 10 matches, 2 deletions and 5 matches, read_bases
// goes 3, 13, 13, 18 and the 2 bases left over close the text: 3S10M2D5M2S.
std::string path2cigar_local(const std::string& path, int start_row, int read_len, mm_gap_t& gaps,
                             const std::vector<std::string>& num_strings, bool cigar14) {
    gaps.mm = gaps.gap_open = gaps.gap_ext = 0;
    std::string cigar;
    cigar.reserve(32);
    if (start_row > 0) {
        append_number(cigar, num_strings, static_cast<uint64_t>(start_row));
        cigar += 'S';
    }
    int64_t read_bases = start_row;
    const size_t n = path.size();
    size_t a = 0;
    while (a < n) {
        const unsigned char code = static_cast<unsigned char>(path[n - 1 - a]);
        size_t len = 0;
        // The range test inside this loop also covers the run's first code, before append_run uses
        // it as an index.
        while (a < n) {
            const unsigned char c = static_cast<unsigned char>(path[n - 1 - a]);
            if (c > 3) {
                report_bad_path(path);
                return std::string();
            }
            if (run_kind(c, cigar14) != run_kind(code, cigar14)) break;
            if (c == PATH_MISMATCH && a != 0) ++gaps.mm;
            ++len;
            ++a;
        }
        append_run(cigar, num_strings, len, code, cigar14);
        if (code == PATH_INS || code == PATH_DEL) {
            ++gaps.gap_open;
            gaps.gap_ext += static_cast<int>(len) - 1;
        }
        if (code != PATH_DEL) read_bases += static_cast<int64_t>(len);
    }
    if (read_len - read_bases > 0) {
        append_number(cigar, num_strings, static_cast<uint64_t>(read_len - read_bases));
        cigar += 'S';
    }
    return cigar;
}

// The input must not be out.cigar itself, which is emptied before the text is read. Read ACGT on
// genome bases AGGT with 4M gives mm 1 and MD 1G2.
void judge_columns(const std::string& cigar, const std::string& seq, const bit_DNA_t& genome, unsigned pos,
                   const std::vector<std::string>& num_strings, bool with_md, column_tags_t& out) {
    out.mm = 0;
    out.md.clear();
    out.cigar.clear();
    const uint64_t R = seq.size(), G = genome.length();
    uint64_t r = 0;                                // 0-based read letter
    uint64_t q = pos > 0 ? uint64_t(pos) - 1 : 0;  // 0-based genome base
    uint64_t matches = 0;
    uint64_t n = 0;
    char run_op = 0;  // the = or X run being drawn, and its length
    uint64_t run_len = 0;
    auto flush_run = [&] {
        if (run_len == 0) return;
        append_number(out.cigar, num_strings, run_len);
        out.cigar += run_op;
        run_len = 0;
    };
    for (char ch : cigar) {
        if (ch >= '0' && ch <= '9') {
            n = n * 10 + static_cast<uint64_t>(ch - '0');
            continue;
        }
        const bool eq_x = ch == '=' || ch == 'X';
        // A pending = or X run has to go out before any other operation to keep the order.
        // Adjacent = and X operations are not flushed here, so columns judged alike join into one
        // run across them.
        if (!eq_x) flush_run();
        switch (ch) {
            case 'M':
            case '=':
            case 'X':
                for (uint64_t j = 0; j < n; ++j, ++r, ++q) {
                    // Columns past either sequence keep the operation they came with and count as
                    // neither match nor mismatch.
                    char op = ch;
                    // A CIGAR that runs past either sequence is judged only as far as both reach.
                    if (r < R && q < G) {
                        const uint8_t g = genome.base(q);
                        // Clearing bit 5 upper-cases a, c, g, t and turns no other byte into A, C, G or T.
                        const bool same = (static_cast<unsigned char>(seq[r]) & ~0x20u) ==
                                          static_cast<unsigned char>(BASE_LETTERS[g]);
                        if (same) {
                            ++matches;
                        } else {
                            ++out.mm;
                            if (with_md) {
                                // The count is written even when it is 0, which keeps the letters
                                // of two neighbouring mismatches apart.
                                append_number(out.md, num_strings, matches);
                                out.md += BASE_LETTERS[g];
                            }
                            matches = 0;
                        }
                        if (eq_x) op = same ? '=' : 'X';
                    }
                    if (eq_x) {
                        if (run_op != op) flush_run();
                        run_op = op;
                        ++run_len;
                    }
                }
                break;
            case 'D':
                if (with_md) {
                    append_number(out.md, num_strings, matches);
                    out.md += '^';
                    for (uint64_t j = 0; j < n && q + j < G; ++j) out.md += BASE_LETTERS[genome.base(q + j)];
                }
                q += n;
                // Restarting at 0 puts a 0 between the deleted bases and a mismatch right behind
                // them, as in 5^AC0G3.
                matches = 0;
                break;
            case 'I':
            case 'S':
                // The match count runs on across an insertion because MD describes reference bases
                // only: 3M1I3M with equal letters gives MD 6.
                r += n;
                break;
            default:
                break;
        }
        if (!eq_x) {
            append_number(out.cigar, num_strings, n);
            out.cigar += ch;
        }
        n = 0;
    }
    flush_run();
    if (with_md) append_number(out.md, num_strings, matches);
}
