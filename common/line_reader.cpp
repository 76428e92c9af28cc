/*
 * Serves lines out of a block whose unread bytes lie between begin and end. A call first looks for
 * a line feed there and reads from the file only when none is found, then searches again. At the
 * end of the file the handle is closed and any unterminated rest becomes the last line.
 */
#include "common/line_reader.h"

#include <cstring>

bool open_line_reader(line_reader_t& reader, const std::string& path) {
    if (reader.file) std::fclose(reader.file);
    reader.file = std::fopen(path.c_str(), "rb");
    reader.block.assign(size_t(1) << 20, '\0');
    reader.begin = reader.end = 0;
    reader.failed = false;
    return reader.file != nullptr;
}

bool next_line(line_reader_t& reader, std::string_view& line) {
    for (;;) {
        const char* start = reader.block.data() + reader.begin;
        size_t avail = reader.end - reader.begin;
        if (const void* nl = avail ? std::memchr(start, '\n', avail) : nullptr) {
            const char* stop = static_cast<const char*>(nl);
            line = std::string_view(start, static_cast<size_t>(stop - start));
            reader.begin += static_cast<size_t>(stop - start) + 1;
            return true;
        }
        if (!reader.file || reader.failed) return false;
        // Keep the partial line at the front and fill the rest of the block.
        if (reader.begin > 0) {
            std::memmove(reader.block.data(), start, avail);
            reader.begin = 0;
            reader.end = avail;
        }
        // begin is 0 here, so a full block means one line fills it entirely; doubling makes room
        // for the rest of that line.
        if (reader.end == reader.block.size()) reader.block.resize(reader.block.size() * 2);
        size_t got = std::fread(reader.block.data() + reader.end, 1, reader.block.size() - reader.end, reader.file);
        reader.end += got;
        if (got == 0) {
            // fread gives 0 for an error as well as for the end of the file. On an error the
            // partial line is withheld.
            if (std::ferror(reader.file)) {
                reader.failed = true;
                return false;
            }
            std::fclose(reader.file);
            reader.file = nullptr;
            if (reader.end == reader.begin) return false;
            line = std::string_view(reader.block.data() + reader.begin, reader.end - reader.begin);
            reader.begin = reader.end;
            return true;
        }
    }
}
