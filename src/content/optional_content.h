// TOptionalContent: which optional content a document shows when it opens.
// The default configuration (/OCProperties /D) turns groups on or off; a
// membership dictionary shows its content by its groups and policy, or by
// its visibility expression. Content that is not shown gives no text.
#pragma once

#include <unordered_map>
#include <unordered_set>

namespace pagelore {

class TPDFDictionary;
class TPDFObject;

class TOptionalContent {
 public:
  // The default configuration of the document whose catalog is Catalog;
  // without a catalog or /OCProperties every group is on.
  explicit TOptionalContent(TPDFDictionary* Catalog);

  // Whether the content that Entry marks is shown: Entry is the /OC of a
  // form or an annotation, or a marked-content property list (a group or a
  // membership dictionary, by reference or direct). Anything else is shown.
  bool IsVisible(TPDFObject* Entry);
  bool GroupIsOn(const TPDFDictionary* Group) const;

 private:
  bool MembershipIsVisible(TPDFDictionary* Membership);
  // A visibility expression; Valid turns false when it is not one.
  bool Expression(TPDFObject* E, int Depth, int& Budget, bool& Valid) const;

  bool BaseOn_ = true;
  // The groups the configuration lists against its base state: /OFF when
  // the base is on, /ON when it is off.
  std::unordered_set<const TPDFDictionary*> Switched_;
  std::unordered_map<const TPDFDictionary*, bool> Memberships_;
};

}  // namespace pagelore
