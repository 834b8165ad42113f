#pragma once
// Encodes a whole image from a RowSource into one or two FlateDecode streams (colour and,
// optionally, alpha), band by band on the process's worker threads. Each band is read from the
// source, predicted (PNG Up, against the last row of the band above, read again with it) and
// compressed as an independent piece of the stream by one task; the caller's thread joins the
// pieces in order and hands them to the sinks. A bounded number of bands is in flight, so
// memory does not grow with the image.

#include "deflate/Deflate.h"
#include "pdf/RowSource.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pdf {

struct EncodedStream {
    uint64_t rowBytes = 0;
    bool predict = false;  // PNG Up predictor rows (filter byte + differences)
    deflate::ByteSink sink;
};

class ParallelBandEncoder {
public:
    // `bandRows` 0 picks bands of about two megabytes of colour samples; `threads` is how many
    // bands are encoded at once: 0 one per processor core (at most 8), 1 the caller's thread
    // alone, without the worker threads.
    ParallelBandEncoder(const RowSource& source, uint32_t height, uint32_t bandRows, int level,
                        unsigned threads);

    // Encodes every row; each sink receives a complete zlib stream. Throws what the source,
    // the compressor or a sink threw (the first of them), once the bands already being encoded
    // have finished.
    void encode(EncodedStream color, std::optional<EncodedStream> alpha);

    uint32_t bandRows() const { return bandRows_; }  // the band height used, after encode()
    unsigned threads() const { return threads_; }

private:
    const RowSource& source_;
    uint32_t height_;
    uint32_t bandRows_;
    int level_;
    unsigned threads_;
};

}  // namespace pdf
