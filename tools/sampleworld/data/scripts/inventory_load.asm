# The inventory panel's slots, made when the game screen opens: count
# sprite children of the panel in rows of the given columns, each cell the
# given width and height from the first slot's place, each slot as big as
# an object's icon (36 x 32).
.name inventory_load
.ints 8 7
# ints: 0 the panel, 1 the count, 2 the columns, 3 a cell's width, 4 its
#   height, 5 and 6 the first slot's x and y, 7 the slot being made
push_int 0
store_int 7
SLOT:
load_int 7
load_int 1
branch_ge DONE
load_int 0
push_int 5
load_int 7
op 100 0
load_int 7
load_int 2
op 4011 0
load_int 3
op 4002 0
load_int 5
op 4000 0
load_int 7
load_int 2
op 4003 0
load_int 4
op 4002 0
load_int 6
op 4000 0
push_int 0
push_int 0
op 1000 0
push_int 36
push_int 32
push_int 0
push_int 0
op 1001 0
load_int 7
push_int 1
op 4000 0
store_int 7
jump SLOT
DONE:
return
