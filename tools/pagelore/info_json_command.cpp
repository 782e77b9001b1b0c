// pagelore info --json: the fields of info as one JSON object, then the size
// of every page of the range (all pages by default) as the text command's
// --json writes it.
#include <string>
#include <vector>

#include "commands.h"
#include "engine/engine.h"
#include "json_output.h"
#include "open_document.h"
#include "output.h"
#include "page_geometry.h"
#include "platform/unicode.h"
#include "security/standard_security.h"
#include "structure/document.h"

namespace pagelore::cli {

int RunInfoJson(TEngine& engine, TOptions& o) {
  const int count = engine.PageCount();
  std::string error;
  // Without a requested range this yields the whole document, so the loop at the end covers every
  // page, where RunInfo shows just the first.
  if (!ResolvePageRange(o, count, error)) return UsageError(error);
  using TKind = TInfoField::TKind;
  // These helpers fill TInfoField by position (Name, Kind, Text, Integer, Boolean), so reordering
  // its members would break them.
  auto text = [](std::string Name, std::string Value) { return TInfoField{std::move(Name), TKind::Text, Value}; };
  auto integer = [](std::string Name, long long Value) {
    return TInfoField{std::move(Name), TKind::Integer, {}, Value};
  };
  auto boolean = [](std::string Name, bool Value) { return TInfoField{std::move(Name), TKind::Boolean, {}, 0, Value}; };

  // The names become the JSON keys, and JsonOfInfo keeps the order in which fields are pushed.
  static const struct {
    int Kind;
    const char* Name;
  } kFields[] = {{2, "title"},   {3, "subject"},  {4, "keywords"},      {1, "author"},
                 {5, "creator"}, {6, "producer"}, {7, "creation_date"}, {8, "mod_date"}};
  std::vector<TInfoField> fields;
  for (const auto& f : kFields) {
    std::u16string v;
    engine.GetDocumentInfo(f.Kind, v);
    // No line-end conversion is needed: the JSON writer escapes line breaks inside a value, so
    // each object stays on one line.
    std::string value = Utf16ToUtf8(v);
    if (f.Kind >= 7 && !o.RawDates) value = IsoDateOf(value);
    fields.push_back(text(f.Name, value));
  }
  TPDFDocument& doc = *engine.CurrentDocument();
  fields.push_back(integer("pages", count));
  // State 3, which RunInfo prints as "embedded files only", counts as encrypted here too.
  const bool encrypted = doc.SecurityState() != 0;
  fields.push_back(boolean("encrypted", encrypted));
  // The three keys exist only for an encrypted document, so a reader should test "encrypted"
  // first.
  if (encrypted) {
    const TEncryptParams& e = doc.EncryptParams();
    fields.push_back(text("cipher", e.Cipher == TCipher::RC4 ? "RC4" : e.Cipher == TCipher::None ? "unknown" : "AES"));
    fields.push_back(integer("key_bits", KeyBytes(e) * 8));
    fields.push_back(integer("revision", e.R));
  }
  const std::string repairs = RepairsText(engine);
  fields.push_back(boolean("repaired", !repairs.empty()));
  // Likewise present only when something was rebuilt, while "repaired" is always written.
  if (!repairs.empty()) fields.push_back(text("repairs", repairs));
  fields.push_back(integer("file_size", doc.FileSize()));
  fields.push_back(boolean("outline", engine.FirstOutline() > 0));
  std::u16string version;
  engine.GetDocumentInfo(0, version);
  fields.push_back(text("version", Utf16ToUtf8(version)));

  std::string out = JsonOfInfo(fields);
  for (int p = o.First; p <= o.Last; ++p) out += JsonOfPage(p, PageGeometryOf(engine, p));
  TOutput stdoutOutput;
  stdoutOutput.Open("-");
  // The only raw line feeds left are those ending the objects, so the conversion cannot alter a
  // value.
  stdoutOutput.Write(WithEol(out, o.Eol));
  return stdoutOutput.Finish() ? kExitOk : kExitOpen;
}

}  // namespace pagelore::cli
