// Throughput of one local forward against OpenSSH's "ssh -N -L", both against
// the same throw-away sshd on loopback, in both directions: "push" (a client
// sends the bytes into the forward's port here; a sink beside the server
// counts them and answers the count) and "read" (a source beside the server
// sends them; the client reads them out of the forward's port to the end of
// stream). Both sides are driven and checked alike: the same client, the same
// far end, the byte count checked on every run. Compares each side's default
// cipher, and the same cipher forced on both. Prints MB/s and the CPU time
// each forward used (ours: the connection's and the forward's threads;
// OpenSSH's: the ssh process) as median (min–max) of alternated runs, and the
// ratio ours ÷ OpenSSH's throughput run by run (target >= 0.9).
// Usage: forward_local_bench [size-in-MiB] [push|read|both]   (default 1024 both)
// BENCH_RUNS: runs per forward (3). FORWARD_BENCH_ONLY=kelvor|ssh: that
// forward alone, three runs (profiling).
#include "forward_bench.h"

int main(int argc, char** argv) { return kelvor::bench::throughputMain(argc, argv, true); }
