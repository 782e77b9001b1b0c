"""python -m pagelore: the command-line tool's text, info and bookmarks commands from the package.

    python -m pagelore text FILE [OUT|-] [-f N] [-l N] [--mode N | --raw | --plain | ...] [--exact]
    python -m pagelore info FILE [-f N] [-l N] [--raw-dates] [--json]
    python -m pagelore bookmarks FILE [--json]

The options, the output and the exit status are those of the pagelore tool
(0 success, 1 the document could not be opened or the output not written,
2 a usage error), so scripts may use either. FILE - reads standard input.
The text command writes no JSON here: Page.blocks(), Page.words() and
Page.records() give the records as objects.
"""

from __future__ import annotations

import argparse
import builtins
import json
import os
import re
import stat
import sys
import tempfile
from typing import BinaryIO, Callable, List, Optional, Sequence, Tuple

from ._document import Document, open as _open
from ._errors import PageloreError
from ._search import READING_MODES, search_form

EXIT_OK, EXIT_OPEN, EXIT_USAGE = 0, 1, 2
_MODE_NAMES = {"raw": 0, "records": 2, "blocks": 3, "words": 4, "layout": 7, "plain": 8}
_INFO_FIELDS = [(2, "Title"), (3, "Subject"), (4, "Keywords"), (1, "Author"), (5, "Creator"), (6, "Producer"),
                (7, "CreationDate"), (8, "ModDate")]
_PDF_DATE = re.compile(r"D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)(?:Z.{6}|([+-])(\d\d)'(\d\d)')\Z")


class _Usage(Exception):
    pass


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> None:  # type: ignore[override]
        raise _Usage(message)


def _parser() -> argparse.ArgumentParser:
    p = _Parser(prog="python -m pagelore", description="The text, information and bookmarks of PDF files.")
    commands = p.add_subparsers(dest="command", metavar="COMMAND")

    def common(c: argparse.ArgumentParser) -> None:
        c.add_argument("file", metavar="FILE", help="the PDF file; - reads it from standard input")
        c.add_argument("--eol", choices=("unix", "dos"), help="line ends LF or CR LF (default: the platform's)")
        c.add_argument("--lf", dest="eol", action="store_const", const="unix", help="the same as --eol unix")
        c.add_argument("--password", help="password of an encrypted file (PAGELORE_PASSWORD serves too)")
        c.add_argument("-q", "--quiet", action="store_true", help="accepted for the tool's sake; nothing to silence")

    def pages(c: argparse.ArgumentParser) -> None:
        c.add_argument("-f", dest="first", type=int, metavar="N", help="first page (default 1)")
        c.add_argument("-l", dest="last", type=int, metavar="N",
                       help="last page (default, and past the end, the last page)")

    text = commands.add_parser("text", help="write the text of the pages (UTF-8)")
    common(text)
    text.add_argument("out", metavar="OUT", nargs="?", help="the output file; - or none: standard output")
    pages(text)
    modes = text.add_mutually_exclusive_group()
    modes.add_argument("--mode", type=int, choices=range(9), metavar="N", help="extraction mode 0 to 8")
    for name, mode in _MODE_NAMES.items():
        modes.add_argument(f"--{name}", dest="mode", action="store_const", const=mode, help=f"mode {mode}")
    text.add_argument("--exact", action="store_true",
                      help="the library's text unchanged in modes 0, 1, 7 and 8 (no ligatures split, "
                           "spaces at line ends kept)")
    text.add_argument("--nopgbrk", action="store_true", help="no form feed after each page")

    info = commands.add_parser("info", help="print the document information, page count and sizes")
    common(info)
    pages(info)
    info.add_argument("--raw-dates", action="store_true", help="dates as the document stores them")
    info.add_argument("--json", action="store_true", help="one JSON object, then one per page")

    marks = commands.add_parser("bookmarks", help="print the bookmark listing")
    common(marks)
    marks.add_argument("--json", action="store_true", help="one JSON object per bookmark")
    return p


def _open_document(file: str, password: Optional[str]) -> Tuple[Document, int]:
    """The document and the size of its file in bytes."""
    if password is None:
        password = os.environ.get("PAGELORE_PASSWORD")
    if file == "-":
        data = sys.stdin.buffer.read()
        return _open(stream=data, password=password), len(data)
    doc = _open(file, password)
    return doc, os.path.getsize(file)


