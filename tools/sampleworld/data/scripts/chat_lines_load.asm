# The chat box's lines, made when the game screen opens: text children 0
# to 6 of the lines layer (its id the argument), one 16 pixels below the
# other, each as wide as the layer; then the layer refills them whenever a
# chat message is added (chat_transmit, script 101).
.name chat_lines_load
.ints 2 1
# int 0: the lines layer; int 1: the line being made
push_int 101
load_int 0
push_string "i"
load_int 0
op 2418 0
push_int 0
store_int 1
LINE:
load_int 1
push_int 7
branch_ge DONE
load_int 0
push_int 4
load_int 1
op 100 0
push_int 0
load_int 1
push_int 16
op 4002 0
push_int 0
push_int 0
op 1000 0
push_int 0
push_int 16
push_int 1
push_int 0
op 1001 0
push_int 203
op 1113 0
load_int 1
push_int 1
op 4000 0
store_int 1
jump LINE
DONE:
return
