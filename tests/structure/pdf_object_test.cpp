#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "structure/pdf_structure.h"

namespace pagelore {
namespace {

TEST(ObjectWriteOut, Numbers) {
  TPDFStructure t;
  struct {
    double v;
    const char* text;
  } cases[] = {{1.23456, "1.2346"},
               {0.00004, "0"},
               {1.5, "1.5"},
               {0.25, "0.25"},
               {-0.25, "-0.25"},
               {3, "3"},
               {0, "0"},
               {-1, "-1"},
               {100, "100"},
               {-0.00006, "-0.0001"},
               {2.00005, "2"},
               {1e20, "100000000000000000000"}};
  for (auto& c : cases) EXPECT_EQ(t.CreateNumeric(c.v)->Text(), c.text) << c.v;
}

TEST(ObjectWriteOut, NamesStringsAndContainers) {
  TPDFStructure t;
  EXPECT_EQ(t.CreateName("A B")->Text(), "/A#20B");
  EXPECT_EQ(t.CreateName("a#b/(c)")->Text(), "/a#23b#2F#28c#29");
  EXPECT_EQ(t.CreateName(std::string("\x80\x7F~", 3))->Text(), "/#80#7F~");
  EXPECT_EQ(t.CreateString("a(b)c\\\n\r\t\b\f\v", false)->Text(), "(a\\(b\\)c\\\\\\n\\r\\t\\b\\f\v)");
  EXPECT_EQ(t.CreateString("\x01\xAB", true)->Text(), "<01AB>");
  EXPECT_EQ(t.CreateIndRef(12, 3)->Text(), "12 3 R");
  EXPECT_EQ(t.CreateBoolean(true)->Text(), "true");
  EXPECT_EQ(t.CreateNull()->Text(), "null");
  const int64_t ints[] = {1, 2};
  EXPECT_EQ(t.CreateIntegerArray(ints)->Text(), "[ 1 2 ]");
  TPDFDictionary* d = t.CreateDictionary();
  d->SetValue("Type", t.GetName("Page"));
  EXPECT_EQ(d->Text(), "<<\n/Type /Page\n>>\n");  // multi-line by default
  t.MultiLineDictionaries = false;
  EXPECT_EQ(d->Text(), "<< /Type /Page >>\n");
  d->SetValue("Count", t.CreateNumeric(2));
  EXPECT_EQ(d->Text(), "<<\n/Type /Page\n/Count 2\n>>\n");
}

TEST(ObjectWriteOut, LongArraysBreakLines) {
  TPDFStructure t;
  std::vector<int64_t> many(60, 12345);
  std::string text = t.CreateIntegerArray(many)->Text();
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    EXPECT_LE(nl - start, 88u);
    start = nl + 1;
  }
  EXPECT_NE(text.find('\n'), std::string::npos);
}

TEST(Dictionary, Lookups) {
  TPDFStructure t;
  TPDFDictionary* d = t.CreateDictionary();
  d->AppendEntry(t.CreateName("K"), t.CreateNumeric(1));
  d->AppendEntry(t.CreateName("K"), t.CreateNumeric(2));
  EXPECT_EQ(As<TPDFNumeric>(DictGet(d, "K", false))->Value, 1);  // the first of duplicates
  d->SetValue("Length", t.CreateIndRef(5, 0));
  EXPECT_EQ(DictGet(d, "Length", true), nullptr);  // no resolver: nil
  EXPECT_TRUE(Is<TPDFIndRef>(DictGet(d, "Length", false)));
  d->SetValue("A", t.CreateNumeric(2.5));
  d->SetValue("B", t.CreateNumeric(3.5));
  d->SetValue("N", t.CreateName("x"));
  EXPECT_EQ(DictGetInteger(d, "A", -1), 2);
  EXPECT_EQ(DictGetInteger(d, "B", -1), 4);
  EXPECT_EQ(DictGetInteger(d, "N", -1), -1);
  EXPECT_EQ(DictGetInteger(d, "Missing", 9), 9);
  // Replacing a value keeps the entry's position.
  int32_t at = d->IndexOfKey("A");
  d->SetValue("A", t.CreateNumeric(7));
  EXPECT_EQ(d->IndexOfKey("A"), at);
  EXPECT_EQ(DictGetType(d), "");
  d->SetValue("Type", t.GetName("Font"));
  EXPECT_EQ(DictGetType(d), "Font");
  d->DeleteKey("A");
  EXPECT_EQ(d->IndexOfKey("A"), -1);
  EXPECT_EQ(d->IndexOfKey("B"), at);  // later entries move down
}

TEST(Dictionary, LargeDictionariesKeepFirstMatchAndPositions) {
  TPDFStructure t;
  TPDFDictionary* d = t.CreateDictionary();
  for (int i = 0; i < 100; ++i) {
    std::string key = "k";
    key += std::to_string(i);
    d->SetValue(key, t.CreateNumeric(i));
  }
  d->AppendEntry(t.CreateName("k5"), t.CreateNumeric(-5));  // a duplicate: the first still wins
  EXPECT_EQ(d->IndexOfKey("k5"), 5);
  EXPECT_EQ(DictGetInteger(d, "k99", -1), 99);
  d->DeleteKey("k0");
  EXPECT_EQ(d->IndexOfKey("k5"), 4);
  EXPECT_EQ(d->IndexOfKey("k0"), -1);
  d->SetValue("k0", t.CreateNumeric(7));
  EXPECT_EQ(d->IndexOfKey("k0"), d->EntryCount() - 1);
  // The parser's last-duplicate-wins rule over a large dictionary.
  std::string text = "<<";
  for (int i = 0; i < 50000; ++i) {
    text += " /a";
    text += std::to_string(i % 1000);
    text += ' ';
    text += std::to_string(i);
  }
  text += " >>";
  TPDFDictionary* big = As<TPDFDictionary>(t.ParseText(text));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->EntryCount(), 1000);
  EXPECT_EQ(DictGetInteger(big, "a7", -1), 49007);
  EXPECT_EQ(big->IndexOfKey("a7"), 7);
}

