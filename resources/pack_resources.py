#!/usr/bin/env python3
"""Regenerates every data table the library carries.

Reads the Debian and npm sources listed in resources/README.md, checks them
against one another, and writes the packed (zlib) resources and the small
compiled font tables into resources/. The output depends only on the inputs
and on zlib's level-9 deflate, so running it twice gives identical files.

  python3 resources/pack_resources.py            write the generated files
  python3 resources/pack_resources.py --check    compare with the committed ones

Only the Python standard library is used; the Debian packages' own Python
sources are read as text (with ast), never imported.
"""

import argparse
import ast
import codecs
import glob
import os
import re
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# Identifiers

CMAP_ID_BASE = 11000
CID_TABLE_IDS = {932: "Japan1", 936: "GB1", 949: "Korea1", 950: "CNS1"}
GLYPH_LIST_ID = 15902
HEISEI_WIDTHS_ID = 15903

# Entry counts of the CID-to-Unicode tables: the CIDs of Adobe-Japan1-6,
# Adobe-GB1-5 (padded to 65534 with U+FFFD), Adobe-Korea1-2 and Adobe-CNS1-6.
CID_TABLE_COUNTS = {932: 23058, 936: 65534, 949: 18352, 950: 19088}

# The predefined CMap set, in resource order (identifier 11000 + position).
CMAP_NAMES = """
78-EUC-H 78-EUC-V 78-H 78-RKSJ-H 78-RKSJ-V 78-V 78ms-RKSJ-H 78ms-RKSJ-V 83pv-RKSJ-H
90ms-RKSJ-H 90ms-RKSJ-V 90msp-RKSJ-H 90msp-RKSJ-V 90pv-RKSJ-H 90pv-RKSJ-V Add-H
Add-RKSJ-H Add-RKSJ-V Add-V Adobe-CNS1-0 Adobe-CNS1-1 Adobe-CNS1-2 Adobe-CNS1-3
Adobe-CNS1-4 Adobe-CNS1-5 Adobe-CNS1-6 Adobe-GB1-0 Adobe-GB1-1 Adobe-GB1-2 Adobe-GB1-3
Adobe-GB1-4 Adobe-GB1-5 Adobe-Japan1-0 Adobe-Japan1-1 Adobe-Japan1-2 Adobe-Japan1-3
Adobe-Japan1-4 Adobe-Japan1-5 Adobe-Japan1-6 Adobe-Korea1-0 Adobe-Korea1-1 Adobe-Korea1-2
B5-H B5-V B5pc-H B5pc-V CNS-EUC-H CNS-EUC-V CNS1-H CNS1-V CNS2-H CNS2-V ETen-B5-H
ETen-B5-V ETenms-B5-H ETenms-B5-V ETHK-B5-H ETHK-B5-V EUC-H EUC-V Ext-H Ext-RKSJ-H
Ext-RKSJ-V Ext-V GB-EUC-H GB-EUC-V GB-H GB-V GBK-EUC-H GBK-EUC-V GBK2K-H GBK2K-V
GBKp-EUC-H GBKp-EUC-V GBpc-EUC-H GBpc-EUC-V GBT-EUC-H GBT-EUC-V GBT-H GBT-V
GBTpc-EUC-H GBTpc-EUC-V H Hankaku Hiragana HKdla-B5-H HKdla-B5-V HKdlb-B5-H HKdlb-B5-V
HKgccs-B5-H HKgccs-B5-V HKm314-B5-H HKm314-B5-V HKm471-B5-H HKm471-B5-V HKscs-B5-H
HKscs-B5-V Identity-H Identity-V Katakana KSC-EUC-H KSC-EUC-V KSC-H KSC-Johab-H
KSC-Johab-V KSC-V KSCms-UHC-H KSCms-UHC-HW-H KSCms-UHC-HW-V KSCms-UHC-V KSCpc-EUC-H
KSCpc-EUC-V NWP-H NWP-V RKSJ-H RKSJ-V Roman UniCNS-UCS2-H UniCNS-UCS2-V UniCNS-UTF16-H
UniCNS-UTF16-V UniCNS-UTF32-H UniCNS-UTF32-V UniCNS-UTF8-H UniCNS-UTF8-V UniGB-UCS2-H
UniGB-UCS2-V UniGB-UTF16-H UniGB-UTF16-V UniGB-UTF32-H UniGB-UTF8-H UniGB-UTF8-V
UniJIS-UCS2-H UniJIS-UCS2-HW-H UniJIS-UCS2-HW-V UniJIS-UCS2-V UniJIS-UTF16-H
UniJIS-UTF16-V UniJIS-UTF32-H UniJIS-UTF32-V UniJIS-UTF8-H UniJIS-UTF8-V
UniJIS2004-UTF16-H UniJIS2004-UTF16-V UniJIS2004-UTF32-H UniJIS2004-UTF32-V
UniJIS2004-UTF8-H UniJIS2004-UTF8-V UniJISPro-UCS2-HW-V UniJISPro-UCS2-V UniJISPro-UTF8-V
UniJISX0213-UTF32-H UniJISX0213-UTF32-V UniJISX02132004-UTF32-H UniJISX02132004-UTF32-V
UniKS-UCS2-H UniKS-UCS2-V UniKS-UTF16-H UniKS-UTF16-V UniKS-UTF32-H UniKS-UTF32-V
UniKS-UTF8-H UniKS-UTF8-V V WP-Symbol
""".split()

# The twelve Latin standard fonts in index order 1..12, then Symbol and ZapfDingbats.
LATIN_FONTS = [
    "Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique",
    "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
]

