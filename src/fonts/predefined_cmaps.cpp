#include "fonts/predefined_cmaps.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "fonts/cmap.h"
#include "fonts/cmap_parser.h"
#include "platform/resources.h"

namespace pagelore {

const std::array<std::string_view, kPredefinedCMapCount> kPredefinedCMapNames = {
    "78-EUC-H",
    "78-EUC-V",
    "78-H",
    "78-RKSJ-H",
    "78-RKSJ-V",
    "78-V",
    "78ms-RKSJ-H",
    "78ms-RKSJ-V",
    "83pv-RKSJ-H",
    "90ms-RKSJ-H",
    "90ms-RKSJ-V",
    "90msp-RKSJ-H",
    "90msp-RKSJ-V",
    "90pv-RKSJ-H",
    "90pv-RKSJ-V",
    "Add-H",
    "Add-RKSJ-H",
    "Add-RKSJ-V",
    "Add-V",
    "Adobe-CNS1-0",
    "Adobe-CNS1-1",
    "Adobe-CNS1-2",
    "Adobe-CNS1-3",
    "Adobe-CNS1-4",
    "Adobe-CNS1-5",
    "Adobe-CNS1-6",
    "Adobe-GB1-0",
    "Adobe-GB1-1",
    "Adobe-GB1-2",
    "Adobe-GB1-3",
    "Adobe-GB1-4",
    "Adobe-GB1-5",
    "Adobe-Japan1-0",
    "Adobe-Japan1-1",
    "Adobe-Japan1-2",
    "Adobe-Japan1-3",
    "Adobe-Japan1-4",
    "Adobe-Japan1-5",
    "Adobe-Japan1-6",
    "Adobe-Korea1-0",
    "Adobe-Korea1-1",
    "Adobe-Korea1-2",
    "B5-H",
    "B5-V",
    "B5pc-H",
    "B5pc-V",
    "CNS-EUC-H",
    "CNS-EUC-V",
    "CNS1-H",
    "CNS1-V",
    "CNS2-H",
    "CNS2-V",
    "ETen-B5-H",
    "ETen-B5-V",
    "ETenms-B5-H",
    "ETenms-B5-V",
    "ETHK-B5-H",
    "ETHK-B5-V",
    "EUC-H",
    "EUC-V",
    "Ext-H",
    "Ext-RKSJ-H",
    "Ext-RKSJ-V",
    "Ext-V",
    "GB-EUC-H",
    "GB-EUC-V",
    "GB-H",
    "GB-V",
    "GBK-EUC-H",
    "GBK-EUC-V",
    "GBK2K-H",
    "GBK2K-V",
    "GBKp-EUC-H",
    "GBKp-EUC-V",
    "GBpc-EUC-H",
    "GBpc-EUC-V",
    "GBT-EUC-H",
    "GBT-EUC-V",
    "GBT-H",
    "GBT-V",
    "GBTpc-EUC-H",
    "GBTpc-EUC-V",
    "H",
    "Hankaku",
    "Hiragana",
    "HKdla-B5-H",
    "HKdla-B5-V",
    "HKdlb-B5-H",
    "HKdlb-B5-V",
    "HKgccs-B5-H",
    "HKgccs-B5-V",
    "HKm314-B5-H",
    "HKm314-B5-V",
    "HKm471-B5-H",
    "HKm471-B5-V",
    "HKscs-B5-H",
    "HKscs-B5-V",
    "Identity-H",
    "Identity-V",
    "Katakana",
    "KSC-EUC-H",
    "KSC-EUC-V",
    "KSC-H",
    "KSC-Johab-H",
    "KSC-Johab-V",
    "KSC-V",
    "KSCms-UHC-H",
    "KSCms-UHC-HW-H",
    "KSCms-UHC-HW-V",
    "KSCms-UHC-V",
    "KSCpc-EUC-H",
    "KSCpc-EUC-V",
    "NWP-H",
    "NWP-V",
    "RKSJ-H",
    "RKSJ-V",
    "Roman",
    "UniCNS-UCS2-H",
    "UniCNS-UCS2-V",
    "UniCNS-UTF16-H",
    "UniCNS-UTF16-V",
    "UniCNS-UTF32-H",
    "UniCNS-UTF32-V",
    "UniCNS-UTF8-H",
    "UniCNS-UTF8-V",
    "UniGB-UCS2-H",
    "UniGB-UCS2-V",
    "UniGB-UTF16-H",
    "UniGB-UTF16-V",
    "UniGB-UTF32-H",
    "UniGB-UTF8-H",
    "UniGB-UTF8-V",
    "UniJIS-UCS2-H",
    "UniJIS-UCS2-HW-H",
    "UniJIS-UCS2-HW-V",
    "UniJIS-UCS2-V",
    "UniJIS-UTF16-H",
    "UniJIS-UTF16-V",
    "UniJIS-UTF32-H",
    "UniJIS-UTF32-V",
    "UniJIS-UTF8-H",
    "UniJIS-UTF8-V",
    "UniJIS2004-UTF16-H",
    "UniJIS2004-UTF16-V",
    "UniJIS2004-UTF32-H",
    "UniJIS2004-UTF32-V",
    "UniJIS2004-UTF8-H",
    "UniJIS2004-UTF8-V",
    "UniJISPro-UCS2-HW-V",
    "UniJISPro-UCS2-V",
    "UniJISPro-UTF8-V",
    "UniJISX0213-UTF32-H",
    "UniJISX0213-UTF32-V",
    "UniJISX02132004-UTF32-H",
    "UniJISX02132004-UTF32-V",
    "UniKS-UCS2-H",
    "UniKS-UCS2-V",
    "UniKS-UTF16-H",
    "UniKS-UTF16-V",
    "UniKS-UTF32-H",
    "UniKS-UTF32-V",
    "UniKS-UTF8-H",
    "UniKS-UTF8-V",
    "V",
    "WP-Symbol",
};

int PredefinedCMapPosition(std::string_view Name) {
  // Positions sorted by name, built once.
  static const std::array<uint8_t, kPredefinedCMapCount> sorted = [] {
    std::array<uint8_t, kPredefinedCMapCount> s{};
    for (int i = 0; i < kPredefinedCMapCount; ++i) s[size_t(i)] = static_cast<uint8_t>(i);
    std::sort(s.begin(), s.end(),
              [](uint8_t a, uint8_t b) { return kPredefinedCMapNames[a] < kPredefinedCMapNames[b]; });
    return s;
  }();
  auto it = std::lower_bound(sorted.begin(), sorted.end(), Name,
                             [](uint8_t i, std::string_view n) { return kPredefinedCMapNames[i] < n; });
  if (it == sorted.end() || kPredefinedCMapNames[*it] != Name) return 0;
  return *it + 1;
}

namespace {

std::unique_ptr<const TCMap> LoadPredefined(int Position) {
  std::string text = platform::LoadResource(kPredefinedCMapResourceBase + Position);
  if (text.empty()) return nullptr;
  auto cmap = std::make_unique<TCMap>();
  if (!ParseCMap(text, *cmap)) return nullptr;
  cmap->RegisteredName = std::string(kPredefinedCMapNames[size_t(Position - 1)]);
  return cmap;
}

// One slot per position, each initialised once by the thread-safe
// initialisation of function-local statics (no mutex needed).
template <int Position>
const TCMap* PredefinedSlot() {
  static const std::unique_ptr<const TCMap> cmap = LoadPredefined(Position);
  return cmap.get();
}

using TSlotFn = const TCMap* (*)();

template <size_t... I>
constexpr std::array<TSlotFn, sizeof...(I)> MakeSlots(std::index_sequence<I...>) {
  return {&PredefinedSlot<int(I) + 1>...};
}

constexpr std::array<TSlotFn, kPredefinedCMapCount> kSlots =
    MakeSlots(std::make_index_sequence<kPredefinedCMapCount>());

TCodePairList LoadCIDToUnicode(int CodePage) {
  return CodePairsFromTable(platform::LoadResource(11000 + CodePage));
}

bool Contains(std::string_view Text, std::string_view Part) {
  return Text.find(Part) != std::string_view::npos;
}

}  // namespace

const TCMap* SharedPredefinedCMap(int Position) {
  if (Position < 1 || Position > kPredefinedCMapCount) return nullptr;
  return kSlots[size_t(Position - 1)]();
}

TCodePairList CodePairsFromTable(std::string_view Bytes) {
  TCodePairList pairs;
  size_t n = std::min<size_t>(Bytes.size() / 2, 65536);
  pairs.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint16_t v = static_cast<uint16_t>(static_cast<unsigned char>(Bytes[2 * i]) |
                                       (static_cast<unsigned char>(Bytes[2 * i + 1]) << 8));
    pairs.push_back({static_cast<uint16_t>(i), v});
  }
  return pairs;
}

