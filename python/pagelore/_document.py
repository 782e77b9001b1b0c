"""Documents and their pages."""

from __future__ import annotations

import builtins
import os
import stat
from dataclasses import dataclass, field
from datetime import datetime
from typing import Any, Dict, Iterator, List, Optional, Sequence, Tuple, Union, overload

from . import _engine
from ._dates import parse_pdf_date
from ._errors import FileDataError, PasswordError, UnsupportedEncryptionError
from ._records import BBox, Char, TextBlock, TextRecord
from ._search import READING_MODES, search_form

PathLike = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes]
TextMode = Union[str, int]
# A PDF password is bytes; a str is taken as its characters.
Password = Union[str, bytes, bytearray, memoryview, None]

# The named modes of Page.text and the engine's mode numbers behind them.
TEXT_MODES: Dict[str, int] = {"raw": 0, "plain": 8, "layout": 7}

# Document information kinds of the engine, by metadata key.
INFO_KINDS: Dict[str, int] = {
    "author": 1,
    "title": 2,
    "subject": 3,
    "keywords": 4,
    "creator": 5,
    "producer": 6,
    "creation_date": 7,
    "mod_date": 8,
}


@dataclass
class OutlineItem:
    """One bookmark: its title as stored, its target page (1-based, None when it has none), its depth
    (0 for a top-level item) and the items below it."""

    title: str
    page: Optional[int]
    level: int
    children: List["OutlineItem"] = field(default_factory=list)


class Page:
    """One page of a Document. Pages are cheap views: the text is made on each call."""

    __slots__ = ("_document", "index")

    def __init__(self, document: "Document", index: int) -> None:
        self._document = document
        self.index = index  #: 0-based position in the document

    @property
    def number(self) -> int:
        """1-based page number."""
        return self.index + 1

    @property
    def size(self) -> Tuple[float, float]:
        """Width and height of the page in points."""
        return self._document._engine.page_size(self.number)

    @property
    def width(self) -> float:
        return self.size[0]

    @property
    def height(self) -> float:
        return self.size[1]

    @property
    def rotation(self) -> int:
        """The page's /Rotate: 0, 90, 180 or 270 degrees clockwise, as a viewer turns it (the
        coordinates of blocks, words, chars and records do not apply it)."""
        return self._document._engine.page_geometry(self.number)[0]

    @property
    def mediabox(self) -> BBox:
        """The media box in the coordinates of blocks and records, usually (0, 0, width, height):
        for a top-left origin take x - mediabox.x0 and mediabox.y1 - y."""
        return BBox(*self._document._engine.page_geometry(self.number)[1])

    def text(self, mode: TextMode = "raw", *, newline: Optional[str] = "\n", exact: bool = False) -> str:
        """The text of the page.

        mode "raw" is the running text of the content stream (fast), "plain"
        the text of each block on a line of its own, "layout" the page laid
        out on a character grid; an integer 0 to 8 gives that mode of the
        engine (2 to 6 are its records). Lines end with "\\n" on every
        platform; newline names another line end ("\\r\\n", or None for
        the engine's own, CR LF).

        The reading modes (raw, plain, layout: 0, 1, 7 and 8) come in their
        search form: the ligatures U+FB00 to U+FB06 as the letters they join
        ("ﬁ" as "fi") and no spaces at the ends of lines. exact=True gives the
        engine's text unchanged; the records of modes 2 to 6 always are.
        """
        number = _mode_number(mode)
        text = self._document._engine.page_text(self.number, number)
        if not exact and number in READING_MODES:
            text = search_form(text)
        return text if newline is None or newline == "\r\n" else text.replace("\r\n", newline)

    def blocks(self) -> List[TextBlock]:
        """The blocks of text with font, size, colour and corners, in the order the page shows them."""
        return self._document._engine.page_blocks(self.number, 3)

    def words(self) -> List[TextBlock]:
        """As blocks, but one block per word."""
        return self._document._engine.page_blocks(self.number, 4)

    def chars(self, *, words: bool = False) -> List[Char]:
        """Every character with its box, block by block (word by word when words is True)."""
        return self._document._engine.page_blocks(self.number, 6 if words else 5, True)

    def blocks_with_chars(self, *, words: bool = False) -> List[TextBlock]:
        """Blocks (or words) whose chars hold the box of each of their characters."""
        return self._document._engine.page_blocks(self.number, 6 if words else 5)

    def records(self) -> List[TextRecord]:
        """One record per shown string from the fast scan: position, font, size, colour and text."""
        return self._document._engine.page_records(self.number)

    def __repr__(self) -> str:
        return f"<pagelore.Page {self.number} of {self._document!r}>"


