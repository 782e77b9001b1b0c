"""The package against the C library on the same files: every page in every
mode, the parsed records written back to the exact text they came from,
metadata and outline."""

from __future__ import annotations

from collections import Counter
from datetime import timedelta
from pathlib import Path
from typing import List

import pytest

import pagelore
from conftest import SAMPLE, SHARED_FILES, CLibrary, shared_file


def number(value: float, decimals: int) -> str:
    """The engine's number text: rounded to decimals, trailing zeros and point removed."""
    k = round(value * 10**decimals)
    if k == 0:
        return "0"
    digits = str(abs(k)).rjust(decimals + 1, "0")
    text = (digits[:-decimals] + "." + digits[-decimals:]).rstrip("0").rstrip(".")
    return "-" + text if k < 0 else text


def escaped(text: str) -> str:
    return text.replace('"', '\\"')


def block_lines(blocks: List[pagelore.TextBlock], widths: bool) -> str:
    out = []
    for b in blocks:
        corners = ",".join(number(v, 4) for p in b.quad for v in p)
        out.append(f'"{b.font}",{b.colour_text},{number(b.size, 2)},{corners},"{escaped(b.text)}"\r\n')
        if widths:
            out.append(",".join(number(c.advance, 4) for c in b.chars) + "\r\n")
    return "".join(out)


def record_lines(records: List[pagelore.TextRecord]) -> str:
    return "".join(f'{number(r.x, 2)},{number(r.y, 2)},{r.colour_text},{number(r.size, 2)},"{r.font}","'
                   f'{escaped(r.text)}"\r\n' for r in records)


def listing(items: List[pagelore.OutlineItem]) -> str:
    lines = []
    stack = list(reversed(items))
    while stack:
        item = stack.pop()
        title = item.title.replace("\r", "").replace("\n", "||")
        lines.append(f"Page:{item.page or 0:02d} " + "  " * item.level + title + "\r\n")
        stack.extend(reversed(item.children))
    return "".join(lines)


def check_document(clib: CLibrary, path: Path, password: str) -> None:
    assert clib.open(str(path), password), path
    try:
        with pagelore.open(path, password or None) as doc:
            assert doc.version == clib.info(0)
            assert len(doc) == clib.page_count()
            for page in doc.pages:
                for mode in range(9):
                    assert page.text(mode, newline=None, exact=True) == clib.page_text(page.number, mode), (
                        path.name, page.number, mode)
                check_records(clib, page)
            check_metadata(clib, doc)
            header, _, rest = clib.bookmarks().partition("\r\n")
            assert listing(doc.outline) == rest
    finally:
        clib.close()


def check_records(clib: CLibrary, page: pagelore.Page) -> None:
    n = page.number
    where = f"page {n}"
    blocks, words = page.blocks(), page.words()
    assert block_lines(blocks, False) == clib.page_text(n, 3), where
    assert block_lines(words, False) == clib.page_text(n, 4), where
    # Mode 8 joins the blocks of a line whatever their fonts: its characters
    # are those of the same blocks, the parser's texts checked independently.
    def letters(text: str) -> Counter:
        return Counter(ch for ch in text if not ch.isspace())
    assert letters("".join(b.text for b in blocks)) == letters(clib.page_text(n, 8)), where
    assert record_lines(page.records()) == clib.page_text(n, 2), where
    for mode, plain in ((5, blocks), (6, words)):
        with_chars = page.blocks_with_chars(words=mode == 6)
        assert [(b.text, b.quad, b.font) for b in with_chars] == [(b.text, b.quad, b.font) for b in plain], where
        for b in with_chars:
            assert "".join(c.text for c in b.chars) == b.text, where
        if all(ord(ch) <= 0xFFFF for b in with_chars for ch in b.text):
            assert block_lines(with_chars, True) == clib.page_text(n, mode), (where, mode)


def check_metadata(clib: CLibrary, doc: pagelore.Document) -> None:
    meta = doc.metadata
    for key, kind in pagelore.INFO_KINDS.items():
        c_text = clib.info(kind)
        value = meta[key]
        if kind < 7:
            assert value == (c_text or None), key
        elif not c_text:
            assert value is None, key
        elif value is not None:
            # D:YYYYMMDDHHmmSS then +HH'mm', -HH'mm' or Z00'00'.
            assert value.strftime("%Y%m%d%H%M%S") == c_text[2:16], key
            zone = c_text[16:]
            offset = timedelta(0) if zone[0] == "Z" else (1 if zone[0] == "+" else -1) * timedelta(
                hours=int(zone[1:3]), minutes=int(zone[4:6]))
            assert value.utcoffset() == offset, key


def test_sample_and_written_documents(clib: CLibrary, rich_pdf: Path, encrypted_pdf: Path) -> None:
    check_document(clib, SAMPLE, "")
    check_document(clib, rich_pdf, "")
    check_document(clib, encrypted_pdf, "user")


@pytest.mark.parametrize("relative,password", SHARED_FILES, ids=[Path(f).name for f, _ in SHARED_FILES])
def test_shared_file(clib: CLibrary, relative: str, password: str) -> None:
    check_document(clib, shared_file(relative), password)
