# One set of compiler rules for every target of the project.
add_library(dorvo_strict INTERFACE)
target_compile_features(dorvo_strict INTERFACE cxx_std_20)
target_compile_definitions(dorvo_strict INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_KEYWORDS
  QT_NO_FOREACH)
if(MSVC)
  target_compile_options(dorvo_strict INTERFACE /W4 /utf-8)
else()
  target_compile_options(dorvo_strict INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wno-missing-field-initializers)
endif()
if(DEFINED ENV{CI})
  if(MSVC)
    target_compile_options(dorvo_strict INTERFACE /WX)
  else()
    target_compile_options(dorvo_strict INTERFACE -Werror)
  endif()
endif()
