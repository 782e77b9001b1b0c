// Readers of embedded Type 1 programs: the built-in encoding from the
// cleartext part, and the eexec-encrypted part that decides whether a
// FontFile program is accepted.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "fonts/font_program.h"

namespace pagelore {

class TPDFStream;

// A /FontFile stream split by /Length1, /Length2 and /Length3, or where its
// cleartext ends ("eexec") when the lengths do not split it there; a
// segmented program is read by its segments. Nil when the decrypted part
// holds no /CharStrings.
// StandardNames are the StandardEncoding glyph names the encoding starts from.
std::unique_ptr<TPDFType1Decoder> ReadType1FromStream(const TPDFStream& Stream, const TGlyphNames& StandardNames);
// The same, decoding at most Budget bytes of the stream and taking them off Budget.
std::unique_ptr<TPDFType1Decoder> ReadType1FromStream(const TPDFStream& Stream, const TGlyphNames& StandardNames,
                                                      size_t& Budget);

// A segmented (PFB) program, as found inside FontFile2: kept even without
// /CharStrings; data without segment markers leaves all parts empty.
std::unique_ptr<TPDFType1Decoder> ReadType1FromSegments(std::string_view Bytes, const TGlyphNames& StandardNames);

// The program's own encoding: StandardNames, with every "dup code /name put"
// of an /Encoding array in the cleartext applied.
TGlyphNames Type1BuiltinEncoding(std::string_view Cleartext, const TGlyphNames& StandardNames);

// The cleartext as object syntax: PostScript dictionaries as "<< >>",
// procedures as arrays, executable names as /ps:name.
std::string Type1CleartextToObjectSyntax(std::string_view Cleartext);

// eexec decryption (binary, or hexadecimal when it starts with four hex
// digits), from the byte after "eexec " when the part holds that word; the
// four leading random bytes are removed.
std::string DecryptEexec(std::string_view Part);

// A literal /CharStrings occurs among the tokens of decrypted program text.
bool HasCharStringsName(std::string_view Decrypted);

}  // namespace pagelore