// Large dictionaries find keys through an index; every lookup must still give
// what the linear search gives, through appends, duplicates and removals.
TEST(Dictionary, LargeDictionariesLookUpLikeSmallOnes) {
  TPDFStructure t;
  TPDFDictionary* d = t.CreateDictionary();
  std::vector<std::string> keys;  // the key of each entry, in order
  auto name = [](int k) { return std::string(1, 'K').append(std::to_string(k)); };
  auto check = [&](const char* step) {
    for (int k = 0; k < 130; ++k) {
      std::string key = name(k);
      auto it = std::find(keys.begin(), keys.end(), key);
      int32_t expected = it == keys.end() ? -1 : static_cast<int32_t>(it - keys.begin());
      ASSERT_EQ(d->IndexOfKey(key), expected) << step << " " << key;
    }
  };
  for (int k = 0; k < 100; ++k) {
    d->PutParsed(t.CreateName(name(k)), t.CreateNumeric(k));
    keys.push_back(name(k));
  }
  check("parsed");
  d->PutParsed(t.CreateName("K7"), t.CreateNumeric(-7));  // a repeated key keeps its place
  EXPECT_EQ(As<TPDFNumeric>(d->Get("K7"))->Value, -7);
  d->AppendEntry(t.CreateName("K3"), t.CreateNumeric(-3));  // a duplicate: the first is found
  keys.push_back("K3");
  d->SetValue("K120", t.CreateNumeric(120));
  keys.push_back("K120");
  check("appended");
  EXPECT_EQ(As<TPDFNumeric>(d->Get("K3"))->Value, 3);
  d->RemoveKey("K3");
  keys.erase(keys.begin() + 3);
  d->DeleteKey("K50");
  keys.erase(std::find(keys.begin(), keys.end(), "K50"));
  check("removed");
  EXPECT_EQ(As<TPDFNumeric>(d->Get("K3"))->Value, -3);  // the duplicate comes forward
  d->ClearEntries();
  keys.clear();
  check("cleared");
}

TEST(Structure, ParsingStopsAtTheObjectLimit) {
  TPDFStructure t;
  t.ParseLimit = 50;
  size_t used = 0;
  EXPECT_TRUE(Is<TPDFArray>(t.ParseObject("[1 2 3]", used)));
  // An array of a hundred numbers does not fit: the whole parse gives a null object.
  std::string big = "[";
  for (int i = 0; i < 100; ++i) big += "0 ";
  EXPECT_TRUE(Is<TPDFNull>(t.ParseObject(big + "]", used)));
  EXPECT_LE(t.ObjectCount(), 52u);
}

TEST(Dictionary, AssignEntriesAcrossTables) {
  TPDFStructure a, b;
  TPDFDictionary* src = a.CreateDictionary();
  src->SetValue("Name", a.CreateString("x y", false));
  src->SetValue("Ref", a.CreateIndRef(3, 0));
  TPDFDictionary* dst = b.CreateDictionary();
  dst->AssignEntries(src);
  ASSERT_EQ(dst->EntryCount(), 2);
  EXPECT_EQ(As<TPDFString>(dst->Get("Name"))->Value, "x y");
  EXPECT_EQ(dst->Get("Name")->Owner, &b);
  TPDFDictionary* same = a.CreateDictionary();
  same->AssignEntries(src);
  EXPECT_EQ(same->Get("Name"), src->Get("Name"));  // same table: shared values
}

