// Seeds of fuzz_script: the sample scripts and the sample world's, programs
// that reach every core op (branches, loops, switches, arrays, calls), and
// a few cut files.
#include <string>

#include "cachebuilder/Corruptions.h"
#include "cachebuilder/SampleScripts.h"
#include "cachebuilder/ScriptAssembler.h"
#include "fuzzseeds/SampleWorldSeeds.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

// Turns script text into compiled bytes, one seed per script, and runs none of them. What the
// scripts do to the stacks therefore matters only once the fuzzer executes them, and an op given
// too few or odd operands is still a usable seed. The arrays below differ only in theme; a new
// script can join whichever fits, except that the place of the switch script in the first one
// matters.
SeedSet ScriptSeeds() {
    SeedSet seeds;
    for (const SampleScript& script : SampleScripts())
        seeds.AddRaw(AssembleScriptOrDie(script.text));
    // Builds the sample world if no other seed set has done so yet, and ends the process if that
    // fails.
    AddSampleWorldScripts(seeds);
    // The loop counts local 0 from 0 up and leaves through branch_ge at 1000. The switch lists key
    // 1 twice, for A and for B, and falls through to push 0 for other values; B joins two strings
    // with one pushed. The array has ten elements: index 3 is written and read back, then index 11
    // is read, past the end. Keep the switch script second, since programs[1] is cut up further
    // down.
    const char* programs[] = {
        R"(.name loop
.ints 2 0
push_int 0
store_int 0
L:
load_int 0
push_int 1000
branch_ge E
load_int 0
push_int 1
op 4000 0
store_int 0
jump L
E:
return)",
        R"(.name switch
.ints 1 1
load_int 0
switch 1:A 2:B 1:B
push_int 0
return
A:
push_string "a"
return
B:
push_string "b"
join 2
return)",
        R"(.name arrays
push_int 10
define_array 65641
push_int 3
push_int 9
array_store 1
push_int 3
array_load 1
push_int 11
array_load 1
return)",
        R"(.name vars
get_varp 3
set_varp 4
get_varbit 7
set_varbit 8
get_client_int 1
set_client_int 1
get_client_string 2
set_client_string 2
server_var 5
clan_setting 6
get_string_var 0
return)",
        R"(.name calls
.strings 2 0
push_int 1
push_string "x"
store_string 1
load_string 1
gosub 7
branch_ne 0
op 99 0
op 7950 1
return)",
    };
    // The whole switch script goes in here, beside its cut copies added later.
    for (const char* text : programs) seeds.AddRaw(AssembleScriptOrDie(text));
    // The maths, text, object, chat, database, client and game-state
    // groups, with the operands
    // whose results are fixed rather than undefined.
    const char* groups[] = {
        R"(.name maths
push_int -2147483648
push_int -1
op 4003 0
push_int 7
push_int 0
op 4011 0
push_int 0
push_int 30
push_int 32
op 4027 0
push_int 240
push_int 4
push_int 7
op 4029 0
push_int -4
push_int 2
op 4013 0
push_int 0
push_int -1
op 4034 0
push_int 1
op 4005 0
push_string "-12"
op 4036 0
return)",
        R"(.name text
push_string "cafe <b>x</b>"
push_int -3
push_int 99
op 4118 0
push_string "ab"
push_string "b"
push_int 2000000000
op 4121 0
push_string "MiXeD"
op 4103 0
push_int 0
op 4104 0
push_string "x"
push_int 100
push_int -1
op 4108 0
return)",
        R"(.name objects
push_int 0
op 4200 0
push_int 0
push_int 9
op 4201 0
push_int -5
op 4213 0
push_string "a"
push_int 1
op 4210 0
op 4211 0
return)",
        R"(.name chat
push_int 1
push_int 7
push_int 2
op 5001 0
push_int 2
push_int 0
op 5003 0
push_int 5
op 5024 0
push_string "  Hi	"
op 5021 0
push_string "errortest"
op 5020 0
return)",
        R"(.name database
