/*
 * Feeds a file through the gzip stream into the record parser and copies each parsed record into
 * the caller's strings. The stream reads the descriptor of c_file, so the two must stay open
 * together until close. Opening again closes the previous file first.
 */
#include "common/read_file.h"

fast::fast(const std::string& file, bool trim) : trim_name(trim) { open(file); }

fast::~fast() { close(); }

void fast::open(const std::string& file) {
    close();
    filename = file;
    // Set before the attempt, so a failed fopen leaves -1 with is_open false.
    status = -1;
    c_file = std::fopen(file.c_str(), "r");
    if (c_file == nullptr) return;
    open_gzip_stream(input, fileno(c_file), fastest_inflate_backend());
    parser = kseq_init(&input);
    is_open = true;
    status = 0;
}

bool fast::get_next_record(fast_t& rec) {
    rec.name.clear();
    rec.seq.clear();
    rec.qual.clear();
    rec.is_fastq = true;
    if (!is_open) {
        rec.qual = "File not open!";
        status = -1;
        return false;
    }
    // Length 0 means a record without sequence letters; the loop moves past it.
    do {
        status = kseq_read(parser);
    } while (status == 0);
    if (status < 0) return false;
    rec.name.assign(parser->name.text, static_cast<size_t>(parser->name.length));
    rec.seq.assign(parser->seq.text, static_cast<size_t>(parser->seq.length));
    if (parser->qual.length > 0) {
        rec.qual.assign(parser->qual.text, static_cast<size_t>(parser->qual.length));
        rec.is_fastq = true;
    } else {
        // A positive status with no quality means FASTA, since kseq_read rejects a quality shorter
        // than its sequence.
        rec.qual = "*";
        rec.is_fastq = false;
    }
    if (trim_name) {
        size_t cut = 0;
        while (cut < rec.name.size() && rec.name[cut] != ' ' && rec.name[cut] != '\t' && rec.name[cut] != '/') ++cut;
        // For example, "r7/1 lane" becomes "r7".
        rec.name.resize(cut);
    }
    return true;
}

fast_t fast::get_next_record() {
    fast_t rec;
    get_next_record(rec);
    return rec;
}

void fast::close() {
    if (!is_open) return;
    kseq_destroy(parser);
    parser = nullptr;
    std::fclose(c_file);
    c_file = nullptr;
    is_open = false;
}
