// Linked into the tests that start the engine. Under LeakSanitizer, the system libraries the
// engine starts keep process-lifetime caches that they never free: D-Bus (which SDL's video
// system connects to) and fontconfig (under Pango). Those are not the engine's to release; every
// other leak still fails the test.

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n";
}
