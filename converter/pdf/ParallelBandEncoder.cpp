#include "pdf/ParallelBandEncoder.h"

#include "deflate/Adler32.h"
#include "pdf/PngUpFilter.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pdf {
namespace {

constexpr uint64_t kBandBytes = uint64_t(2) << 20;
// Very wide rows read one extra row per band for the predictor; at least this many rows per
// band keep that overhead small.
constexpr uint32_t kMinBandRows = 16;
constexpr unsigned kMaxThreads = 8;

struct Piece {
    std::vector<uint8_t> data;  // raw deflate at its start, ending on a byte boundary
    size_t used = 0;            // bytes of `data` that hold it (the buffer is reused)
    uint32_t adler = 1;         // of the uncompressed (predicted) bytes
    uint64_t size = 0;          // uncompressed bytes
};

struct Band {
    Piece color, alpha;
    std::exception_ptr error;
    bool done = false;
};

// One thread's reusable buffers.
struct Workspace {
    explicit Workspace(int level) : compressor(level) {}
    std::vector<uint8_t> colorRows, alphaRows, predicted;
    deflate::PieceCompressor compressor;
};

// The zlib stream of one sink: header before the first piece, checksum after the last.
struct StreamJoiner {
    const EncodedStream* stream = nullptr;
    uint32_t adler = 1;
    bool started = false;

    void add(const Piece& piece) {
        if (!started) {
            stream->sink(deflate::kZlibHeader, sizeof deflate::kZlibHeader);
            started = true;
        }
        if (piece.used) stream->sink(piece.data.data(), piece.used);
        adler = deflate::adler32Combine(adler, piece.adler, piece.size);
    }
    void finish() {
        const uint8_t trailer[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8),
                                    uint8_t(adler)};
        stream->sink(trailer, sizeof trailer);
    }
};

void encodePiece(const EncodedStream& stream, const uint8_t* above, const uint8_t* rows,
                 uint32_t rowCount, bool last, Workspace& work, Piece& piece) {
    const uint8_t* data = rows;
    size_t size = size_t(rowCount) * stream.rowBytes;
    if (stream.predict) {
        work.predicted.resize(size_t(rowCount) * (stream.rowBytes + 1));
        upFilterRows(above, rows, rowCount, stream.rowBytes, work.predicted.data());
        data = work.predicted.data();
        size = work.predicted.size();
    }
    piece.adler = deflate::adler32(1, data, size);
    piece.size = size;
    piece.used = work.compressor.compress(data, size, last, piece.data);
}

class Run {
public:
    Run(const RowSource& source, uint32_t height, uint32_t bandRows, const EncodedStream& color,
        const EncodedStream* alpha)
        : source_(source), height_(height), bandRows_(bandRows), color_(color), alpha_(alpha),
          bandCount_((uint64_t(height) + bandRows - 1) / bandRows) {}

    void encodeBand(uint64_t index, Workspace& work, Band& band) const {
        const uint32_t first = uint32_t(index * bandRows_);
        const uint32_t count = std::min(bandRows_, height_ - first);
        // The predictor needs the row above the band: it is read again with the band.
        const uint32_t above = first > 0 ? 1 : 0;
        work.colorRows.resize(size_t(count + above) * color_.rowBytes);
        if (alpha_) work.alphaRows.resize(size_t(count + above) * alpha_->rowBytes);
        source_.readRows(first - above, count + above, work.colorRows.data(),
                         alpha_ ? work.alphaRows.data() : nullptr);
        const bool last = first + count == height_;
        encodePiece(color_, above ? work.colorRows.data() : nullptr,
                    work.colorRows.data() + above * color_.rowBytes, count, last, work, band.color);
        if (alpha_)
            encodePiece(*alpha_, above ? work.alphaRows.data() : nullptr,
                        work.alphaRows.data() + above * alpha_->rowBytes, count, last, work, band.alpha);
    }

