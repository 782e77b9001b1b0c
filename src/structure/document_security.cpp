// TPDFDocument's side of the standard security handler: reading the
// encryption dictionary, the password checks and per-object decryption.
#include "platform/platform.h"
#include "platform/unicode.h"
#include "structure/document.h"
#include "structure/numbers.h"

namespace pagelore {

void TPDFDocument::ReadEncryptDictionary() {
  if (EncryptRead_) return;
  EncryptRead_ = true;
  EncryptState_ = 0;
  Encrypt_ = TEncryptParams{};
  TPDFObject* e = Trailer_ ? Trailer_->Get("Encrypt") : nullptr;
  EncryptPresent_ = e != nullptr;
  if (!e) return;
  EncryptState_ = 2;
  TPDFIndRef* ref = As<TPDFIndRef>(e);
  EncryptObjNum_ = ref ? ref->ObjNum : 0;
  TPDFDictionary* d = As<TPDFDictionary>(ResolveOnce(e));
  if (!d) return;
  auto integer = [](TPDFObject* o) -> int32_t {
    TPDFNumeric* n = As<TPDFNumeric>(o);
    return n ? RoundToInt32Wrap(n->Value) : 0;
  };
  auto directString = [](TPDFObject* o) -> std::string {
    TPDFString* s = As<TPDFString>(o);
    return s ? s->Value : std::string();
  };
  // Values are looked up with one reference resolved, as every other lookup.
  int32_t v = integer(DictGet(d, "V", true));
  int32_t r = integer(DictGet(d, "R", true));
  bool standard = DictGetName(d, "Filter", true) == "Standard";
  TPDFNumeric* length = As<TPDFNumeric>(DictGet(d, "Length", true));
  TCipher cipher = TCipher::None;
  int32_t keyLength = 0;
  if (standard) {
    if (v == 1 && r == 2) {
      cipher = TCipher::RC4;
      keyLength = 40;
    } else if ((v == 1 && r == 3) || (v == 2 && (r == 2 || r == 3))) {
      cipher = TCipher::RC4;
      keyLength = length ? RoundToInt32Wrap(length->Value) : 40;
    } else if ((v == 4 && r == 4) || (v == 5 && (r == 5 || r == 6))) {
      TPDFDictionary* cf = As<TPDFDictionary>(DictGet(d, "CF", true));
      // The crypt filter a name picks: Identity (or none named) leaves the
      // data in clear; false for one this handler cannot apply.
      auto filter = [&](std::string_view key, TCipher& c, int32_t& bits) {
        c = TCipher::None;
        std::string_view name = DictGetName(d, key, true);
        if (name.empty() || name == "Identity") return true;
        TPDFDictionary* f = As<TPDFDictionary>(DictGet(cf, name, true));
        if (!f) return false;
        std::string_view cfm = DictGetName(f, "CFM", true);
        TPDFNumeric* cfLength = As<TPDFNumeric>(DictGet(f, "Length", true));
        if (v == 4 && cfm == "AESV2") {
          c = TCipher::AES128;
          bits = cfLength ? RoundToInt32Wrap(cfLength->Value) * 8 : 128;
        } else if (v == 4 && cfm == "V2") {
          c = TCipher::RC4;
          bits = cfLength ? RoundToInt32Wrap(cfLength->Value) * 8 : 40;
        } else if (v == 5 && cfm == "AESV3") {
          c = TCipher::AES256;
          bits = cfLength ? RoundToInt32Wrap(cfLength->Value) * 8 : 128;
        } else {
          return false;
        }
        return true;
      };
      TCipher strings = TCipher::None, streams = TCipher::None;
      int32_t stringBits = 0, streamBits = 0;
      if (filter("StrF", strings, stringBits) && filter("StmF", streams, streamBits)) {
        if (strings == TCipher::None && streams == TCipher::None) {
          // Only embedded files are encrypted (/EFF): the document reads as plain.
          EncryptState_ = 3;
        } else if (strings == TCipher::None || streams == TCipher::None || strings == streams) {
          cipher = streams != TCipher::None ? streams : strings;
          keyLength = streams != TCipher::None ? streamBits : stringBits;
          Encrypt_.ClearStrings = strings == TCipher::None;
          Encrypt_.ClearStreams = streams == TCipher::None;
        }
      }
    }
  }
  if (cipher != TCipher::None) {
    EncryptState_ = 1;
    Encrypt_.V = v;
    Encrypt_.R = r;
    Encrypt_.KeyLength = keyLength;
    Encrypt_.Cipher = cipher;
    Encrypt_.O = directString(d->Get("O"));
    Encrypt_.U = directString(d->Get("U"));
    if (v == 5) {
      Encrypt_.OE = directString(d->Get("OE"));
      Encrypt_.UE = directString(d->Get("UE"));
      Encrypt_.Perms = directString(d->Get("Perms"));
    }
    if (v == 4 || v == 5)
      if (TPDFBoolean* b = As<TPDFBoolean>(DictGet(d, "EncryptMetadata", true))) Encrypt_.EncryptMetadata = b->Value;
  }
  Encrypt_.P = integer(DictGet(d, "P", true));
  if (EncryptState_ == 1) Encrypt_.FirstID = FirstFileIdentifier();
}

// The first string of the trailer's /ID. A file without an /ID array was
// encrypted with an empty one, as the other readers take it.
std::string TPDFDocument::FirstFileIdentifier() {
  if (TPDFArray* ids = As<TPDFArray>(DictGet(Trailer_, "ID", true))) {
    TPDFString* first = As<TPDFString>(ResolveOnce(ids->Items(0)));
    return first ? first->Value : std::string();
  }
  return {};
}

int TPDFDocument::SecurityState() {
  ReadEncryptDictionary();
  return EncryptState_;
}

namespace {

// Password bytes through the ANSI code page. Revisions 5 and 6 are made by
// current tools with UTF-8 passwords, so those get a second try as UTF-8.
template <class TCheck>
bool TryPassword(const TEncryptParams& Params, std::u16string_view Password, std::string& Key, TCheck Check) {
  std::string ansi = platform::WideToAnsi(Password);
  bool ok = Check(Params, ansi, Key);
  if (!ok && (Params.R == 5 || Params.R == 6)) {
    std::string utf8 = Utf16ToUtf8(Password);
    if (utf8 != ansi) ok = Check(Params, utf8, Key);
    std::fill(utf8.begin(), utf8.end(), '\0');
  }
  std::fill(ansi.begin(), ansi.end(), '\0');
  return ok;
}

}  // namespace

bool TPDFDocument::CheckUserPassword(std::u16string_view Password, std::string& Key) {
  Key.clear();
  int state = SecurityState();
  if (state == 0) return Password.empty();
  if (state == 2) return false;
  if (state == 3) return true;  // nothing the document shows is encrypted
  return TryPassword(Encrypt_, Password, Key, [](const TEncryptParams& p, std::string_view pw, std::string& k) {
    return pagelore::CheckUserPassword(p, pw, k);
  });
}

bool TPDFDocument::CheckOwnerPassword(std::u16string_view Password, std::string& Key) {
  Key.clear();
  int state = SecurityState();
  if (state == 0) return Password.empty();
  if (state == 2) return false;
  if (state == 3) return true;
  return TryPassword(Encrypt_, Password, Key, [](const TEncryptParams& p, std::string_view pw, std::string& k) {
    return pagelore::CheckOwnerPassword(p, pw, k);
  });
}

void TPDFDocument::CheckPassword(std::u16string_view Password) {
  UserAccepted = false;
  OwnerAccepted = false;
  std::string key;
  if (CheckUserPassword(Password, key))
    UserAccepted = true;
  else if (CheckOwnerPassword(Password, key))
    OwnerAccepted = true;
  if (UserAccepted || OwnerAccepted) {
    PasswordText_ = std::u16string(Password);
    FileKey_ = key;
    if (Encrypt_.V == 5) PermsPermissions(Encrypt_, FileKey_, Encrypt_.P);
  } else {
    PasswordText_.clear();
    FileKey_.clear();
  }
}

bool TPDFDocument::EncryptionActive() {
  return SecurityState() == 1 && (UserAccepted || OwnerAccepted);
}

std::string TPDFDocument::ObjectKey(int32_t ObjNum, int32_t GenNum) {
  if (ObjNum == EncryptObjNum_ && EncryptPresent_) return {};
  return pagelore::ObjectKey(Encrypt_, FileKey_, ObjNum, GenNum);
}

void TPDFDocument::DecryptTree(TPDFObject* Obj, const std::string& Key, int Depth) {
  // Parsed objects nest at most as deep as the parser allows.
  if (!Obj || Depth > 300) return;
  switch (Obj->Class()) {
    case TPDFClass::String: {
      TPDFString* s = static_cast<TPDFString*>(Obj);
      if (!Encrypt_.ClearStrings) s->Value = DecryptBytes(Encrypt_.Cipher, Key, s->Value);
      break;
    }
    case TPDFClass::Array:
      for (TPDFObject* item : static_cast<TPDFArray*>(Obj)->ItemVector()) DecryptTree(item, Key, Depth + 1);
      break;
    case TPDFClass::Dictionary:
      for (const auto& e : static_cast<TPDFDictionary*>(Obj)->EntryVector()) DecryptTree(e.Value, Key, Depth + 1);
      break;
    case TPDFClass::Stream: {
      TPDFStream* st = static_cast<TPDFStream*>(Obj);
      std::string_view type = DictGetType(st->Dictionary);
      // Cross-reference streams are stored in clear; so is metadata when the file says so.
      bool clear = type == "XRef" || (type == "Metadata" && !Encrypt_.EncryptMetadata) || Encrypt_.ClearStreams;
      // The bytes wait for their first reader: most streams of a page request
      // (images, embedded files) have none.
      if (!clear) st->DecryptOnUse(Key);
      DecryptTree(st->Dictionary, Key, Depth + 1);
      break;
    }
    default: break;
  }
}

std::string TPDFDocument::DecryptStreamCallback(void* Context, std::string_view Key, std::string_view Bytes) {
  return DecryptBytes(static_cast<TPDFDocument*>(Context)->Encrypt_.Cipher, Key, Bytes);
}

void TPDFDocument::DecryptObject(TPDFIndObj* R) {
  if (!R || !R->Loaded || R->Decrypted || !EncryptionActive()) return;
  R->Decrypted = true;
  std::string key = ObjectKey(R->ObjNum, R->GenNum);
  if (!key.empty()) DecryptTree(R->Object, key, 0);
}

}  // namespace pagelore
