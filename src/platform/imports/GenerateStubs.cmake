# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DNM=<nm> -DOBJDUMP=<objdump> -DLIBRARY=<shared object> -DTAG=<C identifier>
#       [-DON_LOAD=<C function>] -DOUT=<path without extension> -P GenerateStubs.cmake
# Writes OUT.S (one stub per function the library exports, each jumping through its slot) and
# OUT.c (the names and the library record the resolver reads). Only functions get stubs: a
# variable cannot be reached through a jump, so code that uses one of the library's variables
# fails to link ("undefined reference") instead of reading a stub.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(rc OR NOT headers MATCHES "SONAME +([^ \n]+)")
  message(FATAL_ERROR "${LIBRARY}: no SONAME found")
endif()
set(soname ${CMAKE_MATCH_1})

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "${NM} could not list ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(functions "")
foreach(line IN LISTS lines)
  # Text (T), weak text (W) and indirect (i) symbols are functions; names with a leading
  # underscore are the toolchain's (_init, _fini), not the library's interface.
  if(line MATCHES "^[0-9a-fA-F]+ [TWi] ([A-Za-z][A-Za-z0-9_]*)(@.*)?$")
    list(APPEND functions ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES functions)
list(SORT functions)
list(LENGTH functions count)
if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports no functions")
endif()

set(slots "")
set(stubs "")
set(names "")
set(index 0)
foreach(f IN LISTS functions)
  string(APPEND slots "  .quad .Lresolve${index}\n")
  string(APPEND stubs "  .globl ${f}\n  .hidden ${f}\n  .type ${f}, @function\n  .p2align 4\n"
    "${f}:\n  jmp *brevimo_slots_${TAG}+${index}*8(%rip)\n"
    ".Lresolve${index}:\n  pushq $${index}\n  jmp .Lenter\n  .size ${f}, .-${f}\n")
  string(APPEND names "    \"${f}\",\n")
  math(EXPR index "${index} + 1")
endforeach()

set(asm "/* Generated from ${LIBRARY} by GenerateStubs.cmake. */
  .section .note.GNU-stack,\"\",@progbits
  .data
  .p2align 3
  .globl brevimo_slots_${TAG}
  .hidden brevimo_slots_${TAG}
brevimo_slots_${TAG}:
${slots}
  .text
${stubs}
.Lenter:
  leaq brevimo_library_${TAG}(%rip), %r11
  jmp brevimo_import_enter
")

if(ON_LOAD)
  set(hook_decl "void ${ON_LOAD}(void* handle);\n")
  set(hook ${ON_LOAD})
else()
  set(hook_decl "")
  set(hook 0)
endif()
set(c "/* Generated from ${LIBRARY} by GenerateStubs.cmake. */
#include \"Imports.h\"

${hook_decl}extern void* brevimo_slots_${TAG}[];

static const char* const kNames[] = {
${names}};

__attribute__((visibility(\"hidden\"))) struct BrevimoImportLibrary brevimo_library_${TAG} = {
    \"${soname}\", kNames, brevimo_slots_${TAG}, ${count}, ${hook}, 0};
")

# Unchanged files keep their time stamps, so a regenerated but equal stub rebuilds nothing.
file(WRITE ${OUT}.S.new "${asm}")
file(WRITE ${OUT}.c.new "${c}")
file(COPY_FILE ${OUT}.S.new ${OUT}.S ONLY_IF_DIFFERENT)
file(COPY_FILE ${OUT}.c.new ${OUT}.c ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.S.new ${OUT}.c.new)
