/*
 * Turns a PDF function object into an evaluator that maps input numbers to output numbers, such as
 * the components of a colour. Reading checks the dictionary, copies Domain and Range into the
 * evaluator for the declared type, then lets that evaluator's Init load the rest; a failed check
 * gives null. Evaluate has the evaluator compute raw outputs and then clips them to Range.
 * Stitching functions own further evaluators and recurse through the same reading and evaluating
 * steps, under a shared depth limit and read budget. Evaluation changes no member, so one
 * evaluator can be called repeatedly with a reused output vector.
 */
#include "graphics/pdf_function.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>

#include "filters/flate.h"
#include "structure/numbers.h"
#include "structure/parser.h"
#include "structure/pdf_object.h"
#include "structure/stream_decode.h"

namespace pagelore {

namespace {

// Stitching functions nest; a file that nests them deeper is a loop.
constexpr int kMaxFunctionDepth = 8;
// Functions read for one tint transform: stitching functions that name the
// same function many times at every level would otherwise multiply.
constexpr int kMaxFunctionsPerRead = 256;
// More outputs than this never make a colour; the sampled and calculator
// functions that declare them are not read, so no call fills them.
constexpr size_t kMaxOutputs = 32;
// More sampled inputs than this are looked up at the nearest sample instead
// of interpolated over 2^m corners.
constexpr size_t kMaxInterpolatedInputs = 4;
// Counts grid points, the product of the Size entries, before multiplying by the number of
// outputs.
constexpr uint64_t kMaxSamples = uint64_t(1) << 32;
// The calculator's operand stack and program size.
constexpr size_t kMaxCalcStack = 100;
constexpr size_t kMaxCalcProgram = 1 << 16;
// Inputs beyond the stack are never read, nor beyond the interpolated corners.
static_assert(kMaxCalcStack <= TPDFFunction::kMaxInputs && 32 <= TPDFFunction::kMaxInputs);

// Reads an array made up solely of numbers. On false, Out may still hold the items before the bad
// one, so a caller with a default has to overwrite it instead of appending.
bool Numbers(TPDFObject* Obj, std::vector<double>& Out) {
  Out.clear();
  TPDFArray* a = As<TPDFArray>(ResolveOnce(Obj));
  if (!a) return false;
  for (TPDFObject* item : a->ItemVector()) {
    TPDFNumeric* n = As<TPDFNumeric>(ResolveOnce(item));
    if (!n) return false;
    Out.push_back(n->Value);
  }
  return true;
}

// Maps x linearly from x0..x1 to y0..y1; 0.25 from 0..1 to 0..2 gives 0.5. A zero-width interval,
// such as two equal stitching bounds, gives y0 instead of a division by zero. y0 may exceed y1,
// which inverts the mapping.
double Interpolate(double x, double x0, double x1, double y0, double y1) {
  if (x1 == x0) return y0;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// NaN fails both comparisons and comes back unchanged, so code that turns the result into an index
// has to test for it.
double Clip(double v, double lo, double hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// A function stored as a grid of samples: each input is clipped and scaled to a grid position, the
// samples around it are blended, and the blend is scaled to the output interval.
class TSampledFunction final : public TPDFFunction {
 public:
  // Relies on Domain and Range being set already: Domain fixes the number of grid dimensions and
  // Range the number of values stored at each grid point, so a missing Range is refused.
  bool Init(TPDFStream* S) {
    const TPDFDictionary* d = S->Dictionary;
    std::vector<double> size;
    if (!Numbers(d->Get("Size"), size) || size.size() != Domain.size() / 2 || size.empty()) return false;
    if (Range.size() < 2 || Range.size() / 2 > kMaxOutputs) return false;
    // The limit is tested after each factor, so total is at most 2^32 before a multiplication by
    // at most 1e9. The product stays near 4.3e18, which a uint64_t holds.
    uint64_t total = 1;
    for (double s : size) {
      // Written as a negated comparison so that NaN is refused along with sizes below 1.
      if (!(s >= 1) || s > 1e9) return false;
      Size.push_back(static_cast<uint32_t>(s));
      total *= Size.back();
      if (total > kMaxSamples) return false;
    }
    int32_t bps = DictGetInteger(d, "BitsPerSample", 0);
    if (bps != 1 && bps != 2 && bps != 4 && bps != 8 && bps != 12 && bps != 16 && bps != 24 && bps != 32) return false;
    Bits = bps;
    // Without a usable Encode, each input spans its whole grid dimension: a Size of 4 gives the
    // pair 0 3. Extra entries in a longer array are ignored.
    if (!Numbers(d->Get("Encode"), Encode) || Encode.size() < 2 * Size.size()) {
      Encode.clear();
      for (uint32_t s : Size) {
        Encode.push_back(0);
        Encode.push_back(s - 1.0);
      }
    }
    // Falling back to Range makes the lowest sample value give the lower end of Range and the
    // highest the upper end.
    if (!Numbers(d->Get("Decode"), Decode) || Decode.size() < Range.size()) Decode = Range;
    // The samples past the table are never read.
    const double bytes = std::ceil(static_cast<double>(total) * static_cast<double>(Range.size() / 2) * Bits / 8);
    // The size is rounded up to whole bytes, so five 1-bit samples still take one byte. The cap is
    // applied while the value is a double, before the conversion to size_t.
    Data = DecodeStream(S, static_cast<size_t>(std::min(bytes, static_cast<double>(kMaxDecodedStreamSize))));
    return true;
  }

 protected:
  // With one input, Domain 0 1, Size 3 and Encode 0 2, x = 0.25 lands at grid position 0.5: lo is
  // 0 and frac is 0.5. If the 8-bit samples are 0, 255, 0, the blend is 127.5, and Decode 0 1
  // turns it into 0.5.
  void Compute(std::span<const double> In, std::vector<double>& Out) const override {
    const size_t m = Size.size(), n = Range.size() / 2;
    Out.assign(n, 0.0);
    double e[32];
    int64_t lo[32];
    double frac[32];
    // The three arrays above hold 32 entries. Inputs past that are left out of the index, which
    // amounts to taking them at grid position 0.
    const size_t inputs = std::min<size_t>(m, 32);
    for (size_t i = 0; i < inputs; ++i) {
      double x = Clip(i < In.size() ? In[i] : 0.0, Domain[2 * i], Domain[2 * i + 1]);
      e[i] = Clip(Interpolate(x, Domain[2 * i], Domain[2 * i + 1], Encode[2 * i], Encode[2 * i + 1]), 0, Size[i] - 1.0);
      // A NaN gets through Clip, and converting it to an integer below would be undefined.
      if (!std::isfinite(e[i])) e[i] = 0;
      lo[i] = static_cast<int64_t>(std::floor(e[i]));
      frac[i] = e[i] - static_cast<double>(lo[i]);
    }
    // The largest value a sample can hold, 255 for 8 bits; it is the upper end of the interval
    // that Decode is applied to.
    const double maxSample = std::ldexp(1.0, Bits) - 1;
    for (size_t j = 0; j < n; ++j) {
      double value = 0;
      if (inputs <= kMaxInterpolatedInputs) {
        // Multilinear interpolation over the corners of the cell.
        for (uint32_t corner = 0; corner < (1u << inputs); ++corner) {
          // Bit i of corner chooses the upper or lower neighbour along input i, and the weight is
          // the product of the distances. For two inputs with fractions 0.25 and 0.5, corner 1
          // (upper, lower) weighs 0.25 * 0.5 = 0.125. The weights of all corners add up to 1.
          double weight = 1;
          uint64_t index = 0, stride = 1;
          for (size_t i = 0; i < inputs; ++i) {
            bool up = (corner >> i) & 1;
            int64_t k = lo[i] + (up ? 1 : 0);
            // At the last grid point there is no upper neighbour. frac is 0 there, so the clamped
            // corner has no weight; the clamp keeps its index inside the grid.
            if (k > static_cast<int64_t>(Size[i]) - 1) k = Size[i] - 1;
            weight *= up ? frac[i] : 1 - frac[i];
            // The first input varies fastest. With Size 4 3, grid point (2, 1) has index 2 + 1 * 4
            // = 6; with three outputs per point, output 1 is sample 6 * 3 + 1 = 19.
            index += static_cast<uint64_t>(k) * stride;
            stride *= Size[i];
          }
          if (weight != 0) value += weight * Sample(index * n + j);
        }
      } else {
        // Five inputs would already need 32 corners per output, so here each position is rounded
        // to its nearest grid point. The clip to Size - 1 above keeps the rounded value inside the
        // grid.
        uint64_t index = 0, stride = 1;
        for (size_t i = 0; i < inputs; ++i) {
          index += static_cast<uint64_t>(std::llround(e[i])) * stride;
          stride *= Size[i];
        }
        value = Sample(index * n + j);
      }
      Out[j] = Interpolate(value, 0, maxSample, Decode[2 * j], Decode[2 * j + 1]);
    }
  }

 private:
  // Samples are packed with no padding between them, high bits first. For 12-bit samples, Index 1
  // starts at bit 12: the loop takes the low 4 bits of byte 1, then the 8 bits of byte 2, and
  // joins them as (4 bits << 8) | 8 bits.
  double Sample(uint64_t Index) const {
    uint64_t bit = Index * static_cast<uint64_t>(Bits);
    if (bit / 8 + (Bits + 7) / 8 > Data.size()) return 0;  // missing samples read as 0
    uint64_t v = 0;
    int need = Bits;
    uint64_t pos = bit;
    while (need > 0) {
      unsigned char byte = static_cast<unsigned char>(Data[pos / 8]);
      int offset = static_cast<int>(pos % 8);
      int take = std::min(need, 8 - offset);
      // Shifts the wanted bits to the bottom of the byte and masks off those before them. A 2-bit
      // sample at offset 2 is shifted right by 4 and masked with 3.
      unsigned part = (byte >> (8 - offset - take)) & ((1u << take) - 1);
      v = (v << take) | part;
      need -= take;
      pos += static_cast<uint64_t>(take);
    }
    return static_cast<double>(v);
  }

  // Grid points per input, in Domain order; Compute builds its strides from this order.
  std::vector<uint32_t> Size;
  int Bits = 8;
  std::vector<double> Encode, Decode;
  std::string Data;
};

// Blends from C0 to C1 by the single input raised to the power N. With C0 0, C1 0.8, N 2 and x =
// 0.5, the power is 0.25 and the output 0.2.
class TExponentialFunction final : public TPDFFunction {
 public:
  bool Init(const TPDFDictionary* d) {
    if (!Numbers(d->Get("C0"), C0)) C0 = {0};
    if (!Numbers(d->Get("C1"), C1)) C1 = {1};
    // Compute makes one output per C0 entry and indexes C1 alongside, so C1 must be at least as
    // long. Extra C1 entries are ignored.
    if (C1.size() < C0.size()) C1.resize(C0.size(), 1);
    TPDFNumeric* n = As<TPDFNumeric>(DictGet(d, "N", true));
    if (!n) return false;
    N = n->Value;
    return Domain.size() >= 2;
  }

 protected:
  void Compute(std::span<const double> In, std::vector<double>& Out) const override {
    double x = Clip(In.empty() ? 0.0 : In[0], Domain[0], Domain[1]);
    double p = std::pow(x, N);
    Out.resize(C0.size());
    for (size_t j = 0; j < C0.size(); ++j) Out[j] = C0[j] + p * (C1[j] - C0[j]);
  }

 private:
  std::vector<double> C0, C1;
  double N = 1;
};

}  // namespace

// Splits the domain of one input into consecutive intervals and hands each to its own function,
// after rescaling the input to the interval that Encode gives for that function.
class TStitchingFunction final : public TPDFFunction {
 public:
  // One unreadable part fails the whole function, so Compute never meets a null entry. Depth grows
  // by one per nesting level, while Budget is shared by reference among all parts.
  bool Init(const TPDFDictionary* d, int Depth, int& Budget) {
    if (Domain.size() < 2) return false;
    TPDFArray* fns = As<TPDFArray>(DictGet(d, "Functions", true));
    if (!fns || fns->Count() == 0) return false;
    for (TPDFObject* f : fns->ItemVector()) {
      auto fn = ReadAt(f, Depth + 1, Budget);
      if (!fn) return false;
      Functions.push_back(std::move(fn));
    }
    const size_t k = Functions.size();
    // k functions need exactly k - 1 bounds and 2k Encode values, with no defaults. A single
    // function still needs a Bounds array, an empty one, since Numbers returns false when there is
    // no array.
    if (!Numbers(d->Get("Bounds"), Bounds) || Bounds.size() != k - 1) return false;
    if (!Numbers(d->Get("Encode"), Encode) || Encode.size() != 2 * k) return false;
    return true;
  }

 protected:
  void Compute(std::span<const double> In, std::vector<double>& Out) const override {
    double x = Clip(In.empty() ? 0.0 : In[0], Domain[0], Domain[1]);
    // A bound belongs to the interval on its right, and the last interval includes the end of the
    // domain. With Domain 0 1 and Bounds 0.5, x = 0.5 selects function 1; x = 0.75 does too, and
    // Encode 0 1 for that part makes it 0.5.
    size_t i = 0;
    while (i < Bounds.size() && x >= Bounds[i]) ++i;
    double lo = i == 0 ? Domain[0] : Bounds[i - 1];
    double hi = i == Bounds.size() ? Domain[1] : Bounds[i];
    double e = Interpolate(x, lo, hi, Encode[2 * i], Encode[2 * i + 1]);
    // Calls Evaluate, not Compute, so the part's own Range is applied first; this function's Range
    // follows when the outer Evaluate resumes.
    Functions[i]->Evaluate(std::span<const double>(&e, 1), Out);
  }

 private:
  std::vector<std::unique_ptr<TPDFFunction>> Functions;
  std::vector<double> Bounds, Encode;
};

namespace {

// The PostScript calculator: the program compiled to a flat list in which
// "if" and "ifelse" are jumps, run on a small typed stack.
class TCalculatorFunction final : public TPDFFunction {
 public:
  // Needs Range because the output count is taken from it. Asking for one byte over the limit lets
  // an oversized program show itself by its length and be refused, instead of being compiled cut
  // short.
  bool Init(TPDFStream* S) {
    if (Range.size() < 2 || Range.size() / 2 > kMaxOutputs) return false;
    std::string text = DecodeStream(S, kMaxCalcProgram + 1);
    if (text.size() > kMaxCalcProgram) return false;
    size_t pos = text.find('{');
    if (pos == std::string::npos) return false;
    ++pos;
    return Compile(text, pos, 0) && Code.size() <= kMaxCalcProgram;
  }

 protected:
  // A program that fails part way, or leaves fewer than n values, yields zeros, which Evaluate
  // then clips to Range. The stack is local, so calls share no state.
  void Compute(std::span<const double> In, std::vector<double>& Out) const override {
    const size_t n = Range.size() / 2;
    Out.assign(n, 0.0);
    TValue stack[kMaxCalcStack];
    size_t sp = 0;
    for (size_t i = 0; i < In.size() && i < Domain.size() / 2 && sp < kMaxCalcStack; ++i)
      stack[sp++] = {Clip(In[i], Domain[2 * i], Domain[2 * i + 1]), TType::Real};
    if (!Run(stack, sp)) return;
    // The outputs are the top n values, the deepest first.
    if (sp < n) return;
    // With three outputs and five values left on the stack, these are entries 2, 3 and 4; the
    // deeper ones are ignored.
    for (size_t j = 0; j < n; ++j) Out[j] = stack[sp - n + j].V;
  }

 private:
  // The tag doesn't change how a value is stored. It decides whether "not" is logical or bitwise
  // and which tag arithmetic and bitwise results carry.
  enum class TType : uint8_t { Real, Int, Bool };
  // Integers and booleans are held as doubles too, booleans as 0 or 1, so comparisons and jumps
  // can use V whatever the tag.
  struct TValue {
    double V = 0;
    TType T = TType::Real;
  };
  // An operator added here also needs a name in OperatorOf and a case in Run. If it joins the one-
  // or two-operand group, it needs a case in the inner switch as well, whose default silently
  // leaves the operand as it was.
  enum class TOp : uint8_t {
    Push,
    JumpIfFalse,
    Jump,
    Abs,
    Add,
    Atan,
    Ceiling,
    Cos,
    Cvi,
    Cvr,
    Div,
    Exp,
    Floor,
    Idiv,
    Ln,
    Log,
    Mod,
    Mul,
    Neg,
    Round,
    Sin,
    Sqrt,
    Sub,
    Truncate,
    And,
    Bitshift,
    Eq,
    False,
    Ge,
    Gt,
    Le,
    Lt,
    Ne,
    Not,
    Or,
    True,
    Xor,
    Copy,
    Dup,
    Exch,
    Index,
    Pop,
    Roll
  };
  // Target is an absolute index into Code and may equal Code.size(), which ends the run.
  struct TInstr {
    TOp Op;
    TValue Value;       // Push
    size_t Target = 0;  // jumps
  };

  // "if" and "ifelse" are absent because Compile resolves them into jumps. On false, op is left
  // unset.
  static bool OperatorOf(std::string_view w, TOp& op) {
    static constexpr std::pair<std::string_view, TOp> kOps[] = {{"abs", TOp::Abs},
                                                                {"add", TOp::Add},
                                                                {"atan", TOp::Atan},
                                                                {"ceiling", TOp::Ceiling},
                                                                {"cos", TOp::Cos},
                                                                {"cvi", TOp::Cvi},
                                                                {"cvr", TOp::Cvr},
                                                                {"div", TOp::Div},
                                                                {"exp", TOp::Exp},
                                                                {"floor", TOp::Floor},
                                                                {"idiv", TOp::Idiv},
                                                                {"ln", TOp::Ln},
                                                                {"log", TOp::Log},
                                                                {"mod", TOp::Mod},
                                                                {"mul", TOp::Mul},
                                                                {"neg", TOp::Neg},
                                                                {"round", TOp::Round},
                                                                {"sin", TOp::Sin},
                                                                {"sqrt", TOp::Sqrt},
                                                                {"sub", TOp::Sub},
                                                                {"truncate", TOp::Truncate},
                                                                {"and", TOp::And},
                                                                {"bitshift", TOp::Bitshift},
                                                                {"eq", TOp::Eq},
                                                                {"false", TOp::False},
                                                                {"ge", TOp::Ge},
                                                                {"gt", TOp::Gt},
                                                                {"le", TOp::Le},
                                                                {"lt", TOp::Lt},
                                                                {"ne", TOp::Ne},
                                                                {"not", TOp::Not},
                                                                {"or", TOp::Or},
                                                                {"true", TOp::True},
                                                                {"xor", TOp::Xor},
                                                                {"copy", TOp::Copy},
                                                                {"dup", TOp::Dup},
                                                                {"exch", TOp::Exch},
                                                                {"index", TOp::Index},
                                                                {"pop", TOp::Pop},
                                                                {"roll", TOp::Roll}};
    for (const auto& [name, o] : kOps)
      if (name == w) {
        op = o;
        return true;
      }
    return false;
  }

  // Compiles up to the "}" that closes the current procedure.
  bool Compile(const std::string& t, size_t& pos, int depth) {
    // Limits the recursion, since the nesting comes from the file.
    if (depth > 64) return false;
    // Where the procedures just read start and end, for a following if/ifelse.
    std::vector<std::pair<size_t, size_t>> procs;
    while (pos < t.size()) {
      unsigned char c = static_cast<unsigned char>(t[pos]);
      if (IsPDFWhitespace(c)) {
        ++pos;
        continue;
      }
      if (c == '}') {
        ++pos;
        return true;
      }
      if (c == '{') {
        ++pos;
        // A procedure is compiled in place, behind a jump that skips it; the
        // following if/ifelse turns that jump into its test.
        size_t jump = Code.size();
        // Remembered by index, not by pointer, because compiling the body can reallocate Code. A
        // procedure that no "if" or "ifelse" claims keeps this jump and is simply skipped.
        Code.push_back({TOp::Jump, {}, 0});
        if (!Compile(t, pos, depth + 1)) return false;
        Code[jump].Target = Code.size();
        procs.emplace_back(jump, Code.size());
        continue;
      }
      size_t start = pos;
      while (pos < t.size() && !IsPDFWhitespace(static_cast<unsigned char>(t[pos])) && t[pos] != '{' && t[pos] != '}')
        ++pos;
      std::string_view w(t.data() + start, pos - start);
      if (w == "if" || w == "ifelse") {
        size_t need = w == "if" ? 1 : 2;
        if (procs.size() < need) return false;
        if (need == 1) {
          // test {A} if: the jump before A becomes "jump past A when false".
          auto [j, end] = procs.back();
          if (end != Code.size()) return false;
          // For "dup 0 lt {neg} if", Code holds dup, push 0, lt, the jump at 3 and neg at 4. The
          // jump becomes JumpIfFalse with target 5, so neg runs just for negative values.
          Code[j].Op = TOp::JumpIfFalse;
          Code[j].Target = end;
        } else {
          // test {A} {B} ifelse: false skips A into B; A's end jumps past B.
          auto [ja, enda] = procs[procs.size() - 2];
          auto [jb, endb] = procs.back();
          if (endb != Code.size() || enda != jb) return false;
          Code[ja].Op = TOp::JumpIfFalse;
          // With the test at 0, A at 2 and B at 4, ja is 1 and jb is 3. A false test goes from 1
          // to 4, the start of B; a true one runs A, meets the jump at 3 and goes to 5, past B.
          Code[ja].Target = jb + 1;
          Code[jb].Op = TOp::Jump;
          Code[jb].Target = endb;
          // The jump at jb now ends A; B starts right after it.
        }
        procs.clear();
        continue;
      }
      // Any other token ends the run of procedures, so an "if" or "ifelse" can claim just those
      // directly before it.
      procs.clear();
      TOp op;
      if (OperatorOf(w, op)) {
        Code.push_back({op, {}, 0});
        continue;
      }
      // The spelling sets the type: "2" is an integer, while "2.0" and "2e0" are reals.
      bool isReal = w.find_first_of(".eE") != std::string_view::npos;
      // Not strtod: the host's locale may make ',' the decimal point.
      std::string_view digits = w.size() > 1 && w[0] == '+' ? w.substr(1) : w;
      double v = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      // The whole word must be a number. An unknown operator or a token such as "1x" makes the
      // entire function unreadable rather than being skipped.
      if (error != std::errc() || end != digits.data() + digits.size()) return false;
      Code.push_back({TOp::Push, {v, isReal ? TType::Real : TType::Int}, 0});
    }
    // Running out of text without a closing brace is accepted for the outermost procedure but not
    // for a nested one.
    return depth == 0;
  }

  // Runs Code on s, with sp as the count of values in use on entry and on return. False means too
  // few operands, a full stack, a bad count or too many steps.
  bool Run(TValue* s, size_t& sp) const {
    auto need = [&](size_t k) { return sp >= k; };
    auto num = [](const TValue& v) { return v.V; };
    auto isInt = [](const TValue& v) { return v.T == TType::Int; };
    auto push = [&](double v, TType t) {
      if (sp >= kMaxCalcStack) return false;
      s[sp++] = {v, t};
      return true;
    };
    size_t steps = 0;
    for (size_t pc = 0; pc < Code.size();) {
      // Compile makes jumps that go forward only, so a run already ends within Code.size() steps.
      // A backward jump, if one were added, would be stopped by this count alone.
      if (++steps > 100000) return false;
      const TInstr& in = Code[pc];
      ++pc;
      switch (in.Op) {
        case TOp::Push:
          if (!push(in.Value.V, in.Value.T)) return false;
          break;
        case TOp::Jump: pc = in.Target; break;
        case TOp::JumpIfFalse:
          if (!need(1)) return false;
          // The test value is consumed whichever way the jump goes, and any nonzero value counts
          // as true.
          if (s[--sp].V == 0) pc = in.Target;
          break;
        case TOp::Abs:
        case TOp::Neg:
        case TOp::Ceiling:
        case TOp::Floor:
        case TOp::Round:
        case TOp::Truncate:
        case TOp::Cvi:
        case TOp::Cvr:
        case TOp::Sqrt:
        case TOp::Sin:
        case TOp::Cos:
        case TOp::Ln:
        case TOp::Log:
        case TOp::Not: {
          if (!need(1)) return false;
          TValue& a = s[sp - 1];
          double v = a.V;
          switch (in.Op) {
            case TOp::Abs: a.V = std::fabs(v); break;
            case TOp::Neg: a.V = -v; break;
            case TOp::Ceiling: a.V = std::ceil(v); break;
            case TOp::Floor: a.V = std::floor(v); break;
            // Halves round upward: 2.5 gives 3 and -2.5 gives -2. Like the other rounding
            // operators except cvi, it keeps the operand's type.
            case TOp::Round: a.V = std::floor(v + 0.5); break;
            case TOp::Truncate: a.V = std::trunc(v); break;
            case TOp::Cvi:
              a.V = std::trunc(v);
              a.T = TType::Int;
              break;
            case TOp::Cvr: a.T = TType::Real; break;
            case TOp::Sqrt:
              a.V = std::sqrt(v);
              a.T = TType::Real;
              break;
            case TOp::Sin:
              a.V = std::sin(v * std::numbers::pi / 180);
              a.T = TType::Real;
              break;
            case TOp::Cos:
              a.V = std::cos(v * std::numbers::pi / 180);
              a.T = TType::Real;
              break;
            case TOp::Ln:
              a.V = std::log(v);
              a.T = TType::Real;
              break;
            case TOp::Log:
              a.V = std::log10(v);
              a.T = TType::Real;
              break;
            case TOp::Not:
              // A boolean flips between 0 and 1; a number has its bits inverted, so 52 becomes
              // -53.
              if (a.T == TType::Bool)
                a.V = a.V == 0 ? 1 : 0;
              else
                a.V = static_cast<double>(~ClampToInt64(v));
              break;
            default: break;
          }
          break;
        }
        case TOp::Add:
        case TOp::Sub:
        case TOp::Mul:
        case TOp::Div:
        case TOp::Idiv:
        case TOp::Mod:
        case TOp::Atan:
        case TOp::Exp:
        case TOp::And:
        case TOp::Or:
        case TOp::Xor:
        case TOp::Bitshift:
        case TOp::Eq:
        case TOp::Ne:
        case TOp::Gt:
        case TOp::Ge:
        case TOp::Lt:
        case TOp::Le: {
          if (!need(2)) return false;
          // The right operand is popped and the result overwrites the left one, so these operators
          // can't overflow the stack. For "7 2 sub", x is 7 and y is 2.
          TValue b = s[--sp];
          TValue& a = s[sp - 1];
          double x = num(a), y = num(b);
          bool ints = isInt(a) && isInt(b);
          switch (in.Op) {
            case TOp::Add: a = {x + y, ints ? TType::Int : TType::Real}; break;
            case TOp::Sub: a = {x - y, ints ? TType::Int : TType::Real}; break;
            case TOp::Mul: a = {x * y, ints ? TType::Int : TType::Real}; break;
            // Division by zero gives 0 here and in idiv and mod, so the program carries on instead
            // of failing.
            case TOp::Div: a = {y == 0 ? 0 : x / y, TType::Real}; break;
            case TOp::Idiv: a = {y == 0 ? 0 : std::trunc(x / y), TType::Int}; break;
            // The result takes the sign of the dividend: "-7 3 mod" is -1.
            case TOp::Mod: a = {y == 0 ? 0 : std::fmod(std::trunc(x), std::trunc(y)), TType::Int}; break;
            case TOp::Atan: {
              // The operands are numerator, then denominator, and the angle is brought into 0 to
              // 360 degrees: "-1 0 atan" is first -90, then 270.
              double deg = std::atan2(x, y) * 180 / std::numbers::pi;
              if (deg < 0) deg += 360;
              a = {deg, TType::Real};
              break;
            }
            case TOp::Exp: a = {std::pow(x, y), TType::Real}; break;
            case TOp::And:
            case TOp::Or:
            case TOp::Xor: {
              int64_t p = ClampToInt64(x), q = ClampToInt64(y);
              int64_t r = in.Op == TOp::And ? (p & q) : in.Op == TOp::Or ? (p | q) : (p ^ q);
              a = {static_cast<double>(r), a.T == TType::Bool && b.T == TType::Bool ? TType::Bool : TType::Int};
              break;
            }
            case TOp::Bitshift: {
              int64_t p = ClampToInt64(x), q = ClampToInt64(y);
              // A positive count shifts left and a negative one right: "7 3 bitshift" is 56 and
              // "142 -3 bitshift" is 17. Counts of 63 or more either way give 0, because shifting
              // by the full width of the type is undefined.
              int64_t r = q >= 0 ? (q < 63 ? static_cast<int64_t>(static_cast<uint64_t>(p) << q) : 0)
                                 : (q > -63 ? (p >> -q) : 0);
              a = {static_cast<double>(r), TType::Int};
              break;
            }
            case TOp::Eq: a = {x == y ? 1.0 : 0.0, TType::Bool}; break;
            case TOp::Ne: a = {x != y ? 1.0 : 0.0, TType::Bool}; break;
            case TOp::Gt: a = {x > y ? 1.0 : 0.0, TType::Bool}; break;
            case TOp::Ge: a = {x >= y ? 1.0 : 0.0, TType::Bool}; break;
            case TOp::Lt: a = {x < y ? 1.0 : 0.0, TType::Bool}; break;
            case TOp::Le: a = {x <= y ? 1.0 : 0.0, TType::Bool}; break;
            default: break;
          }
          break;
        }
        case TOp::True:
          if (!push(1, TType::Bool)) return false;
          break;
        case TOp::False:
          if (!push(0, TType::Bool)) return false;
          break;
        case TOp::Dup:
          if (!need(1) || !push(s[sp - 1].V, s[sp - 1].T)) return false;
          break;
        case TOp::Pop:
          if (!need(1)) return false;
          --sp;
          break;
        case TOp::Exch:
          if (!need(2)) return false;
          std::swap(s[sp - 1], s[sp - 2]);
          break;
        case TOp::Copy: {
          if (!need(1)) return false;
          double nv = s[--sp].V;
          // The count has been popped already, so sp is the number of values that may be copied.
          // NaN and negative counts fail the first test. "a b c 2 copy" leaves a b c b c.
          if (!(nv >= 0) || nv > static_cast<double>(sp) || sp + static_cast<size_t>(nv) > kMaxCalcStack) return false;
          size_t k = static_cast<size_t>(nv);
          for (size_t i = 0; i < k; ++i) s[sp + i] = s[sp - k + i];
          sp += k;
          break;
        }
        case TOp::Index: {
          if (!need(1)) return false;
          double nv = s[--sp].V;
          if (!(nv >= 0) || nv >= static_cast<double>(sp)) return false;
          // Counts down from the top, 0 being the top itself: "a b c 1 index" adds b. The push
          // needs no capacity check because popping the count freed a slot.
          TValue v = s[sp - 1 - static_cast<size_t>(nv)];
          s[sp++] = v;
          break;
        }
        case TOp::Roll: {
          if (!need(2)) return false;
          // j lies on top with n below it, so the two pops must stay in this order.
          double jv = s[--sp].V, nv = s[--sp].V;
          if (!(nv >= 0) || nv > static_cast<double>(sp) || !std::isfinite(jv)) return false;
          size_t k = static_cast<size_t>(nv);
          if (k == 0) break;
          // Reducing j while it is still a double keeps a huge value within int64_t range; the
          // break for k == 0 above avoids a remainder by zero.
          int64_t j = static_cast<int64_t>(std::fmod(jv, static_cast<double>(k)));
          if (j < 0) j += static_cast<int64_t>(k);
          // The top j of the k values move beneath the others. "a b c 3 1 roll" gives c a b; with
          // -1, j becomes 2 and the result is b c a.
          std::rotate(s + sp - k, s + sp - static_cast<size_t>(j), s + sp);
          break;
        }
      }
    }
    return true;
  }

  std::vector<TInstr> Code;
};

}  // namespace

// Starts each top-level read with a full budget. Null means that the object, or a function nested
// in it, could not be used.
std::unique_ptr<TPDFFunction> TPDFFunction::Read(TPDFObject* Obj) {
  int budget = kMaxFunctionsPerRead;
  return ReadAt(Obj, 0, budget);
}

std::unique_ptr<TPDFFunction> TPDFFunction::ReadAt(TPDFObject* Obj, int Depth, int& Budget) {
  // Depth stops functions that contain themselves, and Budget stops wide nesting: eight parts at
  // each of three levels would already mean 512 reads. A read that fails later has still used up
  // its unit.
  if (Depth > kMaxFunctionDepth || Budget <= 0) return nullptr;
  --Budget;
  Obj = ResolveOnce(Obj);
  TPDFStream* stream = As<TPDFStream>(Obj);
  TPDFDictionary* dict = stream ? stream->Dictionary : As<TPDFDictionary>(Obj);
  if (!dict) return nullptr;
  int32_t type = DictGetInteger(dict, "FunctionType", -1);
  std::vector<double> domain, range;
  if (!Numbers(dict->Get("Domain"), domain) || domain.size() < 2 || domain.size() % 2) return nullptr;
  // Range is optional at this point; the sampled and calculator types refuse a missing one in
  // their Init. An odd value at the end has no partner and is dropped, so Range always holds whole
  // pairs.
  Numbers(dict->Get("Range"), range);
  if (range.size() % 2) range.pop_back();
  std::unique_ptr<TPDFFunction> fn;
  // Domain and Range have to be in place before Init, which checks sizes against them.
  auto setup = [&](auto f) -> decltype(f) {
    f->Domain = domain;
    f->Range = range;
    return f;
  };
  switch (type) {
    case 0: {
      if (!stream) return nullptr;
      auto f = setup(std::make_unique<TSampledFunction>());
      // A failed Init drops the half-built function and leaves fn null, which is what the caller
      // receives.
      if (f->Init(stream)) fn = std::move(f);
      break;
    }
    case 2: {
      auto f = setup(std::make_unique<TExponentialFunction>());
      if (f->Init(dict)) fn = std::move(f);
      break;
    }
    case 3: {
      auto f = setup(std::make_unique<TStitchingFunction>());
      if (f->Init(dict, Depth, Budget)) fn = std::move(f);
      break;
    }
    case 4: {
      if (!stream) return nullptr;
      auto f = setup(std::make_unique<TCalculatorFunction>());
      if (f->Init(stream)) fn = std::move(f);
      break;
    }
    default: break;
  }
  return fn;
}

// Clips as many outputs as Range has pairs for; without a Range they all pass unchanged. Compute
// sets the size of Out, so the vector's earlier contents don't matter.
void TPDFFunction::Evaluate(std::span<const double> In, std::vector<double>& Out) const {
  Compute(In, Out);
  for (size_t j = 0; j < Out.size() && 2 * j + 1 < Range.size(); ++j)
    Out[j] = Clip(Out[j], Range[2 * j], Range[2 * j + 1]);
}

}  // namespace pagelore
