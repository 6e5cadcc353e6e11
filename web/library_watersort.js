// JavaScript the page's C++ side calls. SDL2's audio (built from Debian's
// source, not emscripten's port) calls these runtime helpers, which the
// linker keeps only when something asks for them.
mergeInto(LibraryManager.library, {
  watersort_keep_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
  watersort_keep_runtime: function() {},
});
