#pragma once
// Layer names: the legacy Pascal name (no declared encoding) and the Unicode name block.

#include "common/Reader.h"

#include <string>

namespace psd {

// Latin-1 (as good a guess as any for the legacy name) to UTF-8.
std::string latin1ToUtf8(const std::string& s);

// A Unicode string as Photoshop stores it (a count of UTF-16 code units, then the units) to
// UTF-8. Stops at the end of `r`; a lone surrogate becomes U+FFFD.
std::string readUnicodeString(common::Reader r);

}  // namespace psd
