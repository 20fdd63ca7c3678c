// Throughput of one local forward against OpenSSH's "ssh -N -L", both against
// the same throw-away sshd on loopback: a client pushes the data through the
// forward to a loopback sink, which answers the byte count at the end of the
// stream. Compares each side's default cipher, and the same cipher forced on
// both. Prints MB/s, the CPU time each forward used (ours: the connection's
// and the forward's threads; OpenSSH's: the ssh process), and the ratio
// ours / ssh's throughput (target >= 0.9).
// Usage: forward_local_bench [size-in-MiB]   (default 1024)
// FORWARD_BENCH_ONLY=kelvor|ssh: that forward alone, three runs (profiling).
#include "forward/forward_bench_support.h"

int main(int argc, char** argv) { return kelvor::bench::throughputMain(argc, argv, true); }
