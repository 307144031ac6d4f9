# The chat box's input line, made when the game screen opens: a one-line
# text field filling the input layer, in the given font and as long as the
# given length; Enter sends its line (chat_submit, script 103, with the
# field's id and child index and the length).
.name chat_input_load
.ints 3 3
# ints: 0 the input layer, 1 the font, 2 the longest line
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
load_int 1
op 1113 0
push_int 16777215
op 1101 0
push_int 1
op 1145 0
push_int 1
op 1138 0
load_int 2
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
load_int 2
push_string "iii"
op 1438 0
return
