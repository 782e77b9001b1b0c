"""Opening documents, their pages, errors, metadata and outline."""

from __future__ import annotations

import io
import pathlib
import subprocess
from datetime import datetime, timedelta, timezone

import pytest

import pagelore
import pdfwriter
from conftest import RICH_INFO, SAMPLE, cli_tool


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
        # LF on every platform by default; CR LF, or the engine's own (None), when asked.
        for mode in ("raw", "plain", "layout", 3):
            engine = page.text(mode, newline=None, exact=True)
            assert "\r\n" in engine and "\r" not in page.text(mode, exact=True)
            assert page.text(mode, exact=True) == engine.replace("\r\n", "\n")
            assert page.text(mode, newline="\r\n", exact=True) == engine
        for bad in ("words", 9, -1, True, 2.0):
            with pytest.raises(ValueError):
                page.text(bad)  # type: ignore[arg-type]


def test_reading_modes_split_ligatures_and_drop_line_end_spaces(ligature_pdf: pathlib.Path) -> None:
    with pagelore.open(ligature_pdf) as doc:
        page = doc.pages[0]
        for mode in ("raw", 1, "plain", "layout"):
            text, exact = page.text(mode), page.text(mode, exact=True)
            assert "\ufb01lled \ufb02ow" in exact and "o\ufb03ce" in exact, mode
            assert "filled flow\n" in text and "office" in text, (mode, text)
            assert not any(0xFB00 <= ord(c) <= 0xFB06 for c in text), mode
            assert " \n" not in text and not text.endswith(" "), mode
        assert "\ufb02ow \n" in page.text("raw", exact=True)
        # The records keep the engine's text.
        for mode in range(2, 7):
            assert page.text(mode) == page.text(mode, exact=True) and "\ufb01lled" in page.text(mode), mode
        assert "\ufb01lled" in page.blocks()[0].text


def test_reading_modes_are_the_tools(ligature_pdf: pathlib.Path, rich_pdf: pathlib.Path) -> None:
    tool = cli_tool()
    if tool is None:
        pytest.skip("no pagelore tool built to compare with (build/release, or PAGELORE_CLI)")
    for path in (ligature_pdf, rich_pdf, SAMPLE):
        with pagelore.open(path) as doc:
            for mode in (0, 7, 8):
                out = subprocess.run([str(tool), "text", "--mode", str(mode), "--lf", str(path), "-"],
                                     capture_output=True, check=True).stdout.decode("utf-8")
                pages = [p.text(mode).replace("\f", " ") for p in doc.pages]
                assert out.split("\f")[:-1] == pages, (path.name, mode)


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
    with pytest.raises(pagelore.PasswordError, match="wrong"):
        pagelore.open(encrypted_pdf, b"nope")
    for password in ("user", "owner", b"user", bytearray(b"owner"), memoryview(b"user")):
        with pagelore.open(encrypted_pdf, password) as doc:
            assert "Secret text" in doc.pages[0].text()
            assert doc.metadata["title"] == "Hidden"
    with pytest.raises(TypeError, match="password must be str or bytes"):
        pagelore.open(encrypted_pdf, 1234)  # type: ignore[arg-type]


def test_password_bytes_go_to_the_document_as_they_are(tmp_path: pathlib.Path) -> None:
    # The byte 0x80 is "\u20ac" in the engine's code page; as a str only the euro sign gives it.
    path = tmp_path / "byte_password.pdf"
    path.write_bytes(pdfwriter.build_pdf(["BT /F1 12 Tf 72 700 Td (Opened) Tj ET"], user_password="\x80\xe9t\xe9"))
    for password in (b"\x80\xe9t\xe9", "\u20ac\xe9t\xe9"):
        with pagelore.open(path, password) as doc:
            assert "Opened" in doc.pages[0].text()
    with pytest.raises(pagelore.PasswordError):
        pagelore.open(path, "\x80\xe9t\xe9")


def test_unsupported_encryption_is_not_a_password_error(unsupported_encryption_pdf: pathlib.Path) -> None:
    for password in (None, "user", b"user"):
        with pytest.raises(pagelore.UnsupportedEncryptionError, match="no password opens it") as raised:
            pagelore.open(unsupported_encryption_pdf, password)
        assert isinstance(raised.value, pagelore.PageloreError)
        assert not isinstance(raised.value, pagelore.PasswordError)
    assert pagelore.UnsupportedEncryptionError.__module__ == "pagelore"


def test_a_document_without_pages(no_pages_pdf: pathlib.Path) -> None:
    with pagelore.open(no_pages_pdf) as doc:
        assert len(doc) == 0 and list(doc.pages) == [] and doc.pages[:] == []
        with pytest.raises(IndexError):
            doc.pages[0]


def test_rotation_and_media_box() -> None:
    with pagelore.open(SAMPLE) as doc:
        assert [(p.rotation, p.mediabox) for p in doc.pages] == [(0, (0, 0, 612, 792)), (0, (0, 0, 420, 595))]
    data = pdfwriter.build_pdf(["BT ET"], page_entries={"MediaBox": [9, 99, 99, 9], "Rotate": -90})
    with pagelore.open(stream=data) as doc:
        page = doc.pages[0]
        assert (page.rotation, page.mediabox, page.size) == (270, (9, 9, 99, 99), (90, 90))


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
