# The pointer entered a map element (trigger 15, any element): the world
# map window's status line names it. The line is component 4 of interface
# 20 (SampleWorldIds::WorldMap::id(Status)); a trigger script has no
# listener arguments to be told it by.
.name worldmap_hover
.ints 2 2
# ints: 0 and 1 the pointer's x and y in the map
op 6697 0
op 6693 0
push_int 1310724
op 2112 0
return
