#include <cstdio>
int main() { std::puts("korvel-dxf"); return 0; }
