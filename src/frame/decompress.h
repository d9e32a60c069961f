// The decompressors of spooled input: gzip, xz, bzip2 and zstd streams, told apart by the
// magic bytes they begin with, each decoded a fixed piece at a time into a buffer of the
// decoder's own, so that a stream that expands a thousandfold still takes little memory.
#pragma once

#include <cstddef>
#include <string_view>

enum class codec { none, gzip, xz, bzip2, zstd };

// How many first bytes tell the streams apart: bzip2's "BZh" and block size are followed
// by the magic of its first block (or of its end, for an empty stream).
constexpr size_t codec_magic_most = 10;
// What the first n bytes of a stream say it is; none for anything but a whole magic.
codec codec_of(const unsigned char* b, size_t n);
// Whether the first n bytes may still become a magic once more has come: the start of
// one, shorter than all of it.
bool codec_may_follow(const unsigned char* b, size_t n);

// The decompressor of one stream, whichever it is (none passes the bytes as they are).
struct decoder;
// A decoder for the stream; nullptr when its library cannot start one.
decoder* decoder_open(codec kind);
// Lets go of the decoder and its buffer; nullptr is let be. The questions below take
// nullptr as a decoder of no codec.
void decoder_close(decoder* d);

// What one call of a decoder took and gave.
struct decoded_piece {
    std::string_view bytes; // what it gave: in the decoder's own buffer until its next call
    size_t used = 0;        // input bytes taken
    bool ok = true;         // false: the stream is damaged or cut short
};
// One call of the decoder on in[0, n), giving a piece of at most a fixed size (none gives
// all of in). A stream of several members (gzip, bzip2, zstd frames, xz streams) goes on
// with the next one. With last the input ends after these bytes: xz then checks that its
// stream is whole, and a call that can give nothing more for it is a cut stream.
decoded_piece decoder_run(decoder* d, const unsigned char* in, size_t n, bool last);
// Whether the last call filled its piece, so that it may have more for what it has taken
// and the next call needs no input.
bool decoder_more(const decoder* d);
// Whether the decoder must be called again once the input has ended, to know the stream
// whole: xz, until it has found the end of its input.
bool decoder_awaits_end(const decoder* d);
// The input has ended and the decoder has given all it had: whether the stream ended
// whole, not in the middle of a member.
bool decoder_whole(const decoder* d);
