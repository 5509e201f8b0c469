# Building application images for tests.
#
# qz_compile_image_objects(<out_var> [PREFIX <dir>] SOURCES <file.c|file.S>...
#                          [INCLUDES <dir>...] [DEFINES <NAME[=VALUE]>...])
#   Compiles each source with the image flags into
#   ${CMAKE_CURRENT_BINARY_DIR}/qzimage_objects/<PREFIX>/<file name>.o and
#   sets <out_var> to the objects. qzimage.h is on the include path.
#
# qz_add_test_image(<name> SOURCES <file.c|file.S>...
#                   [ENTRY <function>] [LIBS <library>:<name>[,<name>]...]
#                   [RESOURCES <TYPE>:<id>:<file>...] [PLUGINS <id>:<library file or target>...]
#                   [ICONS <W>x<H>:<file>...]
#                   [VERSION <w1,..,w6>:<short>:<long>:<package>] [VERSION_FILE <file>]
#                   [OPTION_BYTES <hex>...] [NO_SYMBOLS]
#                   [APPEND_TO <executable target or file>] [OUTPUT <file>]
#                   [PARTS_DIR <dir>] [OMIT_EMPTY_PARTS]
#                   [EXTRA_ARGS <imagebuilder arguments>...] [EXTRA_DEPENDS <file>...]
#                   [INCLUDES <dir>...] [DEFINES <NAME[=VALUE]>...])
#   Compiles the sources and runs imagebuilder on them at build time, as
#   target <name>. With APPEND_TO, writes the executable followed by the image
#   to OUTPUT (default ${CMAKE_CURRENT_BINARY_DIR}/images/<name>); with
#   PARTS_DIR (the default when APPEND_TO is absent:
#   ${CMAKE_CURRENT_BINARY_DIR}/images/<name>.parts) writes the part files.
#   Options are written icons first, then the version, then OPTION_BYTES;
#   PLUGINS carries each library as a 'QZPl' resource under its file name.
#   EXTRA_ARGS (for example --raw-import, --empty-chain, or options in a
#   particular order) come after the other arguments. The target's properties
#   QZ_IMAGE_FILE and QZ_IMAGE_PARTS_DIR name what was written.

set(QZ_IMAGE_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/imagebuilder)
get_filename_component(QZ_IMAGE_INCLUDE_DIR ${QZ_IMAGE_INCLUDE_DIR} ABSOLUTE)
# Images are compiled by gcc in every build (the sanitizer build included):
# they are the compiled application, not part of the runtime.
find_program(QZ_IMAGE_CC gcc REQUIRED)
set(QZ_IMAGE_CFLAGS -m32 -fno-pic -fno-omit-frame-pointer -O1 -ffreestanding
    -fno-asynchronous-unwind-tables -fno-stack-protector)

