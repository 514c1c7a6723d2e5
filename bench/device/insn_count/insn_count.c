// A TCG plugin for qemu's user-mode emulator (plugin API version 1, qemu 7.2) that counts
// the guest instructions a program executes, from its loader's first instruction to its
// exit, and writes "insns COUNT" to the file its argument outfile=PATH names.
//
//   qemu-mipsel -plugin libinsn_count.so,outfile=count.txt PROGRAM...
//
// Each translated block adds its length to one 64-bit counter, inline, as it is entered:
// exact for a single-threaded program whose blocks run to their end (no faulting loads, no
// branch-likely). scripts/device_count.sh builds it with the host's compiler.
#include <inttypes.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The part of qemu's plugin API that this plugin uses (qemu-plugin.h is not packaged); qemu
// resolves the functions when it loads the plugin.
typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
typedef struct qemu_info_t qemu_info_t;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id,
                                           void (*cb)(qemu_plugin_id_t, struct qemu_plugin_tb *));
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op,
                                              void *ptr, uint64_t imm);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, void (*cb)(qemu_plugin_id_t, void *),
                                    void *userdata);

#define EXPORTED __attribute__((visibility("default")))

EXPORTED int qemu_plugin_version = 1;

static uint64_t executed;
static char *outfile;

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed,
                                             qemu_plugin_tb_n_insns(tb));
}

// No count is written when the file cannot be: the caller then finds none and fails.
static void on_guest_exit(qemu_plugin_id_t id, void *userdata) {
    (void)id;
    (void)userdata;
    FILE *f = fopen(outfile, "w");
    if (f == NULL) {
        perror(outfile);
        return;
    }
    const bool written = fprintf(f, "insns %" PRIu64 "\n", executed) > 0;
    if (fclose(f) != 0 || !written) {
        perror(outfile);
    }
}

// qemu refuses to start when this returns non-zero: without outfile=PATH, or with any other
// argument. The path is copied, as qemu owns its arguments.
EXPORTED int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                 char **argv) {
    (void)info;
    static const char kOutfile[] = "outfile=";
    if (argc != 1 || strncmp(argv[0], kOutfile, sizeof kOutfile - 1) != 0) {
        fprintf(stderr, "insn_count: the one argument is outfile=PATH\n");
        return -1;
    }
    outfile = strdup(argv[0] + sizeof kOutfile - 1);
    if (outfile == NULL) {
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_guest_exit, NULL);
    return 0;
}
