"""Fixtures: the C library beside the package (for answers to compare with),
the shared corpus when it is there, and documents made by pdfwriter."""

from __future__ import annotations

import ctypes
import os
import sys
from pathlib import Path
from typing import List, Optional, Tuple

import pytest

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import pdfwriter  # noqa: E402

REPO = HERE.parent.parent
SAMPLE = REPO / "samples" / "sample.pdf"
SHARED = REPO.parent / "shared"


_LIBC = ctypes.CDLL(None)
_LIBC.malloc_usable_size.argtypes = [ctypes.c_void_p]
_LIBC.malloc_usable_size.restype = ctypes.c_size_t


class CLibrary:
    """The exports through ctypes. One global engine: use from one thread."""

    def __init__(self, path: str) -> None:
        lib = ctypes.CDLL(path)
        lib.BeginPDFFile.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        lib.BeginPDFFile.restype = ctypes.c_int32
        lib.EndPDFFile.restype = ctypes.c_int32
        for name, args in (("GetPDFPageText", [ctypes.c_int32, ctypes.c_int32]), ("GetPDFInfo", [ctypes.c_int32]),
                           ("ExportBookmark", [])):
            getattr(lib, name).argtypes = args
            getattr(lib, name).restype = ctypes.c_void_p
        lib.FreePWideChar.argtypes = [ctypes.c_void_p]
        lib.GetPDFPageCount.restype = ctypes.c_int32
        self._lib = lib

    @staticmethod
    def _wide(text: str) -> bytes:
        return text.encode("utf-16-le", "surrogatepass") + b"\0\0"

    def _take(self, block: Optional[int]) -> Optional[str]:
        if not block:
            return None
        # Blocks come from calloc: read no further than the allocation, then up to the zero unit.
        size = _LIBC.malloc_usable_size(ctypes.c_void_p(block))
        units = memoryview(ctypes.string_at(block, size - size % 2)).cast("H")
        end = next(i for i, u in enumerate(units) if u == 0)
        data = units[:end].tobytes()
        self._lib.FreePWideChar(block)
        # As the package does: a lone surrogate becomes U+FFFD.
        return data.decode("utf-16-le" if sys.byteorder == "little" else "utf-16-be", "replace")

    def open(self, path: str, password: str = "") -> bool:
        return self._lib.BeginPDFFile(self._wide(path), self._wide(password)) == 1

    def close(self) -> None:
        self._lib.EndPDFFile()

    def page_text(self, page: int, mode: int) -> Optional[str]:
        return self._take(self._lib.GetPDFPageText(page, mode))

    def info(self, kind: int) -> Optional[str]:
        return self._take(self._lib.GetPDFInfo(kind))

    def bookmarks(self) -> Optional[str]:
        return self._take(self._lib.ExportBookmark())

    def page_count(self) -> int:
        return self._lib.GetPDFPageCount()


def _c_library_path() -> Optional[str]:
    named = os.environ.get("PAGELORE_C_LIBRARY")
    if named:
        return named
    built = REPO / "build" / "release" / "libPageloreLib.so"
    return str(built) if built.is_file() else None


@pytest.fixture(scope="session")
def clib() -> CLibrary:
    path = _c_library_path()
    if not path or not Path(path).is_file():
        pytest.skip("no C library to compare with: build build/release or set PAGELORE_C_LIBRARY")
    return CLibrary(path)


def shared_file(relative: str) -> Path:
    path = SHARED / relative
    if not path.is_file():
        pytest.skip(f"the shared corpus file {relative} is not there ({SHARED})")
    return path


# Content exercising what the records must carry: quotes, backslashes and
# parentheses in text, colours, kerning, a rotated line, several sizes.
RICH_PAGES = [
    "BT /F1 24 Tf 72 720 Td (Rich \\(page\\) one) Tj ET "
    "BT /F1 12 Tf 72 690 Td (say \"hi\" to a back\\\\slash) Tj 0 -16 Td 1 0 0 rg [(Kern) -300 (ed) 40 (text)] TJ "
    "0 0 1 rg 0 -16 Td (blue words here) Tj ET "
    "BT 0.866 0.5 -0.5 0.866 300 400 Tm /F1 14 Tf 0 0.5 0 rg (rotated thirty) Tj ET",
    "BT /F1 10 Tf 1 0 0 1 72 700 Tm (Second page, ends with a quote \") Tj T* (next) Tj "
    "0.5 g 72 650 TD (grey \\r carriage) Tj ET",
    "",
]

