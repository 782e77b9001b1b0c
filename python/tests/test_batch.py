"""Batches over a process pool: the records, their order, error records,
a worker that dies, and files read in parts by several workers."""

from __future__ import annotations

import os
import time
from pathlib import Path
from typing import Dict, List

import pytest

import pagelore
import pagelore._batch
import pdfwriter
from pagelore._batch import ordered_pool_results
from conftest import SAMPLE


@pytest.fixture
def parts_at_once(monkeypatch: pytest.MonkeyPatch) -> None:
    """Every file of more than one page is left after its first page, to be read in parts."""
    monkeypatch.setattr(pagelore._batch, "PART_SECONDS", 0)


def test_extract_many_gives_every_page_in_order_and_error_records(
        tmp_path: Path, rich_pdf: Path, encrypted_pdf: Path) -> None:
    not_pdf = tmp_path / "not.pdf"
    not_pdf.write_text("not a PDF")
    paths = [rich_pdf, tmp_path / "missing.pdf", SAMPLE, not_pdf, encrypted_pdf, rich_pdf]
    records = list(pagelore.extract_many(paths, mode="plain", workers=2))
    expected = []
    for p in paths:
        expected += pagelore.extract_file(p, "plain")
    assert records == expected
    with pagelore.open(SAMPLE) as doc:
        sample_pages = len(doc)
    rich = [(str(rich_pdf), n) for n in (1, 2, 3)]
    assert [(r.path, r.page) for r in records if r.ok] == rich + [
        (str(SAMPLE), n) for n in range(1, sample_pages + 1)] + rich
    errors = {Path(r.path).name: r.error for r in records if not r.ok}
    assert errors["missing.pdf"].startswith("FileNotFoundError")
    assert errors["not.pdf"].startswith("FileDataError")
    assert errors["encrypted.pdf"].startswith("PasswordError")
    with pagelore.open(rich_pdf) as doc:
        path, page, text = records[1]
        assert (path, page, text) == (str(rich_pdf), 2, doc.pages[1].text("plain"))


def test_every_path_gives_a_record(no_pages_pdf: Path, unsupported_encryption_pdf: Path, rich_pdf: Path) -> None:
    paths = [no_pages_pdf, rich_pdf, unsupported_encryption_pdf, no_pages_pdf]
    records = list(pagelore.extract_many(paths, workers=2))
    assert [r.path for r in records if r.page <= 1] == [str(p) for p in paths]
    assert records[0] == pagelore.PageText(str(no_pages_pdf), 0, "") and records[0].ok
    assert records[-1] == records[0]
    (unsupported,) = [r for r in records if r.path == str(unsupported_encryption_pdf)]
    assert unsupported.error.startswith("UnsupportedEncryptionError: ")
    assert pagelore.extract_file(no_pages_pdf) == [pagelore.PageText(str(no_pages_pdf), 0, "")]


def test_batches_take_the_text_options_of_pages(ligature_pdf: Path) -> None:
    texts = set()
    with pagelore.open(ligature_pdf) as doc:
        page = doc.pages[0]
        for options in ({}, {"exact": True}, {"newline": "\r\n"}, {"newline": None, "exact": True}):
            expected = page.text("plain", **options)
            assert pagelore.extract_file(ligature_pdf, "plain", **options)[0].text == expected, options
            (record,) = pagelore.extract_many([ligature_pdf], "plain", workers=1, **options)
            assert record.text == expected, options
            texts.add(expected)
    assert len(texts) == 4


def test_extract_many_with_one_worker_a_password_and_nothing(encrypted_pdf: Path) -> None:
    (record,) = pagelore.extract_many([encrypted_pdf], workers=1, password="user")
    assert record.ok and "Secret text" in record.text
    (record,) = pagelore.extract_many([encrypted_pdf], workers=1, password=memoryview(b"user"))
    assert record.ok
    assert list(pagelore.extract_many([])) == []
    with pytest.raises(ValueError):
        list(pagelore.extract_many([SAMPLE], mode="no such mode"))


@pytest.mark.parametrize("chunk", [1, 3])
def test_a_dying_worker_costs_only_its_own_task(chunk: int) -> None:
    import crashing_worker

    tasks = [(v,) for v in ["a", "crash", "b", "c", "crash", "d", "e", "f", "g"]]
    results = list(ordered_pool_results(crashing_worker.work, tasks, 3, lambda t: "died: " + t[0], chunk))
    assert results == ["A", "died: crash", "B", "C", "died: crash", "D", "E", "F", "G"]


