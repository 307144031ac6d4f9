# A tab of the side panel: of the count panels and marks from the first
# ones' ids, the chosen tab's are shown and the others hidden, and the
# click's sound plays once.
.name tab_click
.ints 7 5
# ints: 0 the first panel, 1 the first mark, 2 the count, 3 the chosen
#   tab, 4 the click's sound effect, 5 a tab, 6 whether it is hidden
push_int 0
store_int 5
TAB:
load_int 5
load_int 2
branch_ge DONE
push_int 1
store_int 6
load_int 5
load_int 3
branch_ne SET
push_int 0
store_int 6
SET:
load_int 6
load_int 0
load_int 5
op 4000 0
op 2003 0
load_int 6
load_int 1
load_int 5
op 4000 0
op 2003 0
load_int 5
push_int 1
op 4000 0
store_int 5
jump TAB
DONE:
load_int 4
push_int 1
push_int 0
op 3200 0
return
