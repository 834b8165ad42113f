// libdeflate backend (the 32-bit build): whole-buffer only, so a stream is kept in memory and
// compressed when it ends.
#include "deflate/Deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace deflate {
namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

std::vector<uint8_t> compressWhole(const uint8_t* data, size_t size, int level) {
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(std::clamp(level, 1, kMaxLevel)));
    if (!compressor) throw std::bad_alloc();
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), size));
    const size_t written =
        libdeflate_zlib_compress(compressor.get(), data, size, out.data(), out.size());
    if (written == 0) throw std::runtime_error("compression failed (libdeflate)");
    out.resize(written);
    out.shrink_to_fit();
    return out;
}

[[noreturn]] void outOfMemory() {
    throw std::runtime_error(
        "not enough memory to compress an image this large in the 32-bit converter; "
        "convert it on a 64-bit system");
}

}  // namespace

struct ZlibCompressor::Impl {
    int level = 1;
    ByteSink sink;
    std::vector<uint8_t> input;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    bool finished = false;
};

ZlibCompressor::ZlibCompressor(int level, ByteSink sink, unsigned /*threads*/)
    : impl_(std::make_unique<Impl>()) {
    impl_->level = level;
    impl_->sink = std::move(sink);
}

ZlibCompressor::~ZlibCompressor() = default;

void ZlibCompressor::write(const uint8_t* data, size_t size) {
    if (impl_->finished) throw std::logic_error("ZlibCompressor::write after finish");
    try {
        impl_->input.insert(impl_->input.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::length_error&) {
        outOfMemory();
    }
    impl_->bytesIn += size;
}

void ZlibCompressor::finish() {
    Impl& d = *impl_;
    if (d.finished) throw std::logic_error("ZlibCompressor::finish called twice");
    d.finished = true;
    std::vector<uint8_t> compressed;
    try {
        compressed = compressWhole(d.input.data(), d.input.size(), d.level);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
    std::vector<uint8_t>().swap(d.input);  // give the memory back before the sink writes
    d.bytesOut = compressed.size();
    d.sink(compressed.data(), compressed.size());
}

uint64_t ZlibCompressor::bytesIn() const { return impl_->bytesIn; }
uint64_t ZlibCompressor::bytesOut() const { return impl_->bytesOut; }
bool ZlibCompressor::streamsInFixedMemory() { return false; }

std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size, int level) {
    return compressWhole(data, size, level);
}

bool zlibDecompress(const uint8_t* data, size_t size, uint8_t* out, size_t expectedSize) {
    // A decompressor is ~32 KiB of tables; the reader inflates many channels in a row.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) return false;
    // With no actual-size pointer libdeflate insists on exactly `expectedSize` bytes and
    // checks the Adler-32 trailer.
    return libdeflate_zlib_decompress(decompressor.get(), data, size, out, expectedSize,
                                      nullptr) == LIBDEFLATE_SUCCESS;
}

struct ZlibInflater::Impl {
    Input input;
    uint64_t total = 0;
    uint64_t produced = 0;
    bool inflated = false;
    bool failed = false;
    std::vector<uint8_t> data;
};

ZlibInflater::ZlibInflater(Input input, uint64_t totalSize) : impl_(std::make_unique<Impl>()) {
    impl_->input = std::move(input);
    impl_->total = totalSize;
}

ZlibInflater::~ZlibInflater() = default;

bool ZlibInflater::read(uint8_t* out, size_t size) {
    Impl& d = *impl_;
    if (d.failed || size > d.total - d.produced) return false;
    if (!d.inflated) {
        // The whole stream at once: libdeflate has no way to stop part way.
        std::vector<uint8_t> packed;
        uint8_t piece[size_t(64) << 10];
        while (const size_t n = d.input(piece, sizeof piece)) packed.insert(packed.end(), piece, piece + n);
        d.data.resize(size_t(d.total));
        d.inflated = true;
        if (!zlibDecompress(packed.data(), packed.size(), d.data.data(), d.data.size())) {
            d.failed = true;
            d.data = {};
            return false;
        }
    }
    if (out) std::memcpy(out, d.data.data() + d.produced, size);
    d.produced += size;
    if (d.produced == d.total) d.data = {};
    return true;
}

uint64_t ZlibInflater::workingBytes(uint64_t totalSize) { return sizeof(Impl) + totalSize; }

const char* backendName() { return "libdeflate"; }

uint32_t adler32(uint32_t adler, const uint8_t* data, size_t size) {
    return libdeflate_adler32(adler, data, size);
}

int fastestLevelForImages(int) { return 1; }

// libdeflate always ends what it compresses with the final block of a stream.
bool piecesSupported() { return false; }

PieceCompressor::PieceCompressor(int level) : level_(level) {}
PieceCompressor::~PieceCompressor() = default;

size_t PieceCompressor::compress(const uint8_t*, size_t, bool, std::vector<uint8_t>&) {
    throw std::logic_error("libdeflate cannot compress a stream in pieces");
}

}  // namespace deflate
