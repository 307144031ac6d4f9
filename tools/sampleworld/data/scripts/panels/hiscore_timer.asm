# The hiscore page, every cycle it is shown: the lookup's state; once it
# has its results the overall rank and a rank per skill row, after a
# failure its message in the overall row.
.name hiscore_timer
.ints 6 4
# ints: 0 the state row, 1 the overall row, 2 the first rank row, 3 the
#   rank rows, 4 the state, 5 a skill
op 7809 0
store_int 4
push_string "State "
load_int 4
op 4106 0
join 2
load_int 0
op 2112 0
load_int 4
push_int 3
branch_eq FAILED
load_int 4
push_int 2
branch_ne WAITING
push_string "Overall rank "
op 7807 0
op 4106 0
join 2
load_int 1
op 2112 0
push_int 0
store_int 5
RANK:
load_int 5
load_int 3
branch_ge DONE
load_int 5
op 7803 0
op 4106 0
load_int 2
load_int 5
op 4000 0
op 2112 0
load_int 5
push_int 1
op 4000 0
store_int 5
jump RANK
FAILED:
op 7811 0
load_int 1
op 2112 0
jump CLEAR
WAITING:
push_string ""
load_int 1
op 2112 0
CLEAR:
push_int 0
store_int 5
EMPTY:
load_int 5
load_int 3
branch_ge DONE
push_string "-"
load_int 2
load_int 5
op 4000 0
op 2112 0
load_int 5
push_int 1
op 4000 0
store_int 5
jump EMPTY
DONE:
return
