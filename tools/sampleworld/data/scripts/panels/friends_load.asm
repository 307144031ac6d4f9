# The friends page's listeners, set when the panels open: the page script
# (friends_page, script 140) runs on a change of the friend list (1420), the
# friend channel (1421) and the clan (1428, 1429). What came before the
# page opened is shown on its first pass.
.name friends_load
.ints 7 7
# ints: 0 the page, 1 the first friend row, 2 the friend rows, 3 the
#   channel's title, 4 the channel rows, 5 the clan's title, 6 the clan rows
push_int 140
load_int 1
load_int 2
load_int 3
load_int 4
load_int 5
load_int 6
push_string "iiiiii"
load_int 0
op 2420 0
push_int 140
load_int 1
load_int 2
load_int 3
load_int 4
load_int 5
load_int 6
push_string "iiiiii"
load_int 0
op 2421 0
push_int 140
load_int 1
load_int 2
load_int 3
load_int 4
load_int 5
load_int 6
push_string "iiiiii"
load_int 0
op 2428 0
push_int 140
load_int 1
load_int 2
load_int 3
load_int 4
load_int 5
load_int 6
push_string "iiiiii"
load_int 0
op 2429 0
return
