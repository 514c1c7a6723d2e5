// Runs a program (qemu-mipsel and its arguments) under a seccomp filter that makes the host's
// kernel answer as Linux 3.10 would:
//
//   linux_3_10 PROGRAM [ARGUMENT...]
//
// qemu-user carries out the guest's system calls with host calls and refuses a guest's own
// filter, so the filter sits on the emulator's host calls and on every program they start:
//
//   - every call that 3.10's x86-64 table lacks (numbers above finit_module's, 313:
//     renameat2, getrandom, memfd_create, copy_file_range, statx, clone3, ...) is ENOSYS;
//   - an open or openat with the O_TMPFILE bit is EISDIR: 3.10 ignores the unknown bit and
//     refuses to open the folder for writing (O_TMPFILE came with 3.11);
//   - fallocate is EOPNOTSUPP, as on JFFS2 and UBIFS.
//
// An x32 call is above 313 too. A call of the i386 table ends the process: the filter knows
// only the x86-64 numbers.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if !defined(__x86_64__)
#error "the filter reads the x86-64 system call table"
#endif

// The last call of Linux 3.10's x86-64 table.
#define LAST_CALL_OF_3_10 __NR_finit_module
_Static_assert(LAST_CALL_OF_3_10 == 313, "finit_module is call 313 on x86-64");

// The bit that makes an open unnamed; O_TMPFILE also carries O_DIRECTORY, which 3.10 knows.
#define TMPFILE_BIT (O_TMPFILE & ~O_DIRECTORY)

#define LOAD(field) BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, field))
// The low word of argument `n`: open flags are an int.
#define LOAD_ARG(n) BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[n]))
#define ANSWER(errno_value) BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (errno_value))
#define ALLOW BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)

static struct sock_filter kernel_3_10[] = {
    LOAD(arch),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    LOAD(nr),
    BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, LAST_CALL_OF_3_10, 0, 1),
    ANSWER(ENOSYS),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
    ANSWER(EOPNOTSUPP),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 2),
    LOAD_ARG(1),
    BPF_JUMP(BPF_JMP | BPF_JA, 2, 0, 0), // to the test of the flags
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
    LOAD_ARG(2),
    BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, TMPFILE_BIT, 0, 1),
    ANSWER(EISDIR),
    ALLOW,
};

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: linux_3_10 PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    struct sock_fprog program = {
        .len = sizeof kernel_3_10 / sizeof kernel_3_10[0],
        .filter = kernel_3_10,
    };
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        perror("linux_3_10: cannot install the seccomp filter");
        return 1;
    }
    execvp(argv[1], argv + 1);
    fprintf(stderr, "linux_3_10: cannot run %s: ", argv[1]);
    perror(NULL);
    return 127;
}
