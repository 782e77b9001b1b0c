"""Records of the positional page text modes as objects.

Mode 2 gives one record per shown string (position, colour, size, font,
text); modes 3 to 6 one per block (font, colour, size, four corners, text),
modes 5 and 6 with the box of each character. Coordinates are PDF user
space of the page, in points, with y growing upwards.

The extension module builds the objects from the engine's records: the
classes are dataclasses over its storage (``_engine.BlockFields`` and the
others), which keeps a quad as its numbers until it is read.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import NamedTuple, Tuple

from . import _engine

Colour = Tuple[int, int, int]


class Point(NamedTuple):
    x: float
    y: float


class BBox(NamedTuple):
    """An upright rectangle: (x0, y0) its lower left, (x1, y1) its upper right corner."""

    x0: float
    y0: float
    x1: float
    y1: float


class Quad(NamedTuple):
    """The four corners of a text box.

    p1 is the start of the baseline (lower left for upright text), p2 its end
    (lower right), p3 the top end (upper right) and p4 the top start (upper
    left); for rotated text the quad turns with the text.
    """

    p1: Point
    p2: Point
    p3: Point
    p4: Point

    @property
    def bbox(self) -> BBox:
        xs = (self.p1.x, self.p2.x, self.p3.x, self.p4.x)
        ys = (self.p1.y, self.p2.y, self.p3.y, self.p4.y)
        return BBox(min(xs), min(ys), max(xs), max(ys))


# Each field is a field() so that the dataclass takes it for one without a
# default (the storage's descriptors would read as defaults) and then leaves
# the storage's descriptor in place; the default of chars, which dataclass
# sets on the class, is taken off again for the same reason.


@dataclass(frozen=True)
class Char(_engine.CharFields):
    """One character of a block with its box (``bbox``: the upright box around ``quad``).

    advance is the engine's width of the character, measured along x (so
    for rotated text it is the horizontal share of the advance).
    """

    __slots__ = ()
    text: str = field()
    quad: Quad = field()
    advance: float = field()

    def __reduce__(self):  # type: ignore[override]
        return (type(self), (self.text, self.quad, self.advance))


@dataclass(frozen=True)
class TextBlock(_engine.BlockFields):
    """A block of text (``Page.blocks``) or a word (``Page.words``).

    ``colour`` is (red, green, blue), each 0 to 255; ``colour_text`` is the
    engine's own text of it (``#RRGGBB``). ``size`` is the effective font size
    in points. ``chars`` is filled by ``Page.blocks_with_chars`` and empty
    otherwise. ``bbox`` is the upright box around ``quad``.
    """

    __slots__ = ()
    text: str = field()
    font: str = field()
    size: float = field()
    colour: Colour = field()
    colour_text: str = field()
    quad: Quad = field()
    chars: Tuple[Char, ...] = ()

    def __reduce__(self):  # type: ignore[override]
        return (type(self), (self.text, self.font, self.size, self.colour, self.colour_text, self.quad, self.chars))


del TextBlock.chars


@dataclass(frozen=True)
class TextRecord(_engine.RecordFields):
    """One shown string as the fast scan of the content stream sees it (``Page.records``).

    (x, y) is the text position where the string starts; the scan follows
    the text operators only, so positions ignore transformations of the page.
    """

    __slots__ = ()
    text: str = field()
    font: str = field()
    size: float = field()
    x: float = field()
    y: float = field()
    colour: Colour = field()
    colour_text: str = field()

    def __reduce__(self):  # type: ignore[override]
        return (type(self), (self.text, self.font, self.size, self.x, self.y, self.colour, self.colour_text))


_engine.register_record_classes(Point, Quad, BBox, TextBlock, Char, TextRecord)
