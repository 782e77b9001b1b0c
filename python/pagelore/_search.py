"""The search form of the reading modes (0, 1, 7 and 8), as the command-line tool writes it.

The compatibility ligatures U+FB00 to U+FB06 become the letters they join
(so that a search for "filled" finds a word drawn as "ﬁlled") and the spaces
at the end of each line are dropped. exact=True keeps the library's text.
"""

from __future__ import annotations

import re

READING_MODES = frozenset({0, 1, 7, 8})

# U+FB05 is a long s and t: searches want an s.
_LETTERS = {0xFB00: "ff", 0xFB01: "fi", 0xFB02: "fl", 0xFB03: "ffi", 0xFB04: "ffl", 0xFB05: "st", 0xFB06: "st"}
_LIGATURE = re.compile("[\ufb00-\ufb06]")
_LINE_END_SPACES = re.compile(" +(?=[\r\n]|\\Z)")


def search_form(text: str) -> str:
    if _LIGATURE.search(text):  # rare: spare the translation of every other page
        text = text.translate(_LETTERS)
    # The engine ends lines with CR LF: line by line is far quicker than a
    # pattern tried at every space. A lone CR or LF inside a text is rarer.
    text = "\r\n".join(line.rstrip(" ") for line in text.split("\r\n"))
    if " \n" in text or " \r" in text:
        text = _LINE_END_SPACES.sub("", text)
    return text
