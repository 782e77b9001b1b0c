"""Opening documents, their pages, errors, metadata and outline."""

from __future__ import annotations

import io
import pathlib
from datetime import datetime, timedelta, timezone

import pytest

import pagelore
from conftest import RICH_INFO, SAMPLE


def test_open_from_path_pathlike_bytes_and_file_object(rich_pdf: pathlib.Path) -> None:
    data = rich_pdf.read_bytes()
    texts = []
    for doc in (pagelore.open(str(rich_pdf)), pagelore.open(rich_pdf), pagelore.open(stream=data),
                pagelore.open(stream=bytearray(data)), pagelore.open(stream=memoryview(data)),
                pagelore.open(stream=io.BytesIO(data))):
        with doc:
            texts.append([p.text() for p in doc.pages])
        assert doc.closed
    assert all(t == texts[0] for t in texts)
    assert "Rich (page) one" in texts[0][0]


def test_pages_index_like_a_sequence(rich_pdf: pathlib.Path) -> None:
    with pagelore.open(rich_pdf) as doc:
        assert len(doc) == len(doc.pages) == 3
        assert [p.number for p in doc.pages] == [1, 2, 3]
        assert doc.pages[-1].number == 3 and doc[0].index == 0
        assert [p.number for p in doc.pages[1:]] == [2, 3]
        assert [p.number for p in doc.pages[::-2]] == [3, 1]
        assert doc.pages[5:] == []
        for bad in (3, -4):
            with pytest.raises(IndexError):
                doc.pages[bad]
        with pytest.raises(TypeError):
            doc.pages["1"]  # type: ignore[index]
        assert doc.pages[0].size == (612.0, 792.0)


def test_closed_document_refuses_work(rich_pdf: pathlib.Path) -> None:
    doc = pagelore.open(rich_pdf)
    page = doc.pages[0]
    doc.close()
    doc.close()  # twice is fine
    for call in (page.text, page.blocks, lambda: doc.metadata, lambda: doc.outline):
        with pytest.raises(ValueError, match="closed"):
            call()


def test_text_modes_and_line_ends(rich_pdf: pathlib.Path) -> None:
    with pagelore.open(rich_pdf) as doc:
        page = doc.pages[0]
        assert page.text() == page.text("raw") == page.text(0) == page.text(1)
        assert page.text("plain") == page.text(8)
        assert page.text("layout") == page.text(7)
        assert "\r\n" in page.text("plain")
        lf = page.text("plain", newline="\n")
        assert "\r" not in lf and lf == page.text("plain").replace("\r\n", "\n")
        for bad in ("words", 9, -1, True, 2.0):
            with pytest.raises(ValueError):
                page.text(bad)  # type: ignore[arg-type]


@pytest.mark.parametrize(
    "opener,error",
    [
        (lambda tmp: pagelore.open(tmp / "missing.pdf"), FileNotFoundError),
        (lambda tmp: pagelore.open(tmp), IsADirectoryError),
        (lambda tmp: pagelore.open(stream=b"%PDF-1.4 nothing else"), pagelore.FileDataError),
        (lambda tmp: pagelore.open(stream=b""), pagelore.FileDataError),
        (lambda tmp: pagelore.open(stream="text, not bytes"), TypeError),
        (lambda tmp: pagelore.open(SAMPLE, stream=b"x"), TypeError),
        (lambda tmp: pagelore.open(), TypeError),
    ],
    ids=["missing", "directory", "not a pdf", "empty", "str stream", "path and stream", "nothing"],
)
def test_errors(tmp_path: pathlib.Path, opener, error) -> None:
    with pytest.raises(error):
        opener(tmp_path)


def test_not_a_pdf_file(tmp_path: pathlib.Path) -> None:
    path = tmp_path / "notes.pdf"
    path.write_text("plain text\n")
    with pytest.raises(pagelore.FileDataError, match="notes.pdf"):
        pagelore.open(path)
    assert issubclass(pagelore.FileDataError, pagelore.PageloreError)


def test_passwords(encrypted_pdf: pathlib.Path) -> None:
    with pytest.raises(pagelore.PasswordError, match="needs a password"):
        pagelore.open(encrypted_pdf)
    with pytest.raises(pagelore.PasswordError, match="wrong"):
        pagelore.open(encrypted_pdf, "nope")
    for password in ("user", "owner"):
        with pagelore.open(encrypted_pdf, password) as doc:
            assert "Secret text" in doc.pages[0].text()
            assert doc.metadata["title"] == "Hidden"


def test_metadata_and_version(rich_pdf: pathlib.Path) -> None:
    with pagelore.open(rich_pdf) as doc:
        meta = doc.metadata
        assert doc.version == "1.4"
        assert meta["title"] == RICH_INFO["Title"] and meta["author"] == "Pagelore \u00e9"
        assert meta["creation_date"] == datetime(2024, 1, 2, 3, 4, 5, tzinfo=timezone(timedelta(hours=1, minutes=30)))
        assert meta["mod_date"] == datetime(2023, 12, 31, 23, 59, 59, tzinfo=timezone.utc)
        assert set(meta) == set(pagelore.INFO_KINDS)
    with pagelore.open(SAMPLE) as doc:
        assert doc.metadata["subject"] is None
        assert doc.metadata["mod_date"] == datetime(2026, 12, 23, 9, 30, tzinfo=timezone(timedelta(hours=1)))


def test_outline_tree(rich_pdf: pathlib.Path) -> None:
    with pagelore.open(rich_pdf) as doc:
        outline = doc.outline
    assert [(i.title, i.page, i.level) for i in outline] == [("Chapter one", 1, 0), ("Caf\u00e9 \u65e5\u672c", 3, 0)]
    chapter = outline[0]
    assert [(i.title, i.page, i.level) for i in chapter.children] == [("Section\r\n1.1", 1, 1), ("Section 1.2", 2, 1)]
    assert [(i.title, i.level) for i in chapter.children[1].children] == [("Deep", 2)]
    with pagelore.open(stream=_no_outline()) as doc:
        assert doc.outline == []


def _no_outline() -> bytes:
    import pdfwriter

    return pdfwriter.build_pdf(["BT /F1 12 Tf 72 700 Td (x) Tj ET"])
