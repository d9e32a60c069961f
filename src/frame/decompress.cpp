// The four decompressors behind one call, and the table of magic bytes that picks one.
#include "frame/decompress.h"
#include "console/tunables.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// One way a stream begins. A '?' at position digit stands for a block size, '1' to '9'.
struct magic {
    codec kind;
    std::string_view bytes;
    size_t digit = std::string_view::npos;
};

// "BZh" alone begins many a text: bzip2's block size and the magic of its first block
// (or of its end, for an empty stream) must follow.
constexpr magic magics[] = {
    {codec::gzip, "\x1F\x8B"},
    {codec::xz,
     {"\xFD"
      "7zXZ\0",
      6}},
    {codec::bzip2, "BZh?1AY&SY", 3},
    {codec::bzip2, "BZh?\x17\x72\x45\x38\x50\x90", 3},
    {codec::zstd, "\x28\xB5\x2F\xFD"},
};

constexpr bool longest_is_most() {
    size_t most = 0;
    for (const magic& m : magics) most = std::max(most, m.bytes.size());
    return most == codec_magic_most;
}
static_assert(longest_is_most(), "codec_magic_most is the longest magic");

// Whether the first n bytes of b (at most the magic's length) agree with the magic.
bool agrees(const magic& m, const unsigned char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const bool fits = i == m.digit ? b[i] >= '1' && b[i] <= '9'
                                       : b[i] == static_cast<unsigned char>(m.bytes[i]);
        if (!fits) return false;
    }
    return true;
}

} // namespace

codec codec_of(const unsigned char* b, size_t n) {
    for (const magic& m : magics)
        if (n >= m.bytes.size() && agrees(m, b, m.bytes.size())) return m.kind;
    return codec::none;
}

bool codec_may_follow(const unsigned char* b, size_t n) {
    for (const magic& m : magics)
        if (n < m.bytes.size() && agrees(m, b, n)) return true;
    return false;
}

struct decoder {
    codec kind = codec::none;
    z_stream gz{};
    lzma_stream xz = LZMA_STREAM_INIT;
    bz_stream bz{};
    ZSTD_DStream* zs = nullptr;
    size_t zs_frame_left = 1; // what zstd says is still to come of its frame; 0 at its end
    bool more = false;        // the last call filled its piece: more may follow without input
    bool ended = false;       // xz has found the end of its input whole
    std::vector<unsigned char> piece; // what the last call gave
};

