#pragma once
// Whether this build may start threads. The browser build runs the game on
// the page's one thread (no SharedArrayBuffer without the host's COOP/COEP
// headers), so work that has a worker on the desktop runs on the caller or
// is stepped from the frame loop there.
namespace base {

#ifdef __EMSCRIPTEN__
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

}  // namespace base