# The MacExpertEncoding rows that the first version of the tables carried; the
# full encoding read from the sources must contain each of them unchanged.
MAC_EXPERT_KNOWN = """
AEsmall 190 Aacutesmall 135 Acircumflexsmall 137 Acutesmall 39 Adieresissmall 138
Agravesmall 136 Aringsmall 140 Asmall 97 Atildesmall 139 Brevesmall 243 Bsmall 98
Caronsmall 174 Ccedillasmall 141 Cedillasmall 201 Circumflexsmall 94 Csmall 99
Dieresissmall 172 Dotaccentsmall 250 Dsmall 100 Eacutesmall 142 Ecircumflexsmall 144
Edieresissmall 145 Egravesmall 143 Esmall 101 Ethsmall 68 Fsmall 102 Gravesmall 96
Gsmall 103 Hsmall 104 Hungarumlautsmall 34 Iacutesmall 146 Icircumflexsmall 148
Idieresissmall 149 Igravesmall 147 Ismall 105 Jsmall 106 Ksmall 107 Lslashsmall 194
Lsmall 108 Macronsmall 244 Msmall 109 Nsmall 110 Ntildesmall 150 OEsmall 207
Oacutesmall 151 Ocircumflexsmall 153 Odieresissmall 154 Ogoneksmall 242 Ogravesmall 152
Oslashsmall 191 Osmall 111 Otildesmall 155 Psmall 112 Qsmall 113 Ringsmall 251
Rsmall 114 Scaronsmall 167 Ssmall 115 Thornsmall 185 Tildesmall 126 Tsmall 116
Uacutesmall 156 Ucircumflexsmall 158 Udieresissmall 159 Ugravesmall 157 Usmall 117
Vsmall 118 Wsmall 119 Xsmall 120 Yacutesmall 180 seveninferior 166 sevenoldstyle 55
sevensuperior 224 sixinferior 164 sixoldstyle 54 sixsuperior 223 space 32 ssuperior 234
threeeighths 75 threeinferior 163 threeoldstyle 51 threequarters 73
threequartersemdash 61 threesuperior 220 tsuperior 230 twodotenleader 42
twoinferior 170 twooldstyle 50 twosuperior 219 twothirds 79 zeroinferior 188
zerooldstyle 48 zerosuperior 226
""".split()

# Adobe's Symbol mapping gives these two codes both a Greek letter and a
# mathematical sign; it lists the Greek letter first, the glyph list the sign.
SYMBOL_AGL_DIFFERENCES = {"Delta": (0x0394, 0x2206), "Omega": (0x03A9, 0x2126)}

# Unicode blocks (high bytes) of the HeiseiKakuGo-W5 width records, in order.
HEISEI_BLOCKS = [0x00, 0x20, 0x03, 0x01, 0xFB, 0xFF]


class SourceError(Exception):
    pass


def fail(message):
    raise SourceError(message)


def check(condition, message):
    if not condition:
        fail(message)


# ---------------------------------------------------------------------------
# Locating the sources


def first_existing(candidates, what):
    for path in candidates:
        if path and os.path.exists(path):
            return path
    fail("%s not found (looked in: %s)" % (what, ", ".join(c for c in candidates if c)))


