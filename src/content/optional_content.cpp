#include "content/optional_content.h"

#include <algorithm>
#include <string_view>

#include "structure/pdf_object.h"

namespace pagelore {

namespace {

// Visibility expressions nest no deeper than this and look at no more terms.
constexpr int kMaxExpressionDepth = 32;
constexpr int kMaxExpressionTerms = 10000;
// Groups read from one /ON or /OFF list.
constexpr int32_t kMaxListedGroups = 100000;

TPDFDictionary* DictionaryOf(TPDFObject* Obj) {
  return As<TPDFDictionary>(ResolveOnce(Obj));
}

}  // namespace

TOptionalContent::TOptionalContent(TPDFDictionary* Catalog) {
  TPDFDictionary* properties = Catalog ? As<TPDFDictionary>(DictGet(Catalog, "OCProperties", true)) : nullptr;
  TPDFDictionary* config = properties ? As<TPDFDictionary>(DictGet(properties, "D", true)) : nullptr;
  if (!config) return;
  // /Unchanged means nothing for the configuration a document opens with: on.
  if (TPDFName* base = As<TPDFName>(DictGet(config, "BaseState", true))) BaseOn_ = base->Value != "OFF";
  // Only the list against the base state says anything.
  if (TPDFArray* list = As<TPDFArray>(DictGet(config, BaseOn_ ? "OFF" : "ON", true))) {
    const int32_t n = std::min(list->Count(), kMaxListedGroups);
    for (int32_t i = 0; i < n; ++i)
      if (TPDFDictionary* g = DictionaryOf(list->Items(i))) Switched_.insert(g);
  }
}

bool TOptionalContent::GroupIsOn(const TPDFDictionary* Group) const {
  const bool listed = Switched_.count(Group) > 0;
  return BaseOn_ ? !listed : listed;
}

bool TOptionalContent::IsVisible(TPDFObject* Entry) {
  TPDFDictionary* d = DictionaryOf(Entry);
  if (!d) return true;
  std::string_view type = DictGetType(d);
  if (type == "OCG") return GroupIsOn(d);
  if (type == "OCMD" || (type.empty() && (d->Get("OCGs") || d->Get("VE")))) return MembershipIsVisible(d);
  return true;
}

bool TOptionalContent::MembershipIsVisible(TPDFDictionary* Md) {
  // A membership is met at every marked section that names it: evaluated once.
  auto [it, fresh] = Memberships_.try_emplace(Md, true);
  if (!fresh) return it->second;
  // A visibility expression, when it is one, decides alone.
  if (TPDFArray* ve = As<TPDFArray>(DictGet(Md, "VE", true))) {
    bool valid = true;
    int budget = kMaxExpressionTerms;
    const bool shown = Expression(ve, 0, budget, valid);
    if (valid) return it->second = shown;
  }
  int on = 0, off = 0;
  auto count = [&](TPDFObject* Obj) {
    if (TPDFDictionary* g = DictionaryOf(Obj)) ++(GroupIsOn(g) ? on : off);
  };
  TPDFObject* ocgs = ResolveOnce(Md->Get("OCGs"));
  if (TPDFArray* a = As<TPDFArray>(ocgs)) {
    for (TPDFObject* item : a->ItemVector()) count(item);
  } else {
    count(ocgs);
  }
  // Without a group the membership has no effect.
  if (on + off == 0) return it->second = true;
  std::string_view policy = "AnyOn";
  if (TPDFName* p = As<TPDFName>(DictGet(Md, "P", true))) policy = p->Value;
  bool shown;
  if (policy == "AllOn")
    shown = off == 0;
  else if (policy == "AllOff")
    shown = on == 0;
  else if (policy == "AnyOff")
    shown = off > 0;
  else  // AnyOn, the default for a policy no one knows too
    shown = on > 0;
  return it->second = shown;
}

bool TOptionalContent::Expression(TPDFObject* E, int Depth, int& Budget, bool& Valid) const {
  if (!Valid) return true;
  if (--Budget < 0 || Depth > kMaxExpressionDepth) {
    Valid = false;
    return true;
  }
  E = ResolveOnce(E);
  if (TPDFDictionary* g = As<TPDFDictionary>(E)) return GroupIsOn(g);
  TPDFArray* a = As<TPDFArray>(E);
  TPDFName* op = a && a->Count() >= 2 ? As<TPDFName>(ResolveOnce(a->Items(0))) : nullptr;
  if (!op) {
    Valid = false;
    return true;
  }
  if (op->Value == "Not") {
    if (a->Count() != 2) Valid = false;
    return !Expression(a->Items(1), Depth + 1, Budget, Valid);
  }
  const bool all = op->Value == "And";
  if (!all && op->Value != "Or") {
    Valid = false;
    return true;
  }
  bool result = all;
  for (int32_t i = 1; i < a->Count() && Valid; ++i) {
    const bool term = Expression(a->Items(i), Depth + 1, Budget, Valid);
    result = all ? (result && term) : (result || term);
  }
  return result;
}

}  // namespace pagelore