TEST(Structure, NameInterning) {
  TPDFStructure t;
  TPDFName* parsed = t.CreateName("Type");
  EXPECT_FALSE(parsed->Shared);
  TPDFName* a = t.GetName("Type");
  EXPECT_EQ(a, parsed);  // the first registered name of a common value is reused
  EXPECT_TRUE(a->Shared);
  EXPECT_EQ(t.GetName("Type"), a);
  TPDFName* f1 = t.GetName("Foo");
  TPDFName* f2 = t.GetName("Foo");
  EXPECT_NE(f1, f2);
  EXPECT_TRUE(f1->Shared && f2->Shared);
  // Only the values GetName shares are indexed.
  EXPECT_EQ(t.FindName("Foo"), nullptr);
  EXPECT_EQ(t.FindName("Bar"), nullptr);
  // Common by the substring test alone (a name can hold brackets through #5B and #5D).
  TPDFName* odd = t.CreateName("Type][Subtype");
  EXPECT_EQ(t.FindName("Type][Subtype"), odd);
  EXPECT_EQ(t.GetName("Type][Subtype"), odd);
  TPDFName* first = t.CreateName("MediaBox");
  t.CreateName("WinAnsiEncoding");
  EXPECT_EQ(t.GetName("MediaBox"), first);
  EXPECT_EQ(t.FindName("WinAnsiEncodin"), nullptr);
  EXPECT_NE(t.FindName("WinAnsiEncoding"), nullptr);
  // Names of a common name's length and ends that are not one.
  for (std::string_view n : {"Txxe", "ImagxB", "IOageC", "Pbges", "MbdiaBox", "F", "iMRb", "Type0"})
    EXPECT_EQ(CommonNameIndex(n), -1) << n;
  EXPECT_GE(CommonNameIndex("ImageC"), 0);
  EXPECT_NE(CommonNameIndex("ImageC"), CommonNameIndex("ImageI"));
}

TEST(Structure, FirstNameOfAValueFollowsRenamesAndFrees) {
  TPDFStructure t;
  TPDFName* a = t.CreateName("Font");
  TPDFName* b = t.CreateName("Font");
  TPDFName* c = t.CreateName("Type");
  TPDFName* plain = t.CreateName("Plain");
  t.RenameName(a, "Type");  // a comes before c, and b is now the first Font
  EXPECT_EQ(t.FindName("Font"), b);
  EXPECT_EQ(t.FindName("Type"), a);
  t.ReleaseObject(b);
  EXPECT_EQ(t.FindName("Font"), nullptr);
  t.ReleaseObject(a);
  EXPECT_EQ(t.FindName("Type"), c);
  t.ReleaseObject(c);
  EXPECT_EQ(t.FindName("Type"), nullptr);
  // A name renamed into and out of the shared values.
  t.RenameName(plain, "Type");
  EXPECT_EQ(t.FindName("Type"), plain);
  t.RenameName(plain, "Plainer");
  EXPECT_EQ(t.FindName("Type"), nullptr);
  // Page work: the first of a value goes with the page, and the kept name
  // after it takes its place until it is freed too.
  TPDFName* before = t.CreateName("Pages");
  t.SetTransient(true);
  t.CreateName("Page");
  t.CreateName("Page");
  TPDFName* kept = t.CreateName("Page");
  t.CreateName("Pages");
  t.Keep(kept);
  t.SetTransient(false);
  t.MarkDoomed();
  t.FreeDoomed();
  EXPECT_EQ(t.FindName("Page"), kept);
  EXPECT_EQ(t.FindName("Pages"), before);
  t.ReleaseObject(kept);
  EXPECT_EQ(t.FindName("Page"), nullptr);
  t.ReleaseObject(before);
  EXPECT_EQ(t.FindName("Pages"), nullptr);
}

