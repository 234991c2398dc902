find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# The formats library decodes movies with FFmpeg.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)

find_package(SDL3 REQUIRED CONFIG)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)

find_library(VELMORA_IMGUI_LIB imgui PATHS ${VELMORA_DEPS}/lib NO_DEFAULT_PATH REQUIRED)
add_library(velmora_imgui INTERFACE)
target_include_directories(velmora_imgui SYSTEM INTERFACE ${VELMORA_DEPS}/include/imgui)
target_link_libraries(velmora_imgui INTERFACE ${VELMORA_IMGUI_LIB} SDL3::SDL3)

find_path(VELMORA_STB_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
add_library(velmora_stb INTERFACE)
target_include_directories(velmora_stb SYSTEM INTERFACE ${VELMORA_STB_DIR})

find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED)
find_program(SPIRV_CROSS spirv-cross REQUIRED)

if(VELMORA_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VELMORA_BENCH)
  find_package(benchmark REQUIRED)
  # The texture decompressor's yardstick; linked to the benchmarks only.
  pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
endif()
