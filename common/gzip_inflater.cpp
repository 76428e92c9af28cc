/*
 * Inflates gzip members through one z_stream that is set up once and then only reset for later
 * members. The caller starts a member, calls inflate_some until it reports member_end or damaged,
 * moving its own pointers by the counts returned, and finally releases zlib's state with
 * end_inflater.
 */
#include "common/gzip_inflater.h"

#include <algorithm>
#include <climits>

bool start_member(gzip_inflater_t& inf) {
    if (inf.ready) return inflateReset(&inf.strm) == Z_OK;
    inf.strm = z_stream{};
    // 15 + 32: the largest window, with the gzip (or zlib) wrapper found from the header.
    inf.ready = inflateInit2(&inf.strm, 15 + 32) == Z_OK;
    return inf.ready;
}

inflate_progress_t inflate_some(gzip_inflater_t& inf, const unsigned char* in, size_t in_len, unsigned char* out,
                                size_t out_len) {
    // zlib counts in uInt, so a larger buffer is offered only in part; the rest shows as not
    // consumed and goes into a later call.
    const uInt in_now = static_cast<uInt>(std::min<size_t>(in_len, UINT_MAX));
    const uInt out_now = static_cast<uInt>(std::min<size_t>(out_len, UINT_MAX));
    z_stream& s = inf.strm;
    s.next_in = const_cast<Bytef*>(in);
    s.avail_in = in_now;
    s.next_out = out;
    s.avail_out = out_now;
    const int ret = inflate(&s, Z_NO_FLUSH);
    inflate_progress_t p;
    p.consumed = in_now - s.avail_in;
    p.produced = out_now - s.avail_out;
    if (ret == Z_STREAM_END)
        p.status = inflate_status::member_end;
    else if (ret == Z_OK || ret == Z_BUF_ERROR)
        p.status = inflate_status::more;
    else
        p.status = inflate_status::damaged;  // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR
    return p;
}

void end_inflater(gzip_inflater_t& inf) {
    if (inf.ready) inflateEnd(&inf.strm);
    inf.ready = false;
}