class Pages(Sequence[Page]):
    """The pages of a Document: 0-based, negative indices count from the end, slices give lists."""

    __slots__ = ("_document",)

    def __init__(self, document: "Document") -> None:
        self._document = document

    def __len__(self) -> int:
        return self._document.page_count

    @overload
    def __getitem__(self, index: int) -> Page: ...

    @overload
    def __getitem__(self, index: slice) -> List[Page]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[Page, List[Page]]:
        count = len(self)
        if isinstance(index, slice):
            return [Page(self._document, i) for i in range(*index.indices(count))]
        try:
            i = index.__index__()
        except AttributeError:
            raise TypeError(f"page indices must be integers or slices, not {type(index).__name__}") from None
        if i < 0:
            i += count
        if not 0 <= i < count:
            raise IndexError(f"page index {index} out of range for {count} pages")
        return Page(self._document, i)

    def __iter__(self) -> Iterator[Page]:
        return (Page(self._document, i) for i in range(len(self)))


class Document:
    """An open PDF document with an engine of its own.

    Documents are independent: several may be open at once and used from
    different threads in parallel (the engine releases the GIL while it
    works). Calls on one Document from several threads are safe too; they
    take turns on the document's own lock. Use it as a context manager or
    call close() to release the engine early.
    """

    def __init__(self, engine: _engine.Engine, name: Optional[str]) -> None:
        self._engine = engine
        self.name = name  #: the path the document was opened from, None for a stream
        self.page_count = engine.page_count()
        self.pages = Pages(self)
        repairs = engine.repairs()
        #: True when the file was damaged and the load had to rebuild parts of it.
        self.repaired: bool = bool(repairs)
        #: What was said of the file while it was read, one message per repair.
        self.warnings: List[str] = [f"the file is damaged: its {what} was rebuilt" for what in repairs]

    def __len__(self) -> int:
        return self.page_count

    def __iter__(self) -> Iterator[Page]:
        return iter(self.pages)

    def __getitem__(self, index: int) -> Page:
        return self.pages[index]

    def __enter__(self) -> "Document":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def close(self) -> None:
        """Releases the engine; pages of a closed document raise ValueError."""
        self._engine.close()

    @property
    def closed(self) -> bool:
        return self._engine.closed

    @property
    def version(self) -> str:
        """The PDF version of the file header, for example "1.7"."""
        return self._engine.info(0)

    def info(self, kind: int) -> str:
        """Information kind 0 to 8 as the engine gives it (0 version, 1 author, 2 title, 3 subject,
        4 keywords, 5 creator, 6 producer, 7 and 8 the creation and modification dates as PDF dates)."""
        return self._engine.info(kind)

    @property
    def metadata(self) -> Dict[str, Union[str, datetime, None]]:
        """Author, title, subject, keywords, creator and producer as text (None when absent or empty),
        creation_date and mod_date as timezone-aware datetimes (None when absent or not a date)."""
        out: Dict[str, Union[str, datetime, None]] = {}
        for key, kind in INFO_KINDS.items():
            value = self._engine.info(kind)
            out[key] = parse_pdf_date(value) if kind >= 7 else (value or None)
        return out

    @property
    def outline(self) -> List[OutlineItem]:
        """The bookmarks as a tree: the top-level items, each with its children."""
        return _outline_tree(self._engine.outline())

    def __repr__(self) -> str:
        state = "closed " if self.closed else ""
        return f"<pagelore.Document {state}{self.name or '(stream)'!s}, {self.page_count} pages>"


def _mode_number(mode: TextMode) -> int:
    if isinstance(mode, str):
        try:
            return TEXT_MODES[mode]
        except KeyError:
            raise ValueError(f"unknown text mode {mode!r}; use one of {', '.join(TEXT_MODES)} or 0 to 8") from None
    if isinstance(mode, int) and not isinstance(mode, bool) and 0 <= mode <= 8:
        return mode
    raise ValueError(f"unknown text mode {mode!r}; use one of {', '.join(TEXT_MODES)} or 0 to 8")


