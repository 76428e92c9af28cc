/*
 * Rewrites the quality letters of a FASTQ file from one encoding to another and leaves names and
 * bases as they are. qual_convert checks the two format codes, builds a 256-entry table for that
 * pair once, and then passes each quality byte through it. The converted records go to standard
 * output by way of a buffer, while the format names and errors go to standard error.
 */
#include "tools/qual_convert.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "common/constants.h"
#include "common/output_file.h"
#include "common/output_over_input.h"
#include "common/quality_tables.h"
#include "tools/fastq_input.h"

namespace {

void print_usage() {
    std::cerr << "Usage: " << PROG_NAME << " qual_convert <original_format> <new_format> <input_file>\n"
              << "-- Format --\n"
              << "    S - Sanger or Illumina 1.8+ format [Phred + 33]\n"
              << "    X - Solexa format [Solexa + 64]\n"
              << "    I - Illumina 1.3+ or 1.5+ format [Phred + 64]\n"
              << "-- Params --\n"
              << "    original_format -- Quality format of the input file (S, X or I)\n"
              << "    new_format      -- Quality format to write (S or I)\n"
              << "    input_file      -- FASTQ file to convert, plain or gzip\n"
              << "Covert the quality format of FASTQ files\n"
              << "\n";
}

// The name written after "Original format: " or "New format: ", or null for an unknown code.
const char* format_name(const std::string& code) {
    if (code == "S") return "Sanger";
    if (code == "X") return "Solexa";
    if (code == "I") return "Illumina 1.3+";
    return nullptr;
}

// Byte-for-byte conversion; `valid` is false for the bytes the source cannot hold.
struct quality_map {
    uint8_t to[256];
    bool valid[256];
};

quality_map make_quality_map(char source, char target) {
    quality_map m{};
    for (int c = 0; c < 256; ++c) {
        // The offsets 64 and 33 differ by 31: 'h' (104) is score 40 and becomes 'I' (73), and the
        // S branch does the reverse. Both branches mark all bytes valid, so only Solexa input can
        // be rejected byte by byte.
        if (source == 'I') {  // then the target is S
            m.to[c] = static_cast<uint8_t>(c - 31);
            m.valid[c] = true;
        } else if (source == 'S') {  // then the target is I
            m.to[c] = static_cast<uint8_t>(c + 31);
            m.valid[c] = true;
        } else {  // Solexa: score c - 64, table index score + 5
            // ';' (59) is score -5 and index 0, '@' (64) is score 0 and index 5, and '~' (126) is
            // index 67, the last one accepted. The table gives a Phred score, to which the
            // target's offset is added. Bytes outside the range are not looked up.
            int index = c - 59;
            m.valid[c] = index >= 0 && index < 68;
            if (m.valid[c]) m.to[c] = static_cast<uint8_t>(qual::solexa2phred32_table[index] + (target == 'S' ? 33 : 64));
        }
    }
    return m;
}

}  // namespace

int qual_convert(command_args args) {
    if (args.size() != 3) {
        print_usage();
        return 3;
    }
    const std::string& source = args[0];
    const std::string& target = args[1];
    // The label is written before the check, so an error message follows it on the same line.
    std::cerr << "Original format: ";
    const char* source_name = format_name(source);
    if (source_name == nullptr) {
        std::cerr << "Error: Wrong original format!\n";
        return 3;
    }
    std::cerr << source_name << "\n";
    std::cerr << "New format: ";
    // Must come before format_name, which knows X as a source and would accept it as a target.
    if (target == "X") {
        std::cerr << "Error: Cannot convert to Solexa format\n";
        return 3;
    }
    const char* target_name = format_name(target);
    if (target_name == nullptr) {
        std::cerr << "Error: Wrong new format!\n";
        return 3;
    }
    std::cerr << target_name << "\n";
    if (source == target) {
        std::cerr << "Error: Original and New format are the same\n";
        return 3;
    }

    fast reader;
    if (!open_fastq_input(reader, args[2]) || standard_output_is_an_input({args[2]})) return 3;
    const quality_map map = make_quality_map(source[0], target[0]);
    output_file_t out;
    use_standard_output(out);
    fast_t rec;
    while (reader.get_next_record(rec)) {
        if (!rec.is_fastq) {
            if (!close_output_file(out)) return 3;
            std::cerr << "Error: File is not a FASTQ file\n";
            return 3;
        }
        for (char& c : rec.qual) {
            const uint8_t byte = static_cast<uint8_t>(c);
            if (!map.valid[byte]) {
                // The records before this one are written out first, then the error is reported;
                // the record with the bad byte is not written.
                if (!close_output_file(out)) return 3;
                std::cerr << "Error: line " << rec.name << "," << rec.qual << "\n";
                return 3;
            }
            c = static_cast<char>(map.to[byte]);
        }
        out.buffer += '@';
        out.buffer += rec.name;
        out.buffer += '\n';
        out.buffer += rec.seq;
        out.buffer += "\n+\n";
        out.buffer += rec.qual;
        out.buffer += '\n';
        if (!flush_output_chunk(out)) return 3;
    }
    // Closed before the reader's state is examined, so the records read before an input error
    // still reach the output.
    if (!close_output_file(out)) return 3;
    return report_read_error(reader) ? 3 : 0;
}