push_int 20480
push_int 1
push_int 0
op 7500 0
op 7501 0
push_int 1
push_int 20496
push_int -1
op 7502 0
return)",
        R"(.name client
push_string "12a"
op 3104 0
push_string "-7"
op 3104 0
push_string "first"
push_string "second"
push_int 5
op 3116 0
push_int 70000
op 3115 0
push_int 1
op 3120 0
op 3124 0
push_int -5
op 3133 0
push_int 1
push_int 2
op 3166 0
push_int 1
push_int 2
op 3168 0
push_string "t"
push_string "m"
push_int 0
push_int 0
op 3170 0
push_int 99
push_int 1
op 3209 0
return)",
        R"(.name gamestate
push_int 0
push_int 3200
push_int 3200
op 3325 0
push_int 2147483647
push_int 1
push_int 15
push_int 1
op 3325 0
push_int 25
op 3305 0
push_int 108
op 3500 0
push_int 93
push_int -1
op 3303 0
push_int 105
push_int 115
push_int 1
push_int 5
op 3408 0
push_int 10
op 3210 0
op 3328 0
return)",
        R"(.name stringlists
push_int 0
push_string "Abc"
op 7400 0
push_int 0
push_int 0
push_string "abc"
op 7401 0
push_int 0
push_int 0
push_string "x"
op 7402 0
push_int 0
push_int 0
push_string "y"
op 7403 0
push_int 0
push_int 1
push_int 0
push_string "AB%"
op 7408 0
push_int 0
push_int 0
op 7406 0
push_int 0
op 7407 0
push_int 0
push_int 0
push_string "abc"
op 7404 0
push_int 0
push_int 0
op 7405 0
push_int 0
op 7409 0
push_int -1
op 7407 0
return)",
        R"(.name loottracker
push_string "Goblin"
op 7600 0
push_string "Goblin"
op 7615 0
push_int 995
push_int 3
push_string "Goblin"
op 7616 0
push_string "Goblin"
op 7604 0
push_int 1
op 7606 0
push_int 1
op 7605 0
push_string "Bones*"
op 7609 0
op 7612 0
push_int 1
op 7613 0
op 7614 0
op 7612 0
push_string "Goblin"
op 7608 0
op 7607 0
op 7602 0
return)",
        R"(.name friends
op 3600 0
push_int 1
op 3601 0
push_int -1
op 3602 0
push_int 2
op 3614 0
push_string "<img=0>Bob"
op 3609 0
push_string "Bob"
op 3623 0
push_string "Bob"
push_int 3
op 3604 0
push_string "Bob"
op 3617 0
push_string "Owner"
op 3619 0
op 3620 0
push_int 1
op 3626 0
push_int 0
op 3624 0
op 3628 0
push_int 1
op 3629 0
push_int 0
op 3630 0
op 3639 0
push_int 1
op 3646 0
op 3655 0
op 3611 0
op 3612 0
op 7000 0
return)",
        R"(.name platformstats
push_string "first_win"
push_int 1
push_int 1
op 3700 0
push_string "kills"
push_int 9
push_int 0
op 3701 0
op 3702 0
return)",
        R"(.name clans
op 3802 0
op 3800 0
clan_setting 3
op 3809 0
push_int 1
op 3810 0
push_int 1
op 3811 0
push_int 1
push_int 4
push_int 7
op 3814 0
push_int 0
push_int 0
push_int 32
op 3814 0
op 3815 0
op 3816 0
push_string "Bob"
op 3817 0
push_int 1
op 3818 0
push_int 0
op 3813 0
push_int 0
push_int 1
op 3819 0
push_int 1
push_int 1
push_int 1
op 3821 0
push_int 1
op 3851 0
op 3850 0
op 3855 0
push_int 0
op 3856 0
push_int 1
op 3858 0
push_int 0
op 3859 0
push_string "BOB"
op 3860 0
push_int 1
op 3861 0
op 3890 0
return)",
        R"(.name tradingpost
