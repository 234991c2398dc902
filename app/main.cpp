#include <cstdio>

// The host application (window, game view, recording) is not built yet: say so plainly
// instead of pretending to start.
int main() {
    std::puts("Velmora engine: the game cannot start yet; only the data readers and their tests are built.");
    return 0;
}
