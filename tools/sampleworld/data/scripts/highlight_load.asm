# The highlight button's onLoad: the slot's styles of the NPC-type and the
# tile kinds (colours, widths and flags from the arguments), both saved.
# Styles live for the session; the keys come back from the files.
.name highlight_load
.ints 7 7
# ints: 0 the slot, 1 the NPC's colour, 2 the outlines' width, 3 the NPC's
#   flags, 4 the tile's colour, 5 the tile's fill alpha, 6 the tile's flags
load_int 0
load_int 1
load_int 2
push_int 0
load_int 3
op 7005 0
load_int 0
load_int 4
load_int 2
load_int 5
load_int 6
op 7035 0
return
