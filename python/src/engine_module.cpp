// pagelore._engine: one engine per Document, reached from Python. Every call
// releases the GIL while the engine works and holds the engine's own lock,
// so Documents on different threads run in parallel and one Document used
// from several threads serialises its calls.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <bit>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "engine/engine.h"
#include "exports/bookmark_tree.h"
#include "page_geometry.h"
#include "page_records.h"
#include "platform/platform.h"
#include "record_types.h"
#include "security/standard_security.h"
#include "structure/document.h"

namespace py = pybind11;
using pagelore::TEngine;

namespace {

// The module's own answer of load_bytes beside the engine's codes: encrypted
// in a way no password opens here.
constexpr int kUnsupportedEncryption = 403;

// A password as the engine takes it: a str as its characters; bytes as they
// are, through the engine's code page, which gives the same bytes back.
std::u16string PasswordOf(const py::object& Password) {
  if (Password.is_none()) return {};
  if (py::isinstance<py::str>(Password)) return Password.cast<std::u16string>();
  if (py::isinstance<py::bytes>(Password) || py::isinstance<py::bytearray>(Password) ||
      py::isinstance<py::memoryview>(Password)) {
    py::buffer_info info = Password.cast<py::buffer>().request();
    return pagelore::platform::AnsiToWide(
        std::string_view(static_cast<const char*>(info.ptr), static_cast<size_t>(info.size * info.itemsize)));
  }
  throw py::type_error("the password must be str or bytes, not " +
                       std::string(py::str(Password.get_type().attr("__name__"))));
}

// UTF-16 from the engine as a Python str. A lone surrogate becomes U+FFFD,
// so that every str the package returns can be encoded.
py::str ToPython(const std::u16string& Text) {
  int order = std::endian::native == std::endian::little ? -1 : 1;
  PyObject* s = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(Text.data()),
                                      static_cast<Py_ssize_t>(Text.size() * sizeof(char16_t)), "replace", &order);
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

// A new reference from the C API, or the Python error it set.
py::object Steal(PyObject* O) {
  if (!O) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(O);
}

class TDocumentEngine {
 public:
  TDocumentEngine() : Engine_(std::make_unique<TEngine>()) {}

  // 0 loaded, 404 password needed or wrong, 403 an encryption that no
  // password opens here, 401 not a loadable PDF.
  int LoadBytes(py::buffer Data, const py::object& PasswordObject) {
    const std::u16string password = PasswordOf(PasswordObject);
    py::buffer_info info = Data.request();
    std::string bytes(static_cast<const char*>(info.ptr), static_cast<size_t>(info.size * info.itemsize));
    py::gil_scoped_release unlocked;
    std::lock_guard<std::mutex> guard(Lock_);
    TEngine& e = Live();
    if (e.LoadBytes(std::move(bytes), password) == 1) return 0;
    if (e.LoadFailureReason == "out of memory") throw std::bad_alloc();
    if (e.LastErrorCode != pagelore::kErrorPassword) return pagelore::kErrorNotLoadable;
    return e.LastLoadUnsupportedEncryption ? kUnsupportedEncryption : pagelore::kErrorPassword;
  }

  // What the load had to rebuild because the file was damaged.
  std::vector<std::string> Repairs() {
    py::gil_scoped_release unlocked;
    std::lock_guard<std::mutex> guard(Lock_);
    return Live().Repairs();
  }

  int PageCount() {
    py::gil_scoped_release unlocked;
    std::lock_guard<std::mutex> guard(Lock_);
    return Live().PageCount();
  }

  py::str PageText(int Page, int Mode) { return ToPython(PageUnits(Page, Mode)); }

  std::u16string PageUnits(int Page, int Mode) {
    std::u16string text;
    std::string failure;
    {
      py::gil_scoped_release unlocked;
      std::lock_guard<std::mutex> guard(Lock_);
      TEngine& e = Live();
      // As the C interface does: a fault inside the request gives empty text,
      // a request that failed gives none.
      try {
        e.SelectPage(Page);
        e.GetPageText(Mode, text);
        failure = e.PageFailure;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        text.clear();
      }
    }
    if (failure == "out of memory") throw std::bad_alloc();
    if (!failure.empty()) throw std::runtime_error(failure);
    return text;
  }

