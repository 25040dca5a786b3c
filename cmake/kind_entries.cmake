# cmake -DDIR=<folder> -DFILES=<file>,<file>... -DOUT=<header> -P kind_entries.cmake
#
# Writes the header that declares the kind entries the FILES of DIR define, each found as a line
#     extern const KindIo kSolidIo{.type = Type::Solid, ...};
# (the braces may open the next line), and lists them with their kinds for the registry. An entry
# not `extern` or not stating its kind first stops the build, naming its file. The header is
# rewritten only when it changes, so an edit elsewhere in a kind's file recompiles nothing more.
string(REPLACE "," ";" sources "${FILES}")
list(SORT sources)
set(space "[ \t\r\n]*")
set(externs "")
set(rows "")
foreach(src IN LISTS sources)
  file(READ "${DIR}/${src}" text)
  string(REGEX MATCHALL "(^|\n)(extern )?const KindIo ${space}k[A-Za-z0-9_]*${space}[{]${space}[^,}]*" entries "${text}")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "extern const KindIo ${space}(k[A-Za-z0-9_]*)${space}[{]${space}\\.type${space}=${space}Type::([A-Za-z0-9_]+)${space}$")
      string(STRIP "${entry}" entry)
      message(FATAL_ERROR "${DIR}/${src}: the entry `${entry}` must be `extern` (the registry refers to it) "
                          "and name its kind first: {.type = Type::<kind>, ...}")
    endif()
    string(APPEND externs "extern const KindIo ${CMAKE_MATCH_1};  // ${src}\n")
    string(APPEND rows "    {Type::${CMAKE_MATCH_2}, &${CMAKE_MATCH_1}},\n")
  endforeach()
endforeach()
file(WRITE "${OUT}.new" "\
// Written by the build from the entries of io/dxf_kinds/*.cpp (cmake/kind_entries.cmake).
#pragma once

#include <utility>

#include \"io/dxf_kinds/kinds.hpp\"

namespace brivok_io::dxf_kinds {

${externs}
// Each entry with the kind it states.
inline constexpr std::pair<Type, const KindIo*> kEntries[] = {
${rows}};

}  // namespace brivok_io::dxf_kinds
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
