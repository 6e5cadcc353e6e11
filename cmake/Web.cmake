# The web build (emcmake cmake ... -DWATERSORT_WEB_PREFIX=<prefix of
# scripts/build-web-deps.sh>): the same targets the desktop build finds
# through find_package and pkg-config, made from the static libraries built
# for the browser, so the modules' CMake files stay as they are.
if(NOT WATERSORT_WEB_PREFIX OR NOT EXISTS "${WATERSORT_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "WATERSORT_WEB_PREFIX must name the prefix scripts/build-web-deps.sh "
                      "prints (run `make web`, which builds it)")
endif()
set(P "${WATERSORT_WEB_PREFIX}")

function(watersort_web_target name)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    INTERFACE_LINK_LIBRARIES "${ARG_LIBS}"
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

# Headers of the -dev packages used as they are; fmt and spdlog header-only.
watersort_web_target(nlohmann_json::nlohmann_json INCLUDES "${P}/include")
watersort_web_target(fmt::fmt INCLUDES "${P}/include" DEFINES FMT_HEADER_ONLY)
watersort_web_target(spdlog::spdlog INCLUDES "${P}/include"
  DEFINES "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY")
watersort_web_target(CLI11::CLI11 INCLUDES "${P}/include")
watersort_web_target(SQLite::SQLite3 LIBS "${P}/lib/libsqlite3.a" INCLUDES "${P}/include")
watersort_web_target(SDL2::SDL2 LIBS "${P}/lib/libSDL2.a" INCLUDES "${P}/include/SDL2;${P}/include")
watersort_web_target(PkgConfig::SDL2_TTF LIBS "${P}/lib/libSDL2_ttf.a;${P}/lib/libfreetype.a;${P}/lib/libz.a"
  INCLUDES "${P}/include/SDL2")
watersort_web_target(PkgConfig::SDL2_IMAGE LIBS "${P}/lib/libSDL2_image.a;${P}/lib/libpng16.a;${P}/lib/libz.a"
  INCLUDES "${P}/include/SDL2")
watersort_web_target(PkgConfig::IMGUI LIBS "${P}/lib/libimgui.a" INCLUDES "${P}/include/imgui")
# No librsvg (pictures come baked as PNG), no cpp-httplib (the browser's
# fetch), no threads (the game runs on the page's one thread).
watersort_web_target(PkgConfig::RSVG)
watersort_web_target(PkgConfig::CPP_HTTPLIB)
watersort_web_target(PkgConfig::LIBNOTIFY)
watersort_web_target(Threads::Threads)
set(WATERSORT_IMGUI_BACKENDS "${P}/include/imgui/backends")
# Sources that need what the browser lacks (see watersort_module).
set(WATERSORT_WEB_EXCLUDE "/(httplib_client|libnotify_service)\\.cpp$")
# nlohmann-json and the store report bad input by exceptions, caught where
# the desktop build catches them.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The game's sources compiled in batches (unity build): a fresh machine builds
# the page from nothing, and there emcc's start-up and the headers every file
# includes cost more than the code itself.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
