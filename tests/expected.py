"""What the tests expect of the program: its messages, and the two
arrangements as an independent reference."""

COMPACT_SIZE = 11008
FILLED_SIZE = 11520
# (sets, cells per set) of the initial consonants, vowels and final consonants
GROUPS = [(8, 19), (4, 21), (4, 27)]
CELL = 32


def filled_font(compact):
    """The compact font with one empty cell put in front of every set."""
    out, at = bytearray(), 0
    for sets, cells in GROUPS:
        for _ in range(sets):
            out += bytes(CELL) + compact[at:at + cells * CELL]
            at += cells * CELL
    assert at == len(compact) == COMPACT_SIZE and len(out) == FILLED_SIZE
    return bytes(out)


USAGE = "Hangul font converter (11008 byte -> 11520 byte)\nUsage: jamopad qorfont[.hfn]\n"
WILDCARDS = "\nDon't use wildcards\n"
NOT_UNICODE = "\nInvalid Unicode in the argument (an unpaired surrogate)\n"
NOT_FOUND = "\nFatal error: QOR Hangul font not found\n"
WRONG_SIZE = "\nFatal error: This file can not convert (only 11008 byte)\n"


def too_long(unit):
    """Bounds counted in the host's unit: "bytes" on POSIX, "characters" on Windows."""
    return f"\nPath too long (at most 255 {unit} a part, 259 in all)\n"


def announce(source, target):
    return f"\nConverting {source} (11008 byte) to {target} (11520 byte)\n"


def fatal(text):
    return f"\nFatal error: {text}\n"


def file_messages(source, target):
    """Every refusal that can come once the source has been named."""
    return [NOT_FOUND, WRONG_SIZE,
            fatal(f"Can't read {source}"),
            fatal(f"{target} is read-only"),
            fatal(f"{target} is not a regular file"),
            fatal(f"Can't create a temporary file beside {target}"),
            fatal(f"Can't write {target}"),
            fatal(f"Can't replace {target}")]


def not_on_disk(target):
    """The one refusal that comes with the new target in place."""
    return fatal(f"The new font {target} is in place but may not be on disk yet")
