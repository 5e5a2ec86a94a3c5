// The reference of every start-up measure: a C++ program that does nothing, built as the
// benchmarks are.
int main() { return 0; }
