# The hiscore page's button: a lookup of the local player on the table of
# the argument; the page's timer script shows how it goes.
.name hiscore_lookup
.ints 1 1
# ints: 0 the table
load_int 0
op 5015 0
op 7800 0
return
