// Throughput of one remote forward against OpenSSH's "ssh -N -R", both against
// the same throw-away sshd on loopback: the server listens, and its
// connections come back through "forwarded-tcpip" channels to a loopback
// service here. Both directions: "push" (a client on the server's side sends
// the bytes into the server's port; a sink here counts them and answers the
// count) and "read" (a source here sends them; the client reads them out of
// the server's port to the end of stream). Both sides are driven and checked
// alike, the byte count on every run. Compares each side's default cipher,
// and the same cipher forced on both. Prints MB/s and the CPU time each
// forward used (ours: the connection's and the forward's threads; OpenSSH's:
// the ssh process) as median (min–max) of alternated runs, and the ratio ours
// ÷ OpenSSH's throughput run by run (target >= 0.8).
// Usage: forward_remote_bench [size-in-MiB] [push|read|both]   (default 1024 both)
// BENCH_RUNS: runs per forward (3). FORWARD_BENCH_ONLY=kelvor|ssh: that
// forward alone, three runs (profiling).
#include "forward_bench.h"

int main(int argc, char** argv) { return kelvor::bench::throughputMain(argc, argv, false); }
