/* SPDX-FileCopyrightText: 2026 The Brevimo developers
 * SPDX-License-Identifier: GPL-3.0-or-later */
/* The slow path of every import stub (x86-64 System V): entered by a jump from a stub whose slot
   still points at it, with the function's index pushed on the stack and the library's record in
   %r11. Saves every register that may carry an argument (%rdi..%r9, %xmm0-7, %al for variadic
   calls, %r10 for nested functions), asks the resolver for the function, restores them and
   jumps to the function as if it had been called directly. */
  .section .note.GNU-stack,"",@progbits
  .text
  .globl brevimo_import_enter
  .hidden brevimo_import_enter
  .type brevimo_import_enter, @function
  .p2align 4
brevimo_import_enter:
  .cfi_startproc
  .cfi_def_cfa_offset 16      /* the caller's return address, then the index */
  pushq %rbp
  .cfi_adjust_cfa_offset 8
  .cfi_offset %rbp, -24
  movq %rsp, %rbp
  .cfi_def_cfa_register %rbp
  subq $192, %rsp
  andq $-16, %rsp
  movq %rax, 0(%rsp)
  movq %rdi, 8(%rsp)
  movq %rsi, 16(%rsp)
  movq %rdx, 24(%rsp)
  movq %rcx, 32(%rsp)
  movq %r8, 40(%rsp)
  movq %r9, 48(%rsp)
  movq %r10, 56(%rsp)
  movaps %xmm0, 64(%rsp)
  movaps %xmm1, 80(%rsp)
  movaps %xmm2, 96(%rsp)
  movaps %xmm3, 112(%rsp)
  movaps %xmm4, 128(%rsp)
  movaps %xmm5, 144(%rsp)
  movaps %xmm6, 160(%rsp)
  movaps %xmm7, 176(%rsp)
  movq %r11, %rdi
  movq 8(%rbp), %rsi
  call brevimo_import_resolve
  movq %rax, %r11
  movaps 176(%rsp), %xmm7
  movaps 160(%rsp), %xmm6
  movaps 144(%rsp), %xmm5
  movaps 128(%rsp), %xmm4
  movaps 112(%rsp), %xmm3
  movaps 96(%rsp), %xmm2
  movaps 80(%rsp), %xmm1
  movaps 64(%rsp), %xmm0
  movq 56(%rsp), %r10
  movq 48(%rsp), %r9
  movq 40(%rsp), %r8
  movq 32(%rsp), %rcx
  movq 24(%rsp), %rdx
  movq 16(%rsp), %rsi
  movq 8(%rsp), %rdi
  movq 0(%rsp), %rax
  movq %rbp, %rsp
  .cfi_def_cfa_register %rsp
  popq %rbp
  .cfi_restore %rbp
  .cfi_adjust_cfa_offset -8
  addq $8, %rsp               /* the index */
  .cfi_adjust_cfa_offset -8
  jmp *%r11
  .cfi_endproc
  .size brevimo_import_enter, .-brevimo_import_enter
