// Throughput of one remote forward against OpenSSH's "ssh -N -R", both against
// the same throw-away sshd on loopback: the server listens, a client on its
// side pushes the data into the server's port, and the connection comes back
// through a "forwarded-tcpip" channel to a loopback sink here, which answers
// the byte count at the end of the stream. Compares each side's default
// cipher, and the same cipher forced on both. Prints MB/s, the CPU time each
// forward used (ours: the connection's and the forward's threads; OpenSSH's:
// the ssh process), and the ratio ours / ssh's throughput (target >= 0.8).
// Usage: forward_remote_bench [size-in-MiB]   (default 1024)
// FORWARD_BENCH_ONLY=kelvor|ssh: that forward alone, three runs (profiling).
#include "forward/forward_bench_support.h"

int main(int argc, char** argv) { return kelvor::bench::throughputMain(argc, argv, false); }