push_int 0
op 3903 0
push_int 8
op 3905 0
push_int 5
op 3910 0
push_int 0
op 3912 0
op 3919 0
push_int 1
push_int 1
op 3916 0
push_int 0
op 3914 0
push_int 1
op 3917 0
push_int 0
op 3921 0
push_int 1
op 3923 0
push_int 2
op 3925 0
push_int 0
op 3926 0
push_int 0
op 3931 0
push_int 995
op 3932 0
return)",
    };
    // Many operands above sit at or past a limit. In maths, -2147483648 and -1 have the quotient
    // 2147483648, one more than a 32-bit int holds, and 7 is paired with 0. In text, op 4118 gets
    // -3 and 99 with a string of 13 characters, and op 4121 gets 2000000000 with a string of two.
    // When adding a case, push the operands in the order the op takes them, the last one on top of
    // the stack.
    for (const char* text : groups) seeds.AddRaw(AssembleScriptOrDie(text));
    // Component ops over the fuzzer's interface 1 (0x10000 a layer, 0x10001
    // a text field, 0x10002 a web message component; slot-table entry 0).
    const char* components[] = {
        R"(.name children
push_int 65536
push_int 12
push_int 0
op 100 0
push_string "Hi"
op 1112 0
push_int 300
push_int 4
push_string "a"
push_int 5
push_int 7
push_int 2
push_string "isY"
op 1407 0
push_int 0
push_int 5
push_int 0
op 103 1
op 101 1
push_int 65536
push_int 0
op 200 0
op 1602 0
push_int 0
op 104 0
return)",
        R"(.name setters
push_int 10
push_int 20
push_int 0
push_int 0
push_int 65536
op 2000 0
push_int 500
push_int 30
op 1100 1
push_int 3
push_int 7
op 1142 1
op 1627 1
push_int 12
op 1633 1
push_int 1
push_int 65
push_int 2
push_int -1
push_int 0
push_int 0
push_int 0
push_int 0
push_int 0
push_int 0
push_int 0
op 1350 0
push_int 1
push_int 40
push_int 50
op 1352 0
push_int 65537
op 2602 0
push_int 65537
op 2927 0
push_int 10
op 1928 0
return)",
        R"(.name web
push_string "{"message": {"behaviour": {"endpoint": "https://e.test/go"}, "meta": {"n": 12}}}"
push_int 65538
op 2150 0
push_int 65538
op 2707 0
push_string "n"
push_int 65538
op 2708 0
push_string "n"
push_int 65538
op 2709 0
push_int 3
push_int 4
push_int 65538
op 2131 0
return)",
    };
    // The component ids are pushed in decimal: 65536 is 1 << 16, so 65537 and 65538 are components
    // 1 and 2 of interface 1. They work only while the fuzzer sets up that interface. In the web
    // script, the "n" given to ops 2708 and 2709 is the key under "meta" in the message pushed
    // first, so changing one means changing the other.
    for (const char* text : components) seeds.AddRaw(AssembleScriptOrDie(text));
    // The world-object and menu-entry ops, as their tests run them.
    const char* worldObjects[] = {
        R"(.name npc_ops
push_int 3
push_int 30
push_string "Count"
op 6700 0
push_int 1
push_int 16777217
op 6758 0
op 6750 0
op 6751 0
op 6755 0
push_int 0
op 6756 0
push_int 1
push_int 1
op 6759 0
push_int 0
push_int 1
op 6760 0
return)",
        R"(.name npc_types
push_int 300
push_int 99
op 6763 0
push_int 300
push_int 2
op 6764 0
push_int 300
push_int 1
push_int 0
op 6761 0
push_int 300
push_int 5
push_int 0
op 6762 0
return)",
        R"(.name loc_and_items
push_int 49156
push_int 1500
op 6803 0
op 6801 0
push_int 0
op 6804 0
push_int 49156
push_int 0
op 6859 0
op 6860 0
op 6861 0
op 6862 0
push_int 49156
push_int 7
op 6854 0
push_int 1
push_int 0
op 6856 0
return)",
        R"(.name players
op 6901 0
op 6902 0
push_int 0
op 6903 0
push_string "Hi"
push_int 80
op 6906 0
push_int 9
push_int 1
op 6907 0
return)",
        R"(.name menu_entries