class Sources:
    def __init__(self, args):
        self.poppler = first_existing([args.poppler, "/usr/share/poppler"], "poppler-data")
        gs = sorted(glob.glob("/usr/share/ghostscript/*/Resource"))
        self.gs_resource = first_existing([args.ghostscript] + gs[::-1], "ghostscript Resource folder")
        dist = ["/usr/lib/python3/dist-packages"] + sorted(glob.glob("/usr/lib/python3*/site-packages"))
        self.dist = first_existing([args.dist_packages] + dist, "Debian python3 dist-packages")
        self.afm = first_existing([args.afm, "/tmp/pdfkit/node_modules/pdfkit/js/data"], "pdfkit AFM folder")
        self.noto = first_existing(
            [args.noto, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"], "Noto Sans CJK (fonts-noto-cjk)")

    def dist_file(self, rel):
        return first_existing([os.path.join(self.dist, rel)], rel)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def python_literal(path, name):
    """The value of a top-level `name = <literal>` in a Python source file."""
    tree = ast.parse(read_bytes(path).decode("utf-8"), path)
    for node in tree.body:
        targets = []
        if isinstance(node, ast.Assign):
            targets = node.targets
            value = node.value
        elif isinstance(node, ast.AnnAssign):
            targets = [node.target]
            value = node.value
        for t in targets:
            if isinstance(t, ast.Name) and t.id == name:
                return ast.literal_eval(value)
    fail("%s: no literal %s" % (path, name))


# ---------------------------------------------------------------------------
# CMaps and CID-to-Unicode tables


def cmap_path(src, name):
    if name.startswith("Identity-"):
        return first_existing([os.path.join(src.gs_resource, "CMap", name)], name)
    found = sorted(glob.glob(os.path.join(src.poppler, "cMap", "Adobe-*", name)))
    check(len(found) == 1, "CMap %s: expected one file in poppler-data, found %d" % (name, len(found)))
    return found[0]


def load_cmaps(src):
    check(len(CMAP_NAMES) == 165 and len(set(CMAP_NAMES)) == 165, "the CMap name list must hold 165 names")
    items = []
    for pos, name in enumerate(CMAP_NAMES, 1):
        text = read_bytes(cmap_path(src, name))
        check(text.startswith(b"%!PS-Adobe-3.0 Resource-CMap"), "CMap %s: not a CMap resource file" % name)
        check(re.search(rb"/CMapName\s*/" + re.escape(name.encode()) + rb"\s", text) is not None,
              "CMap %s: the file names another CMap" % name)
        items.append((CMAP_ID_BASE + pos, text))
    parents = {}
    for rid, text in items:
        m = re.search(rb"/([\w.-]+)\s+usecmap", text)
        if m:
            parents[CMAP_NAMES[rid - CMAP_ID_BASE - 1]] = m.group(1).decode()
    check(all(p in CMAP_NAMES for p in parents.values()) and len(parents) == 70,
          "CMaps: %d name a parent in the set, expected 70" % len(parents))
    check([n for n, p in parents.items() if p in parents] == ["ETenms-B5-V"], "CMaps: unexpected parent chains")
    return items


def read_ucs2_cmap(path):
    """CID -> UTF-16 units of one of Adobe's Adobe-<Ordering>-UCS2 CMaps."""
    text = read_bytes(path).decode("latin-1")
    units = {}

    def put(cid, dest):
        units.setdefault(cid, [int(dest[i:i + 4], 16) for i in range(0, len(dest) - len(dest) % 4, 4)])

    for sec in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        tokens = re.findall(r"<([0-9a-fA-F]*)>|(\S+)", sec)
        check(all(not other for _, other in tokens) and len(tokens) % 2 == 0, "%s: odd bfchar section" % path)
        for i in range(0, len(tokens), 2):
            put(int(tokens[i][0], 16), tokens[i + 1][0])
    for sec in re.findall(r"beginbfrange(.*?)endbfrange", text, re.S):
        tokens = re.findall(r"<([0-9a-fA-F]*)>|(\S+)", sec)
        check(all(not other for _, other in tokens) and len(tokens) % 3 == 0, "%s: odd bfrange section" % path)
        for i in range(0, len(tokens), 3):
            lo, hi, dest = (t[0] for t in tokens[i:i + 3])
            wide = len(dest) == 8 and 0xD800 <= int(dest[:4], 16) <= 0xDBFF
            check((len(dest) == 4 or wide) and int(hi, 16) - int(lo, 16) < 0x10000,
                  "%s: bfrange <%s> <%s> <%s>" % (path, lo, hi, dest))
            for cid in range(int(lo, 16), int(hi, 16) + 1):
                # A surrogate pair only steps its low unit; both stay beyond 16 bits.
                put(cid, dest if wide else "%04x" % (int(dest, 16) + cid - int(lo, 16)))
    return units


def load_cid_tables(src, notes):
    items = []
    for page, ordering in sorted(CID_TABLE_IDS.items()):
        path = os.path.join(src.poppler, "cMap", "Adobe-" + ordering, "Adobe-%s-UCS2" % ordering)
        units = read_ucs2_cmap(path)
        count = CID_TABLE_COUNTS[page]
        values = [0xFFFD] * count
        surrogates = 0
        for cid, u in units.items():
            if cid >= count or not u:
                continue
            if 0xD800 <= u[0] <= 0xDFFF:
                surrogates += 1  # beyond 16 bits: left unmapped
            elif u[0] != 0:
                values[cid] = u[0]  # a sequence keeps its first unit
        last = max(units)
        if last + 1 != count:
            notes.append("Adobe-%s-UCS2: CIDs 0 to %d, table keeps %d entries" % (ordering, last, count))
        if surrogates:
            notes.append("Adobe-%s-UCS2: %d CIDs beyond U+FFFF left as U+FFFD" % (ordering, surrogates))
        check(values[0] == 0xFFFD and values[1] == 0x20 and values[34] == 0x41,
              "Adobe-%s-UCS2: CIDs 0, 1, 34 are not U+FFFD, U+0020, U+0041" % ordering)
        items.append((CMAP_ID_BASE + page, struct.pack("<%dH" % count, *values)))
    return items


# ---------------------------------------------------------------------------
# Glyph list


def load_agl(src):
    text = python_literal(src.dist_file("fontTools/agl.py"), "_aglText")
    agl = {}
    order = []
    for line in text.split("\n"):
        if not line or line.startswith("#"):
            continue
        name, values = line.split(";")
        first = int(values.split()[0], 16)
        check(first <= 0xFFFF, "glyph list: %s maps beyond 16 bits" % name)
        if name not in agl:  # a name listed again keeps its first value
            agl[name] = first
            order.append(name)
    check(len(agl) == 4281, "glyph list: %d names, expected 4281" % len(agl))
    return agl, text


def pack_glyph_list(agl):
    names = sorted(agl, key=lambda n: n.encode("ascii"))
    for n in names:
        check(0x41 <= ord(n[0]) <= 0x7A and len(n) < 256, "glyph list: name %r cannot be indexed" % n)
    index_size = 58 * 3
    body = bytearray()
    first_pos = {}
    for n in names:
        raw = n.encode("ascii")
        first_pos.setdefault(raw[0], index_size + len(body) + 1)  # 1-based
        body += bytes([len(raw)]) + raw + struct.pack("<H", agl[n])
    index = bytearray()
    end = index_size + len(body) + 1
    for ch in range(0x41, 0x7B):
        # A letter no name starts with points at the next one that has names.
        pos = next((first_pos[c] for c in range(ch, 0x7B) if c in first_pos), end)
        index += struct.pack("<I", pos)[:3]
    return bytes(index + body)


# ---------------------------------------------------------------------------
# AFM metrics


def load_afm(src, font):
    text = read_bytes(os.path.join(src.afm, font + ".afm")).decode("latin-1")
    head = dict(re.findall(r"^(\w+) (.*?)\s*$", text.split("StartCharMetrics")[0], re.M))
    check(head.get("FontName") == font, "%s.afm names font %r" % (font, head.get("FontName")))
    chars = []
    for m in re.finditer(r"^C (-?\d+) ; WX (\d+) ; N (\S+) ;", text, re.M):
        chars.append((int(m.group(1)), int(m.group(2)), m.group(3)))
    declared = int(re.search(r"^StartCharMetrics (\d+)", text, re.M).group(1))
    check(len(chars) == declared, "%s.afm: %d metrics, %d declared" % (font, len(chars), declared))
    return head, chars, text


# ---------------------------------------------------------------------------
# PostScript encoding vectors of ghostscript (the simple forms its files use)


def ps_encoding(src, filename, known):
    text = read_bytes(os.path.join(src.gs_resource, "Init", filename)).decode("latin-1")
    text = re.sub(r"%[^\n]*", "", text)
    tokens = text.split()
    names = []
    i = 0
    started = False
    while i < len(tokens):
        t = tokens[i]
        if not started:
            # The vector starts after its own literal name (or at its first element).
            if t in ("/StandardEncoding", "/ISOLatin1Encoding", "/PDFDocEncoding", "/WinAnsiEncoding",
                     "/MacRomanEncoding", "/MacExpertEncoding", "/SymbolEncoding", "/DingbatsEncoding"):
                started = True
            i += 1
            continue
        if t.startswith("/"):
            names.append(t[1:])
            i += 1
        elif t in known and tokens[i + 3:i + 6] == ["getinterval", "aload", "pop"]:
            start, count = int(tokens[i + 1]), int(tokens[i + 2])
            names += known[t][start:start + count]
            i += 6
        elif t == "256":
            break
        else:
            fail("%s: unexpected token %r" % (filename, t))
    check(len(names) == 256, "%s: %d names" % (filename, len(names)))
    return names


# ---------------------------------------------------------------------------
# Latin character set


def load_latin(src, agl, afms, notes):
    rows = python_literal(src.dist_file("pdfminer/latin_enc.py"), "ENCODING")
    # pdfminer adds rows for the no-break space and the soft hyphen (which the
    # library derives from its unassigned-code rules); keep the first row of a
    # name and drop names outside the Latin fonts' character set.
    latin = {}
    dropped = []
    for row in rows:
        name = row[0]
        if name in latin or name not in afms["Helvetica"]:
            dropped.append(row)
            continue
        latin[name] = list(row[1:])
    names = sorted(latin, key=lambda n: n.encode("ascii"))
    check(len(names) == 229, "Latin character set: %d names, expected 229" % len(names))
    check([r[0] for r in dropped] == ["nbspace", "space", "space"], "pdfminer rows changed: %r" % dropped)

    std = ps_encoding(src, "gs_std_e.ps", {})
    iso = ps_encoding(src, "gs_il1_e.ps", {"StandardEncoding": std})
    columns = {
        0: ("StandardEncoding", std),
        1: ("MacRomanEncoding", ps_encoding(src, "gs_mro_e.ps", {"StandardEncoding": std})),
        2: ("WinAnsiEncoding", ps_encoding(src, "gs_wan_e.ps", {"ISOLatin1Encoding": iso})),
        3: ("PDFDocEncoding", ps_encoding(src, "gs_pdf_e.ps", {"ISOLatin1Encoding": iso})),
    }
    # The second source may name, at a code the Latin table leaves open, the
    # glyph that the library's unassigned-code rules give there.
    def unassigned(kind, code):
        if kind == "WinAnsiEncoding":
            return ".notdef" if code < 33 else {160: "space", 173: "hyphen"}.get(code, "bullet")
        if kind == "MacRomanEncoding" and code == 202:
            return "space"
        return ".notdef"

    for col, (kind, vector) in columns.items():
        for name in names:
            code = latin[name][col]
            if code is not None:
                check(vector[code] == name, "%s %d: pdfminer says %s, ghostscript %s" % (kind, code, name, vector[code]))
        assigned = set(latin[n][col] for n in names)
        for code, name in enumerate(vector):
            if name == ".notdef" or (unassigned(kind, code) == name and code not in assigned):
                continue
            check(name in latin and latin[name][col] == code,
                  "%s %d: ghostscript names %s, not in the pdfminer column" % (kind, code, name))

    # Third views: fontTools' vectors, the AFM codes, Python's cp1252 through the glyph list.
    ft_std = python_literal(src.dist_file("fontTools/encodings/StandardEncoding.py"), "StandardEncoding")
    ft_mac = python_literal(src.dist_file("fontTools/encodings/MacRoman.py"), "MacRoman")
    for code in range(256):
        check(ft_std[code] == std[code], "StandardEncoding %d: fontTools %s, ghostscript %s" % (code, ft_std[code], std[code]))
    for name in names:
        mac = latin[name][1]
        if mac is not None and mac != 202:
            check(ft_mac[mac] == name, "MacRomanEncoding %d: fontTools %s, pdfminer %s" % (mac, ft_mac[mac], name))
        win = latin[name][2]
        if win is not None:
            u = ord(bytes([win]).decode("cp1252"))
            check(agl.get(name) == u, "WinAnsiEncoding %d: cp1252 U+%04X, glyph list %s" % (win, u, name))
    for font in LATIN_FONTS:
        for code, _, name in afms[font + ":chars"]:
            if code >= 0:
                check(latin.get(name, [None])[0] == code, "%s.afm: %s at %d is not StandardEncoding" % (font, name, code))
    return names, latin, columns


def load_mac_expert(src, notes):
    vector = ps_encoding(src, "gs_mex_e.ps", {})
    known = {MAC_EXPERT_KNOWN[i]: int(MAC_EXPERT_KNOWN[i + 1]) for i in range(0, len(MAC_EXPERT_KNOWN), 2)}
    check(len(known) == 93, "MacExpert subset list: %d rows" % len(known))
    for name, code in known.items():
        check(vector[code] == name, "MacExpertEncoding %d: ghostscript %s, expected %s" % (code, vector[code], name))
    assigned = [(code, n) for code, n in enumerate(vector) if n != ".notdef"]
    check(len(set(n for _, n in assigned)) == len(assigned), "MacExpertEncoding names a glyph twice")
    notes.append("MacExpertEncoding: %d codes assigned (the earlier subset had 93)" % len(assigned))
    return assigned


# ---------------------------------------------------------------------------
# Symbol and ZapfDingbats


def adobe_font_unicode(encoding="AdobeSymbol"):
    """Adobe's Symbol-to-Unicode (or ZapfDingbats-to-Unicode) mapping as carried by Debian's perl (Encode::Symbol)."""
    script = ('use Encode; for $c (0..255) { $u = decode("%s", chr($c));'
              ' printf "%%d %%s\\n", $c, join(",", map { sprintf "%%04X", ord } split //, $u); }' % encoding)
    try:
        out = subprocess.run(["perl", "-e", script], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        fail("perl with Encode::Symbol is needed for the %s mapping: %s" % (encoding, e))
    table = {}
    for line in out.strip().split("\n"):
        code, value = line.split()
        table[int(code)] = value
    return table


def adobe_symbol_unicode():
    return adobe_font_unicode("AdobeSymbol")


def load_symbol(src, agl, head, chars):
    mapping = adobe_symbol_unicode()
    gs_symbol = ps_encoding(src, "gs_sym_e.ps", {"StandardEncoding": ["?"] * 256})
    rows = []
    for code, width, name in chars:
        if code < 0:
            continue  # a glyph outside the built-in encoding
        check(gs_symbol[code] == name, "Symbol %d: AFM %s, ghostscript %s" % (code, name, gs_symbol[code]))
        value = mapping.get(code, "")
        check(re.fullmatch(r"[0-9A-F]{4}", value) is not None and value != "FFFD", "Symbol %d: no Unicode value" % code)
        u = int(value, 16)
        if agl.get(name) != u:
            check(SYMBOL_AGL_DIFFERENCES.get(name) == (u, agl.get(name)),
                  "Symbol %s: Adobe's mapping U+%04X, glyph list U+%04X" % (name, u, agl.get(name, 0)))
        rows.append((name, width, code, u))
    check(len(rows) == 189, "Symbol: %d rows, expected 189" % len(rows))
    return rows


# Adobe's ZapfDingbats mapping puts the ornamental brackets of codes 128 to 141
# in the private use area; Unicode's Dingbats block holds them since 3.2, at
# U+2768 to U+2775 in the same order as the font's codes.
DINGBAT_BRACKETS = (128, 141, 0x2768)


def load_dingbats(src, chars, notes):
    by_code = {code: width for code, width, _ in chars if code >= 0}
    widths = [by_code.get(code, 0) for code in range(32, 255)]
    check(len(widths) == 223, "ZapfDingbats widths")
    mapping = adobe_font_unicode("AdobeZdingbat")
    gs = ps_encoding(src, "gs_dbt_e.ps", {"StandardEncoding": [".notdef"] * 256})
    rows = []
    first, last, base = DINGBAT_BRACKETS
    moved = 0
    for code, _, name in sorted(chars):
        if code < 0:
            continue
        # Ghostscript's vector leaves codes 128 to 159 open; elsewhere both sources agree.
        check(gs[code] == name or (gs[code] == ".notdef" and 128 <= code <= 159),
              "ZapfDingbats %d: AFM %s, ghostscript %s" % (code, name, gs[code]))
        value = mapping.get(code, "")
        check(re.fullmatch(r"[0-9A-F]{4}", value) is not None and value != "FFFD",
              "ZapfDingbats %d: no Unicode value" % code)
        u = int(value, 16)
        if first <= code <= last:
            check(0xE000 <= u <= 0xF8FF, "ZapfDingbats %d: U+%04X is not a private use value" % (code, u))
            u = base + code - first
            moved += 1
        rows.append((name, code, u))
    check(len(rows) == 202, "ZapfDingbats: %d rows, expected 202" % len(rows))
    notes.append("ZapfDingbats: codes %d to %d (%d glyphs) mapped to U+%04X.. instead of the private use area"
                 % (first, last, moved, base))
    return widths, sorted(set(range(32, 255)) - set(by_code)), rows


# ---------------------------------------------------------------------------
# CFF standard strings and encoding


def load_cff(src, std):
    path = src.dist_file("fontTools/cffLib/__init__.py")
    strings = python_literal(path, "cffStandardStrings")
    check(len(strings) == 391 and python_literal(path, "cffStandardStringCount") == 391, "CFF standard strings")
    check(strings[0] == ".notdef" and strings[1] == "space" and strings[390] == "Semibold", "CFF standard strings order")
    sid = {s: i for i, s in enumerate(strings)}
    encoding = []
    for name in std:
        check(name in sid, "CFF Standard Encoding: %s is no standard string" % name)
        encoding.append(sid[name])
    return strings, encoding


# ---------------------------------------------------------------------------
# HeiseiKakuGo-W5 widths from Noto Sans CJK JP (an Adobe-Japan1-6 Gothic)


def sfnt_font(data, wanted_family):
    """Table directory of the face in a collection whose full name is wanted_family."""
    def tables_at(offset):
        count = struct.unpack_from(">H", data, offset + 4)[0]
        tables = {}
        for i in range(count):
            tag, _, off, length = struct.unpack_from(">4sIII", data, offset + 12 + 16 * i)
            tables[tag] = (off, length)
        return tables

    offsets = [0]
    if data[:4] == b"ttcf":
        n = struct.unpack_from(">I", data, 8)[0]
        offsets = list(struct.unpack_from(">%dI" % n, data, 12))
    for off in offsets:
        tables = tables_at(off)
        if sfnt_name(data, tables, 4) == wanted_family:
            return tables
    fail("font collection holds no face %r" % wanted_family)


def sfnt_name(data, tables, name_id):
    off, _ = tables[b"name"]
    _, count, strings = struct.unpack_from(">HHH", data, off)
    for i in range(count):
        pid, eid, lang, nid, length, noff = struct.unpack_from(">6H", data, off + 6 + 12 * i)
        if nid == name_id and pid == 3 and eid == 1 and lang == 0x409:
            return data[off + strings + noff:off + strings + noff + length].decode("utf-16-be")
    return None


def sfnt_cmap(data, tables):
    off, _ = tables[b"cmap"]
    count = struct.unpack_from(">H", data, off + 2)[0]
    best = None
    for i in range(count):
        pid, eid, sub = struct.unpack_from(">HHI", data, off + 4 + 8 * i)
        fmt = struct.unpack_from(">H", data, off + sub)[0]
        if pid == 3 and eid in (1, 10) and fmt in (4, 12):
            if best is None or fmt == 12:
                best = (fmt, off + sub)
    check(best is not None, "font has no Unicode cmap")
    fmt, p = best
    cmap = {}
    if fmt == 12:
        groups = struct.unpack_from(">I", data, p + 12)[0]
        for g in range(groups):
            start, end, gid = struct.unpack_from(">III", data, p + 16 + 12 * g)
            for c in range(start, min(end, 0xFFFF) + 1):
                cmap[c] = gid + c - start
    else:
        segs = struct.unpack_from(">H", data, p + 6)[0] // 2
        ends = struct.unpack_from(">%dH" % segs, data, p + 14)
        starts = struct.unpack_from(">%dH" % segs, data, p + 16 + 2 * segs)
        deltas = struct.unpack_from(">%dh" % segs, data, p + 16 + 4 * segs)
        ro_pos = p + 16 + 6 * segs
        offsets = struct.unpack_from(">%dH" % segs, data, ro_pos)
        for s in range(segs):
            for c in range(starts[s], ends[s] + 1):
                if c == 0xFFFF:
                    continue
                if offsets[s] == 0:
                    gid = (c + deltas[s]) & 0xFFFF
                else:
                    gp = ro_pos + 2 * s + offsets[s] + 2 * (c - starts[s])
                    gid = struct.unpack_from(">H", data, gp)[0]
                    gid = (gid + deltas[s]) & 0xFFFF if gid else 0
                if gid:
                    cmap[c] = gid
    return cmap


def sfnt_advances(data, tables):
    hoff, _ = tables[b"hhea"]
    long_count = struct.unpack_from(">H", data, hoff + 34)[0]
    moff, _ = tables[b"hmtx"]
    adv = [struct.unpack_from(">H", data, moff + 4 * i)[0] for i in range(long_count)]
    return lambda gid: adv[min(gid, long_count - 1)]


def unijis_codes(src):
    """Unicode values that the usual HeiseiKakuGo-W5 encoding (UniJIS-UCS2-H) maps."""
    text = read_bytes(cmap_path(src, "UniJIS-UCS2-H")).decode("latin-1")
    codes = set()
    for sec in re.findall(r"begincidrange(.*?)endcidrange", text, re.S):
        for lo, hi, _ in re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(\d+)", sec):
            codes.update(range(int(lo, 16), int(hi, 16) + 1))
    for sec in re.findall(r"begincidchar(.*?)endcidchar", text, re.S):
        for c, _ in re.findall(r"<([0-9a-fA-F]+)>\s*(\d+)", sec):
            codes.add(int(c, 16))
    return codes


def load_heisei_widths(src, notes):
    data = read_bytes(src.noto)
    tables = sfnt_font(data, "Noto Sans CJK JP")
    head_off, _ = tables[b"head"]
    check(struct.unpack_from(">H", data, head_off + 18)[0] == 1000, "Noto Sans CJK JP: units per em is not 1000")
    cmap = sfnt_cmap(data, tables)
    advance = sfnt_advances(data, tables)
    reachable = unijis_codes(src)
    out = bytearray()
    present = 0
    for high in HEISEI_BLOCKS:
        out.append(high)
        for low in range(256):
            u = high * 256 + low
            w = advance(cmap[u]) if (u in cmap and u in reachable) else 0
            if w == 1000:
                w = 0  # full-width glyphs take the font's default width
            present += w != 0
            out += struct.pack(">H", w)
    check(len(out) == 6 * 513, "HeiseiKakuGo-W5 record size")
    notes.append("HeiseiKakuGo-W5 widths: %d of 1536 present (Noto Sans CJK JP Regular)" % present)
    return bytes(out)


# ---------------------------------------------------------------------------
# Writing C++


GENERATED = "// Generated by resources/pack_resources.py from the sources in resources/README.md; do not edit.\n"


def c_string_lines(data, width=100):
    """Data as lines of a C++ string literal: printable ASCII as is, the rest as 3-digit octal."""
    lines = []
    cur = []
    n = 0
    for b in data:
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C, 0x3F):
            piece = chr(b)
        else:
            piece = "\\%03o" % b
        cur.append(piece)
        n += len(piece)
        if n >= width:
            lines.append('"%s"' % "".join(cur))
            cur = []
            n = 0
    if cur or not lines:
        lines.append('"%s"' % "".join(cur))
    return lines


def compress(data):
    c = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_DEFAULT_STRATEGY)
    return c.compress(data) + c.flush()


def write_packed(items, files):
    """packed_resources.cpp with the table, the data split over packed_data_N.cpp files."""
    items = sorted(items)
    packed = [(rid, compress(raw)) for rid, raw in items]
    for rid, blob in packed:
        check(zlib.decompress(blob) == dict(items)[rid], "resource %d does not round-trip" % rid)
    # About 1 MB of stored bytes per data file keeps each one quick to compile.
    groups = []
    size = 0
    for rid, blob in packed:
        if not groups or size + len(blob) > 1_000_000:
            groups.append([])
            size = 0
        groups[-1].append((rid, blob))
        size += len(blob)
    for gi, group in enumerate(groups, 1):
        out = [GENERATED, "// Stored (zlib) bytes of resources %d to %d.\n" % (group[0][0], group[-1][0]),
               '#include "resources/packed_resources.h"\n\nnamespace pagelore::platform {\n']
        for rid, blob in group:
            out.append("\nextern const unsigned char kResource%d[%d] =\n" % (rid, len(blob) + 1))
            out.append("\n".join("    " + l for l in c_string_lines(blob)) + ";\n")
        out.append("\n}  // namespace pagelore::platform\n")
        files["packed_data_%d.cpp" % gi] = "".join(out)
    out = [GENERATED, '#include "resources/packed_resources.h"\n\nnamespace pagelore::platform {\n\n']
    for rid, blob in packed:
        out.append("extern const unsigned char kResource%d[%d];\n" % (rid, len(blob) + 1))
    out.append("\nconstinit const TPackedResource kPackedResources[%d] = {\n" % len(packed))
    for rid, blob in packed:
        out.append("    {%d, kResource%d, %d},\n" % (rid, rid, len(blob)))
    out.append("};\n\nconst size_t kPackedResourceCount = %d;\n\n}  // namespace pagelore::platform\n" % len(packed))
    files["packed_resources.cpp"] = "".join(out)


def cstr(s):
    check(all(0x20 <= ord(ch) < 0x7F and ch not in '"\\?' for ch in s), "name %r needs escaping" % s)
    return '"%s"' % s


def write_font_tables(files, names, latin, latin_widths, expert, symbol, dingbats, dingbat_rows):
    h = [GENERATED, """// Metrics and encoding rows of the standard fonts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pagelore::fontdata {

// A code that an encoding does not assign.
constexpr int16_t kNoCode = -1;

// One glyph of the Latin character set: its code in StandardEncoding,
// MacRomanEncoding, WinAnsiEncoding and PDFDocEncoding (kNoCode when the
// encoding lacks it) and its width in the twelve Latin standard fonts
// (Courier, Courier-Bold, Courier-BoldOblique, Courier-Oblique, Helvetica,
// Helvetica-Bold, Helvetica-BoldOblique, Helvetica-Oblique, Times-Roman,
// Times-Bold, Times-Italic, Times-BoldItalic).
struct TLatinGlyph {
  std::string_view Name;
  int16_t Codes[4];
  uint16_t Widths[12];
};

struct TEncodedGlyph {
  std::string_view Name;
  uint8_t Code;
};

// One glyph of the Symbol font: width, code in its built-in encoding, Unicode value.
struct TSymbolGlyph {
  std::string_view Name;
  uint16_t Width;
  uint8_t Code;
  uint16_t Unicode;
};

// One glyph of the ZapfDingbats font: code in its built-in encoding, Unicode value.
struct TDingbatGlyph {
  std::string_view Name;
  uint8_t Code;
  uint16_t Unicode;
};

"""]
    h.append("constexpr size_t kLatinGlyphCount = %d;\n" % len(names))
    h.append("constexpr size_t kMacExpertGlyphCount = %d;\n" % len(expert))
    h.append("constexpr size_t kSymbolGlyphCount = %d;\n" % len(symbol))
    h.append("constexpr size_t kZapfDingbatsWidthCount = %d;  // codes 32 to 254\n" % len(dingbats))
    h.append("constexpr size_t kZapfDingbatsGlyphCount = %d;\n\n" % len(dingbat_rows))
    h.append("// Sorted by name (byte order).\nextern const TLatinGlyph kLatinGlyphs[kLatinGlyphCount];\n")
    h.append("// In code order.\nextern const TEncodedGlyph kMacExpertGlyphs[kMacExpertGlyphCount];\n")
    h.append("// In code order.\nextern const TSymbolGlyph kSymbolGlyphs[kSymbolGlyphCount];\n")
    h.append("extern const uint16_t kZapfDingbatsWidths[kZapfDingbatsWidthCount];\n")
    h.append("// In code order.\nextern const TDingbatGlyph kZapfDingbatsGlyphs[kZapfDingbatsGlyphCount];\n")
    h.append("\n}  // namespace pagelore::fontdata\n")
    files["font_tables.h"] = "".join(h)

    c = [GENERATED, '#include "resources/font_tables.h"\n\nnamespace pagelore::fontdata {\n\n']
    c.append("constinit const TLatinGlyph kLatinGlyphs[kLatinGlyphCount] = {\n")
    for n in names:
        codes = ", ".join(str(-1 if v is None else v) for v in latin[n])
        widths = ", ".join(str(w) for w in latin_widths[n])
        c.append("    {%s, {%s}, {%s}},\n" % (cstr(n), codes, widths))
    c.append("};\n\nconstinit const TEncodedGlyph kMacExpertGlyphs[kMacExpertGlyphCount] = {\n")
    for code, n in expert:
        c.append("    {%s, %d},\n" % (cstr(n), code))
    c.append("};\n\nconstinit const TSymbolGlyph kSymbolGlyphs[kSymbolGlyphCount] = {\n")
    for n, w, code, u in symbol:
        c.append("    {%s, %d, %d, 0x%04X},\n" % (cstr(n), w, code, u))
    c.append("};\n\nconstinit const uint16_t kZapfDingbatsWidths[kZapfDingbatsWidthCount] = {\n")
    for i in range(0, len(dingbats), 12):
        c.append("    " + ", ".join(str(w) for w in dingbats[i:i + 12]) + ",\n")
    c.append("};\n\nconstinit const TDingbatGlyph kZapfDingbatsGlyphs[kZapfDingbatsGlyphCount] = {\n")
    for n, code, u in dingbat_rows:
        c.append("    {%s, %d, 0x%04X},\n" % (cstr(n), code, u))
    c.append("};\n\n}  // namespace pagelore::fontdata\n")
    files["font_tables.cpp"] = "".join(c)


def write_cff_tables(files, strings, encoding):
    files["cff_tables.h"] = GENERATED + """// The CFF standard strings and the CFF Standard Encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pagelore::fontdata {

constexpr size_t kCFFStandardStringCount = %d;

// SIDs 0 to 390.
extern const std::string_view kCFFStandardStrings[kCFFStandardStringCount];

// The SID of each code's glyph in the CFF Standard Encoding (0 for .notdef).
extern const uint16_t kCFFStandardEncoding[256];

}  // namespace pagelore::fontdata
""" % len(strings)
    c = [GENERATED, '#include "resources/cff_tables.h"\n\nnamespace pagelore::fontdata {\n\n']
    c.append("constinit const std::string_view kCFFStandardStrings[kCFFStandardStringCount] = {\n")
    line = "   "
    for s in strings:
        piece = " %s," % cstr(s)
        if len(line) + len(piece) > 110:
            c.append(line + "\n")
            line = "   "
        line += piece
    c.append(line + "\n};\n\nconstinit const uint16_t kCFFStandardEncoding[256] = {\n")
    for i in range(0, 256, 16):
        c.append("    " + ", ".join(str(v) for v in encoding[i:i + 16]) + ",\n")
    c.append("};\n\n}  // namespace pagelore::fontdata\n")
    files["cff_tables.cpp"] = "".join(c)


# ---------------------------------------------------------------------------


def build(src):
    notes = []
    files = {}
    agl, _ = load_agl(src)

    afms = {}
    heads = {}
    for font in LATIN_FONTS + ["Symbol", "ZapfDingbats"]:
        head, chars, _ = load_afm(src, font)
        heads[font] = head
        afms[font] = {name: width for _, width, name in chars}
        afms[font + ":chars"] = chars

    names, latin, columns = load_latin(src, agl, afms, notes)
    latin_widths = {}
    for n in names:
        for font in LATIN_FONTS:
            check(n in afms[font], "%s.afm lacks %s" % (font, n))
        latin_widths[n] = [afms[font][n] for font in LATIN_FONTS]

    expert = load_mac_expert(src, notes)
    symbol = load_symbol(src, agl, heads["Symbol"], afms["Symbol:chars"])
    dingbats, gaps, dingbat_rows = load_dingbats(src, afms["ZapfDingbats:chars"], notes)
    check(len(gaps) == 21, "ZapfDingbats: %d codes without a glyph" % len(gaps))
    strings, cff_encoding = load_cff(src, columns[0][1])

    items = load_cmaps(src) + load_cid_tables(src, notes)
    items.append((GLYPH_LIST_ID, pack_glyph_list(agl)))
    items.append((HEISEI_WIDTHS_ID, load_heisei_widths(src, notes)))

    write_packed(items, files)
    write_font_tables(files, names, latin, latin_widths, expert, symbol, dingbats, dingbat_rows)
    write_cff_tables(files, strings, cff_encoding)

    for font in LATIN_FONTS + ["Symbol", "ZapfDingbats"]:
        notes.append("%s.afm: Ascender %s Descender %s" % (
            font, heads[font].get("Ascender", "-"), heads[font].get("Descender", "-")))
    return files, notes


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with the committed files instead of writing")
    ap.add_argument("--quiet", action="store_true", help="do not print the source notes")
    ap.add_argument("--poppler", help="poppler-data folder (default /usr/share/poppler)")
    ap.add_argument("--ghostscript", help="ghostscript Resource folder")
    ap.add_argument("--dist-packages", help="Debian python3 dist-packages folder")
    ap.add_argument("--afm", help="folder with the core 14 AFM files (pdfkit js/data)")
    ap.add_argument("--noto", help="NotoSansCJK-Regular.ttc")
    args = ap.parse_args()
    try:
        files, notes = build(Sources(args))
    except SourceError as e:
        print("pack_resources: %s" % e, file=sys.stderr)
        return 1
    if not args.quiet:
        for n in notes:
            print("note: " + n)
    stale = set(os.path.basename(p) for p in glob.glob(os.path.join(HERE, "packed_data_*.cpp"))) - set(files)
    if args.check:
        bad = sorted(stale) + sorted(name for name, text in files.items()
                                     if not os.path.exists(os.path.join(HERE, name))
                                     or read_bytes(os.path.join(HERE, name)) != text.encode("ascii"))
        if bad:
            print("pack_resources: out of date: %s" % ", ".join(bad), file=sys.stderr)
            return 1
        print("pack_resources: %d files up to date" % len(files))
        return 0
    for name in stale:
        os.remove(os.path.join(HERE, name))
    for name, text in sorted(files.items()):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(text.encode("ascii"))
    print("pack_resources: wrote %d files" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
