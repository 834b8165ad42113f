#pragma once
// Where ImageWriter::writeImage takes the rows of the page image from. The writer asks for
// bands of rows from several threads at once, each band once and in no particular order, so
// that reading, decoding, prediction and compression of different bands overlap.

#include <cstdint>

namespace pdf {

class RowSource {
public:
    virtual ~RowSource() = default;
    // Writes rows [firstRow, firstRow + rowCount) in ImageWriter's row format to `color` and,
    // when the image has alpha, to `alpha` (null otherwise). Must be safe to call from several
    // threads at once for different rows; throws on damaged data.
    virtual void readRows(uint32_t firstRow, uint32_t rowCount, uint8_t* color,
                          uint8_t* alpha) const = 0;
};

}  // namespace pdf
