#include "engine/engine.h"

#include <exception>
#include <new>

#include "engine/pdf_date.h"
#include "pages/page_tree.h"
#include "platform/platform.h"
#include "platform/wide_file_stream.h"
#include "security/md5.h"
#include "structure/text_string.h"

namespace pagelore {

const char16_t kEngineBanner[] = u"Pagelore 0.1";
const char kFileChangedFailure[] = "the file was changed or cut short by another program after it was opened";

namespace {

constexpr int32_t kHandleBase = 0x58000000;
constexpr int32_t kHandleIndexMask = 0x07FFFFFF;

// Sets an /Info entry: a string value is replaced in place, anything else by a new string.
void SetInfoEntry(TPDFDictionary* Info, std::string_view Key, std::u16string_view Text) {
  std::string bytes = EncodeTextString(Text);
  if (TPDFString* s = As<TPDFString>(DictGet(Info, Key, true))) {
    s->Value = bytes;
    return;
  }
  Info->SetValue(Key, Info->Owner->CreateString(bytes, false));
}

std::u16string Ascii(std::string_view s) {
  return std::u16string(s.begin(), s.end());
}

}  // namespace

TEngine::TEngine() {
  ComInitialized = platform::ComInitialize();
  auto doc = std::make_unique<TPDFDocument>(&MakePageTree);
  BuildBlankDocument(*doc);
  TPDFDocument* raw = doc.get();
  Documents_.push_back(std::move(doc));
  SelectDocument(RegisterDocument(raw));
  SelectPage(1);
}

TEngine::~TEngine() {
  try {
    CurrentDocument_ = nullptr;
    Documents_.clear();
  } catch (...) {
  }
  Handles_.clear();
  HandleIndex_.clear();
  if (ComInitialized) platform::ComUninitialize();
}

void TEngine::BuildBlankDocument(TPDFDocument& Doc) {
  Doc.SetVersionText("1.4");
  TPDFStructure& s = Doc.Objects();
  TPDFDictionary* root = s.CreateDictionary();
  TPDFDictionary* page = s.CreateDictionary();
  TPDFDictionary* catalog = s.CreateDictionary();
  TPDFDictionary* info = s.CreateDictionary();
  TPDFDictionary* resources = s.CreateDictionary();
  TPDFIndObj* rootRec = Doc.AddIndirect(root);
  TPDFIndObj* pageRec = Doc.AddIndirect(page);
  TPDFIndObj* catalogRec = Doc.AddIndirect(catalog);
  TPDFIndObj* infoRec = Doc.AddIndirect(info);

  root->SetValue("Type", s.GetName("Pages"));
  root->SetValue("Count", s.CreateNumeric(1));
  TPDFArray* kids = s.CreateArray();
  kids->Add(s.CreateIndRef(pageRec->ObjNum, pageRec->GenNum));
  root->SetValue("Kids", kids);

  const int64_t box[4] = {0, 0, 612, 792};
  page->SetValue("Type", s.GetName("Page"));
  page->SetValue("Parent", s.CreateIndRef(rootRec->ObjNum, rootRec->GenNum));
  page->SetValue("MediaBox", s.CreateIntegerArray(box));
  page->SetValue("CropBox", s.CreateIntegerArray(box));
  page->SetValue("Resources", resources);

  TPDFArray* procSet = s.CreateArray();
  for (std::string_view n : {"PDF", "Text", "ImageB", "ImageC", "ImageI"}) procSet->Add(s.GetName(n));
  resources->SetValue("ProcSet", procSet);

  catalog->SetValue("Type", s.GetName("Catalog"));
  catalog->SetValue("Pages", s.CreateIndRef(rootRec->ObjNum, rootRec->GenNum));

  TPDFDictionary* trailer = Doc.Trailer();
  trailer->SetValue("Root", s.CreateIndRef(catalogRec->ObjNum, catalogRec->GenNum));
  trailer->SetValue("Info", s.CreateIndRef(infoRec->ObjNum, infoRec->GenNum));
  // The identifier only has to differ between documents: the digest of a date and time text.
  platform::TLocalTime t = platform::LocalTimeNow();
  std::string stamp = PDFDateOf(t) + "." + std::to_string(t.Millisecond);
  std::string id = MD5(stamp);
  TPDFString* idString = s.CreateString(id, true);
  TPDFArray* ids = s.CreateArray();
  ids->Add(idString);
  ids->Add(idString);
  trailer->SetValue("ID", ids);

  SetInfoEntry(info, "Producer", kEngineBanner);
  SetInfoEntry(info, "Creator", kEngineBanner);
  SetInfoEntry(info, "CreationDate", Ascii(PDFDateNow()));
  SetInfoEntry(info, "ModDate", Ascii(PDFDateNow()));
  Doc.BuildPageTree(root);
}

int32_t TEngine::Register(THandleKind Kind, void* Ptr) {
  if (!Ptr) return 0;
  auto it = HandleIndex_.find(Ptr);
  if (it != HandleIndex_.end()) return kHandleBase + it->second;
  if (Handles_.size() > static_cast<size_t>(kHandleIndexMask)) return 0;
  int32_t index = static_cast<int32_t>(Handles_.size());
  Handles_.push_back({Kind, Ptr});
  HandleIndex_.emplace(Ptr, index);
  return kHandleBase + index;
}

int32_t TEngine::RegisterObject(TPDFObject* Obj) {
  return Register(THandleKind::Object, Obj);
}
int32_t TEngine::RegisterDocument(TPDFDocument* Doc) {
  return Register(THandleKind::Document, Doc);
}

const TEngine::THandle* TEngine::HandleAt(int32_t H) const {
  if ((H & kHandleBase) != kHandleBase) return nullptr;
  size_t index = static_cast<size_t>(H & kHandleIndexMask);
  if (index >= Handles_.size()) return nullptr;
  return &Handles_[index];
}

TPDFObject* TEngine::ObjectOfHandle(int32_t H) const {
  const THandle* h = HandleAt(H);
  return h && h->Kind == THandleKind::Object ? static_cast<TPDFObject*>(h->Ptr) : nullptr;
}

TPDFIndRef* TEngine::RefOfHandle(int32_t H) const {
  return As<TPDFIndRef>(ObjectOfHandle(H));
}
TPDFDictionary* TEngine::DictionaryOfHandle(int32_t H) const {
  return As<TPDFDictionary>(ObjectOfHandle(H));
}

TPDFDocument* TEngine::DocumentOfHandle(int32_t H) const {
  const THandle* h = HandleAt(H);
  return h && h->Kind == THandleKind::Document ? static_cast<TPDFDocument*>(h->Ptr) : nullptr;
}

int32_t TEngine::SelectDocument(int32_t H) {
  TPDFDocument* d = DocumentOfHandle(H);
  if (!d) return 0;
  for (const auto& owned : Documents_)
    if (owned.get() == d) {
      CurrentDocument_ = d;
      return 1;
    }
  return 0;
}

TPDFPageTree* TEngine::CurrentPageTree() const {
  return CurrentDocument_ ? PageTreeOf(*CurrentDocument_) : nullptr;
}

int32_t TEngine::SelectPage(int32_t Page) {
  TPDFPageTree* tree = CurrentPageTree();
  if (!tree) return 0;
  // The page selected before is done with.
  CurrentDocument_->ReleasePage();
  TPageWork work(*CurrentDocument_, Page);
  tree->SetCurrentPage(Page);
  return tree->CurrentPageNumber == Page ? 1 : 0;
}

double TEngine::PageWidth() {
  TPDFPageTree* tree = CurrentPageTree();
  if (!tree) return 0;
  TPageWork work(*CurrentDocument_, tree->CurrentPageNumber);
  tree->EnsureCurrentPage();
  return tree->BoxWidth() * CurrentDocument_->TextOptions().UnitScale;
}

double TEngine::PageHeight() {
  TPDFPageTree* tree = CurrentPageTree();
  if (!tree) return 0;
  TPageWork work(*CurrentDocument_, tree->CurrentPageNumber);
  tree->EnsureCurrentPage();
  return tree->BoxHeight() * CurrentDocument_->TextOptions().UnitScale;
}

int32_t TEngine::PageCount() {
  TPDFPageTree* tree = CurrentPageTree();
  return tree ? tree->PageCount() : 0;
}

int32_t TEngine::LoadFromFile(std::u16string_view FileName, std::u16string_view Password) {
  if (!platform::FileExists(FileName)) return 0;
  int32_t r = 0;
  try {
    TWideFileStream stream(FileName, 32);
    r = LoadDocument(stream, Password);
  } catch (...) {
    r = 0;
  }
  if (r == 1 && CurrentDocument_) CurrentDocument_->FileName = std::u16string(FileName);
  return r;
}

int32_t TEngine::LoadDocument(TWideFileStream& Stream, std::u16string_view Password) {
  LastErrorCode = kErrorNone;
  LastLoadUnsupportedEncryption = false;
  LoadFailureReason.clear();
  TFileBytes bytes;
  try {
    std::string reason;
    if (!Stream.ReadWhole(MaxFileBytes, bytes, reason, CopyFilesBelow)) {
      LastErrorCode = kErrorNotLoadable;
      LoadFailureReason = std::move(reason);
      return 0;
    }
  } catch (...) {
    LastErrorCode = kErrorNotLoadable;
    return 0;
  }
  return LoadBytes(std::move(bytes), Password);
}

int32_t TEngine::LoadBytes(TFileBytes Bytes, std::u16string_view Password) {
  LastErrorCode = kErrorNone;
  LastLoadUnsupportedEncryption = false;
  LoadFailureReason.clear();
  try {
    auto doc = std::make_unique<TPDFDocument>(&MakePageTree);
    doc->DecodeLimits() = DecodeLimits;
    TLoadResult r = doc->LoadFromBytes(std::move(Bytes), Password);
    return FinishLoad(std::move(doc), r);
  } catch (const std::bad_alloc&) {
    LastErrorCode = kErrorNotLoadable;
    LoadFailureReason = "out of memory";
    return 0;
  } catch (...) {
    LastErrorCode = kErrorNotLoadable;
    return 0;
  }
}

std::vector<std::string> TEngine::Repairs() const {
  if (!CurrentDocument_) return {};
  std::vector<std::string> r = CurrentDocument_->Repairs();
  if (TPDFPageTree* tree = CurrentPageTree();
      tree && tree->PagesCounted() && tree->PageCount() != tree->DeclaredCount())
    r.push_back("page count");
  return r;
}

int32_t TEngine::FinishLoad(std::unique_ptr<TPDFDocument> Doc, TLoadResult Result) {
  LastLoadUnsupportedEncryption = Doc->UnsupportedEncryption();
  // A repaired file of which no page's content survived gives nothing but
  // empty pages: it is refused, as one damaged beyond repair.
  if (Result == TLoadResult::Loaded && !Doc->Repairs().empty())
    if (TPDFPageTree* tree = PageTreeOf(*Doc); tree && !tree->AnyPageHasContent()) {
      LoadFailureReason = "is a PDF file damaged beyond repair (no page's content survives)";
      Result = TLoadResult::NotLoadable;
    }
  switch (Result) {
    case TLoadResult::Loaded: {
      TPDFDocument* raw = Doc.get();
      Documents_.push_back(std::move(Doc));
      SelectDocument(RegisterDocument(raw));
      return 1;
    }
    case TLoadResult::PasswordNotAccepted: LastErrorCode = kErrorPassword; return 0;
    case TLoadResult::OutOfMemory:
      LastErrorCode = kErrorNotLoadable;
      LoadFailureReason = "out of memory";
      return 0;
    case TLoadResult::NotLoadable:
    default: LastErrorCode = kErrorNotLoadable; return 0;
  }
}

}  // namespace pagelore
