# The chat box's lines, made when the game screen opens: text children 0 to
# count - 1 of the lines layer, each the given height below the one before
# and as wide as the layer, in the given font; then the layer refills them
# whenever a chat message is added (chat_transmit, script 101).
.name chat_lines_load
.ints 5 4
# ints: 0 the lines layer, 1 the count, 2 a line's height, 3 the font,
#   4 the line being made
push_int 101
load_int 0
load_int 1
push_string "ii"
load_int 0
op 2418 0
push_int 0
store_int 4
LINE:
load_int 4
load_int 1
branch_ge DONE
load_int 0
push_int 4
load_int 4
op 100 0
push_int 0
load_int 4
load_int 2
op 4002 0
push_int 0
push_int 0
op 1000 0
push_int 0
load_int 2
push_int 1
push_int 0
op 1001 0
load_int 3
op 1113 0
load_int 4
push_int 1
op 4000 0
store_int 4
jump LINE
DONE:
return