  // The records of mode 3 to 6 as TextBlock objects, or with Flat (modes 5
  // and 6) their Char objects in one list.
  py::object PageBlocks(int Page, int Mode, bool Flat) {
    if (Mode < 3 || Mode > 6 || (Flat && Mode < 5)) throw py::value_error("page_blocks: mode 3 to 6, flat 5 or 6");
    pagelore::python::TPageBlocks blocks(Mode >= 5);
    std::string failure;
    {
      py::gil_scoped_release unlocked;
      std::lock_guard<std::mutex> guard(Lock_);
      TEngine& e = Live();
      // As PageText: a fault inside the request gives no records.
      try {
        std::u16string none;
        e.SelectPage(Page);
        e.GetPageText(Mode, none, &blocks);
        failure = e.PageFailure;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        blocks.Clear();
      }
    }
    if (failure == "out of memory") throw std::bad_alloc();
    if (!failure.empty()) throw std::runtime_error(failure);
    return Steal(blocks.Objects(Flat));
  }

  // The mode 2 records as TextRecord objects.
  py::object PageRecords(int Page) {
    std::u16string text = PageUnits(Page, 2);
    return Steal(pagelore::python::RecordObjects(text));
  }

  std::tuple<double, double> PageSize(int Page) {
    py::gil_scoped_release unlocked;
    std::lock_guard<std::mutex> guard(Lock_);
    TEngine& e = Live();
    e.SelectPage(Page);
    return {e.PageWidth(), e.PageHeight()};
  }

  // /Rotate (0, 90, 180 or 270) and the media box (x0, y0, x1, y1) of a page.
  std::tuple<int, std::tuple<double, double, double, double>> PageGeometry(int Page) {
    py::gil_scoped_release unlocked;
    std::lock_guard<std::mutex> guard(Lock_);
    pagelore::cli::TPageGeometry g = pagelore::cli::PageGeometryOf(Live(), Page);
    return {g.Rotate, {g.X0, g.Y0, g.X1, g.Y1}};
  }

  // The document's encryption as (cipher, key bits, revision), None when it
  // has none: what the info command prints.
  py::object Encryption() {
    std::string cipher;
    int bits = 0, revision = 0;
    {
      py::gil_scoped_release unlocked;
      std::lock_guard<std::mutex> guard(Lock_);
      pagelore::TPDFDocument* doc = Live().CurrentDocument();
      if (!doc || doc->SecurityState() == 0) {
        revision = -1;
      } else {
        const pagelore::TEncryptParams& e = doc->EncryptParams();
        cipher = e.Cipher == pagelore::TCipher::RC4 ? "RC4" : e.Cipher == pagelore::TCipher::None ? "unknown" : "AES";
        bits = pagelore::KeyBytes(e) * 8;
        revision = e.R;
      }
    }
    if (revision < 0) return py::none();
    return py::make_tuple(cipher, bits, revision);
  }

  py::str Info(int Kind) {
    std::u16string text;
    {
      py::gil_scoped_release unlocked;
      std::lock_guard<std::mutex> guard(Lock_);
      TEngine& e = Live();
      try {
        e.GetDocumentInfo(Kind, text);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        text.clear();
      }
    }
    return ToPython(text);
  }

  py::str BookmarkListing() {
    std::u16string text;
    {
      py::gil_scoped_release unlocked;
      std::lock_guard<std::mutex> guard(Lock_);
      TEngine& e = Live();
      try {
        pagelore::TBookmarkTree(e).BuildListing(text);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        text.clear();
      }
    }
    return ToPython(text);
  }

