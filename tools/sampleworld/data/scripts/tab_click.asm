# A tab of the side panel: of the count panels and marks from the first
# ones' ids, the chosen tab's are shown and the others hidden.
.name tab_click
.ints 6 4
# ints: 0 the first panel, 1 the first mark, 2 the count, 3 the chosen
#   tab, 4 a tab, 5 whether it is hidden
push_int 0
store_int 4
TAB:
load_int 4
load_int 2
branch_ge DONE
push_int 1
store_int 5
load_int 4
load_int 3
branch_ne SET
push_int 0
store_int 5
SET:
load_int 5
load_int 0
load_int 4
op 4000 0
op 2003 0
load_int 5
load_int 1
load_int 4
op 4000 0
op 2003 0
load_int 4
push_int 1
op 4000 0
store_int 4
jump TAB
DONE:
return
