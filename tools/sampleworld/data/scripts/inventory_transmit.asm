# The inventory changed: each of the panel's 28 slots (the panel's id the
# first argument) shows the object and count of its slot of the inventory
# (the second), or nothing for an empty slot.
.name inventory_transmit
.ints 3 2
# ints: 0 the panel, 1 the inventory, 2 the slot
push_int 0
store_int 2
SLOT:
load_int 2
push_int 28
branch_ge DONE
load_int 0
load_int 2
op 200 0
push_int 0
branch_eq NEXT
load_int 1
load_int 2
op 3301 0
load_int 1
load_int 2
op 3302 0
op 1200 0
NEXT:
load_int 2
push_int 1
op 4000 0
store_int 2
jump SLOT
DONE:
return
