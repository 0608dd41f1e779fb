// Carries the tests' precompiled header; the tests reuse it.
int main() { return 0; }