op 7450 0
op 7110 0
op 7100 0
op 7101 0
op 7106 0
op 7109 0
push_int 2
op 7455 0
push_int 1
op 7453 0
push_int 0
op 7457 0
push_int 3
op 7459 0
push_int 49156
op 7120 0
push_int 49156
push_int 0
op 7121 0
push_int 5
push_int 0
op 7461 0
push_int 10
push_int 1
op 7464 0
push_int 1
op 7463 0
return)",
    };
    // The number 49156 in these scripts is 3 << 14 | 4, the same packing of two coordinates as the
    // highlight tiles further down.
    for (const char* text : worldObjects) seeds.AddRaw(AssembleScriptOrDie(text));
    // The switch script, taken by its position in the first array.
    const std::vector<std::uint8_t> whole = AssembleScriptOrDie(programs[1]);
    // Half the length, rounded down when the size is odd.
    seeds.AddRaw(Truncated(whole, whole.size() / 2));
    // One byte short, the smallest cut there is: everything before the last byte is as the
    // assembler wrote it.
    seeds.AddRaw(Truncated(whole, whole.size() - 1));
    // The window, camera, account and view ops.
    seeds.AddRaw(AssembleScriptOrDie(R"(.name window
push_int 0
push_int 256
op 6200 0
op 6205 0
push_int 1000000
push_int -7
op 6200 0
push_int 5
push_int 3
push_int 0
push_int 0
op 6202 0
push_int 0
push_int 0
op 6201 0
op 6204 0
op 6203 0
push_int 150
op 6210 0
op 6211 0
op 6220 0
op 6222 0
op 6212 0
push_int 7
push_int 200
op 6231 0
push_int 7
op 6232 0
push_int 2333
op 5310 0
push_int 0
push_int 900
op 5311 0
push_int 3
op 5307 0
op 5306 0
push_int 300
push_int 1024
op 5504 0
op 5505 0
push_int -9
op 5530 0
op 5531 0
push_string ""
push_string "shot"
push_int 1
op 5350 0
push_string "/tmp"
push_string "../x"
push_int 0
op 5350 0
op 5352 0
push_string "steam"
push_string "link"
op 5631 0
op 5632 0
push_string "apple"
push_string ""
op 5633 0
op 5630 0
return)"));
    // The hiscore ops: a server lookup, unknown tables, every read.
    seeds.AddRaw(AssembleScriptOrDie(R"(.name hiscores
push_int 2
push_string "Zed"
op 7800 0
op 7809 0
push_int 1
op 7812 0
push_int 10
push_string "Zed"
op 7800 0
push_int -1
push_string "Zed"
op 7800 0
push_string "Attack"
op 7801 0
push_string "Attack"
op 7802 0
push_int 0
op 7803 0
push_int 0
op 7804 0
push_int 0
op 7805 0
push_int 0
op 7806 0
op 7807 0
op 7808 0
op 7811 0
push_int 3
op 7813 0
push_int 3
op 7814 0
op 7810 0
op 7815 0
return)"));
    // The tile slot ops, as their tests run them: attach to actors, a
    // location and a tile (inside and past the region), find, remove, free;
    // then the routed world-map and minimap ops.
    const char* tileSlots[] = {
        R"(.name tile_slots
push_int 1
push_int 0
push_int 5
push_int 5
push_int 99
op 7200 0
push_int 9
push_int 0
push_int 16
push_int 16
push_int 99
op 7201 0
push_int 9
op 7206 0
push_int 51432580
push_int 2
push_int 1
push_int 4
push_int 4
push_int 99
op 7204 0
push_int 53087360
push_int 1
push_int 0
push_int 5
push_int 5
push_int 99
op 7204 0
push_int 51432580
push_int 2
op 7209 0
push_int 51432580
push_int 2
op 7214 0
push_int 1
push_int 0
push_int 5
push_int 5
push_int 99
op 7203 0
push_int 1
op 7208 0
push_int 1
op 7205 0
push_int 1
op 7210 0
push_int 9
op 7211 0
push_int 1
op 7213 0
op 7202 0
return)",
        ".name world_map_routed\nop 6697 0\nop 6600 0\nreturn",
        // The world-map ops as their tests run them over the builder's two
        // areas (8 the isle, 99 none): names, bounds and zooms, the view set
        // and converted, showing an area, flashing and filters, the element
        // queries and iteration, and the definitions.
        R"(.name world_map_areas
push_int 8
op 6601 0
push_int 99
op 6601 0
push_int 8
op 6611 0
push_int 8
op 6612 0
push_int 99
op 6613 0
push_int 8
op 6613 0
push_int 8
op 6614 0
push_int 8
push_int 63606580
op 6621 0
push_int 63606580
op 6623 0
push_int 8
op 6602 0
op 6616 0
op 6605 0
return)",
        R"(.name world_map_view
push_int 52956320
op 6606 0
push_int 52956320
op 6607 0
push_int 63606580
op 6608 0
push_int 43584669
op 6609 0
op 6610 0
op 6615 0
push_int 63606580
op 6617 0
push_int 52956320
op 6618 0
push_int 37
op 6604 0
op 6603 0
op 6622 0
push_int 8
push_int 43584669
op 6619 0
push_int 8
push_int 63606580
op 6620 0
return)",
        R"(.name world_map_elements
