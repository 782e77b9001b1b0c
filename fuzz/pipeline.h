// The work each fuzz input goes through, shared by the libFuzzer targets and
// the replay driver that the normal (GCC) sanitizer build runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pagelore::fuzz {

// A file as one request of a host meets it: load, then one page in one mode
// and one information kind, all three chosen by the input (a digest of its
// bytes), so that each input costs one page and fuzzing covers many.
void RunDocument(const uint8_t* Data, size_t Size);

// A whole file as a host uses it: load, every page in every mode, every
// information kind and the bookmark listing.
void RunWholeDocument(const uint8_t* Data, size_t Size);

// The object parser and the indirect-object reader, with stream decoding of
// whatever stream comes out.
void RunObjects(const uint8_t* Data, size_t Size);

// The CMap parser, the ToUnicode range reader and the font-program readers.
void RunFonts(const uint8_t* Data, size_t Size);

// The Flate decoder against zlib, with no limit and with one the input
// chooses: any difference in the bytes produced aborts.
void RunInflate(const uint8_t* Data, size_t Size);

}  // namespace pagelore::fuzz