  // The outline in the order of the bookmark listing: (level, title, page)
  // for each item, the title as stored, the page 1-based (0 for none).
  py::list Outline() {
    struct TItem {
      int Level;
      std::u16string Title;
      int Page;
    };
    std::vector<TItem> items;
    {
      py::gil_scoped_release unlocked;
      std::lock_guard<std::mutex> guard(Lock_);
      TEngine& e = Live();
      // Pre-order; an item reached a second time (looping links) ends its branch.
      std::unordered_set<int32_t> visited;
      std::vector<std::pair<int32_t, int>> pending;  // items whose next sibling is still to come
      int32_t current = e.FirstOutline();
      int level = 0;
      while (current > 0) {
        if (!visited.insert(e.OutlineItemNumber(current)).second) {
          current = 0;
        } else {
          TItem& item = items.emplace_back();
          item.Level = level;
          e.OutlineTitle(current, item.Title);
          item.Page = pagelore::TBookMarkItem(e, current).PageNumber();
          pending.emplace_back(current, level);
          int32_t child = e.OutlineFirstChild(current);
          if (child > 0) {
            current = child;
            ++level;
            continue;
          }
          current = 0;
        }
        while (current <= 0 && !pending.empty()) {
          auto [done, doneLevel] = pending.back();
          pending.pop_back();
          current = e.OutlineNext(done);
          level = doneLevel;
        }
      }
    }
    py::list out;
    for (const TItem& item : items) out.append(py::make_tuple(item.Level, ToPython(item.Title), item.Page));
    return out;
  }

  // Waits for a call in progress on another thread; the engine is released
  // after the lock and before the GIL is taken again.
  void Close() {
    py::gil_scoped_release unlocked;
    std::unique_ptr<TEngine> gone;
    std::lock_guard<std::mutex> guard(Lock_);
    gone = std::move(Engine_);
  }

  bool Closed() {
    py::gil_scoped_release unlocked;
    std::lock_guard<std::mutex> guard(Lock_);
    return !Engine_;
  }

 private:
  TEngine& Live() {
    if (!Engine_) throw py::value_error("the document is closed");
    return *Engine_;
  }

  std::mutex Lock_;
  std::unique_ptr<TEngine> Engine_;
};

}  // namespace

PYBIND11_MODULE(_engine, m) {
  m.doc() = "The Pagelore engine, one per document (internal: use the pagelore package).";
  m.attr("ERROR_PASSWORD") = pagelore::kErrorPassword;
  m.attr("ERROR_NOT_LOADABLE") = pagelore::kErrorNotLoadable;
  m.attr("ERROR_UNSUPPORTED_ENCRYPTION") = kUnsupportedEncryption;
  if (!pagelore::python::AddRecordTypes(m.ptr())) throw py::error_already_set();
  m.def(
      "parse_records", [](const std::u16string& Text) { return Steal(pagelore::python::RecordObjects(Text)); },
      py::arg("text"), "The TextRecord objects of a mode 2 text (Page.records reads the engine's text so).");
  py::class_<TDocumentEngine>(m, "Engine")
      .def(py::init<>())
      .def("load_bytes", &TDocumentEngine::LoadBytes, py::arg("data"), py::arg("password"))
      .def("page_count", &TDocumentEngine::PageCount)
      .def("repairs", &TDocumentEngine::Repairs)
      .def("page_text", &TDocumentEngine::PageText, py::arg("page"), py::arg("mode"))
      .def("page_blocks", &TDocumentEngine::PageBlocks, py::arg("page"), py::arg("mode"), py::arg("flat") = false)
      .def("page_records", &TDocumentEngine::PageRecords, py::arg("page"))
      .def("page_size", &TDocumentEngine::PageSize, py::arg("page"))
      .def("page_geometry", &TDocumentEngine::PageGeometry, py::arg("page"))
      .def("info", &TDocumentEngine::Info, py::arg("kind"))
      .def("encryption", &TDocumentEngine::Encryption)
      .def("bookmark_listing", &TDocumentEngine::BookmarkListing)
      .def("outline", &TDocumentEngine::Outline)
      .def("close", &TDocumentEngine::Close)
      .def_property_readonly("closed", &TDocumentEngine::Closed);
}