push_int 5
op 6624 0
push_int 0
op 6626 0
op 6625 0
op 6627 0
push_int 2
op 6628 0
push_int 2
op 6629 0
push_int 1
op 6630 0
op 6631 0
push_int 1
op 6632 0
push_int 0
push_int 0
op 6633 0
push_int 1
push_int 2
op 6634 0
op 6635 0
push_int 0
op 6636 0
push_int 1
op 6637 0
push_int 2
push_int 52956320
op 6638 0
op 6639 0
op 6640 0
op 6640 0
push_int 3
op 6693 0
push_int 3
op 6694 0
push_int 3
op 6695 0
push_int 999
op 6696 0
op 6697 0
op 6698 0
op 6699 0
return)",
        ".name world_map_short\npush_int 1\nop 6633 0\nop 6641 0\nreturn",
        ".name minimap_routed\npush_int 1\nop 7250 0\nreturn",
        // The minimap ops as their tests run them: flags read back, dot
        // styles set, refused and read, the zoom clamped both ways and
        // repeated, the redraw, and an op short of its arguments.
        R"(.name minimap_flags
push_int 2
op 7250 0
op 7251 0
push_int -40
op 7254 0
op 7255 0
push_int 0
op 7261 0
op 7262 0
push_int 3
push_int 0
op 7259 0
push_int 3
op 7260 0
push_int 3
push_int 9
op 7263 0
push_int 3
op 7264 0
return)",
        R"(.name minimap_styles
