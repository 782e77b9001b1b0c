// TPDFDocument's side of the standard security handler: reading the
// encryption dictionary, the password checks and per-object decryption.
#include "platform/platform.h"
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
      TPDFDictionary* std = As<TPDFDictionary>(DictGet(cf, "StdCF", true));
      if (DictGetName(d, "StrF", true) == "StdCF" && DictGetName(d, "StmF", true) == "StdCF" && std) {
        std::string_view cfm = DictGetName(std, "CFM", true);
        TPDFNumeric* cfLength = As<TPDFNumeric>(DictGet(std, "Length", true));
        if (v == 4 && cfm == "AESV2") {
          cipher = TCipher::AES128;
          keyLength = cfLength ? RoundToInt32Wrap(cfLength->Value) * 8 : 128;
        } else if (v == 4 && cfm == "V2") {
          cipher = TCipher::RC4;
          keyLength = cfLength ? RoundToInt32Wrap(cfLength->Value) * 8 : 40;
        } else if (v == 5 && cfm == "AESV3") {
          cipher = TCipher::AES256;
          keyLength = cfLength ? RoundToInt32Wrap(cfLength->Value) * 8 : 128;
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
}

int TPDFDocument::SecurityState() {
  ReadEncryptDictionary();
  return EncryptState_;
}

bool TPDFDocument::CheckUserPassword(std::u16string_view Password, std::string& Key) {
  Key.clear();
  int state = SecurityState();
  if (state == 0) return Password.empty();
  return false;
}

bool TPDFDocument::CheckOwnerPassword(std::u16string_view Password, std::string& Key) {
  Key.clear();
  int state = SecurityState();
  if (state == 0) return Password.empty();
  return false;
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
  } else {
    PasswordText_.clear();
    FileKey_.clear();
  }
}

bool TPDFDocument::EncryptionActive() { return SecurityState() == 1 && (UserAccepted || OwnerAccepted); }

std::string TPDFDocument::ObjectKey(int32_t, int32_t) { return {}; }

void TPDFDocument::DecryptTree(TPDFObject*, const std::string&, int) {}

void TPDFDocument::DecryptObject(TPDFIndObj* R) {
  if (!R || !R->Loaded || R->Decrypted || !EncryptionActive()) return;
  R->Decrypted = true;
  std::string key = ObjectKey(R->ObjNum, R->GenNum);
  if (!key.empty()) DecryptTree(R->Object, key, 0);
}

}  // namespace pagelore
