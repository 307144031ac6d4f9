# A skill changed: the stats panel's value texts (from the first one's id,
# the first argument; one per skill, as many as the second) show each
# skill's level and its level from experience, "level / base".
.name stats_transmit
.ints 3 2
# ints: 0 the first value text, 1 the count, 2 the skill
push_int 0
store_int 2
SKILL:
load_int 2
load_int 1
branch_ge DONE
load_int 2
op 3305 0
op 4106 0
push_string " / "
load_int 2
op 3306 0
op 4106 0
join 3
load_int 0
load_int 2
op 4000 0
op 2112 0
load_int 2
push_int 1
op 4000 0
store_int 2
jump SKILL
DONE:
return
