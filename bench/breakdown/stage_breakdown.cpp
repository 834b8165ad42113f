// Where psdconvert's time goes on one document: each stage of the conversion timed on its
// own, on one thread, over the whole composite, then the whole conversion as the converter
// runs it (all stages overlapped on every core). Stages are timed in CPU time of the thread,
// which other programs running on the machine disturb far less than wall time.
//
//   stage_breakdown DOCUMENT [LEVEL]
//
// Stages: read (the composite's bytes from the file), decode (PackBits rows to channel
// planes, from memory), interleave (planes to the page's pixel rows), predict (PNG Up),
// compress (deflate pieces at LEVEL; by default the level the converter uses for the
// document's depth), write (the compressed bytes to a file).
#include "common/ByteSource.h"
#include "convert/ConvertDocument.h"
#include "convert/PagePlan.h"
#include "convert/RowConverter.h"
#include "deflate/Deflate.h"
#include "pdf/PngUpFilter.h"
#include "psd/CompositeDecoder.h"
#include "psd/PsdDocument.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Clock {
    using time_point = double;
    static double now() {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + t.tv_nsec * 1e-9;
    }
};

double secondsSince(double start) { return Clock::now() - start; }

double processCpuSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

constexpr uint32_t kBandBytes = 2u << 20;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: stage_breakdown DOCUMENT [LEVEL]\n");
        return 2;
    }
    const std::string path = argv[1];

    const common::FileSource file(path);
    const psd::Document doc = psd::readDocument(file);
    const convert::PagePlan plan = convert::planPage(doc);
    const psd::Header& h = doc.header;
    const int level = argc > 2 ? std::atoi(argv[2]) : deflate::fastestLevelForImages(plan.spec.bitsPerComponent);
    std::vector<unsigned> channels = plan.colorChannels;
    if (plan.alphaChannel) channels.push_back(*plan.alphaChannel);

    // read: the composite section, in large pieces, as the converter's bands read it
    auto start = Clock::now();
    std::vector<uint8_t> whole(file.size());
    const size_t piece = size_t(8) << 20;
    for (uint64_t at = 0; at < whole.size(); at += piece)
        file.readAt(at, whole.data() + at, std::min<uint64_t>(piece, whole.size() - at));
    const double readSeconds = secondsSince(start);

    const common::MemorySource memory(whole.data(), whole.size());
    const psd::CompositeDecoder decoder(memory, doc.imageDataOffset, h);
    const convert::RowConverter converter(plan, h);
    const uint64_t colorRowBytes = converter.colorRowBytes();
    const uint32_t bandRows = uint32_t(std::max<uint64_t>(1, kBandBytes / colorRowBytes));
    const bool predict = plan.spec.bitsPerComponent >= 8 && plan.spec.space != pdf::ColorSpace::Indexed;

    std::vector<std::vector<uint8_t>> planes(channels.size(), std::vector<uint8_t>(size_t(bandRows) * h.rowBytes()));
    std::vector<const uint8_t*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    std::vector<uint8_t> color(size_t(bandRows + 1) * colorRowBytes);
    std::vector<uint8_t> alpha(size_t(bandRows + 1) * converter.alphaRowBytes());
    std::vector<uint8_t> predicted(size_t(bandRows) * (colorRowBytes + 1));
    std::vector<uint8_t> compressed, above(colorRowBytes);
    deflate::PieceCompressor compressor(level);

    char outName[] = "/tmp/stage_breakdown-XXXXXX";
    const int out = ::mkstemp(outName);
    double decodeS = 0, interleaveS = 0, predictS = 0, compressS = 0, writeS = 0;
    uint64_t rawBytes = 0, packedBytes = 0;
    for (uint32_t first = 0; first < h.height; first += bandRows) {
        const uint32_t rows = std::min(bandRows, h.height - first);
        auto t = Clock::now();
        for (size_t c = 0; c < channels.size(); ++c) decoder.decodeRows(channels[c], first, rows, planes[c].data());
        decodeS += secondsSince(t);

        t = Clock::now();
        converter.convert(pointers, rows, color.data(), plan.alphaChannel ? alpha.data() : nullptr);
        interleaveS += secondsSince(t);

        const uint8_t* data = color.data();
        size_t size = size_t(rows) * colorRowBytes;
        if (predict) {
            t = Clock::now();
            pdf::upFilterRows(first ? above.data() : nullptr, color.data(), rows, colorRowBytes, predicted.data());
            std::copy(color.data() + size - colorRowBytes, color.data() + size, above.data());
            predictS += secondsSince(t);
            data = predicted.data();
            size = size_t(rows) * (colorRowBytes + 1);
        }
        t = Clock::now();
        deflate::adler32(1, data, size);
        const size_t packed = compressor.compress(data, size, first + rows == h.height, compressed);
        compressS += secondsSince(t);

        t = Clock::now();
        if (::write(out, compressed.data(), packed) != ssize_t(packed)) return 1;
        writeS += secondsSince(t);
        rawBytes += size_t(rows) * colorRowBytes;
        packedBytes += packed;
    }
    auto t = Clock::now();
    ::fsync(out);
    writeS += secondsSince(t);
    ::close(out);
    ::unlink(outName);

    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    convert::convertDocument(file, outName, convert::Options{});
    const double wholeSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double wholeCpu = processCpuSeconds() - cpuStart;
    ::unlink(outName);

    const double sum = readSeconds + decodeS + interleaveS + predictS + compressS + writeS;
    std::printf("%s: %u x %u, %u channel(s), %u-bit, %.1f MB of samples, compressed %.3f of them (level %d)\n",
                path.c_str(), h.width, h.height, unsigned(channels.size()), unsigned(h.depth),
                rawBytes / 1e6, double(packedBytes) / double(rawBytes), level);
    std::printf("  one thread, CPU s:  read %.3f  decode %.3f  interleave %.3f  predict %.3f  compress %.3f  write %.3f  = %.3f s\n",
                readSeconds, decodeS, interleaveS, predictS, compressS, writeS, sum);
    std::printf("  throughput:  decode %.0f  interleave %.0f  predict %.0f  compress %.0f MB/s of samples\n",
                rawBytes / 1e6 / decodeS, rawBytes / 1e6 / interleaveS, predict ? rawBytes / 1e6 / predictS : 0.0,
                rawBytes / 1e6 / compressS);
    std::printf("  whole conversion as the converter runs it: %.3f s wall, %.3f s CPU (stages overlapped on all cores)\n",
                wholeSeconds, wholeCpu);
    return 0;
}
