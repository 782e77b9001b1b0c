// Reading one indirect object from its text: the "n g obj" header, its value
// and, for a stream, where its data lies (by /Length, else by "endstream").
#pragma once

#include <cstdint>
#include <string_view>

#include "structure/pdf_structure.h"

namespace pagelore {

class TFileText;

// Fetches an indirect object by number while a stream's /Length is looked up.
struct TLengthResolver {
  TPDFObject* (*Fetch)(void* Context, int32_t ObjNum) = nullptr;
  void* Context = nullptr;
};

// How a stream read from an object's text holds its bytes: a copy, or a view
// when the text outlives the table's objects (the document's file text).
enum class TStreamData { Copied, Borrowed };

// An indirect object's text ("n g obj" and its body) to its object, marked indirect.
TPDFObject* ReadIndirectObject(TPDFStructure& Table, const TLengthResolver& Resolver, std::string_view Text,
                               int32_t ObjNum, int32_t GenNum, TStreamData Data = TStreamData::Copied);

// The text of an object in a file that is read in pieces: Head holds its
// first bytes, the whole text is Length bytes of File from Offset.
struct TObjectRegion {
  std::string_view Head;
  const TFileText* File = nullptr;
  int64_t Offset = 0;
  int64_t Length = 0;
};

// The same from a region. Nil when Head is too short to read the object as
// the whole text would: the caller reads more and asks again. A stream's data
// is not read here; the stream reads it from File when it is first asked for.
TPDFObject* ReadIndirectObject(TPDFStructure& Table, const TLengthResolver& Resolver, const TObjectRegion& Text,
                               int32_t ObjNum, int32_t GenNum);

// Whether Text starts with the header of this object ("ObjNum GenNum obj").
bool IndirectHeaderMatches(std::string_view Text, int32_t ObjNum, int32_t GenNum);

// Locates the stream data in Rest (the text after "obj"): 0-based Start and byte Count.
bool FindStreamData(const TLengthResolver& Resolver, std::string_view Rest, int64_t& Start, int64_t& Count);

}  // namespace pagelore
