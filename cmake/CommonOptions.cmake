# One INTERFACE target carries the flags every Dorvelle target builds with.
add_library(dorvelle_options INTERFACE)
target_compile_features(dorvelle_options INTERFACE cxx_std_20)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

target_compile_options(dorvelle_options INTERFACE
  -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor
  $<$<BOOL:${DORVELLE_WERROR}>:-Werror>
  $<$<CXX_COMPILER_ID:GNU>:-fdiagnostics-color=always>
)
target_compile_definitions(dorvelle_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_KEYWORDS
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_FOREACH
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
)
