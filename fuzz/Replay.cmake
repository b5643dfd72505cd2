# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Included from the tests: every fuzz harness also builds as a plain program that replays its
# committed corpus, so each normal build runs the inputs the fuzzers found.
set(BREVIMO_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)

function(brevimo_add_replay name harness corpus)
  add_executable(${name}_replay ${BREVIMO_FUZZ_DIR}/${harness} ${BREVIMO_FUZZ_DIR}/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE brevimo-sources brevimo-decode)
  add_test(NAME ${name}_corpus
    COMMAND ${name}_replay ${BREVIMO_FUZZ_DIR}/corpus/${corpus})
  set_tests_properties(${name}_corpus PROPERTIES TIMEOUT ${BREVIMO_TEST_TIMEOUT}
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()

brevimo_add_replay(fuzz_wav_reader wav_reader.cpp wav_reader)
brevimo_add_replay(fuzz_decode_probes decode_probes.cpp decode_probes)
brevimo_add_replay(fuzz_aiff_reader aiff_reader.cpp aiff_reader)
brevimo_add_replay(fuzz_au_reader au_reader.cpp au_reader)
brevimo_add_replay(fuzz_amr_reader amr_reader.cpp amr_reader)
brevimo_add_replay(fuzz_asf_header asf_header.cpp asf_header)
target_link_libraries(fuzz_asf_header_replay PRIVATE brevimo-wmrt)
brevimo_add_replay(fuzz_picture_block picture_block.cpp picture_block)
target_link_libraries(fuzz_picture_block_replay PRIVATE brevimo-writers)
brevimo_add_replay(fuzz_picture_shrink picture_shrink.cpp picture_shrink)
target_link_libraries(fuzz_picture_shrink_replay PRIVATE brevimo-image)
brevimo_add_replay(fuzz_cue_sheet cue_sheet.cpp cue_sheet)
