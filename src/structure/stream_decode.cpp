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

}  // namespace

std::string DecodeStream(const TPDFStream* Stream) {
  if (!Stream) return {};
  const TPDFDictionary* dict = Stream->Dictionary;
  TPDFObject* filter = DictGet(dict, "Filter", true);
  const TPDFName* single = As<TPDFName>(filter);
  const TPDFArray* list = As<TPDFArray>(filter);
  if (!single && !list) return Stream->RawData;

  TPDFObject* parms = DictGet(dict, "DecodeParms", true);
  if (!parms || Is<TPDFNull>(parms)) parms = DictGet(dict, "DP", true);
  const TPDFDictionary* parmsDict = As<TPDFDictionary>(parms);
  const TPDFArray* parmsList = As<TPDFArray>(parms);

  // The first stage reads RawData in place; later ones read the previous result.
  std::string_view current = Stream->RawData;
  std::string buffer;
  bool decoded = false;
  size_t budget = kMaxChainOutput;
  int32_t index = 0;  // position among the filter names: parameters pair by it
  auto run = [&](const TPDFName* name) {
    const TPDFDictionary* p = nullptr;
    if (index == 0 && parmsDict) p = parmsDict;
    if (parmsList) p = As<TPDFDictionary>(parmsList->Items(index));
    ++index;
    std::string next;
    if (!ApplyFilter(name->Value, p, current, std::min(budget, kMaxDecodedStreamSize), next)) return;
    budget -= next.size();
    buffer = std::move(next);
    current = buffer;
    decoded = true;
  };
  if (single) {
    run(single);
  } else {
    for (TPDFObject* item : list->ItemVector()) {
      const TPDFName* name = As<TPDFName>(item);
      if (!name) continue;
      if (budget == 0) break;
      run(name);
    }
  }
  if (!decoded) return Stream->RawData;
  return buffer;
}

}  // namespace pagelore