def _page_range(doc: Document, first: Optional[int], last: Optional[int]) -> range:
    count = len(doc)
    for name, n in (("first", first), ("last", last)):
        if n is not None and n < 1:
            raise _Usage(f"{name} page {n}: pages are numbered from 1")
    if first is not None and first > max(count, 1):
        raise _Usage(f"first page {first} is after the last page of the document (it has {count} "
                     f"page{'' if count == 1 else 's'})")
    if first is not None and last is not None and first > last:
        raise _Usage(f"first page {first} is after the last page asked for ({last})")
    return range(first or 1, min(last, count) + 1 if last is not None else count + 1)


def _iso_date(value: str) -> str:
    m = _PDF_DATE.match(value)
    if not m:
        return value
    y, mo, d, h, mi, s, sign, oh, om = m.groups()
    iso = f"{y}-{mo}-{d}T{h}:{mi}:{s}"
    return iso + ("Z" if sign is None else f"{sign}{oh}:{om}")


def _two_decimals(value: float) -> str:
    return f"{value:.2f}".rstrip("0").rstrip(".") if value else "0"


def _page_object(doc: Document, number: int) -> dict:
    """The tool's size object of a page, numbers as it writes them (four decimals, whole ones as integers)."""
    def number_of(v: float) -> object:
        v = round(v, 4)
        return int(v) if v.is_integer() else v
    page = doc.pages[number - 1]
    width, height = page.size
    return {"page": number, "width": number_of(width), "height": number_of(height), "rotate": page.rotation,
            "box": [number_of(v) for v in page.mediabox]}


def _text(args: argparse.Namespace, doc: Document, out: BinaryIO, eol: str) -> None:
    mode = args.mode if args.mode is not None else 0
    for number in _page_range(doc, args.first, args.last):
        # A form feed of the text itself would read as a page break: a space,
        # before the search form drops the spaces at line ends, as the tool does.
        text = doc.pages[number - 1].text(mode, newline=None, exact=True).replace("\f", " ")
        if not args.exact and mode in READING_MODES:
            text = search_form(text)
        text = text.replace("\r\n", eol)
        out.write(text.encode("utf-8", "replace"))
        if not args.nopgbrk:
            out.write(b"\f")
        elif text and not text.endswith("\n"):
            out.write(eol.encode())


def _repairs_text(doc: Document) -> str:
    """What the load rebuilt, as the tool names it ("cross-reference table, trailer"); empty for a sound file."""
    return ", ".join(doc._engine.repairs())


def _same_file(a: str, b: str) -> bool:
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def _write_replacing(path: str, write: Callable[[BinaryIO], None]) -> None:
    """Writes a regular file through a temporary file renamed into place, so that a run
    that fails leaves the old file; pipes, FIFOs and devices are written as they are."""
    try:
        st = os.stat(path)
    except FileNotFoundError:
        st = None
    if st is not None and not stat.S_ISREG(st.st_mode):
        with builtins.open(path, "wb") as out:
            write(out)
        return
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=os.path.basename(path) + ".pagelore-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as out:
            write(out)
        if st is not None:
            os.chmod(temporary, stat.S_IMODE(st.st_mode))
        else:
            mask = os.umask(0)
            os.umask(mask)
            os.chmod(temporary, 0o666 & ~mask)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def _info(args: argparse.Namespace, doc: Document, data_size: int, eol: str) -> str:
    fields = {}
    for kind, label in _INFO_FIELDS:
        value = doc.info(kind)
        fields[label] = value if kind < 7 or args.raw_dates else _iso_date(value)
    pages = _page_range(doc, args.first, args.last)
    encryption = doc._engine.encryption()
    repairs = _repairs_text(doc)
    if args.json:
        keys = ["title", "subject", "keywords", "author", "creator", "producer", "creation_date", "mod_date"]
        head = dict(zip(keys, fields.values()))
        head["pages"] = len(doc)
        head["encrypted"] = encryption is not None
        if encryption is not None:
            head.update(cipher=encryption[0], key_bits=encryption[1], revision=encryption[2])
        head["repaired"] = bool(repairs)
        if repairs:
            head["repairs"] = repairs
        head.update(file_size=data_size, outline=bool(doc.outline), version=doc.version)
        lines = [head] + [_page_object(doc, n) for n in pages]
        return "".join(json.dumps(o, ensure_ascii=False, separators=(",", ":")) + eol for o in lines)

    def line(label: str, value: str) -> str:
        return f"{label + ':':<17}{value}{eol}"

    out = "".join(line(label, value.replace("\r\n", "\n")) for label, value in fields.items())
    out += line("Pages", str(len(doc)))
    out += line("Encrypted", "no" if encryption is None else
                f"yes ({encryption[0]}, {encryption[1]}-bit key, revision {encryption[2]})")
    if repairs:
        out += line("Repaired", f"yes ({repairs})")

    def size(n: int) -> str:
        w, h = doc.pages[n - 1].size
        return f"{_two_decimals(w)} x {_two_decimals(h)} pts"

    if args.first is not None or args.last is not None:
        out += "".join(line(f"Page {n:>4} size", size(n)) for n in pages)
    elif len(doc):
        out += line("Page size", size(1))
    out += line("File size", f"{data_size} bytes")
    out += line("Outline", "yes" if doc.outline else "no")
    out += line("PDF version", doc.version)
    return out