def test_limits_give_one_record_and_every_other_file_is_delivered(tmp_path: Path) -> None:
    # A FIFO with a writer that never writes: reading it never ends. One with
    # no writer is simply empty. /dev/zero holds no PDF header.
    hanging = tmp_path / "hanging.fifo"
    os.mkfifo(hanging)
    writer = os.open(hanging, os.O_RDWR | os.O_NONBLOCK)
    lonely = tmp_path / "lonely.fifo"
    os.mkfifo(lonely)
    try:
        paths = [SAMPLE, hanging, SAMPLE, lonely, "/dev/zero", SAMPLE]
        started = time.monotonic()
        records = list(pagelore.extract_many(paths, workers=2, time_limit=3))
        took = time.monotonic() - started
    finally:
        os.close(writer)
    by_file: Dict[str, List[pagelore.PageText]] = {}
    for r in records:
        by_file.setdefault(r.path, []).append(r)
    assert [r.page for r in by_file[str(hanging)]] == [0]
    assert by_file[str(hanging)][0].error.startswith("TimeoutError: reading the file took longer than 3 s")
    assert by_file[str(lonely)][0].error.startswith("FileDataError")
    assert by_file["/dev/zero"][0].error.startswith("FileDataError")
    assert len([r for r in records if r.path == str(SAMPLE) and r.ok]) == 3 * len(pagelore.extract_file(SAMPLE))
    assert took < 60  # the hanging file was not read again into the same hang


def test_a_worker_out_of_memory_gives_a_memory_error_record(tmp_path: Path) -> None:
    import zlib

    content = b"BT /F1 12 Tf 72 700 Td (Bomb) Tj ET" + b" " * (200 << 20)
    bomb = tmp_path / "bomb.pdf"
    bomb.write_bytes(_flate_page(zlib.compress(content)))
    records = list(pagelore.extract_many([bomb, SAMPLE], workers=1, memory_limit=160 << 20))
    assert records[0].page == 0 and records[0].error.startswith("MemoryError"), records[0]
    assert [r.ok for r in records[1:]] == [True] * len(pagelore.extract_file(SAMPLE))


def test_a_repaired_file_says_so(tmp_path: Path, rich_pdf: Path) -> None:
    data = rich_pdf.read_bytes()
    cut = tmp_path / "cut.pdf"
    cut.write_bytes(data[: data.rfind(b"xref")])
    with pagelore.open(cut) as doc:
        assert doc.repaired and doc.warnings == ["the file is damaged: its cross-reference table was rebuilt"]
    with pagelore.open(rich_pdf) as doc:
        assert not doc.repaired and doc.warnings == []
    records = pagelore.extract_file(cut)
    assert records and all(r.repaired and r.warnings == tuple(doc_warnings(cut)) for r in records)
    assert not any(r.repaired for r in pagelore.extract_file(rich_pdf))


def doc_warnings(path: Path) -> List[str]:
    with pagelore.open(path) as doc:
        return doc.warnings


def _flate_page(data: bytes) -> bytes:
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        b"/Contents 4 0 R >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def test_files_read_in_parts_give_the_records_of_a_whole_read(
        parts_at_once: None, tmp_path: Path, rich_pdf: Path, encrypted_pdf: Path, no_pages_pdf: Path) -> None:
    many = tmp_path / "many.pdf"
    many.write_bytes(pdfwriter.build_pdf([f"BT /F1 12 Tf 72 700 Td (page {n}) Tj ET" for n in range(1, 41)]))
    cut = tmp_path / "cut.pdf"
    data = many.read_bytes()
    cut.write_bytes(data[: data.rfind(b"xref")])
    paths = [many, rich_pdf, tmp_path / "missing.pdf", cut, SAMPLE, no_pages_pdf, many]
    for workers in (2, 5):
        records = list(pagelore.extract_many(paths, "plain", workers=workers))
        assert records == [r for p in paths for r in pagelore.extract_file(p, "plain")], workers
    assert [r.page for r in records if r.path == str(many)] == list(range(1, 41)) * 2
    assert all(r.repaired and r.warnings for r in records if r.path == str(cut))
    (secret,) = pagelore.extract_many([encrypted_pdf], workers=3, password="user")
    assert "Secret text" in secret.text


def test_a_part_that_fails_gives_its_file_one_error_record(parts_at_once: None, tmp_path: Path) -> None:
    import zlib

    # The second of four pages is a bomb for a worker of 160 MiB.
    bomb = zlib.compress(b"BT /F1 12 Tf 72 700 Td (Bomb) Tj ET" + b" " * (200 << 20))
    path = tmp_path / "bomb_inside.pdf"
    path.write_bytes(pdfwriter.build_pdf(["BT /F1 12 Tf 72 700 Td (one) Tj ET", bomb,
                                          "BT /F1 12 Tf 72 700 Td (three) Tj ET", ""]))
    records = list(pagelore.extract_many([path, SAMPLE], workers=3, memory_limit=160 << 20))
    assert records[0].page == 0 and records[0].error.startswith("MemoryError"), records[0]
    assert records[1:] == pagelore.extract_file(SAMPLE)
