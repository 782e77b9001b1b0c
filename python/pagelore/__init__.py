"""pagelore: text, positions, metadata and outlines from PDF files, on a native engine.

    import pagelore
    with pagelore.open("file.pdf") as doc:
        for page in doc.pages:
            print(page.text())

Each Document has an engine of its own; Documents may be used from several
threads at once (the engine releases the GIL). See extract_many for batches
on one machine and extract_file for cluster recipes.
"""

from ._batch import PageText, extract_file, extract_many
from ._document import INFO_KINDS, TEXT_MODES, Document, OutlineItem, Page, Pages, open
from ._errors import FileDataError, PageloreError, PasswordError, UnsupportedEncryptionError
from ._records import BBox, Char, Point, Quad, TextBlock, TextRecord

__version__ = "0.1.0"

# Shown as pagelore.PasswordError and so on in tracebacks.
for _cls in (PageloreError, PasswordError, UnsupportedEncryptionError, FileDataError):
    _cls.__module__ = __name__
del _cls

__all__ = [
    "BBox",
    "Char",
    "Document",
    "FileDataError",
    "INFO_KINDS",
    "OutlineItem",
    "Page",
    "PageText",
    "Pages",
    "PageloreError",
    "PasswordError",
    "Point",
    "Quad",
    "TEXT_MODES",
    "TextBlock",
    "TextRecord",
    "UnsupportedEncryptionError",
    "extract_file",
    "extract_many",
    "open",
]