def _bookmarks(args: argparse.Namespace, doc: Document, eol: str) -> str:
    if not args.json:
        return doc._engine.bookmark_listing().replace("\r\n", eol)
    lines: List[str] = []
    pending = list(reversed(doc.outline))
    while pending:
        item = pending.pop()
        o = {"level": item.level, "title": item.title.replace("\r", ""), "page": item.page or 0}
        lines.append(json.dumps(o, ensure_ascii=False, separators=(",", ":")) + eol)
        pending.extend(reversed(item.children))
    return "".join(lines)


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = _parser()
    try:
        args = parser.parse_args(argv)
        if args.command is None:
            raise _Usage("no command given")
    except _Usage as e:
        sys.stderr.write(f"pagelore: {e}\nTry 'python -m pagelore --help'.\n")
        return EXIT_USAGE
    eol = "\r\n" if (args.eol or ("dos" if os.name == "nt" else "unix")) == "dos" else "\n"
    # Checked before anything is opened for writing: the input must survive.
    if (args.command == "text" and args.out and args.out != "-" and args.file != "-"
            and _same_file(args.file, args.out)):
        sys.stderr.write(f"pagelore: the output {args.out} is the input file; give another name\n"
                         "Try 'python -m pagelore --help'.\n")
        return EXIT_USAGE
    try:
        doc, size = _open_document(args.file, args.password)
    except (PageloreError, OSError) as e:
        reason = e.strerror if isinstance(e, OSError) and e.strerror else str(e)
        name = "standard input" if args.file == "-" else args.file
        message = str(e) if isinstance(e, PageloreError) else f"{name}: {reason}"
        if args.file == "-" and message.startswith("stream: "):
            message = "standard input: " + message[len("stream: "):]
        sys.stderr.write(f"pagelore: {message}\n")
        return EXIT_OPEN
    repairs = _repairs_text(doc)
    if repairs:
        # A repaired file reads on, but a user must be able to tell its pages from blank ones.
        name = "standard input" if args.file == "-" else args.file
        sys.stderr.write(f"pagelore: {name}: warning: the file is damaged; rebuilt {repairs}\n")
    try:
        with doc:
            if args.command == "text":
                if args.out and args.out != "-":
                    _write_replacing(args.out, lambda out: _text(args, doc, out, eol))
                else:
                    _text(args, doc, sys.stdout.buffer, eol)
                    sys.stdout.buffer.flush()
                return EXIT_OK
            text = _info(args, doc, size, eol) if args.command == "info" else _bookmarks(args, doc, eol)
            sys.stdout.buffer.write(text.encode("utf-8", "replace"))
            sys.stdout.buffer.flush()
            return EXIT_OK
    except _Usage as e:
        sys.stderr.write(f"pagelore: {e}\nTry 'python -m pagelore --help'.\n")
        return EXIT_USAGE
    except OSError as e:
        sys.stderr.write(f"pagelore: error writing the output: {e.strerror or e}\n")
        return EXIT_OPEN

