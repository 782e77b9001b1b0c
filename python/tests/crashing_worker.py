"""A task function for the pool tests: its process dies on "crash"."""

import os


def work(value: str) -> str:
    if value == "crash":
        os._exit(3)
    return value.upper()
