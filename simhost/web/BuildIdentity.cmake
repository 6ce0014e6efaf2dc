# A build of the page, named by its files: writes page/build.js (from
# build.js.in: the build's id and its program's hashes, which the page checks)
# and trax-build.json (the id and every file's SHA-256, which trax-sw.js keeps
# as one set).
#   cmake -DDIR=<page> -DFILES=<names> -DTEMPLATE=<build.js.in> -P BuildIdentity.cmake
# FILES are the page's files in DIR but page/build.js, which is added.
foreach(input DIR FILES TEMPLATE)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "BuildIdentity.cmake: ${input} is not set")
  endif()
endforeach()

set(listing "")
foreach(name ${FILES})
  file(SHA256 ${DIR}/${name} hash_${name})
  string(APPEND listing "${hash_${name}}  ${name}\n")
endforeach()
string(SHA256 build_id "${listing}")
string(SUBSTRING ${build_id} 0 16 BUILD)

foreach(name trax.js trax.wasm)
  string(MAKE_C_IDENTIFIER ${name} key)
  string(TOUPPER ${key} key)
  set(${key}_SHA256 ${hash_${name}})
  file(SIZE ${DIR}/${name} ${key}_BYTES)
endforeach()
configure_file(${TEMPLATE} ${DIR}/page/build.js @ONLY)

set(all_files ${FILES} page/build.js)
file(SHA256 ${DIR}/page/build.js hash_page/build.js)
list(SORT all_files)
set(entries "")
foreach(name ${all_files})
  list(APPEND entries "    \"${name}\": \"${hash_${name}}\"")
endforeach()
list(JOIN entries ",\n" entries)
file(WRITE ${DIR}/trax-build.json "{\n  \"build\": \"${BUILD}\",\n  \"files\": {\n${entries}\n  }\n}\n")
