#pragma once
// The one compression interface of the converter; the backend is chosen at build time
// (ISA-L for the 64-bit build, libdeflate for the 32-bit one).
//
// Levels follow zlib's scale, 0 to 9: 0 is the fastest, 9 the smallest output; unlike zlib,
// 0 still compresses (nothing here wants stored blocks). Each backend maps them onto its own
// range (ISA-L has levels 0 to 3; libdeflate uses 1 to 9 as they are and 1 for 0).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace deflate {

constexpr int kMinLevel = 0;
constexpr int kMaxLevel = 9;

// Compresses `size` bytes into a complete zlib stream (RFC 1950), as PDF's FlateDecode expects.
// Throws std::runtime_error when the backend fails (out of memory).
std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size, int level);

// Inflates a zlib stream into exactly `expectedSize` bytes; returns false when the stream is
// malformed, fails its checksum or does not produce exactly that many bytes. Bytes after the
// end of the stream are ignored.
bool zlibDecompress(const uint8_t* data, size_t size, uint8_t* out, size_t expectedSize);

// Inflates one zlib stream a piece at a time, for data far larger than the part wanted at once
// (a layer channel painted band by band). ISA-L inflates as it goes, in a fixed working set;
// libdeflate cannot, so that backend inflates the whole stream on the first read and hands it
// out from memory.
class ZlibInflater {
public:
    // Called for the compressed bytes, in order: fills up to `capacity` bytes and returns how
    // many; 0 when there are no more.
    using Input = std::function<size_t(uint8_t* buffer, size_t capacity)>;
    // `totalSize` is the length of the whole inflated stream.
    ZlibInflater(Input input, uint64_t totalSize);
    ~ZlibInflater();
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    // Writes the next `size` bytes of the inflated stream to `out` (null: skips them). Returns
    // false when the stream is malformed or ends before them; the read that reaches
    // `totalSize` also checks that the stream ends there, with a good checksum.
    bool read(uint8_t* out, size_t size);

    // Memory an inflater of a `totalSize` stream holds while it is in use.
    static uint64_t workingBytes(uint64_t totalSize);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The level that compresses predicted image rows of `bitsPerSample` fastest with this backend.
int fastestLevelForImages(int bitsPerSample);

// The backend's name, for --version.
const char* backendName();

// Adler-32 of `size` bytes continuing from `adler` (1 for the start of a stream).
uint32_t adler32(uint32_t adler, const uint8_t* data, size_t size);

// The two bytes that open every zlib stream made here: deflate with a 32 KiB window.
constexpr uint8_t kZlibHeader[2] = {0x78, 0x01};  // 0x7801 is a multiple of 31

// True when the backend can compress a stream in pieces (PieceCompressor): ISA-L can end a
// piece on a byte boundary without ending the stream; libdeflate cannot.
bool piecesSupported();

// Compresses one piece of a deflate stream that the caller assembles: kZlibHeader, the pieces
// in stream order, then the big-endian Adler-32 of all the input (adler32Combine joins the
// pieces' checksums). Pieces are independent (no piece refers back into the one before), so
// they can be compressed on several threads at once, one PieceCompressor per thread; on
// photographs this costs no measurable size. Only where piecesSupported().
class PieceCompressor {
public:
    explicit PieceCompressor(int level);
    ~PieceCompressor();
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    // Writes the raw deflate data of the piece at the start of `out` and returns its length;
    // `out` grows when it must and never shrinks, so a reused buffer is not cleared again for
    // every piece. `last` ends the stream. Throws std::runtime_error when the backend fails.
    size_t compress(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out);

private:
    int level_;
    std::vector<uint8_t> workspace_;
};

// Receives compressed bytes as they are produced. An exception thrown here (disk full)
// propagates out of the ZlibCompressor call that produced the bytes.
using ByteSink = std::function<void(const uint8_t* data, size_t size)>;

// Compresses one zlib stream fed in pieces (bands of rows). With ISA-L the output reaches
// the sink while the input is fed, in a fixed working set, and blocks of the stream are
// compressed on `threads` threads (0: one per processor core, at most 8; 1: on the caller's
// thread). libdeflate cannot stream, so that backend keeps the whole input and compresses it
// in finish(), on the caller's thread. The sink is always called on the caller's thread.
class ZlibCompressor {
public:
    ZlibCompressor(int level, ByteSink sink, unsigned threads = 0);
    ~ZlibCompressor();
    ZlibCompressor(const ZlibCompressor&) = delete;
    ZlibCompressor& operator=(const ZlibCompressor&) = delete;

    void write(const uint8_t* data, size_t size);
    // Ends the stream (final block and Adler-32 trailer); no write() after this.
    void finish();

    uint64_t bytesIn() const;   // bytes given to write()
    uint64_t bytesOut() const;  // bytes handed to the sink

    // True when memory use does not grow with the stream length.
    static bool streamsInFixedMemory();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace deflate