bool FindCodePair(const TCodePairList& Pairs, uint16_t Key, uint16_t& Value) {
  auto it = std::lower_bound(Pairs.begin(), Pairs.end(), Key, [](const TCodePair& p, uint16_t k) { return p.Key < k; });
  if (it == Pairs.end() || it->Key != Key) return false;
  Value = it->Value;
  return true;
}

const TCodePairList& CIDToUnicodeTable(int CodePage) {
  switch (CodePage) {
    case 936: {
      static const TCodePairList t = LoadCIDToUnicode(936);
      return t;
    }
    case 949: {
      static const TCodePairList t = LoadCIDToUnicode(949);
      return t;
    }
    case 950: {
      static const TCodePairList t = LoadCIDToUnicode(950);
      return t;
    }
    default: {
      static const TCodePairList t = LoadCIDToUnicode(932);
      return t;
    }
  }
}

TOrderingTable OrderingTableFor(std::string_view EncodingName, std::string_view CIDSystemInfo) {
  static constexpr std::string_view kJapanNames =
      "*H*V*78-H*78-V*EUC-H*EUC-V*78-EUC-H*78-EUC-V*Ext-H*Ext-V*NWP-H*NWP-V*Add-H*Add-V*Hankaku*Hiragana*Katakana*"
      "Roman*WP-Symbol*";
  auto pick = [](int codePage, int charSet) { return TOrderingTable{&CIDToUnicodeTable(codePage), charSet}; };
  std::string starred;
  starred.reserve(EncodingName.size() + 2);
  starred.append(1, '*').append(EncodingName).append(1, '*');
  if (Contains(EncodingName, "JIS") || Contains(EncodingName, "RKSJ") || Contains(kJapanNames, starred))
    return pick(932, 128);
  if (Contains(EncodingName, "GB")) return pick(936, 134);
  if (Contains(EncodingName, "KSC") || Contains(EncodingName, "UniKS")) return pick(949, 129);
  if (Contains(EncodingName, "B5") || Contains(EncodingName, "CNS")) return pick(950, 136);
  if (EncodingName.starts_with("Identity-")) {
    if (CIDSystemInfo.starts_with("Adobe-Japan1-")) return pick(932, 128);
    if (CIDSystemInfo.starts_with("Adobe-GB1-")) return pick(936, 134);
    if (CIDSystemInfo.starts_with("Adobe-Korea1-")) return pick(949, 129);
    if (CIDSystemInfo.starts_with("Adobe-CNS1-")) return pick(950, 136);
  }
  return {};
}

