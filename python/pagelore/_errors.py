"""The exceptions of the package."""


class PageloreError(Exception):
    """Base class of the errors that pagelore raises itself."""


class PasswordError(PageloreError):
    """The document is encrypted and the password is needed, or the one given is wrong."""


class UnsupportedEncryptionError(PageloreError):
    """The document is encrypted in a way pagelore cannot read (another security handler than the
    standard one, or a version of it the engine does not know): no password opens it here."""


class FileDataError(PageloreError):
    """The data is not a PDF file, or the file is damaged beyond repair."""
