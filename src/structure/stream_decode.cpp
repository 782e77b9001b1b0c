#include "structure/stream_decode.h"

#include <algorithm>

#include "filters/ascii85.h"
#include "filters/ascii_hex.h"
#include "filters/flate.h"
#include "filters/lzw.h"
#include "filters/predictor.h"
#include "structure/pdf_object.h"

namespace pagelore {

namespace {

// All stages of one chain together produce at most this much, so a long
// chain of nested bombs ends in bounded time; real chains stay far below.
constexpr size_t kMaxChainOutput = 4 * kMaxDecodedStreamSize;

TPDFFlateParms ReadFlateParms(const TPDFDictionary* Parms) {
  TPDFFlateParms p;
  p.Predictor = DictGetInteger(Parms, "Predictor", p.Predictor);
  p.Colors = DictGetInteger(Parms, "Colors", p.Colors);
  p.BitsPerComponent = DictGetInteger(Parms, "BitsPerComponent", p.BitsPerComponent);
  p.Columns = DictGetInteger(Parms, "Columns", p.Columns);
  return p;
}

// One filter on the current bytes. False when the filter is not decoded
// here: the bytes go on unchanged.
bool ApplyFilter(std::string_view Name, const TPDFDictionary* Parms, std::string_view In, size_t Limit,
                 std::string& Out) {
  if (Name == "FlateDecode" || Name == "Fl") {
    if (Parms) {
      TPDFFlateParms p = ReadFlateParms(Parms);
      Out = p.Predictor < 2 ? Inflate(In, Limit) : InflateWithPredictor(In, p, Limit);
    } else {
      Out = Inflate(In, Limit);
    }
    return true;
  }
  if (Name == "ASCII85Decode" || Name == "A85") {
    Out = DecodeASCII85(In, Limit);
    return true;
  }
  if (Name == "ASCIIHexDecode") {
    Out = DecodeASCIIHex(In, Limit);
    return true;
  }
  if (Name == "LZWDecode") {
    TPDFLZWParms p;
    if (Parms) {
      TPDFFlateParms f = ReadFlateParms(Parms);
      p.Predictor = f.Predictor;
      p.Colors = f.Colors;
      p.BitsPerComponent = f.BitsPerComponent;
      p.Columns = f.Columns;
      p.EarlyChange = DictGetInteger(Parms, "EarlyChange", p.EarlyChange);
    }
    TPDFLZWDecompressor lzw;
    Out = lzw.Decode(In, p, Limit);
    return true;
  }
  return false;
}

// The stream's filters applied in turn. The result goes to Result, unless
// Into is given and the last stage is an inflate without parameters: that
// stage appends to Into itself, and the answer is true.
bool DecodeChain(const TPDFStream* Stream, size_t MaxSize, std::string& Result, std::string* Into);

}  // namespace

void DecodeStreamInto(const TPDFStream* Stream, size_t MaxSize, std::string& Out) {
  if (!Stream || MaxSize == 0) return;
  const TPDFName* single = As<TPDFName>(DictGet(Stream->Dictionary, "Filter", true));
  if (single && (single->Value == "FlateDecode" || single->Value == "Fl") &&
      !DictGet(Stream->Dictionary, "DecodeParms", true) && !DictGet(Stream->Dictionary, "DP", true)) {
    InflateInto(Stream->RawData(), Out, std::min(MaxSize, kMaxDecodedStreamSize));
    return;
  }
  std::string decoded;
  if (!DecodeChain(Stream, MaxSize, decoded, &Out)) Out += decoded;
}

std::string DecodeStream(const TPDFStream* Stream) {
  return DecodeStream(Stream, kMaxDecodedStreamSize);
}

std::string DecodeStream(const TPDFStream* Stream, size_t MaxSize) {
  std::string decoded;
  DecodeChain(Stream, MaxSize, decoded, nullptr);
  return decoded;
}

namespace {

bool DecodeChain(const TPDFStream* Stream, size_t MaxSize, std::string& Result, std::string* Into) {
  // Nothing wanted: earlier stages of a chain would still run in full.
  if (!Stream || MaxSize == 0) return false;
  const TPDFDictionary* dict = Stream->Dictionary;
  TPDFObject* filter = DictGet(dict, "Filter", true);
  const TPDFName* single = As<TPDFName>(filter);
  const TPDFArray* list = As<TPDFArray>(filter);
  if (!single && !list) {
    Result = Stream->RawData().substr(0, MaxSize);
    return false;
  }

  TPDFObject* parms = DictGet(dict, "DecodeParms", true);
  if (!parms || Is<TPDFNull>(parms)) parms = DictGet(dict, "DP", true);
  const TPDFDictionary* parmsDict = As<TPDFDictionary>(parms);
  const TPDFArray* parmsList = As<TPDFArray>(parms);

  // The first stage reads RawData in place; later ones read the previous result.
  std::string_view current = Stream->RawData();
  std::string buffer;
  bool decoded = false;
  bool appended = false;
  size_t budget = kMaxChainOutput;
  int32_t index = 0;  // position among the filter names: parameters pair by it
  // Only the last stage may stop at MaxSize: an earlier one cut short would
  // change what the later ones make of it.
  int32_t last = 0;
  if (list)
    for (int32_t i = 0; i < list->Count(); ++i)
      if (Is<TPDFName>(list->Items(i))) last = i;
  auto run = [&](const TPDFName* name, bool isLast) {
    const size_t limit = isLast ? std::min(MaxSize, kMaxDecodedStreamSize) : kMaxDecodedStreamSize;
    const TPDFDictionary* p = nullptr;
    if (index == 0 && parmsDict) p = parmsDict;
    if (parmsList) p = As<TPDFDictionary>(parmsList->Items(index));
    ++index;
    if (Into && isLast && !p && (name->Value == "FlateDecode" || name->Value == "Fl")) {
      // The last stage inflates straight onto the caller's text: what it
      // appends is what Inflate would give, with no copy on the way.
      InflateInto(current, *Into, std::min(budget, limit));
      appended = true;
      return;
    }
    std::string next;
    if (!ApplyFilter(name->Value, p, current, std::min(budget, limit), next)) return;
    budget -= next.size();
    buffer = std::move(next);
    current = buffer;
    decoded = true;
  };
  if (single) {
    run(single, true);
  } else {
    for (int32_t i = 0; i < list->Count(); ++i) {
      const TPDFName* name = As<TPDFName>(list->Items(i));
      if (!name) continue;
      if (budget == 0) break;
      run(name, i == last);
    }
  }
  if (appended) return true;
  if (!decoded) {
    Result = Stream->RawData().substr(0, MaxSize);
    return false;
  }
  // A filter left alone at the end passes its input on whole.
  if (buffer.size() > MaxSize) buffer.resize(MaxSize);
  Result = std::move(buffer);
  return false;
}

}  // namespace

}  // namespace pagelore
