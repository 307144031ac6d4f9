# The chat box's input line, made when the game screen opens: a one-line
# text field filling the input layer (its id the argument); Enter sends
# its line (chat_submit, script 103, with the field's id and child index).
.name chat_input_load
.ints 1 1
load_int 0
push_int 12
push_int 0
op 100 0
push_int 0
push_int 0
push_int 0
push_int 0
op 1000 0
push_int 0
push_int 0
push_int 1
push_int 1
op 1001 0
push_int 203
op 1113 0
push_int 16777215
op 1101 0
push_int 1
op 1145 0
push_int 1
op 1138 0
push_int 80
op 1139 0
push_int 16777215
op 1133 0
push_int 3166368
op 1134 0
push_string "Click here to chat"
op 1135 0
push_int 10526880
op 1136 0
push_int 103
push_int -2147483645
push_int -2147483643
push_string "ii"
op 1438 0
return
