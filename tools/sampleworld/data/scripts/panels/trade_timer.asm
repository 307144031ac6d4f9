# The trading-post page, every cycle it is shown: each offer slot's kind,
# object, progress and price (or "empty"), the offer list sorted by price,
# lowest first, a row an offer (seller, world, count x price), and the
# traded object's price once the price list has it.
.name trade_timer
.ints 11 6
# ints: 0 the first slot row, 1 the slot rows, 2 the first list row, 3 the
#   list rows, 4 the price row, 5 the traded object, 6 a row, 7 the list's
#   count, 8 an object, 9 the price's state, 10 the price
push_int 0
store_int 6
SLOT:
load_int 6
load_int 1
branch_ge LIST
push_string "empty"
load_int 6
op 3910 0
push_int 1
branch_eq SETSLOT
pop_string
push_string "Buy "
load_int 6
op 3903 0
push_int 1
branch_ne KIND
pop_string
push_string "Sell "
KIND:
load_int 6
op 3904 0
op 4200 0
push_string " "
load_int 6
op 3907 0
op 4106 0
push_string "/"
load_int 6
op 3906 0
op 4106 0
push_string ", "
load_int 6
op 3905 0
op 4106 0
join 8
SETSLOT:
load_int 0
load_int 6
op 4000 0
op 2112 0
load_int 6
push_int 1
op 4000 0
store_int 6
jump SLOT
LIST:
push_int 1
op 3915 0
op 3919 0
store_int 7
push_int 0
store_int 6
OFFER:
load_int 6
load_int 3
branch_ge PRICE
push_string ""
load_int 6
load_int 7
branch_ge SETOFFER
pop_string
load_int 6
op 3921 0
push_string "  "
load_int 6
op 3920 0
op 4106 0
push_string "  "
load_int 6
op 3924 0
op 4106 0
push_string " x "
load_int 6
op 3925 0
op 4106 0
join 7
SETOFFER:
load_int 2
load_int 6
op 4000 0
op 2112 0
load_int 6
push_int 1
op 4000 0
store_int 6
jump OFFER
PRICE:
load_int 5
op 3932 0
store_int 10
store_int 9
load_int 5
op 4200 0
push_string ": price not known"
load_int 9
push_int 2
branch_ne SETPRICE
pop_string
push_string ": "
load_int 10
op 4106 0
push_string " each"
join 3
SETPRICE:
join 2
load_int 4
op 2112 0
return
