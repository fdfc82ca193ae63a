# Parallel pieces of work each own a part file (<part>.cmake) of a folder, so the folder's
# CMakeLists.txt never has to change when one is added.

# Includes every part file of the calling folder, in name order. A macro, so that what the parts
# set lands in the folder's scope.
macro(dorvelle_include_parts)
  file(GLOB _dorvelle_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _dorvelle_parts)
  foreach(_dorvelle_part IN LISTS _dorvelle_parts)
    include(${_dorvelle_part})
  endforeach()
endmacro()

# The folder's library, built from what its parts append to LIB_SOURCES and LIB_LINKS; it only
# exists once some part gives it sources.
macro(dorvelle_parts_library name)
  set(LIB_SOURCES)
  set(LIB_LINKS)
  dorvelle_include_parts()
  if(LIB_SOURCES)
    add_library(${name} STATIC ${LIB_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC dorvelle_options Qt6::Core ${LIB_LINKS})
  endif()
endmacro()
