# The inventory panel's 28 slots, made when the game screen opens: sprite
# children 0 to 27 of the panel (its id the argument), 36 x 32 each, in
# four columns over the slot backgrounds of its grid (cells of 42 x 36 from
# (12, 4), each slot sunk 3 right and 2 down in its cell).
.name inventory_load
.ints 2 1
push_int 0
store_int 1
SLOT:
load_int 1
push_int 28
branch_ge DONE
load_int 0
push_int 5
load_int 1
op 100 0
load_int 1
push_int 4
op 4011 0
push_int 42
op 4002 0
push_int 15
op 4000 0
load_int 1
push_int 4
op 4003 0
push_int 36
op 4002 0
push_int 6
op 4000 0
push_int 0
push_int 0
op 1000 0
push_int 36
push_int 32
push_int 0
push_int 0
op 1001 0
load_int 1
push_int 1
op 4000 0
store_int 1
jump SLOT
DONE:
return
