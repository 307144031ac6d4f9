# A chat message was added: the count lines of the lines layer show the
# newest messages, the newest at the bottom, each "sender: text" (or the
# text alone) in the colour of its message type.
.name chat_transmit
.ints 7 2
.strings 3 0
# ints: 0 the lines layer, 1 the count, 2 a type or a line, 3 the message
#   shown next, 4 a type's newest message, 5 the message's type, 6 its
#   colour
# strings: 0 the sender, 1 the shown text, 2 the line
# The newest message of all: the largest id among each type's newest.
push_int -1
store_int 3
push_int 0
store_int 2
NEWEST:
load_int 2
push_int 128
branch_ge FOUND
load_int 2
push_int 0
op 5003 0
# ints: id, cycle, sender kind; strings: sender, channel, shown text
pop_int
pop_int
store_int 4
pop_string
pop_string
pop_string
load_int 4
load_int 3
branch_le OLDER
load_int 4
store_int 3
OLDER:
load_int 2
push_int 1
op 4000 0
store_int 2
jump NEWEST
FOUND:
load_int 1
push_int 1
op 4001 0
store_int 2
LINE:
load_int 2
push_int 0
branch_lt DONE
load_int 0
load_int 2
op 200 0
push_int 0
branch_eq NEXT
load_int 3
push_int -1
branch_eq EMPTY
load_int 3
op 5004 0
# ints: type, cycle, sender kind; strings: sender, channel, shown text
pop_int
pop_int
store_int 5
store_string 1
pop_string
store_string 0
load_string 0
op 4117 0
push_int 0
branch_eq ALONE
load_string 0
push_string ": "
load_string 1
join 3
store_string 2
jump COLOUR
ALONE:
load_string 1
store_string 2
COLOUR:
push_int 16777088
store_int 6
load_int 5
switch 0:GAME 2:PUBLIC 3:PRIVATE 6:PRIVATE 7:PRIVATE 9:CHANNEL 99:CONSOLE
jump SHOW
GAME:
push_int 16777215
store_int 6
jump SHOW
PUBLIC:
push_int 9494783
store_int 6
jump SHOW
PRIVATE:
push_int 4259839
store_int 6
jump SHOW
CHANNEL:
push_int 16752736
store_int 6
jump SHOW
CONSOLE:
push_int 12632256
store_int 6
SHOW:
load_string 2
op 1112 0
load_int 6
op 1101 0
load_int 3
op 5019 0
store_int 3
jump NEXT
EMPTY:
push_string ""
op 1112 0
NEXT:
load_int 2
push_int 1
op 4001 0
store_int 2
jump LINE
DONE:
return
