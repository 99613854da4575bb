// Test programs that draw pages link this. Fontconfig keeps its configuration and font
// caches until the process ends, by design, and cairo 1.16 never frees one record per X
// display; LeakSanitizer is told of those allocation sites, and of nothing else. The
// second match lies inside cairo, which has no frame pointers for the fast unwinder, so
// these programs unwind allocations fully. The runtime finds the hooks by name.
#define SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used))

SANITIZER_HOOK const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:cairo_xlib_surface_create\n";
}
SANITIZER_HOOK const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
