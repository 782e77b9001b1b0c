// pagelore text: the pages' text, or their records as JSON lines.
#include <cstdio>
#include <vector>

#include "commands.h"
#include "engine/engine.h"
#include "funnel/funnel_output.h"
#include "json_output.h"
#include "output.h"
#include "page_geometry.h"
#include "page_records.h"
#include "search_text.h"

namespace pagelore::cli {

namespace {

// Runs shorter than this finish before a progress indicator would be read.
constexpr int kProgressFromPages = 20;

class TProgress {
 public:
  TProgress(bool Shown, int Last) : Shown_(Shown), Last_(Last) {}
  ~TProgress() {
    if (Shown_ && Written_) std::fprintf(stderr, "\r%*s\r", Width_, "");
  }
  void Page(int N) {
    if (!Shown_) return;
    Width_ = std::fprintf(stderr, "\rpagelore: page %d of %d", N, Last_);
    Written_ = true;
  }

 private:
  bool Shown_;
  int Last_;
  bool Written_ = false;
  int Width_ = 0;
};

// The records of modes 3 to 6 written as UTF-8 straight from the page's
// blocks, with the tool's line ends: the bytes converting their UTF-16 text
// would give, without that text.
class TUtf8Records final : public TBlockRecordSink {
 public:
  explicit TUtf8Records(TEol Eol) : Form_{Eol == TEol::Unix, true} {}
  void TakeBlocks(TPDFTextFunnel& Funnel) override { FormatBlockListUtf8(Funnel, Bytes, Form_); }
  std::string Bytes;

 private:
  TUtf8RecordForm Form_;
};

// A page whose text could not be had ends the run: the output file, if
// named, keeps its old text.
int PageFailed(const TOptions& o, int Page, const std::string& Why) {
  std::fprintf(stderr, "pagelore: %s: page %d: %s\n", o.File.c_str(), Page, Why.c_str());
  return kExitOpen;
}

}  // namespace

int RunText(TEngine& engine, TOptions& o) {
  std::string error;
  if (!ResolvePageRange(o, engine.PageCount(), error)) return UsageError(error);
  TOutput out;
  if (!out.Open(o.Out)) return kExitOpen;
  // Progress only where it cannot mix with the text: on a terminal that does not show the text.
  const bool textOnTerminal = out.ToStandardOutput() && IsTerminal(stdout);
  TProgress progress(!o.Quiet && IsTerminal(stderr) && !textOnTerminal && o.Last - o.First + 1 >= kProgressFromPages,
                     o.Last);
  const std::string eol = o.Eol == TEol::Dos ? "\r\n" : "\n";
  std::vector<TPageRecord> records;
  const bool searchText = !o.Exact && !o.Json && IsReadingMode(o.Mode);
  // Kept from page to page, with their room.
  std::u16string text;
  TUtf8Records records8(o.Eol);
  const bool utf8Records = !o.Json && o.Mode >= 3 && o.Mode <= 6;
  for (int page = o.First; page <= o.Last; ++page) {
    // The page's size before its records, so that a reader can turn their coordinates.
    if (o.Json) out.Write(WithEol(JsonOfPage(page, PageGeometryOf(engine, page)), o.Eol));
    engine.SelectPage(page);
    records8.Bytes.clear();
    engine.GetPageText(o.Mode, text, utf8Records ? &records8 : nullptr);
    if (!engine.PageFailure.empty()) return PageFailed(o, page, engine.PageFailure);
    if (o.Json) {
      if (!ParsePageRecords(text, o.Mode, records)) {
        std::fprintf(stderr, "pagelore: page %d: the text of mode %d could not be read back as records\n", page,
                     o.Mode);
        out.Finish();
        return kExitOpen;
      }
      out.Write(WithEol(JsonOfRecords(records, o.Mode, page), o.Eol));
    } else {
      // A form feed inside the text (some fonts map a glyph to that code) would read as a page break.
      char last = 0;
      if (utf8Records) {
        out.Write(records8.Bytes);
        if (!records8.Bytes.empty()) last = records8.Bytes.back();
      } else if (searchText) {
        last = out.WriteSearchUtf8(text, o.Eol);
      } else {
        last = out.WriteUtf8(text, o.Eol, true);
      }
      if (o.PageBreaks)
        out.Write("\f");
      else if (last != 0 && last != '\n')
        out.Write(eol);  // so that the next page does not run on in the same line
    }
    progress.Page(page);
  }
  return out.Finish() ? kExitOk : kExitOpen;
}

}  // namespace pagelore::cli