RICH_OUTLINE = [
    pdfwriter.OutlineEntry("Chapter one", 0, [pdfwriter.OutlineEntry("Section\r\n1.1", 0),
                                              pdfwriter.OutlineEntry("Section 1.2", 1,
                                                                     [pdfwriter.OutlineEntry("Deep", 1)])]),
    pdfwriter.OutlineEntry("Caf\u00e9 \u65e5\u672c", 2),
]

RICH_INFO = {"Title": "Rich test", "Author": "Pagelore \u00e9", "Subject": "records", "Keywords": "a, b",
             "Creator": "pdfwriter", "Producer": "tests", "CreationDate": "D:20240102030405+01'30'",
             "ModDate": "D:20231231235959Z"}


@pytest.fixture(scope="session")
def rich_pdf(tmp_path_factory: pytest.TempPathFactory) -> Path:
    path = tmp_path_factory.mktemp("pdf") / "rich.pdf"
    path.write_bytes(pdfwriter.build_pdf(RICH_PAGES, RICH_INFO, RICH_OUTLINE))
    return path


def cli_tool() -> Optional[Path]:
    """The pagelore tool of the build, to compare with (None when it is not built)."""
    named = os.environ.get("PAGELORE_CLI")
    path = Path(named) if named else REPO / "build" / "release" / "pagelore"
    return path if path.is_file() else None


# Codes 1 to 3 drawn as the fi, fl and ffi ligatures, which the ToUnicode map
# gives as the ligature characters; each line ends in a space.
LIGATURE_PAGES = ["BT /F1 12 Tf 72 700 Td (\\001lled \\002ow ) Tj 0 -14 Td (o\\003ce ) Tj ET "
                  "BT /F1 12 Tf 72 600 Td (last line ) Tj ET"]


@pytest.fixture(scope="session")
def ligature_pdf(tmp_path_factory: pytest.TempPathFactory) -> Path:
    path = tmp_path_factory.mktemp("pdf") / "ligatures.pdf"
    path.write_bytes(pdfwriter.build_pdf(LIGATURE_PAGES, differences=[1, "fi", "fl", "ffi"], to_unicode=(
        "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <01> <03> <FB01> endbfrange "
        "endcmap")))
    return path


@pytest.fixture(scope="session")
def no_pages_pdf(tmp_path_factory: pytest.TempPathFactory) -> Path:
    path = tmp_path_factory.mktemp("pdf") / "no_pages.pdf"
    path.write_bytes(pdfwriter.build_pdf([]))
    return path


@pytest.fixture(scope="session")
def unsupported_encryption_pdf(tmp_path_factory: pytest.TempPathFactory) -> Path:
    """Encrypted by a security handler of another name: no password opens it."""
    path = tmp_path_factory.mktemp("pdf") / "other_handler.pdf"
    data = pdfwriter.build_pdf(["BT /F1 12 Tf 72 700 Td (Secret) Tj ET"], user_password="user")
    path.write_bytes(data.replace(b"/Filter /Standard", b"/Filter /OtherOne"))
    return path


@pytest.fixture(scope="session")
def encrypted_pdf(tmp_path_factory: pytest.TempPathFactory) -> Path:
    path = tmp_path_factory.mktemp("pdf") / "encrypted.pdf"
    path.write_bytes(pdfwriter.build_pdf(["BT /F1 12 Tf 72 700 Td (Secret text) Tj ET"], {"Title": "Hidden"},
                                         user_password="user", owner_password="owner"))
    return path


# Shared files whose every page is compared with the C library in every mode:
# embedded TrueType and Type 1 fonts, CJK with predefined CMaps, rotated text,
# an encrypted file, a damaged one, and one from outside the corpus.
SHARED_FILES: List[Tuple[str, str]] = [
    ("corpus/fonts/standard14_outline_info.pdf", ""),
    ("corpus/fonts/truetype_subset_layout_reportlab.pdf", ""),
    ("corpus/fonts/truetype_kerning_ligatures_cairo.pdf", ""),
    ("corpus/fonts/type1_embedded_custom_encoding_gs.pdf", ""),
    ("corpus/cjk/cjk_predefined_ucs2_cmaps_reportlab.pdf", ""),
    ("corpus/cjk/cjk_vertical_cmaps_reportlab.pdf", ""),
    ("corpus/structure/page_boxes_rotation_reportlab.pdf", ""),
    ("corpus/encrypted/aes256_r6.pdf", "user"),
    ("corpus/damaged/damaged_xref_table_removed.pdf", ""),
]
