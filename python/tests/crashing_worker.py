"""A task function for the pool tests: its process dies on "crash"."""

import os


def work(value: str) -> str:
    if value == "crash":
        os._exit(3)
    return value.upper()


def work_or_split(value: str):
    """As work, but "split:a,b" asks to be read in the parts a and b."""
    if value.startswith("split:"):
        return ("split", value[len("split:"):].split(","))
    return work(value)


def pid_after(seconds: float) -> int:
    import time

    time.sleep(seconds)
    return os.getpid()
