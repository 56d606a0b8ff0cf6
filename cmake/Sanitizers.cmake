# TESSALY_SANITIZE picks the sanitizers of a build:
#   OFF     none
#   ON      AddressSanitizer and UndefinedBehaviorSanitizer (scripts/test)
#   thread  ThreadSanitizer (scripts/test-tsan); it cannot share a build
#           with AddressSanitizer, so it has a build folder of its own.
set(TESSALY_SANITIZE OFF CACHE STRING "Sanitizers: OFF, ON (address and undefined) or thread")
set_property(CACHE TESSALY_SANITIZE PROPERTY STRINGS OFF ON thread)

if(TESSALY_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(TESSALY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
