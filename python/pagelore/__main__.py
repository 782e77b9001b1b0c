"""python -m pagelore: the command-line tool's commands from the installed package (see _cli)."""

import sys

from ._cli import main

sys.exit(main())