push_int 6
push_int 1056816
push_int 4214880
push_int 1
op 7257 0
push_int 7
push_int 1118481
push_int 2236962
push_int 1
op 7257 0
push_int 6
push_int 1118481
push_int 2236962
push_int -1
op 7257 0
push_int 6
op 7258 0
push_int 7
op 7258 0
return)",
        (".name minimap_zoom\npush_int 1\nop 7252 0\npush_int 9\nop 7252 0\npush_int 9\nop 7252 0\n"
         "op 7253 0\nop 7256 0\nreturn"),
        ".name minimap_short\npush_int 1\nop 7257 0\nreturn",
    };
    // The large numbers are packed tiles, x << 14 | y. In tile_slots, 51432580 is (3139, 3204) and
    // 53087360 is (3240, 3200), the one past the region. In the world-map scripts, 52956320 is
    // (3232, 3232), 63606580 is (3882, 3892) and 43584669 is (2660, 3229). To move a tile, work
    // out the packed value again rather than adding to the decimal number, where one step in x is
    // 16384.
    for (const char* text : tileSlots) seeds.AddRaw(AssembleScriptOrDie(text));
    // The highlight ops of every kind: a visible saved style, add, test,
    // remove and clear, over the fuzz client's NPC 7 (type 50, spawn tag 9),
    // player "Ann", coins at (10, 10) and locations 1000 at (20, 20) of the
    // region based at (3200, 3200).
    std::string highlights = ".name highlights\n";
    // Each kind owns five ops from 7000 + 5 * kind: the first sets the style, the next three act
    // on a key and the fifth clears. Kind 8 thus covers 7040 to 7044. Both helpers append to the
    // one script, so the order of the calls below is the order in which the ops run.
    const auto style = [&highlights](int kind) {
        // 16711680 is 0xFF0000.
        highlights += "push_int 0\npush_int 16711680\npush_int 2\npush_int 128\npush_int 79\nop " +
                      std::to_string(7000 + 5 * kind) + " 0\n";
    };
    // The key is pushed first, then a 0, then the tail, so tail holds whatever a kind takes after
    // that 0 and is empty where it takes nothing. Key and tail must end in a newline, or the next
    // instruction would join their last line.
    const auto keyed = [&highlights](int kind, const std::string& key, const std::string& tail) {
        // Adds, tests, removes and adds again. The second add leaves an entry in place, so that
        // the clear at the end has something to remove.
        for (const int action : {1, 3, 2, 1}) {
            // For kind 2 and action 3 this gives op 7013, after 1000, the tile, 0 and the tail's
            // 0.
            highlights += key + "push_int 0\n" + tail + "op " +
                          std::to_string(7000 + 5 * kind + action) + " 0\n";
        }
    };
    // The shift binds tighter than the or, so this is (3210 << 14) | 3210 = 52595850: tile (10,
    // 10) counted from the region's base of 3200.
    const std::string tile = "push_int " + std::to_string(3210 << 14 | 3210) + "\n";
    // The same for (20, 20), which gives 52759700.
    const std::string placed = "push_int " + std::to_string(3220 << 14 | 3220) + "\n";
    // Styles for the nine kinds come first, ops 7000, 7005 and so on to 7040, so that every add
    // below finds its kind's style already set. A new kind needs this bound, the one of the
    // clearing loop and a keyed call changed together.
    for (int kind = 0; kind < 9; ++kind) style(kind);
    // The type goes in the upper half and the index in the lower: 50 * 65536 + 7 is 3276807. The
    // spawn tag follows as a second int.
    keyed(0, "push_int " + std::to_string(50 * 65536 + 7) + "\npush_int 9\n", "");
    // Kind 1 names the NPC type alone, where kind 0 names one NPC. Kinds 2 and 3 do the same for
    // locations, and 4 and 5 for items.
    keyed(1, "push_int 50\n", "");
    // The location id comes before its tile, and the extra 0 after the common one.
    keyed(2, "push_int 1000\n" + placed, "push_int 0\n");
    keyed(3, "push_int 1000\n", "");
    // Coins are 995, here with their tile; kind 5 below uses the id alone.
    keyed(4, "push_int 995\n" + tile, "push_int 1\n");
    keyed(5, "push_int 995\n", "");
    // The name goes on the string stack, so the 0 pushed after it is the op's first int.
    keyed(6, "push_string \"Ann\"\n", "");
    keyed(7, tile, "push_int 0\n");
    // The key is one string of fields parted by bars, in which those after the second are a bare
    // asterisk.
    keyed(8, "push_string \"2|Guard*|*|*|*|*|*|*|*|*|*|*\"\n", "");
    // Runs after the last keyed call, since an earlier clear would empty a kind before its add,
    // test and remove. The ops are 7004, 7009 and so on to 7044.
    for (int kind = 0; kind < 9; ++kind)
        highlights += "push_int 0\nop " + std::to_string(7004 + 5 * kind) + " 0\n";
    // The helpers never write the closing return, so it is added once here.
    seeds.AddRaw(AssembleScriptOrDie(highlights + "return"));
    // Gives op 7000 a single int where the style helper above pushes five.
    seeds.AddRaw(AssembleScriptOrDie(".name highlight_short\npush_int 3\nop 7000 0\nreturn"));
    return seeds;
}

}  // namespace mrth::test
