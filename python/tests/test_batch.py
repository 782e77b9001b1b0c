"""Batches over a process pool: the records, their order, error records,
and a worker that dies."""

from __future__ import annotations

from pathlib import Path

import pytest

import pagelore
from pagelore._batch import ordered_pool_results
from conftest import SAMPLE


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
