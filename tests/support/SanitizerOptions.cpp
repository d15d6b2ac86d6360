// The sanitizers' defaults for every sanitized program the tests run (the test programs and the
// application they start). ASAN_OPTIONS from the environment still overrides them.
#ifdef QUIVYX_SANITIZE
// The browser engine's own code (not ours) frees some objects through a base of another size.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