function(qz_compile_image_objects out_var)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;INCLUDES;DEFINES" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/qzimage_objects/${ARG_PREFIX})
  file(MAKE_DIRECTORY ${dir})
  set(flags ${QZ_IMAGE_CFLAGS} -I${QZ_IMAGE_INCLUDE_DIR})
  foreach(include ${ARG_INCLUDES})
    get_filename_component(include ${include} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND flags -I${include})
  endforeach()
  foreach(define ${ARG_DEFINES})
    list(APPEND flags -D${define})
  endforeach()
  set(objects)
  foreach(source ${ARG_SOURCES})
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(file_name ${source} NAME)
    set(object ${dir}/${file_name}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${QZ_IMAGE_CC} ${flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling image object ${ARG_PREFIX}/${file_name}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${out_var} ${objects} PARENT_SCOPE)
endfunction()

function(qz_add_test_image name)
  cmake_parse_arguments(ARG "NO_SYMBOLS;OMIT_EMPTY_PARTS"
    "ENTRY;APPEND_TO;OUTPUT;PARTS_DIR;VERSION;VERSION_FILE"
    "SOURCES;LIBS;RESOURCES;PLUGINS;ICONS;OPTION_BYTES;EXTRA_ARGS;EXTRA_DEPENDS;INCLUDES;DEFINES" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "qz_add_test_image(${name}): no SOURCES")
  endif()
  qz_compile_image_objects(objects PREFIX ${name} SOURCES ${ARG_SOURCES}
                           INCLUDES ${ARG_INCLUDES} DEFINES ${ARG_DEFINES})
  set(images_dir ${CMAKE_CURRENT_BINARY_DIR}/images)
  file(MAKE_DIRECTORY ${images_dir})
  set(args)
  set(depends imagebuilder ${objects} ${ARG_EXTRA_DEPENDS})

  if(ARG_ENTRY)
    list(APPEND args --entry ${ARG_ENTRY})
  endif()
  foreach(lib ${ARG_LIBS})
    list(APPEND args --lib ${lib})
  endforeach()
  foreach(resource ${ARG_RESOURCES})
    if(NOT resource MATCHES "^([^:]*:[^:]*):(.+)$")
      message(FATAL_ERROR "qz_add_test_image(${name}): RESOURCES wants TYPE:ID:FILE, got '${resource}'")
    endif()
    get_filename_component(file ${CMAKE_MATCH_2} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND args --resource ${CMAKE_MATCH_1}:${file})
    list(APPEND depends ${file})
  endforeach()
  foreach(plugin ${ARG_PLUGINS})
    if(NOT plugin MATCHES "^([^:]*):(.+)$")
      message(FATAL_ERROR "qz_add_test_image(${name}): PLUGINS wants ID:LIBRARY, got '${plugin}'")
    endif()
    if(TARGET ${CMAKE_MATCH_2})
      list(APPEND args --plugin ${CMAKE_MATCH_1}:$<TARGET_FILE:${CMAKE_MATCH_2}>)
      list(APPEND depends ${CMAKE_MATCH_2})
    else()
      get_filename_component(file ${CMAKE_MATCH_2} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND args --plugin ${CMAKE_MATCH_1}:${file})
      list(APPEND depends ${file})
    endif()
  endforeach()
  foreach(icon ${ARG_ICONS})
    if(NOT icon MATCHES "^([^:]*):(.+)$")
      message(FATAL_ERROR "qz_add_test_image(${name}): ICONS wants WIDTHxHEIGHT:FILE, got '${icon}'")
    endif()
    get_filename_component(file ${CMAKE_MATCH_2} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND args --icon ${CMAKE_MATCH_1}:${file})
    list(APPEND depends ${file})
  endforeach()
  if(DEFINED ARG_VERSION)
    list(APPEND args --version ${ARG_VERSION})
  endif()
  if(ARG_VERSION_FILE)
    get_filename_component(file ${ARG_VERSION_FILE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND args --version-file ${file})
    list(APPEND depends ${file})
  endif()
  foreach(bytes ${ARG_OPTION_BYTES})
    list(APPEND args --option-bytes ${bytes})
  endforeach()
  if(ARG_NO_SYMBOLS)
    list(APPEND args --no-symbols)
  endif()

  set(outputs)
  set(after)
  set(image_file "")
  set(parts_dir "")
  if(NOT ARG_APPEND_TO AND NOT ARG_PARTS_DIR)
    set(ARG_PARTS_DIR ${images_dir}/${name}.parts)
  endif()
  if(ARG_APPEND_TO)
    if(TARGET ${ARG_APPEND_TO})
      set(executable $<TARGET_FILE:${ARG_APPEND_TO}>)
      list(APPEND depends ${ARG_APPEND_TO})
    else()
      get_filename_component(executable ${ARG_APPEND_TO} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND depends ${executable})
    endif()
    set(image_file ${images_dir}/${name})
    if(ARG_OUTPUT)
      get_filename_component(image_file ${ARG_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    list(APPEND args --append-to ${executable} -o ${image_file})
    list(APPEND outputs ${image_file})
  endif()
  if(ARG_PARTS_DIR)
    get_filename_component(parts_dir ${ARG_PARTS_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
    list(APPEND args --parts ${parts_dir})
    if(ARG_OMIT_EMPTY_PARTS)
      list(APPEND args --omit-empty-parts)
    endif()
    # Which part files exist depends on the image, so a stamp marks the run.
    set(stamp ${images_dir}/${name}.parts.stamp)
    list(APPEND outputs ${stamp})
    set(after COMMAND ${CMAKE_COMMAND} -E touch ${stamp})
  endif()

  # CMAKE_CROSSCOMPILING_EMULATOR is set where 32-bit programs do not run
  # natively (cmake/Emulator.cmake).
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:imagebuilder> ${args} ${ARG_EXTRA_ARGS} ${objects}
    ${after}
    DEPENDS ${depends}
    COMMENT "Building image ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${outputs})
  set_target_properties(${name} PROPERTIES QZ_IMAGE_FILE "${image_file}" QZ_IMAGE_PARTS_DIR "${parts_dir}")
endfunction()