namespace {

// Starts the library's decoder of the stream's kind. False when it cannot.
bool start(decoder& d) {
    switch (d.kind) {
    case codec::none:
        return true;
    case codec::gzip:
        return inflateInit2(&d.gz, 16 + MAX_WBITS) == Z_OK;
    case codec::xz:
        return lzma_stream_decoder(&d.xz, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
    case codec::bzip2:
        return BZ2_bzDecompressInit(&d.bz, 0, 0) == BZ_OK;
    case codec::zstd:
        d.zs = ZSTD_createDStream();
        return d.zs && !ZSTD_isError(ZSTD_initDStream(d.zs));
    }
    return false;
}

// Lets go of what the library's decoder holds (for a decoder that start began).
void end(decoder& d) {
    switch (d.kind) {
    case codec::none:
        break;
    case codec::gzip:
        inflateEnd(&d.gz);
        break;
    case codec::xz:
        lzma_end(&d.xz);
        break;
    case codec::bzip2:
        BZ2_bzDecompressEnd(&d.bz);
        break;
    case codec::zstd:
        ZSTD_freeDStream(d.zs);
        break;
    }
}

// What one call of a library's decoder took and gave.
struct call_result {
    size_t used = 0; // input bytes taken
    size_t made = 0; // output bytes given
    bool ok = true;  // false: the stream is damaged or cut short
};

call_result gzip_call(decoder& d, const unsigned char* in, size_t n, unsigned char* out,
                      size_t room) {
    call_result p;
    d.gz.next_in = const_cast<unsigned char*>(in);
    d.gz.avail_in = static_cast<uInt>(n);
    d.gz.next_out = out;
    d.gz.avail_out = static_cast<uInt>(room);
    int r = inflate(&d.gz, Z_NO_FLUSH);
    p.used = n - d.gz.avail_in;
    p.made = room - d.gz.avail_out;
    if (r == Z_STREAM_END)
        p.ok = inflateReset(&d.gz) == Z_OK; // the next member, if any, follows
    else if (r != Z_OK && !(r == Z_BUF_ERROR && d.gz.avail_out != 0))
        p.ok = false;
    return p;
}

call_result xz_call(decoder& d, const unsigned char* in, size_t n, bool last, unsigned char* out,
                    size_t room) {
    call_result p;
    d.xz.next_in = in;
    d.xz.avail_in = n;
    d.xz.next_out = out;
    d.xz.avail_out = room;
    lzma_ret r = lzma_code(&d.xz, last ? LZMA_FINISH : LZMA_RUN);
    p.used = n - d.xz.avail_in;
    p.made = room - d.xz.avail_out;
    if (r == LZMA_STREAM_END)
        d.ended = true;
    else if (r != LZMA_OK || (last && p.used == n && p.made < room))
        p.ok = false; // at the end, a call that neither ends nor fills: cut short
    return p;
}

call_result bzip2_call(decoder& d, const unsigned char* in, size_t n, unsigned char* out,
                       size_t room) {
    call_result p;
    d.bz.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    d.bz.avail_in = static_cast<unsigned>(n);
    d.bz.next_out = reinterpret_cast<char*>(out);
    d.bz.avail_out = static_cast<unsigned>(room);
    int r = BZ2_bzDecompress(&d.bz);
    p.used = n - d.bz.avail_in;
    p.made = room - d.bz.avail_out;
    if (r == BZ_STREAM_END) { // the next stream, if any, follows
        BZ2_bzDecompressEnd(&d.bz);
        d.bz = {};
        p.ok = BZ2_bzDecompressInit(&d.bz, 0, 0) == BZ_OK;
    } else if (r != BZ_OK) {
        p.ok = false;
    }
    return p;
}

call_result zstd_call(decoder& d, const unsigned char* in, size_t n, unsigned char* out,
                      size_t room) {
    call_result p;
    ZSTD_inBuffer zin{in, n, 0};
    ZSTD_outBuffer zout{out, room, 0};
    size_t r = ZSTD_decompressStream(d.zs, &zout, &zin);
    p.used = zin.pos;
    p.made = zout.pos;
    // A call that does nothing after a frame's end answers for the next frame, which
    // has not begun: what is still to come of a frame is known from calls that work.
    if (ZSTD_isError(r))
        p.ok = false;
    else if (p.used > 0 || p.made > 0)
        d.zs_frame_left = r;
    return p;
}

// One call of the library's decoder from in[0, n) into out[0, room).
call_result library_call(decoder& d, const unsigned char* in, size_t n, bool last,
                         unsigned char* out, size_t room) {
    switch (d.kind) {
    case codec::none:
        break;
    case codec::gzip:
        return gzip_call(d, in, n, out, room);
    case codec::xz:
        return xz_call(d, in, n, last, out, room);
    case codec::bzip2:
        return bzip2_call(d, in, n, out, room);
    case codec::zstd:
        return zstd_call(d, in, n, out, room);
    }
    return {};
}

} // namespace

decoder* decoder_open(codec kind) {
    auto* d = new decoder;
    d->kind = kind;
    if (!start(*d)) {
        end(*d); // what a start that failed half-way took
        delete d;
        return nullptr;
    }
    if (kind != codec::none) d->piece.resize(piece_size);
    return d;
}

void decoder_close(decoder* d) {
    if (!d) return;
    end(*d);
    delete d;
}

decoded_piece decoder_run(decoder* d, const unsigned char* in, size_t n, bool last) {
    if (d->kind == codec::none) return {{reinterpret_cast<const char*>(in), n}, n, true};
    call_result p = library_call(*d, in, n, last, d->piece.data(), piece_size);
    d->more = p.ok && p.made == piece_size;
    if (p.ok && n > 0 && p.used == 0 && p.made == 0) p.ok = false; // stuck: never ends
    return {{reinterpret_cast<const char*>(d->piece.data()), p.made}, p.used, p.ok};
}

bool decoder_more(const decoder* d) {
    return d && d->more;
}

bool decoder_awaits_end(const decoder* d) {
    return d && d->kind == codec::xz && !d->ended;
}

bool decoder_whole(const decoder* d) {
    if (!d) return true;
    switch (d->kind) {
    case codec::none:
        return true;
    case codec::gzip:
        return d->gz.total_in == 0; // no member begun and not ended
    case codec::bzip2:
        return d->bz.total_in_lo32 == 0 && d->bz.total_in_hi32 == 0;
    case codec::xz:
        return d->ended;
    case codec::zstd:
        return d->zs_frame_left == 0;
    }
    return false;
}
