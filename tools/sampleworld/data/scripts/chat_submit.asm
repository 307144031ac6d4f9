# Enter in the chat box's field (its id and child index the arguments,
# then its longest line): the line goes to the server as public chat and
# the field is emptied and keeps the keyboard; an empty field sends
# nothing.
.name chat_submit
.ints 3 3
.strings 1 0
load_int 0
load_int 1
op 200 0
push_int 0
branch_eq DONE
op 1602 0
store_string 0
load_string 0
op 4117 0
push_int 0
branch_eq DONE
load_string 0
push_int 0
op 5008 0
# A length limit of 0 cuts the text away; then the field's own again.
push_int 0
op 1139 0
load_int 2
op 1139 0
push_int 1
op 1140 0
DONE:
return
