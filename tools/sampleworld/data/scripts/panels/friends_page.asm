# The friends page, whenever the friend list, the friend channel or the
# clan changes (friends_load): each friend's name and world (or "offline"),
# the friend channel's name and kick rank over its members' names, worlds
# and ranks, and the listened clan channel's name over its members'. Each
# title's rows follow it; rows past a list's end are empty.
.name friends_page
.ints 9 6
# ints: 0 the first friend row, 1 the friend rows, 2 the channel's title,
#   3 the channel rows, 4 the clan's title, 5 the clan rows, 6 a row,
#   7 the list's count, 8 a world
op 3600 0
store_int 7
push_int 0
store_int 6
FRIEND:
load_int 6
load_int 1
branch_ge CHANNEL
push_string ""
load_int 6
load_int 7
branch_ge SETFRIEND
pop_string
load_int 6
op 3601 0
pop_string
push_string "  "
load_int 6
op 3602 0
store_int 8
load_int 8
push_int 0
branch_gt ONLINE
push_string "offline"
jump JOINFRIEND
ONLINE:
push_string "world "
load_int 8
op 4106 0
join 2
JOINFRIEND:
join 3
SETFRIEND:
load_int 0
load_int 6
op 4000 0
op 2112 0
load_int 6
push_int 1
op 4000 0
store_int 6
jump FRIEND
CHANNEL:
op 3612 0
store_int 7
push_string "No channel"
load_int 7
push_int 0
branch_le SETCHANNEL
pop_string
push_string "Channel "
op 3611 0
push_string ", kick "
op 3616 0
op 4106 0
join 4
SETCHANNEL:
load_int 2
op 2112 0
push_int 0
store_int 6
MEMBER:
load_int 6
load_int 3
branch_ge CLAN
push_string ""
load_int 6
load_int 7
branch_ge SETMEMBER
pop_string
load_int 6
op 3613 0
push_string "  "
load_int 6
op 3614 0
op 4106 0
push_string "  rank "
load_int 6
op 3615 0
op 4106 0
join 5
SETMEMBER:
load_int 2
load_int 6
push_int 1
op 4000 0
op 4000 0
op 2112 0
load_int 6
push_int 1
op 4000 0
store_int 6
jump MEMBER
CLAN:
push_int 0
store_int 7
push_string "No clan"
op 3850 0
push_int 1
branch_ne SETCLAN
pop_string
op 3855 0
store_int 7
push_string "Clan "
op 3852 0
push_string ", "
load_int 7
op 4106 0
push_string " here"
join 5
SETCLAN:
load_int 4
op 2112 0
push_int 0
store_int 6
CLANMATE:
load_int 6
load_int 5
branch_ge DONE
push_string ""
load_int 6
load_int 7
branch_ge SETCLANMATE
pop_string
load_int 6
op 3856 0
push_string "  "
load_int 6
op 3858 0
op 4106 0
push_string "  rank "
load_int 6
op 3857 0
op 4106 0
join 5
SETCLANMATE:
load_int 4
load_int 6
push_int 1
op 4000 0
op 4000 0
op 2112 0
load_int 6
push_int 1
op 4000 0
store_int 6
jump CLANMATE
DONE:
return
