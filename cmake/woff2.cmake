# Google's WOFF2 encoder and Brotli, compiled in from Debian's sources
# (packaging/debian-source fetches them), for the Windows build, which has
# no Debian package of them.  Without woff2's FONT_COMPRESSION_BIN, which
# makes its command tell standard error the sizes.
set(JAMOFONT_BROTLI_SOURCE ${CMAKE_BINARY_DIR}/brotli CACHE PATH
    "Brotli's source, for a build that compiles it in")
set(JAMOFONT_WOFF2_SOURCE ${CMAKE_BINARY_DIR}/woff2 CACHE PATH
    "woff2's source, for a build that compiles it in")
foreach(source brotli:1.0.9-2:${JAMOFONT_BROTLI_SOURCE} woff2:1.0.2-2:${JAMOFONT_WOFF2_SOURCE})
    string(REPLACE ":" ";" source ${source})
    list(GET source 0 package)
    list(GET source 1 version)
    list(GET source 2 folder)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/packaging/debian-source ${package} ${version}
                            ${folder} RESULT_VARIABLE fetched)
    if(NOT fetched EQUAL 0)
        message(FATAL_ERROR "can't fetch ${package}'s source into ${folder}")
    endif()
endforeach()

set(brotli ${JAMOFONT_BROTLI_SOURCE}/c)
add_library(jamofont_brotli STATIC
    ${brotli}/common/constants.c ${brotli}/common/context.c ${brotli}/common/dictionary.c
    ${brotli}/common/platform.c ${brotli}/common/transform.c
    ${brotli}/enc/backward_references.c ${brotli}/enc/backward_references_hq.c
    ${brotli}/enc/bit_cost.c ${brotli}/enc/block_splitter.c ${brotli}/enc/brotli_bit_stream.c
    ${brotli}/enc/cluster.c ${brotli}/enc/command.c ${brotli}/enc/compress_fragment.c
    ${brotli}/enc/compress_fragment_two_pass.c ${brotli}/enc/dictionary_hash.c
    ${brotli}/enc/encode.c ${brotli}/enc/encoder_dict.c ${brotli}/enc/entropy_encode.c
    ${brotli}/enc/fast_log.c ${brotli}/enc/histogram.c ${brotli}/enc/literal_cost.c
    ${brotli}/enc/memory.c ${brotli}/enc/metablock.c ${brotli}/enc/static_dict.c
    ${brotli}/enc/utf8_util.c)
target_include_directories(jamofont_brotli SYSTEM PUBLIC ${brotli}/include)
# The encoder's costs are floating point: SSE2's, as on x86-64, so that its
# choices, and the bytes of a WOFF2, are the same as a native build's.
target_compile_options(jamofont_brotli PRIVATE -msse2 -mfpmath=sse -w)

set(woff2 ${JAMOFONT_WOFF2_SOURCE}/src)
add_library(jamofont_woff2 STATIC
    ${woff2}/table_tags.cc ${woff2}/variable_length.cc ${woff2}/woff2_common.cc
    ${woff2}/font.cc ${woff2}/glyph.cc ${woff2}/normalize.cc ${woff2}/transform.cc
    ${woff2}/woff2_enc.cc)
target_include_directories(jamofont_woff2 SYSTEM PUBLIC ${JAMOFONT_WOFF2_SOURCE}/include)
target_compile_definitions(jamofont_woff2 PRIVATE __STDC_FORMAT_MACROS)
target_compile_options(jamofont_woff2 PRIVATE -msse2 -mfpmath=sse -w)
target_link_libraries(jamofont_woff2 PUBLIC jamofont_brotli)
