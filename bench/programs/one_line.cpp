// The yardstick of the start-up benchmark: a one-line C++ program, built like `hyxel`.
#include <cstdio>
int main() {
  return std::puts("hyxel 0") < 0;
}