// Freed objects' blocks serve the next objects of any class of their size,
// on whatever thread frees or makes them.
TEST(Structure, ObjectMemoryIsReusedWhole) {
  auto fill = [](TPDFStructure& t, int n, int salt) {
    TPDFArray* all = t.CreateArray();
    for (int i = 0; i < n; ++i) {
      TPDFDictionary* d = t.CreateDictionary();
      d->SetValue("N", t.CreateNumeric(i + salt));
      d->SetValue("Name", t.CreateName("a name longer than its inline room " + std::to_string(i + salt)));
      d->SetValue("R", t.CreateIndRef(i, salt));
      all->Add(i % 2 ? static_cast<TPDFObject*>(d) : t.CreateString(std::string(40, 'x'), false));
    }
    return all;
  };
  auto check = [](TPDFArray* all, int n, int salt) {
    ASSERT_EQ(all->Count(), n);
    for (int i = 1; i < n; i += 2) {
      TPDFDictionary* d = As<TPDFDictionary>(all->Items(i));
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(As<TPDFNumeric>(d->Get("N"))->Value, i + salt);
      EXPECT_EQ(As<TPDFName>(d->Get("Name"))->Value, "a name longer than its inline room " + std::to_string(i + salt));
      EXPECT_EQ(As<TPDFIndRef>(d->Get("R"))->GenNum, salt);
    }
  };
  TPDFStructure t;
  for (int round = 0; round < 3; ++round) {
    TPDFArray* all = fill(t, 6000, round);
    check(all, 6000, round);
    t.Clear();
  }
  // Made on one thread, freed on another after the first has ended.
  auto made = std::make_unique<TPDFStructure>();
  TPDFArray* all = nullptr;
  std::thread([&] { all = fill(*made, 3000, 7); }).join();
  check(all, 3000, 7);
  made.reset();
  check(fill(t, 3000, 9), 3000, 9);
}

TEST(Structure, ReleaseKeepsHeldObjects) {
  TPDFStructure t;
  TPDFDictionary* d = t.CreateDictionary();
  TPDFNumeric* n = t.CreateNumeric(4);
  d->SetValue("N", n);
  size_t count = t.ObjectCount();
  t.ReleaseObject(n);
  EXPECT_EQ(t.ObjectCount(), count);  // still held by the dictionary
  EXPECT_EQ(As<TPDFNumeric>(d->Get("N"))->Value, 4);
  TPDFNumeric* loose = t.CreateNumeric(5);
  t.ReleaseObject(loose);
  EXPECT_EQ(t.ObjectCount(), count);
  // Releasing the container frees it but keeps its children registered.
  d->Release();
  EXPECT_EQ(t.ObjectCount(), count - 1);
  EXPECT_EQ(n->Value, 4);
}

TEST(Structure, SetValueOnItselfIsIgnored) {
  TPDFStructure t;
  TPDFDictionary* d = t.CreateDictionary();
  d->SetValue("Self", d);
  EXPECT_EQ(d->EntryCount(), 0);
}

TEST(Stream, RawDataAndContent) {
  TPDFStructure t;
  TPDFStream* s = t.CreateStream("hello", false);
  EXPECT_EQ(s->RawData(), "hello");
  EXPECT_EQ(DictGetInteger(s->Dictionary, "Length", -1), 5);
  s->SetContent("hello hello hello", true);
  EXPECT_EQ(DictGetName(s->Dictionary, "Filter"), "FlateDecode");
  EXPECT_EQ(s->DecodeStream(), "hello hello hello");
  EXPECT_EQ(DictGetInteger(s->Dictionary, "Length", -1), static_cast<int32_t>(s->RawData().size()));
}

// Encrypted bytes are decrypted once, by their first reader, whoever that is
// (the decoder, the write-out); /Length then follows the clear bytes.
TEST(Stream, DecryptionWaitsForTheFirstRead) {
  struct TCounter {
    int Calls = 0;
    static std::string Decrypt(void* Context, std::string_view Key, std::string_view Bytes) {
      ++static_cast<TCounter*>(Context)->Calls;
      return std::string(Key) + ":" + std::string(Bytes.rbegin(), Bytes.rend());
    }
  } counter;
  TPDFStructure t;
  t.OnDecryptStream = &TCounter::Decrypt;
  t.DecryptContext = &counter;
  const std::string file = "stored";
  TPDFStream* s = t.CreateStream(std::string(), false);
  s->BorrowRawData(file);
  s->DecryptOnUse("k");
  EXPECT_EQ(counter.Calls, 0);
  std::string text;
  s->SaveToText(text);
  EXPECT_EQ(text, "<<\n/Length 8\n>>\nstream\nk:derots\nendstream");
  EXPECT_EQ(s->DecodeStream(), "k:derots");
  EXPECT_EQ(counter.Calls, 1);

  // New bytes replace what waited for decryption.
  TPDFStream* replaced = t.CreateStream(std::string(), false);
  replaced->BorrowRawData(file);
  replaced->DecryptOnUse("k");
  replaced->SetRawData("clear");
  EXPECT_EQ(replaced->RawData(), "clear");
  EXPECT_EQ(counter.Calls, 1);
}

}  // namespace
}  // namespace pagelore
