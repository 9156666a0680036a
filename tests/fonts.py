"""The two arrangements, as the tests expect them: an independent reference."""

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
