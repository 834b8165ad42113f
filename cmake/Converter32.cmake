# The program carries two builds of the converter: the native 64-bit one (the psdconvert target)
# and a 32-bit one for 32-bit systems, built here with the multilib toolchain when it is installed.
include(ExternalProject)
include(CheckCXXSourceCompiles)

option(VELLORAN_CONVERTER32 "Build the 32-bit converter (needs g++-multilib and libdeflate-dev:i386)" ON)
set(VELLORAN_CONVERTER32_FILE "")

if(VELLORAN_CONVERTER32 AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  find_file(_libdeflate32 libdeflate.a PATHS /usr/lib/i386-linux-gnu NO_DEFAULT_PATH)
  if(_libdeflate32)
    set(CMAKE_REQUIRED_FLAGS -m32)
    set(CMAKE_REQUIRED_LIBRARIES ${_libdeflate32})
    check_cxx_source_compiles([[
      #include <libdeflate.h>
      #include <vector>
      int main() { std::vector<int> v{1}; auto* c = libdeflate_alloc_compressor(1);
                   libdeflate_free_compressor(c); return v[0] - 1; }]] VELLORAN_HAVE_M32_TOOLCHAIN)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LIBRARIES)
  endif()
  if(VELLORAN_HAVE_M32_TOOLCHAIN)
    set(_out ${CMAKE_BINARY_DIR}/converter32)
    ExternalProject_Add(psdconvert32
      SOURCE_DIR ${PROJECT_SOURCE_DIR}/converter
      BINARY_DIR ${_out}
      CMAKE_ARGS
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DCMAKE_C_FLAGS=-m32
        -DCMAKE_CXX_FLAGS=-m32
        -DCMAKE_EXE_LINKER_FLAGS=-m32
        -DCMAKE_LIBRARY_ARCHITECTURE=i386-linux-gnu
        -DCMAKE_IGNORE_PATH=/usr/lib/x86_64-linux-gnu
        -DPSDCONVERT_DEFLATE=libdeflate
        -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${_out}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${_out}/psdconvert)
    set(VELLORAN_CONVERTER32_FILE ${_out}/psdconvert)
  else()
    message(STATUS "No 32-bit toolchain: resource 101 will be missing from the program")
  endif()
endif()
