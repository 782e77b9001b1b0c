"""The record texts of modes 2 to 6 read back in Python, as the package read
them before it built its objects from the engine's records: what those
objects are compared with."""

from __future__ import annotations

import re
from typing import Iterator, List, Tuple

from pagelore import Char, Point, Quad, TextBlock, TextRecord

Colour = Tuple[int, int, int]


_NUM = r"(-?\d+(?:\.\d*)?)"
# After the quoted font name of a block: colour, size, eight coordinates and the opening quote of the text.
_BLOCK_HEAD = re.compile(r'",(#?[0-9A-Fa-f]+),' + ",".join([_NUM] * 9) + r',"')
# The start of a mode 2 line, up to the opening quote of the font name.
_RECORD_HEAD = re.compile(_NUM + "," + _NUM + r",(#[0-9A-Fa-f]+)," + _NUM + ',"')


def _unescape(text: str) -> str:
    # Every double quote of the text was written with a backslash before it; nothing else was escaped.
    return text.replace('\\"', '"')


def _block_colour(text: str) -> Colour:
    digits = text[1:] if text.startswith("#") else text
    try:
        value = int(digits, 16)
    except ValueError:
        return (0, 0, 0)
    if text.startswith("#"):
        return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)
    # Eight digits C M Y K, a byte each; a plain conversion, for information.
    c, m, y, k = ((value >> s) & 0xFF for s in (24, 16, 8, 0))
    return tuple(round((255 - x) * (255 - k) / 255) for x in (c, m, y))  # type: ignore[return-value]


def _record_colour(text: str) -> Colour:
    # The fast scan writes blue in the high byte and red in the low byte.
    value = int(text[1:], 16) & 0xFFFFFF
    return (value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF)


def _along(a: Point, b: Point, t: float) -> Point:
    return Point(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)


def _chars(text: str, quad: Quad, advances: List[float]) -> Tuple[Char, ...]:
    """Character boxes along the baseline from the advances of the widths line.

    Advances are measured along x (the engine places characters by their x
    positions), which for upright and rotated text alike is the same share of
    the baseline; for text that runs along y the block is divided evenly.
    """
    p1, p2, p3, p4 = quad
    span = p2.x - p1.x
    chars: List[Char] = []
    at = 0  # index into advances: one per UTF-16 unit
    offset = 0.0
    units = [2 if ord(ch) > 0xFFFF else 1 for ch in text]
    total_units = sum(units)
    for ch, n in zip(text, units):
        if at + n > len(advances):
            break
        advance = sum(advances[at:at + n])
        if abs(span) >= 1e-3:  # the numbers have four decimals
            t0, t1 = offset / span, (offset + advance) / span
        else:
            t0, t1 = at / total_units, (at + n) / total_units
        chars.append(Char(ch, Quad(_along(p1, p2, t0), _along(p1, p2, t1), _along(p4, p3, t1), _along(p4, p3, t0)),
                          advance))
        at += n
        offset += advance
    return tuple(chars)


def _lines(text: str, start: int) -> Iterator[int]:
    """Positions after each CR LF from start on (where a damaged record is skipped to)."""
    while True:
        at = text.find("\r\n", start)
        if at < 0:
            return
        start = at + 2
        yield start


def parse_blocks(text: str, widths: bool = False) -> List[TextBlock]:
    """The blocks of a mode 3 or 4 text (widths False) or a mode 5 or 6 text (widths True)."""
    blocks: List[TextBlock] = []
    pos, end = 0, len(text)
    while pos < end:
        head = _BLOCK_HEAD.search(text, pos + 1) if text.startswith('"', pos) else None
        if head is None:
            pos = next(_lines(text, pos), end)
            continue
        font = text[pos + 1:head.start()]
        # The text holds no carriage return (they are written as spaces), so its end is certain.
        close = text.find('"\r\n', head.end())
        if close < 0:
            close = end - 1 if text.endswith('"') else end
            pos = end
        else:
            pos = close + 3
        body = _unescape(text[head.end():close])
        colour_text = head.group(1)
        n = [float(v) for v in head.groups()[1:]]
        quad = Quad(Point(n[1], n[2]), Point(n[3], n[4]), Point(n[5], n[6]), Point(n[7], n[8]))
        chars: Tuple[Char, ...] = ()
        if widths:
            line_end = text.find("\r\n", pos)
            if line_end < 0:
                line_end = end
            line = text[pos:line_end]
            pos = line_end + 2
            try:
                advances = [float(v) for v in line.split(",")] if line else []
            except ValueError:
                advances = []
            chars = _chars(body, quad, advances)
        blocks.append(TextBlock(body, font, n[0], _block_colour(colour_text), colour_text, quad, chars))
    return blocks


def parse_records(text: str) -> List[TextRecord]:
    """The lines of a mode 2 text.

    A shown string may itself hold line breaks, so a record ends at the first
    quote and line break that is followed by the next record or by the end.
    """
    records: List[TextRecord] = []
    pos, end = 0, len(text)
    while pos < end:
        head = _RECORD_HEAD.match(text, pos)
        font_end = text.find('","', head.end()) if head else -1
        if head is None or font_end < 0:
            pos = next(_lines(text, pos), end)
            continue
        start = font_end + 3
        search = start
        while True:
            close = text.find('"\r\n', search)
            if close < 0:
                close = end - 1 if text.endswith('"') and end - 1 >= start else end
                pos = end
                break
            if close + 3 >= end or _RECORD_HEAD.match(text, close + 3):
                pos = close + 3
                break
            search = close + 1
        x, y, colour_text, size = head.group(1), head.group(2), head.group(3), head.group(4)
        records.append(TextRecord(_unescape(text[start:close]), text[head.end():font_end], float(size), float(x),
                                  float(y), _record_colour(colour_text), colour_text))
    return records


def flatten_chars(blocks: List[TextBlock]) -> List[Char]:
    return [c for b in blocks for c in b.chars]
