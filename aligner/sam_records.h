#pragma once
#include <cstdint>
#include <string>

#include "aligner/mapping_quality.h"
#include "common/read_file.h"

struct ferro_params_t;
struct worker_t;
struct column_tags_t;

// Appends the single read's SAM line to w.sam_buffer, or its FASTQ (FASTA) form
// to w.hybrid_buffer1 when hybrid mode routes it there.
void write_single_record(worker_t& w, const ferro_params_t& p, const single_report_t& rep);

// Pieces of the record text, shared by single and paired records.
// RNAME, a tab and POS of 1-based genome position pos.
void append_rname_pos(std::string& out, const ferro_params_t& p, uint32_t pos);
// The optional tail: BC, RG, PU, LB and PG tags, each after a tab.
void append_tail(std::string& out, const ferro_params_t& p, const std::string& barcode);
// One XA entry: RNAME,[-]POS,CIGAR,NM; with its columns judged on `seq`, the
// read text of the candidate's strand, in the workspace `cols`.
void append_xa_entry(std::string& out, const ferro_params_t& p, const align_loc_t& c, const std::string& seq,
                     column_tags_t& cols);
// The hybrid-file form of a read as read: FASTQ, or FASTA for a read without qualities.
void append_hybrid_record(std::string& out, const fast_t& read, const std::string& name, const char* suffix);
