// Our stop at address 0 must reach the death tests as SIGSEGV.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0";
}
