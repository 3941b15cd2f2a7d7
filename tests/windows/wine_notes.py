"""Wine's own notes in what a Windows program wrote to standard error.

Wine 8.0 sometimes reports, as the process ends, that a call to its server failed ("wine client
error:254: sendmsg: Socket operation on non-socket"). That line is wine's, written into the
program's standard error; the program never wrote it. The tests compare the program's own text.
"""

import re

_NOTE_TEXT = re.compile(r"(?m)^wine client error:[^\n]*\n?")
_NOTE_BYTES = re.compile(rb"(?m)^wine client error:[^\n]*\n?")


def without_wine_notes(text):
    """`text` (str or bytes) without wine's own lines."""
    return (_NOTE_BYTES if isinstance(text, bytes) else _NOTE_TEXT).sub(type(text)(), text)
