// A Windows host of PageloreLib.dll: it loads the DLL by its full path, finds
// the seven exports by name and calls them as a host program would, comparing
// every answer with what the Linux build gave for the same files. On 32-bit
// Windows it also measures what each export removes from the stack, which is
// the one thing that tells __stdcall from __cdecl.
//
//   pagelore_windows_host run DLL CASES REFDIR WORKDIR
//   pagelore_windows_host stdcall DLL PDF          (the stack check alone)
//   pagelore_windows_host blank-date DLL OFFSET    (blank document dates end in OFFSET)
//
// Prints one line per failure and "N passed, N failed"; exits 1 on any failure.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host_protocol.h"

namespace {

using namespace pagelore::hosttest;

int Passed = 0;
int Failed = 0;

void Check(bool Ok, const std::string& What, const std::string& Detail = {}) {
  if (Ok) {
    ++Passed;
    return;
  }
  ++Failed;
  std::printf("FAIL: %s%s%s\n", What.c_str(), Detail.empty() ? "" : ": ", Detail.c_str());
  std::fflush(stdout);
}

void Skip(const std::string& What) {
  std::printf("skip: %s\n", What.c_str());
}

int Finish() {
  std::printf("%d passed, %d failed\n", Passed, Failed);
  std::fflush(stdout);
  return Failed ? 1 : 0;
}

std::wstring Wide(std::u16string_view Text) {
  return std::wstring(Text.begin(), Text.end());
}

std::u16string Utf16(std::wstring_view Text) {
  return std::u16string(Text.begin(), Text.end());
}

std::string Utf8(std::wstring_view Text) {
  if (Text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf8(std::u16string_view Text) {
  return Utf8(Wide(Text));
}

std::wstring FromUtf8(std::string_view Text) {
  if (Text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  std::wstring out(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), out.data(), n);
  return out;
}

std::wstring FullPath(const std::wstring& Path) {
  DWORD n = GetFullPathNameW(Path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return Path;
  std::wstring out(n, L'\0');
  n = GetFullPathNameW(Path.c_str(), n, out.data(), nullptr);
  out.resize(n);
  return out;
}

bool FileExists(const std::wstring& Path) {
  DWORD a = GetFileAttributesW(Path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadWholeFile(const std::wstring& Path, std::string& Out) {
  HANDLE h = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  Out.clear();
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) Out.append(buffer, got);
  CloseHandle(h);
  return true;
}

std::string Hex(HRESULT Value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(Value));
  return buffer;
}

template <class T>
T Proc(HMODULE Dll, const char* Name) {
  // Through void(*)(void), the one cast between function types GCC takes without a warning.
  return reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(GetProcAddress(Dll, Name)));
}

HMODULE LoadDll(const std::wstring& Path) {
  std::wstring full = FullPath(Path);
  HMODULE dll = LoadLibraryW(full.c_str());
  Check(dll != nullptr, "LoadLibraryW " + Utf8(full), "error " + std::to_string(GetLastError()));
  return dll;
}

bool FindExports(HMODULE Dll, TExports& X) {
  X.Begin = Proc<decltype(X.Begin)>(Dll, "BeginPDFFile");
  X.End = Proc<decltype(X.End)>(Dll, "EndPDFFile");
  X.PageText = Proc<decltype(X.PageText)>(Dll, "GetPDFPageText");
  X.Info = Proc<decltype(X.Info)>(Dll, "GetPDFInfo");
  X.Bookmarks = Proc<decltype(X.Bookmarks)>(Dll, "ExportBookmark");
  X.Free = Proc<decltype(X.Free)>(Dll, "FreePWideChar");
  X.PageCount = Proc<decltype(X.PageCount)>(Dll, "GetPDFPageCount");
  bool all = X.Begin && X.End && X.PageText && X.Info && X.Bookmarks && X.Free && X.PageCount;
  Check(all, "GetProcAddress finds the seven exports by their plain names");
  Check(!GetProcAddress(Dll, "BeginPDFFile@8") && !GetProcAddress(Dll, "_BeginPDFFile@8") &&
            !GetProcAddress(Dll, "GetPDFInfo@4") && !GetProcAddress(Dll, "GetPDFPageCount@0"),
        "no decorated export names");
  return all;
}

// ---------------------------------------------------------------------------
// Calling convention (32-bit only). A __stdcall callee removes its arguments
// from the stack, a __cdecl one leaves them to the caller. PageloreCalleePops
// pushes Count arguments, calls Fn and returns how far ESP moved back, so a
// build with the wrong convention fails here and nowhere else.
#if defined(__i386__)
const void* RawProc(HMODULE Dll, const char* Name) {
  return reinterpret_cast<const void*>(GetProcAddress(Dll, Name));
}

extern "C" int32_t PageloreCalleePops(const void* Fn, int32_t Count, const int32_t* Args, int32_t* Result);
asm(R"(
  .text
  .globl _PageloreCalleePops
  .def _PageloreCalleePops; .scl 2; .type 32; .endef
_PageloreCalleePops:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 12(%ebp), %ecx
  movl 16(%ebp), %esi
  # Align the call site to 16 bytes once the arguments are pushed.
  movl %esp, %eax
  leal (,%ecx,4), %edx
  subl %edx, %eax
  andl $15, %eax
  subl %eax, %esp
1:
  testl %ecx, %ecx
  jz 2f
  decl %ecx
  pushl (%esi,%ecx,4)
  jmp 1b
2:
  movl %esp, %edi
  call *8(%ebp)
  movl 20(%ebp), %ecx
  movl %eax, (%ecx)
  movl %esp, %eax
  subl %edi, %eax
  leal -12(%ebp), %esp
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");

struct TProbe {
  TProbe(const char* Export, int32_t Bytes, HMODULE Dll)
      : Name(Export), ArgumentBytes(Bytes), Fn(RawProc(Dll, Export)) {}

  const char* Name;
  int32_t ArgumentBytes;
  const void* Fn;
  bool Ok = true;
  std::string Detail;

  int32_t Call(std::vector<int32_t> Args) {
    if (!Fn) {
      Ok = false;
      Detail = "not exported";
      return 0;
    }
    int32_t result = 0;
    int32_t popped = PageloreCalleePops(Fn, static_cast<int32_t>(Args.size()), Args.data(), &result);
    if (popped != ArgumentBytes && Ok) {
      Ok = false;
      Detail = "the callee removed " + std::to_string(popped) + " bytes of arguments from the stack, " +
               std::to_string(ArgumentBytes) + " expected";
    }
    return result;
  }
};

void CheckStdcall(HMODULE Dll, const std::wstring& Pdf) {
  TProbe begin("BeginPDFFile", 8, Dll);
  TProbe end("EndPDFFile", 0, Dll);
  TProbe text("GetPDFPageText", 8, Dll);
  TProbe info("GetPDFInfo", 4, Dll);
  TProbe marks("ExportBookmark", 0, Dll);
  TProbe release("FreePWideChar", 4, Dll);
  // No arguments: either convention pops nothing; this checks that it is exported and answers.
  TProbe count("GetPDFPageCount", 0, Dll);
  // Without an engine, then with a document open; every block goes back.
  info.Call({0});
  text.Call({1, 0});
  marks.Call({});
  release.Call({0});
  count.Call({});
  begin.Call({static_cast<int32_t>(reinterpret_cast<intptr_t>(Pdf.c_str())), 0});
  count.Call({});
  for (int32_t block : {info.Call({0}), text.Call({1, 0}), marks.Call({})})
    if (block) release.Call({block});
  end.Call({});
  for (TProbe* p : {&begin, &end, &text, &info, &marks, &release, &count})
    Check(p->Ok, std::string("__stdcall ") + p->Name, p->Detail);
}
#endif

// ---------------------------------------------------------------------------
// Answers compared with the Linux records.

bool IsDateOfForm(std::u16string_view Value) {
  if (Value.size() != 17 && Value.size() != 23) return false;
  if (Value.substr(0, 2) != u"D:") return false;
  for (size_t i = 2; i < 16; ++i)
    if (Value[i] < u'0' || Value[i] > u'9') return false;
  return true;
}

// Where two texts part, with a little of each from there on.
std::string Difference(std::u16string_view Want, std::u16string_view Got) {
  size_t i = 0;
  while (i < Want.size() && i < Got.size() && Want[i] == Got[i]) ++i;
  auto excerpt = [&](std::u16string_view s) {
    std::string quoted(1, '"');
    quoted += Utf8(s.substr(i, 60));
    quoted += '"';
    return quoted;
  };
  return "lengths " + std::to_string(Want.size()) + " (Linux) and " + std::to_string(Got.size()) +
         " (Windows), first difference at unit " + std::to_string(i) + ": " + excerpt(Want) + " vs " + excerpt(Got);
}

void RunCase(const TExports& X, const std::wstring& File, const std::string& Password,
             const std::vector<TRecord>& Reference, const std::string& Title) {
  if (Reference.empty() || Reference[0].Label != "pages") {
    Check(false, Title, "the reference file is missing or damaged");
    return;
  }
  int32_t pages = std::stoi(Utf8(Reference[0].Value));
  const std::vector<std::string> groups = {"begin", "page", "info", "bookmarks", "end"};
  std::vector<std::string> mismatch(groups.size());
  std::vector<bool> failed(groups.size(), false);
  size_t next = 1;
  bool blank = false;
  auto record = [&](const std::string& Label, const std::u16string& Value) {
    size_t g = 0;
    while (g + 1 < groups.size() && Label.compare(0, groups[g].size(), groups[g]) != 0) ++g;
    std::string problem;
    if (next >= Reference.size()) {
      problem = "no Linux answer for " + Label;
    } else {
      const TRecord& want = Reference[next++];
      if (want.Label != Label) {
        problem = "Linux answered \"" + want.Label + "\" where Windows answered \"" + Label + "\"";
      } else if (blank && (Label == "info 7" || Label == "info 8")) {
        // The blank document's dates are the time of the call: compare their
        // form and their offset from UTC, not the clock.
        if (!IsDateOfForm(Value) || Value.size() != want.Value.size() || Value.substr(16) != want.Value.substr(16))
          problem = Label + ": \"" + Utf8(Value) + "\" is not of the form of \"" + Utf8(want.Value) + "\"";
      } else if (want.Value != Value) {
        problem = Label + ": " + Difference(want.Value, Value);
      }
    }
    if (Label == "begin") blank = Value == u"0";
    if (!problem.empty() && !failed[g]) {
      failed[g] = true;
      mismatch[g] = problem;
    }
  };
  std::u16string name = Utf16(File);
  std::u16string password = Utf16(FromUtf8(Password));
  RunSequence(X, name.c_str(), Password.empty() ? nullptr : password.c_str(), pages, record);
  if (next != Reference.size()) {
    failed[0] = true;
    mismatch[0] = "Linux gave " + std::to_string(Reference.size() - next) + " answers more";
  }
  for (size_t g = 0; g < groups.size(); ++g) Check(!failed[g], Title + ": " + groups[g], mismatch[g]);
}

void CheckWithoutEngine(const TExports& X, const std::string& When) {
  char16_t* text = X.PageText(1, 0);
  char16_t* info = X.Info(0);
  char16_t* marks = X.Bookmarks();
  Check(!text && !info && !marks, "no engine " + When + ": page text, information and bookmarks are nil");
  Check(X.PageCount() == 0, "no engine " + When + ": the page count is 0");
  X.Free(text);
  X.Free(info);
  X.Free(marks);
  X.Free(nullptr);
}

// Blocks come from the process heap, so the host can see their exact size.
void CheckBlocks(const TExports& X, const std::wstring& Pdf) {
  std::u16string name = Utf16(Pdf);
  X.Begin(name.c_str(), nullptr);
  char16_t* version = X.Info(0);
  char16_t* empty = X.PageText(1, 9);
  if (!version || !empty) {
    Check(false, "blocks", "nil while an engine exists");
    X.End();
    return;
  }
  std::u16string before(version);
  HANDLE heap = GetProcessHeap();
  Check(HeapSize(heap, 0, version) == (before.size() + 1) * sizeof(char16_t),
        "blocks: (L + 1) x 2 bytes from the process heap", std::to_string(HeapSize(heap, 0, version)) + " bytes");
  Check(empty[0] == 0 && HeapSize(heap, 0, empty) == sizeof(char16_t), "blocks: an unknown mode gives a 2-byte block");
  X.End();
  Check(before == std::u16string(version), "blocks: a block stays valid after EndPDFFile");
  X.Free(version);
  X.Free(empty);
}

void CheckCom(const TExports& X, const std::wstring& Pdf) {
  std::u16string name = Utf16(Pdf);
  X.Begin(name.c_str(), nullptr);
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Check(hr == S_FALSE, "COM: the engine puts its thread in a single-threaded apartment", Hex(hr));
  if (SUCCEEDED(hr)) CoUninitialize();
  X.End();
  hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Check(hr == S_OK, "COM: EndPDFFile undoes the engine's initialisation", Hex(hr));
  if (SUCCEEDED(hr)) CoUninitialize();

  // A host already in the multi-threaded apartment keeps it: the engine's own
  // initialisation fails there and must not be undone.
  HRESULT host = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Check(X.Begin(name.c_str(), nullptr) == 1, "COM: loads on a thread of the multi-threaded apartment");
  X.End();
  hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Check(hr == S_FALSE, "COM: the host's multi-threaded apartment survives EndPDFFile", Hex(hr));
  if (SUCCEEDED(hr)) CoUninitialize();
  if (SUCCEEDED(host)) CoUninitialize();
}

// The load opens for reading and lets others read but not write, and closes
// the file before BeginPDFFile returns.
void CheckSharing(const TExports& X, const std::wstring& Pdf, const std::wstring& Work) {
  std::wstring file = Work + L"\\sharing.pdf";
  if (!CopyFileW(Pdf.c_str(), file.c_str(), FALSE)) {
    Check(false, "sharing: copy the sample", "error " + std::to_string(GetLastError()));
    return;
  }
  std::u16string name = Utf16(file);
  auto hold = [&](DWORD Access, DWORD Share) {
    return CreateFileW(file.c_str(), Access, Share, nullptr, OPEN_EXISTING, 0, nullptr);
  };
  HANDLE h = hold(GENERIC_READ, FILE_SHARE_READ);
  Check(X.Begin(name.c_str(), nullptr) == 1, "sharing: loads while another reader holds the file");
  X.End();
  CloseHandle(h);
  h = hold(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  Check(X.Begin(name.c_str(), nullptr) == 0, "sharing: does not load while a writer holds the file");
  X.End();
  CloseHandle(h);
  Check(X.Begin(name.c_str(), nullptr) == 1, "sharing: loads once the writer is gone");
  // A host that tries to cut the file short (or rewrite it) while the engine
  // reads it is refused: the bytes stay as they were opened.
  h = hold(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  Check(h == INVALID_HANDLE_VALUE, "sharing: no writer may open the file while the engine lives");
  if (h != INVALID_HANDLE_VALUE) {
    SetFilePointer(h, 10, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
  }
  char16_t* text = X.PageText(1, 0);
  Check(text && text[0] != 0, "sharing: the page text is read after a writer was refused");
  X.Free(text);
  X.End();
  h = hold(GENERIC_READ | GENERIC_WRITE, 0);
  Check(h != INVALID_HANDLE_VALUE, "sharing: the file is free again after EndPDFFile");
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// Four host threads asking at once for what one thread asked alone: the
// exports serialise the calls, so every answer is the same.
struct TThreadCheck {
  const TExports* X;
  std::vector<std::u16string> Expected;
  LONG Wrong = 0;
  std::u16string Ask(size_t I) const {
    const int32_t kinds = 9;
    char16_t* p = I < kinds    ? X->Info(int32_t(I))
                  : I == kinds ? X->Bookmarks()
                               : X->PageText(1, int32_t(I - kinds - 1));
    std::u16string text = p ? std::u16string(p) : u"(nil)";
    X->Free(p);
    return text;
  }
};

DWORD WINAPI AskAll(void* Param) {
  auto* c = static_cast<TThreadCheck*>(Param);
  for (int round = 0; round < 10; ++round)
    for (size_t i = 0; i < c->Expected.size(); ++i)
      if (c->Ask(i) != c->Expected[i]) InterlockedIncrement(&c->Wrong);
  return 0;
}

void CheckThreads(const TExports& X, const std::wstring& Pdf) {
  std::u16string name = Utf16(Pdf);
  X.Begin(name.c_str(), nullptr);
  TThreadCheck c{&X, {}};
  for (size_t i = 0; i < 9 + 1 + 9; ++i) c.Expected.push_back(c.Ask(i));
  HANDLE threads[4];
  for (HANDLE& h : threads) h = CreateThread(nullptr, 0, AskAll, &c, 0, nullptr);
  WaitForMultipleObjects(4, threads, TRUE, INFINITE);
  for (HANDLE h : threads) CloseHandle(h);
  X.End();
  Check(c.Wrong == 0, "threads: four threads at once get the single-threaded answers",
        std::to_string(c.Wrong) + " wrong answers");
}

int RunAll(const std::wstring& DllPath, const std::wstring& CasesPath, const std::wstring& RefDir,
           const std::wstring& WorkDir) {
  HMODULE dll = LoadDll(DllPath);
  TExports x;
  if (!dll || !FindExports(dll, x)) return Finish();
  std::wstring work = FullPath(WorkDir);
  std::wstring refs = FullPath(RefDir);
  CreateDirectoryW(work.c_str(), nullptr);
  std::string list;
  if (!ReadWholeFile(CasesPath, list)) {
    Check(false, "read the case list " + Utf8(CasesPath));
    return Finish();
  }
  std::vector<TCase> cases = ParseCases(list);
  std::wstring sample;
  for (const TCase& c : cases)
    if (c.Name == "sample") sample = FullPath(FromUtf8(c.Path));
  if (sample.empty() || !FileExists(sample)) {
    Check(false, "the case list names the sample document");
    return Finish();
  }

  CheckWithoutEngine(x, "before BeginPDFFile");
  Check(x.End() == 1 && x.End() == 1, "EndPDFFile without an engine returns 1, twice");
#if defined(__i386__)
  CheckStdcall(dll, sample);
#endif

  for (const TCase& c : cases) {
    std::wstring file = FullPath(FromUtf8(c.Path));
    if (c.Has("corpus") && !FileExists(file)) {
      Skip(c.Name + ": the shared corpus file " + c.Path + " is absent");
      continue;
    }
    std::string bytes;
    if (!ReadWholeFile(refs + L"\\" + FromUtf8(c.Name) + L".ref", bytes)) {
      Check(false, c.Name, "no reference file");
      continue;
    }
    std::vector<TRecord> reference = ParseRecords(bytes);
    RunCase(x, file, c.Password, reference, c.Name);
    if (c.Has("copy")) {
      // The same file under a name outside any ANSI code page.
      std::wstring copy = work + L"\\\u00e9\u65e5\u672c " + FromUtf8(c.Name) + L".pdf";
      bool copied = CopyFileW(file.c_str(), copy.c_str(), FALSE) != 0;
      Check(copied, c.Name + ": copy to a non-ASCII name", "error " + std::to_string(GetLastError()));
      if (copied) RunCase(x, copy, c.Password, reference, c.Name + " (as " + Utf8(copy.substr(work.size() + 1)) + ")");
    }
  }

  CheckBlocks(x, sample);
  CheckThreads(x, sample);
  CheckCom(x, sample);
  CheckSharing(x, sample, work);
  CheckWithoutEngine(x, "after EndPDFFile");
  FreeLibrary(dll);
  return Finish();
}

int RunStdcall(const std::wstring& DllPath, const std::wstring& Pdf) {
#if defined(__i386__)
  HMODULE dll = LoadDll(DllPath);
  if (dll) CheckStdcall(dll, FullPath(Pdf));
#else
  (void)DllPath;
  (void)Pdf;
  Skip("the stack check is for 32-bit x86 only");
#endif
  return Finish();
}

int RunBlankDate(const std::wstring& DllPath, const std::wstring& Offset) {
  HMODULE dll = LoadDll(DllPath);
  TExports x;
  if (!dll || !FindExports(dll, x)) return Finish();
  Check(x.Begin(u"pagelore-no-such-file.pdf", nullptr) == 0, "a missing file leaves the blank document");
  for (int32_t kind : {7, 8}) {
    char16_t* block = x.Info(kind);
    std::u16string value = block ? std::u16string(block) : std::u16string();
    x.Free(block);
    std::printf("info %d: %s\n", kind, Utf8(value).c_str());
    Check(IsDateOfForm(value) && value.substr(16) == Utf16(Offset),
          "blank document date " + std::to_string(kind) + " ends in " + Utf8(Offset), Utf8(value));
  }
  x.End();
  return Finish();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == L"run") return RunAll(args[1], args[2], args[3], args[4]);
  if (args.size() == 3 && args[0] == L"stdcall") return RunStdcall(args[1], args[2]);
  if (args.size() == 3 && args[0] == L"blank-date") return RunBlankDate(args[1], args[2]);
  std::fprintf(stderr,
               "usage: pagelore_windows_host run DLL CASES REFDIR WORKDIR\n"
               "       pagelore_windows_host stdcall DLL PDF\n"
               "       pagelore_windows_host blank-date DLL OFFSET\n");
  return 2;
}
