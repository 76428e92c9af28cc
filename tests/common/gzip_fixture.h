/*
 * Builds gzip members in memory, each with a single deflate call into a string sized beforehand by
 * deflateBound, so that Z_FINISH can end without a loop. In member zlib writes the header and
 * trailer itself; sized_member makes a raw deflate stream and puts both around it by hand.
 */
#pragma once
// gzip files made for the inflater tests, and the backends this build has.
#include <zlib.h>

#include <string>
#include <vector>

#include "common/gzip_inflate.h"
#include "common/parallel_inflate.h"

namespace gzip_fixture {

inline std::vector<inflate_backend> backends() {
    std::vector<inflate_backend> b{inflate_backend::zlib};
    // zlib is in the list unconditionally, so a test that loops over it runs at least once.
    if (inflate_backend_available(inflate_backend::isal)) b.push_back(inflate_backend::isal);
    return b;
}

// Any backend other than zlib is called isal, so a third one would need its own branch.
inline const char* name_of(inflate_backend b) { return b == inflate_backend::zlib ? "zlib" : "isal"; }

// One gzip member as zlib writes it, with header fields as asked.
inline std::string member(const std::string& content, int level = Z_DEFAULT_COMPRESSION, const char* name = nullptr,
                   bool header_crc = false, const std::string& extra = "") {
    z_stream s{};
    // 31 is a window of 15 bits plus 16, which asks zlib for a gzip wrapper.
    deflateInit2(&s, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    gz_header h{};
    // zlib keeps pointers to the header fields until deflate writes them, so these writable copies
    // must outlive that call.
    std::string name_text = name ? name : "";
    std::string extra_text = extra;
    if (name) h.name = reinterpret_cast<Bytef*>(&name_text[0]);
    if (!extra.empty()) {
        h.extra = reinterpret_cast<Bytef*>(&extra_text[0]);
        h.extra_len = static_cast<uInt>(extra_text.size());
    }
    h.hcrc = header_crc;
    h.os = 3;
    deflateSetHeader(&s, &h);
    // Asked for after the header is set, so that the bound takes in its name and extra field.
    std::string out(deflateBound(&s, content.size()) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    s.avail_in = static_cast<uInt>(content.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(out.size() - s.avail_out);
    deflateEnd(&s);
    return out;
}

// One sized member of `content`, as the index writer makes them.
inline std::string sized_member(const std::string& content) {
    z_stream s{};
    // Negative window bits give raw deflate, with no header or trailer.
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(SIZED_MEMBER_HEADER + deflateBound(&s, content.size()) + 8, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    s.avail_in = static_cast<uInt>(content.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[SIZED_MEMBER_HEADER]);
    s.avail_out = static_cast<uInt>(out.size() - SIZED_MEMBER_HEADER - 8);
    deflate(&s, Z_FINISH);
    // This is the offset where the compressed data ends, header space included; the trailer starts
    // here.
    size_t len = out.size() - 8 - s.avail_out;
    deflateEnd(&s);
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                               static_cast<uInt>(content.size())));
    uint32_t size = static_cast<uint32_t>(content.size());
    for (int i = 0; i < 4; ++i) {
        // Both trailer fields are little-endian: a size of 300 is stored as 2C 01 00 00.
        out[len + i] = static_cast<char>(crc >> (8 * i));
        out[len + 4 + i] = static_cast<char>(size >> (8 * i));
    }
    out.resize(len + 8);
    // Written last, because the header takes the size of the whole member, known only after the
    // cut.
    put_sized_member_header(reinterpret_cast<uint8_t*>(&out[0]), static_cast<uint32_t>(out.size()));
    return out;
}

}  // namespace gzip_fixture
