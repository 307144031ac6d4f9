# The inventory changed: each of the panel's count slots shows the object
# and count of its slot of the inventory, or nothing for an empty slot.
.name inventory_transmit
.ints 4 3
# ints: 0 the panel, 1 the inventory, 2 the count, 3 the slot
push_int 0
store_int 3
SLOT:
load_int 3
load_int 2
branch_ge DONE
load_int 0
load_int 3
op 200 0
push_int 0
branch_eq NEXT
load_int 1
load_int 3
op 3301 0
load_int 1
load_int 3
op 3302 0
op 1200 0
NEXT:
load_int 3
push_int 1
op 4000 0
store_int 3
jump SLOT
DONE:
return
