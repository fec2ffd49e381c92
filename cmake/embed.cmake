# orvane_embed(<target> <symbol> <file>): links the bytes of <file> into <target>
# as `extern "C" const unsigned char <symbol>[]` with `<symbol>_size`.
function(orvane_embed target symbol file)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  file(WRITE "${asm}"
".section .rodata\n"
".global ${symbol}\n.global ${symbol}_size\n"
".balign 16\n${symbol}:\n.incbin \"${file}\"\n"
"${symbol}_end:\n.byte 0\n"   # a terminating NUL makes text files usable as C strings
".balign 8\n${symbol}_size:\n.quad ${symbol}_end - ${symbol}\n"
".section .note.GNU-stack,\"\",@progbits\n")
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${asm}")
endfunction()