    uint64_t bandCount() const { return bandCount_; }

private:
    const RowSource& source_;
    uint32_t height_;
    uint32_t bandRows_;
    const EncodedStream& color_;
    const EncodedStream* alpha_;
    uint64_t bandCount_;
};

// Workers take bands in order while fewer than `slots` wait to be joined; the caller joins
// them in order.
class BandPool {
public:
    BandPool(const Run& run, int level, unsigned workers)
        : run_(run), level_(level), slots_(workers + 2), bands_(slots_) {
        try {
            for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            if (threads_.empty()) throw;  // fewer threads than asked for still finish the job
        }
    }
    ~BandPool() { stop(); }

    // Waits for band `index`, hands it to `take`, then frees its slot.
    template <typename Take>
    void join(uint64_t index, Take take) {
        Band& band = bands_[index % slots_];
        {
            std::unique_lock lock(mutex_);
            bandDone_.wait(lock, [&band] { return band.done; });
        }
        if (band.error) std::rethrow_exception(band.error);
        take(band);
        {
            std::lock_guard lock(mutex_);
            band.done = false;  // the slot keeps its buffers for the band that comes next
            band.error = nullptr;
            ++joined_;
        }
        slotFree_.notify_all();
    }

    void stop() noexcept {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        slotFree_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

private:
    void work() {
        std::optional<Workspace> work;
        for (;;) {
            uint64_t index;
            {
                std::unique_lock lock(mutex_);
                slotFree_.wait(lock, [this] {
                    return stopping_ || next_ >= run_.bandCount() || next_ < joined_ + slots_;
                });
                if (stopping_ || next_ >= run_.bandCount()) return;
                index = next_++;
            }
            Band& band = bands_[index % slots_];
            try {
                if (!work) work.emplace(level_);
                run_.encodeBand(index, *work, band);
            } catch (...) {
                band.error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                band.done = true;
            }
            bandDone_.notify_all();
        }
    }

    const Run& run_;
    int level_;
    uint64_t slots_;
    std::vector<Band> bands_;
    std::mutex mutex_;
    std::condition_variable slotFree_;
    std::condition_variable bandDone_;
    uint64_t next_ = 0;
    uint64_t joined_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

ParallelBandEncoder::ParallelBandEncoder(const RowSource& source, uint32_t height, uint32_t bandRows,
                                         int level, unsigned threads)
    : source_(source), height_(height), bandRows_(bandRows), level_(level) {
    threads_ = std::clamp(threads ? threads : std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

void ParallelBandEncoder::encode(EncodedStream color, std::optional<EncodedStream> alpha) {
    uint32_t bandRows = bandRows_;
    if (bandRows == 0) {
        // Bands of about kBandBytes, but enough of them that every thread gets several.
        const uint64_t byBytes = kBandBytes / std::max<uint64_t>(1, color.rowBytes);
        const uint64_t bySharing = (uint64_t(height_) + 4 * threads_ - 1) / (4 * threads_);
        bandRows = uint32_t(std::max<uint64_t>(kMinBandRows, std::min(byBytes, bySharing)));
    }
    bandRows = std::clamp<uint32_t>(bandRows, 1, height_);
    bandRows_ = bandRows;
    const Run run(source_, height_, bandRows, color, alpha ? &*alpha : nullptr);

    StreamJoiner colorJoin{&color};
    StreamJoiner alphaJoin{alpha ? &*alpha : nullptr};
    auto take = [&](const Band& band) {
        colorJoin.add(band.color);
        if (alpha) alphaJoin.add(band.alpha);
    };
    const unsigned workers = unsigned(std::min<uint64_t>(threads_, run.bandCount()));
    if (workers <= 1) {
        Workspace work(level_);
        Band band;
        for (uint64_t i = 0; i < run.bandCount(); ++i) {
            run.encodeBand(i, work, band);
            take(band);
        }
    } else {
        BandPool pool(run, level_, workers);
        for (uint64_t i = 0; i < run.bandCount(); ++i) pool.join(i, take);
    }
    colorJoin.finish();
    if (alpha) alphaJoin.finish();
}

}  // namespace pdf
