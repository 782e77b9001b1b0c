#include "structure/stream_decode.h"

#include "filters/flate.h"
#include "structure/pdf_object.h"

namespace pagelore {

std::string DecodeStream(const TPDFStream* Stream) {
  if (!Stream) return {};
  std::string bytes = Stream->RawData;
  TPDFObject* f = DictGet(Stream->Dictionary, "Filter", true);
  std::vector<std::string_view> filters;
  if (TPDFName* n = As<TPDFName>(f)) {
    filters.push_back(n->Value);
  } else if (TPDFArray* a = As<TPDFArray>(f)) {
    for (TPDFObject* item : a->ItemVector())
      if (TPDFName* n2 = As<TPDFName>(item)) filters.push_back(n2->Value);
  }
  for (std::string_view name : filters)
    if (name == "FlateDecode" || name == "Fl") bytes = Inflate(bytes);
  return bytes;
}

}  // namespace pagelore
