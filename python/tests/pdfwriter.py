"""A small PDF writer for the tests: pages of content in Helvetica, /Info,
an outline and, when asked, the standard security handler with 40-bit RC4."""

from __future__ import annotations

import hashlib
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Sequence, Tuple, Union


class Name(str):
    pass


@dataclass
class Ref:
    num: int


@dataclass
class Stream:
    entries: Dict[str, object]
    data: bytes


Obj = Union[None, bool, int, float, str, bytes, Name, Ref, list, dict, Stream]

_PAD = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")


def _rc4(key: bytes, data: bytes) -> bytes:
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


def _padded(password: str) -> bytes:
    return (password.encode("latin-1") + _PAD)[:32]


@dataclass
class OutlineEntry:
    title: str
    page: int  # 0-based page index
    children: List["OutlineEntry"] = field(default_factory=list)


def _text_string(text: str) -> bytes:
    try:
        return text.encode("latin-1") if all(ord(c) < 128 for c in text) else b"\xfe\xff" + text.encode("utf-16-be")
    except UnicodeEncodeError:
        return b"\xfe\xff" + text.encode("utf-16-be")


def build_pdf(
    pages: Sequence[Union[str, bytes]],
    info: Optional[Dict[str, str]] = None,
    outline: Sequence[OutlineEntry] = (),
    user_password: Optional[str] = None,
    owner_password: str = "owner",
    differences: Sequence[Union[int, str]] = (),
    page_entries: Optional[Dict[str, Obj]] = None,
    base_font: str = "Helvetica",
    to_unicode: Union[Dict[int, str], str, None] = None,
) -> bytes:
    """Each page shows its content (a content stream; bytes: compressed with Flate) with /F1
    Helvetica on a Letter page.

    differences changes the font's codes as an /Encoding /Differences array
    does: [1, "fi", "fl"] draws code 1 as the fi ligature. page_entries go
    into every page dictionary (over its /MediaBox, say). base_font names
    the font otherwise (a name the engine does not know has no widths).
    to_unicode is the text of the font's ToUnicode map, or maps codes to
    UTF-16BE in hexadecimal ({1: "D83DDE00"}; a lone surrogate too).
    Passwords are written as Latin-1 bytes.
    """
    objects: Dict[int, Obj] = {}
    count = [0]

    def reserve() -> int:
        count[0] += 1
        return count[0]

    catalog, root, font = reserve(), reserve(), reserve()
    objects[font] = {"Type": Name("Font"), "Subtype": Name("Type1"), "BaseFont": Name(base_font),
                     "Encoding": Name("WinAnsiEncoding")}
    if differences:
        objects[font]["Encoding"] = {"BaseEncoding": Name("WinAnsiEncoding"),  # type: ignore[index]
                                     "Differences": [v if isinstance(v, int) else Name(v) for v in differences]}
    if isinstance(to_unicode, dict):
        pairs = "".join(f"<{code:02X}> <{units}>\n" for code, units in to_unicode.items())
        to_unicode = (
            "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def\n"
            "1 begincodespacerange <00> <FF> endcodespacerange\n"
            f"{len(to_unicode)} beginbfchar\n{pairs}endbfchar\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end\n")
    if to_unicode is not None:
        unicode_map = reserve()
        objects[unicode_map] = Stream({}, to_unicode.encode("latin-1"))
        objects[font]["ToUnicode"] = Ref(unicode_map)  # type: ignore[index]
    page_nums = []
    for content in pages:
        page, stream = reserve(), reserve()
        objects[stream] = (Stream({"Filter": Name("FlateDecode")}, content) if isinstance(content, bytes) else
                           Stream({}, content.encode("latin-1")))
        objects[page] = {"Type": Name("Page"), "Parent": Ref(root), "MediaBox": [0, 0, 612, 792],
                         "Resources": {"Font": {"F1": Ref(font)}}, "Contents": Ref(stream), **(page_entries or {})}
        page_nums.append(page)
    objects[root] = {"Type": Name("Pages"), "Count": len(pages), "Kids": [Ref(n) for n in page_nums]}
    objects[catalog] = {"Type": Name("Catalog"), "Pages": Ref(root)}

    if outline:
        outlines = reserve()

        def add_items(entries: Sequence[OutlineEntry], parent: int) -> Tuple[int, int]:
            nums = [reserve() for _ in entries]
            for k, (entry, num) in enumerate(zip(entries, nums)):
                item: Dict[str, object] = {"Title": _text_string(entry.title), "Parent": Ref(parent),
                                           "Dest": [Ref(page_nums[entry.page]), Name("Fit")]}
                if k > 0:
                    item["Prev"] = Ref(nums[k - 1])
                if k + 1 < len(nums):
                    item["Next"] = Ref(nums[k + 1])
                if entry.children:
                    first, last = add_items(entry.children, num)
                    item["First"], item["Last"] = Ref(first), Ref(last)
                objects[num] = item
            return nums[0], nums[-1]

        first, last = add_items(outline, outlines)
        objects[outlines] = {"Type": Name("Outlines"), "First": Ref(first), "Last": Ref(last)}
        objects[catalog]["Outlines"] = Ref(outlines)  # type: ignore[index]

    info_num = 0
    if info:
        info_num = reserve()
        objects[info_num] = {k: _text_string(v) for k, v in info.items()}

    file_id = hashlib.md5(repr(pages).encode()).digest()
    key: Optional[bytes] = None
    encrypt_num = 0
    if user_password is not None:
        permissions = -44
        o = _rc4(hashlib.md5(_padded(owner_password)).digest()[:5], _padded(user_password))
        key = hashlib.md5(_padded(user_password) + o + (permissions & 0xFFFFFFFF).to_bytes(4, "little") +
                          file_id).digest()[:5]
        u = _rc4(key, _PAD)
        encrypt_num = reserve()
        objects[encrypt_num] = {"Filter": Name("Standard"), "V": 1, "R": 2, "O": o, "U": u, "P": permissions}

    def obj_key(num: int) -> Optional[bytes]:
        if key is None or num == encrypt_num:
            return None
        return hashlib.md5(key + num.to_bytes(3, "little") + b"\0\0").digest()[:10]

    def ser(value: Obj, k: Optional[bytes]) -> bytes:
        if value is None:
            return b"null"
        if isinstance(value, bool):
            return b"true" if value else b"false"
        if isinstance(value, (int, float)):
            return str(value).encode()
        if isinstance(value, Name):
            return b"/" + value.encode()
        if isinstance(value, bytes):
            return b"<" + (_rc4(k, value) if k else value).hex().encode() + b">"
        if isinstance(value, str):
            return ser(_text_string(value), k)
        if isinstance(value, Ref):
            return b"%d 0 R" % value.num
        if isinstance(value, list):
            return b"[" + b" ".join(ser(v, k) for v in value) + b"]"
        if isinstance(value, dict):
            return b"<<" + b"".join(b"/" + name.encode() + b" " + ser(v, k) + b" " for name, v in value.items()) + b">>"
        raise TypeError(type(value))

    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for num in range(1, count[0] + 1):
        offsets[num] = len(out)
        value = objects[num]
        k = obj_key(num)
        out += b"%d 0 obj\n" % num
        if isinstance(value, Stream):
            data = _rc4(k, value.data) if k else value.data
            out += ser({**value.entries, "Length": len(data)}, k) + b"\nstream\n" + data + b"\nendstream"
        else:
            out += ser(value, k)
        out += b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (count[0] + 1)
    for num in range(1, count[0] + 1):
        out += b"%010d 00000 n \n" % offsets[num]
    trailer: Dict[str, object] = {"Size": count[0] + 1, "Root": Ref(catalog), "ID": [file_id, file_id]}
    if info_num:
        trailer["Info"] = Ref(info_num)
    if encrypt_num:
        trailer["Encrypt"] = Ref(encrypt_num)
    out += b"trailer\n" + ser(trailer, None) + b"\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)
