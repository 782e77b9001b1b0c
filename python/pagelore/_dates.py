"""PDF dates as the engine gives them, made into datetime objects."""

from __future__ import annotations

import re
from datetime import datetime, timedelta, timezone
from typing import Optional

# The engine brings both date entries to D:YYYYMMDDHHmmSS followed by an
# offset +HH'mm' or -HH'mm', or by Z and 00'00'.
_DATE = re.compile(r"D:(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})(?:([+-])(\d{2})'(\d{2})'|Z\d{2}'\d{2}')$")


def parse_pdf_date(text: str) -> Optional[datetime]:
    """A timezone-aware datetime, or None when the text is empty or names no real moment."""
    m = _DATE.match(text)
    if not m:
        return None
    year, month, day, hour, minute, second = (int(g) for g in m.groups()[:6])
    tz = timezone.utc
    if m.group(7):
        offset = timedelta(hours=int(m.group(8)), minutes=int(m.group(9)))
        if offset >= timedelta(hours=24):
            return None
        tz = timezone(-offset if m.group(7) == "-" else offset)
    try:
        return datetime(year, month, day, hour, minute, second, tzinfo=tz)
    except ValueError:
        return None
