# The highlight button's onClick: the NPC type and the tile (a world
# coordinate) join the slot, and the click sounds.
.name highlight_click
.ints 4 4
# ints: 0 the NPC type, 1 the tile, 2 the slot, 3 the click's sound effect
load_int 0
load_int 2
op 7006 0
load_int 1
load_int 2
push_int 0
op 7036 0
load_int 3
push_int 1
push_int 0
op 3200 0
return
