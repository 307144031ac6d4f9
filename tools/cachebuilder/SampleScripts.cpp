/*
 * Keeps the sample client scripts as assembler text in one table, each entry giving a group, the
 * group's name if it is found by trigger key, and the source. The texts refer to one another and
 * to the interface by literal numbers, while the groups come from constants, so the two have to be
 * changed together.
 */
#include "cachebuilder/SampleScripts.h"

#include <string>

#include "cachebuilder/InterfaceRecord.h"
#include "cachebuilder/SampleSoundEffects.h"

namespace mrth::test {

// The caller's "gosub 2" is SampleCalleeScript. The on-load text repeats SampleFieldChild,
// SampleFieldX and SampleFieldY as 2, 260 and 104, and the attach text repeats its two keys as 1
// and 2.
const std::vector<SampleScript>& SampleScripts() {
    // Built on the first call and kept for the life of the program. The button script is joined
    // from pieces at that point, so its sound follows ClickEffect without an edit to the text.
    static const std::vector<SampleScript> scripts{
        {0, "", R"(.name sample_empty
return)"},
        {SampleCallerScript, "", R"(.name sample_caller
push_int 20
push_int 22
push_string "left"
gosub 2
push_string "done"
return)"},
        {SampleCalleeScript, "", R"(.name sample_callee
.ints 2 2
.strings 1 1
load_int 1
load_int 0
load_string 0
push_string "+right"
join 2
return)"},
        {SamplePlayerTriggerGroup, "-471", R"(.name player_added
push_int 41
return)"},
        {11, "1353", R"(.name trigger_73_for_5
push_int 73
push_int 5
return)"},
        {SampleDatabaseScript, "", R"(.name sample_database
push_int 1
op 7504 0
push_int 4112
push_string "ash"
push_int 2
op 7500 0
op 7501 0
op 7501 0
push_int 3
push_int 4112
push_int 0
op 7502 0
push_int 3
push_int 4128
op 7503 0
push_int 6
push_int 7
op 4002 0
op 4106 0
return)"},
        {SampleOnLoadScript, "", R"(.name sample_onload
.ints 1 1
load_int 0
push_int 4
push_int 0
op 100 0
push_string "Built by a script"
op 1112 0
push_int 16777215
op 1101 0
push_int 200
op 1113 0
push_int 1
op 1115 0
push_int 8
push_int 60
push_int 0
push_int 0
op 1000 0
push_int 200
push_int 14
push_int 0
push_int 0
op 1001 0
load_int 0
push_int 3
push_int 1
op 100 1
push_int 3368703
op 1101 1
push_int 1
op 1102 1
push_int 8
push_int 80
push_int 0
push_int 0
op 1000 1
push_int 120
push_int 20
push_int 0
push_int 0
op 1001 1
push_int 1
push_string "Select"
op 1300 1
load_int 0
push_int 12
push_int 2
op 100 0
push_int 200
op 1113 0
push_int 16777215
op 1101 0
push_int 260
push_int 104
push_int 0
push_int 0
op 1000 0
push_int 200
push_int 16
push_int 0
push_int 0
op 1001 0
push_int 1
op 1141 0
push_string "Type here"
op 1135 0
push_int 8421504
op 1136 0
return)"},
        // The sample button's onClick: the text of the component its int
        // argument names becomes its string argument, and the click
        // sounds once at once.
        {SampleButtonScript, "", R"(.name sample_button_click
.ints 1 1
.strings 1 1
load_string 0
load_int 0
op 2112 0
push_int )" + std::to_string(ClickEffect) + R"(
push_int 1
push_int 0
op 3200 0
return)"},
        {SampleAttachScript, "", R"(.name sample_attach
.ints 2 2
load_int 0
op 6758 0
pop_int
push_int 1
push_int 0
push_int 40
push_int 20
push_int 0
op 7200 0
pop_int
load_int 1
push_int 2
push_int 0
push_int 40
push_int 20
push_int 0
op 7204 0
pop_int
return)"},
    };
    return scripts;
}

}  // namespace mrth::test