def _outline_tree(items: List[Tuple[int, str, int]]) -> List[OutlineItem]:
    # Pre-order (level, title, page) in, nested items out; without recursion,
    # as outlines can nest deeper than Python's stack.
    top: List[OutlineItem] = []
    open_items: List[OutlineItem] = []  # the current item and its ancestors
    for level, title, page in items:
        item = OutlineItem(title, page or None, level)
        while open_items and open_items[-1].level >= level:
            open_items.pop()
        (open_items[-1].children if open_items else top).append(item)
        open_items.append(item)
    return top


# What is read from a pipe, a FIFO or a device at most: such a file tells no
# size, and /dev/zero never ends.
MAX_STREAM_BYTES = 4 << 30
# A stream's PDF header must lie in its first kilobyte.
HEADER_WINDOW = 1024


def _read_path(path: PathLike) -> bytes:
    st = os.stat(path)  # FileNotFoundError and the rest, as Python's open raises them
    if stat.S_ISREG(st.st_mode) or stat.S_ISDIR(st.st_mode):
        with builtins.open(path, "rb") as f:
            return f.read()
    # A FIFO opens at once even without a writer (then it is simply empty)
    # rather than blocking until one comes.
    flags = os.O_RDONLY | (getattr(os, "O_NONBLOCK", 0) if stat.S_ISFIFO(st.st_mode) else 0)
    fd = os.open(path, flags)
    try:
        os.set_blocking(fd, True)
    except OSError:
        pass
    with builtins.open(fd, "rb", closefd=True) as f:
        head = f.read(HEADER_WINDOW)
        if b"%PDF-" not in head and b"%!PS-Adobe-" not in head:
            raise FileDataError(f"{os.fsdecode(path)}: not a PDF file (no PDF header in its first kilobyte)")
        pieces, total = [head], len(head)
        while True:
            piece = f.read(1 << 20)
            if not piece:
                return b"".join(pieces)
            total += len(piece)
            if total > MAX_STREAM_BYTES:
                raise FileDataError(f"{os.fsdecode(path)}: the stream holds more than {MAX_STREAM_BYTES} bytes")
            pieces.append(piece)


def open(  # noqa: A001 - the package's entry point, as in the standard library
    path: Optional[PathLike] = None,
    password: Password = None,
    *,
    stream: Union[bytes, bytearray, memoryview, Any, None] = None,
) -> Document:
    """Opens a PDF document from a path or from its bytes (stream=, bytes or a binary file object).

    The password may be str or bytes (PDF passwords are bytes: bytes go to
    the security handler as they are).

    Raises FileNotFoundError (and the other OSErrors) as Python's open does,
    PasswordError when the document needs a password or the one given is
    wrong, UnsupportedEncryptionError when it is encrypted in a way that no
    password opens here, FileDataError when the data is not a PDF or is
    damaged beyond repair.
    """
    if (path is None) == (stream is None):
        raise TypeError("give either a path or stream=")
    name: Optional[str] = None
    if path is not None:
        data: Any = _read_path(path)
        name = os.fsdecode(path)
    elif hasattr(stream, "read"):
        data = stream.read()
    else:
        data = stream
    if isinstance(data, str) or not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError(f"stream must be bytes-like or a binary file object, not {type(stream).__name__}")
    if isinstance(data, memoryview) and not data.c_contiguous:
        data = data.tobytes()
    if password is not None and not isinstance(password, (str, bytes, bytearray, memoryview)):
        raise TypeError(f"password must be str or bytes, not {type(password).__name__}")
    engine = _engine.Engine()
    result = engine.load_bytes(data, password)
    if result == _engine.ERROR_UNSUPPORTED_ENCRYPTION:
        engine.close()
        raise UnsupportedEncryptionError(f"{name or 'stream'}: encrypted in a way pagelore cannot read "
                                         "(no password opens it here)")
    if result == _engine.ERROR_PASSWORD:
        engine.close()
        what = "the password is wrong" if password else "the document is encrypted and needs a password"
        raise PasswordError(f"{name or 'stream'}: {what}")
    if result != 0:
        engine.close()
        raise FileDataError(f"{name or 'stream'}: not a PDF file, or damaged beyond repair")
    return Document(engine, name)
