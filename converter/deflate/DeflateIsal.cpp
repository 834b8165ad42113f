// ISA-L backend: streams natively, so a stream of any length compresses in a fixed working set.
#include "deflate/Deflate.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace deflate {
namespace {

// ISA-L counts bytes in 32 bits; larger buffers are fed in pieces of this size.
constexpr size_t kMaxPiece = size_t(1) << 30;
constexpr size_t kOutputBufferSize = size_t(256) << 10;

int isalLevel(int level) {
    if (level <= 0) return 0;
    if (level == 1) return 1;
    if (level <= 5) return 2;
    return 3;
}

size_t levelBufferSize(int isalLevel) {
    switch (isalLevel) {
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    case 3: return ISAL_DEF_LVL3_DEFAULT;
    default: return 0;
    }
}

}  // namespace

struct ZlibCompressor::Impl {
    isal_zstream stream{};
    std::vector<uint8_t> levelBuffer;
    std::vector<uint8_t> output;
    ByteSink sink;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    bool finished = false;
    bool failed = false;

    // Runs isal_deflate until it has taken all pending input (and, at the end, written the
    // trailer), handing every filled piece of output to the sink.
    void drain(bool endOfStream) {
        stream.end_of_stream = endOfStream ? 1 : 0;
        for (;;) {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uint32_t>(output.size());
            const int rc = isal_deflate(&stream);
            if (rc != COMP_OK) {
                failed = true;
                throw std::runtime_error("compression failed (ISA-L error " + std::to_string(rc) + ")");
            }
            const size_t produced = output.size() - stream.avail_out;
            if (produced > 0) {
                bytesOut += produced;
                sink(output.data(), produced);
            }
            if (endOfStream) {
                if (stream.internal_state.state == ZSTATE_END) return;
            } else if (stream.avail_in == 0 && stream.avail_out > 0) {
                return;
            }
        }
    }
};

ZlibCompressor::ZlibCompressor(int level, ByteSink sink) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.sink = std::move(sink);
    d.output.resize(kOutputBufferSize);
    isal_deflate_init(&d.stream);
    const int lvl = isalLevel(level);
    d.stream.level = static_cast<uint32_t>(lvl);
    d.levelBuffer.resize(levelBufferSize(lvl));
    d.stream.level_buf = d.levelBuffer.empty() ? nullptr : d.levelBuffer.data();
    d.stream.level_buf_size = static_cast<uint32_t>(d.levelBuffer.size());
    d.stream.gzip_flag = IGZIP_ZLIB;
    d.stream.flush = NO_FLUSH;
}

ZlibCompressor::~ZlibCompressor() = default;

void ZlibCompressor::write(const uint8_t* data, size_t size) {
    Impl& d = *impl_;
    if (d.finished || d.failed) throw std::logic_error("ZlibCompressor::write after finish or failure");
    while (size > 0) {
        const size_t piece = std::min(size, kMaxPiece);
        d.stream.next_in = const_cast<uint8_t*>(data);
        d.stream.avail_in = static_cast<uint32_t>(piece);
        try {
            d.drain(false);
        } catch (...) {
            d.failed = true;
            throw;
        }
        d.bytesIn += piece;
        data += piece;
        size -= piece;
    }
}

void ZlibCompressor::finish() {
    Impl& d = *impl_;
    if (d.finished || d.failed) throw std::logic_error("ZlibCompressor::finish called twice or after failure");
    d.stream.next_in = nullptr;
    d.stream.avail_in = 0;
    try {
        d.drain(true);
    } catch (...) {
        d.failed = true;
        throw;
    }
    d.finished = true;
}

uint64_t ZlibCompressor::bytesIn() const { return impl_->bytesIn; }
uint64_t ZlibCompressor::bytesOut() const { return impl_->bytesOut; }
bool ZlibCompressor::streamsInFixedMemory() { return true; }

std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size, int level) {
    std::vector<uint8_t> result;
    result.reserve(size / 2 + 64);
    ZlibCompressor compressor(level, [&result](const uint8_t* p, size_t n) {
        result.insert(result.end(), p, p + n);
    });
    compressor.write(data, size);
    compressor.finish();
    return result;
}

bool zlibDecompress(const uint8_t* data, size_t size, uint8_t* out, size_t expectedSize) {
    inflate_state state;
    isal_inflate_init(&state);
    state.crc_flag = ISAL_ZLIB;

    size_t inLeft = size;
    size_t outLeft = expectedSize;
    state.next_in = const_cast<uint8_t*>(data);
    state.avail_in = 0;
    state.next_out = out;
    state.avail_out = 0;
    // Once the expected bytes are written, a small spare buffer lets the inflater read the
    // trailer; anything it writes there means the stream is longer than expected.
    uint8_t spare[64];
    bool usingSpare = false;

    for (;;) {
        if (state.avail_in == 0 && inLeft > 0) {
            const size_t piece = std::min(inLeft, kMaxPiece);
            state.avail_in = static_cast<uint32_t>(piece);
            inLeft -= piece;
        }
        if (state.avail_out == 0) {
            if (usingSpare) return false;
            if (outLeft > 0) {
                const size_t piece = std::min(outLeft, kMaxPiece);
                state.avail_out = static_cast<uint32_t>(piece);
                outLeft -= piece;
            } else {
                state.next_out = spare;
                state.avail_out = sizeof spare;
                usingSpare = true;
            }
        }
        const uint32_t inBefore = state.avail_in;
        const uint32_t outBefore = state.avail_out;
        const int rc = isal_inflate(&state);
        if (rc < 0) return false;
        if (usingSpare && state.avail_out != sizeof spare) return false;
        if (state.block_state == ISAL_BLOCK_FINISH) break;
        const bool progressed = state.avail_in != inBefore || state.avail_out != outBefore;
        if (!progressed && state.avail_in == 0 && inLeft == 0) return false;  // truncated
        if (!progressed && state.avail_in != 0 && state.avail_out != 0) return false;
    }
    if (usingSpare) return true;  // every expected byte written, the spare left untouched
    return outLeft == 0 && state.avail_out == 0;
}

const char* backendName() { return "ISA-L"; }

}  // namespace deflate
