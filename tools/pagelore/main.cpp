#include <cstdio>

int main() {
  std::puts("pagelore");
  return 0;
}