TCIDTextRule CIDTextRuleFor(std::string_view EncodingName, std::string_view CIDSystemInfo) {
  if (CIDSystemInfo.empty()) return {};
  if (EncodingName.starts_with("Uni")) {
    if (Contains(EncodingName, "-UCS2-") || Contains(EncodingName, "-UTF16-")) return {TCIDTextKind::UTF16};
    if (Contains(EncodingName, "-UTF8-")) return {TCIDTextKind::UTF8};
    if (Contains(EncodingName, "-UTF32-")) return {TCIDTextKind::UTF32};
  }
  // The ordering names the collection of the CIDs; a predefined CMap's name
  // does too, for the fonts whose ordering is missing or another one.
  static constexpr std::pair<std::string_view, int> kCollections[] = {
      {"Adobe-Japan1-", 932}, {"Adobe-GB1-", 936}, {"Adobe-Korea1-", 949}, {"Adobe-CNS1-", 950}};
  for (const auto& [prefix, codePage] : kCollections)
    if (CIDSystemInfo.starts_with(prefix)) return {TCIDTextKind::Collection, &CIDToUnicodeTable(codePage)};
  if (!EncodingName.starts_with("Identity-") && PredefinedCMapPosition(EncodingName) != 0)
    if (const TCodePairList* t = OrderingTableFor(EncodingName, CIDSystemInfo).Table)
      return {TCIDTextKind::Collection, t};
  return {TCIDTextKind::CodeAsIs};
}

}  // namespace pagelore
