/* The floor of the import benchmarks: the bare loop that reads a program as
 * the import does, in plain C (fopen in text mode, fgets of 250 bytes, each
 * character through toupper), and does nothing with the lines. Compiled as
 * C (bare_loop_once.c), where toupper is the C library's inline table
 * lookup; bare_loop.c runs it as a process of its own, import_bench between
 * its rounds. */
#ifndef NCXP_BENCH_BARE_LOOP_H
#define NCXP_BENCH_BARE_LOOP_H

#ifdef __cplusplus
extern "C" {
#endif

/* One pass over the file: the lines read and a sum of their first
 * characters, which keeps the loop from being optimised away. 0 when the
 * file can't be opened. */
int BareLoopOnce(const char* path, long* lines, unsigned* sum);

#ifdef __cplusplus
}
#endif

#endif
